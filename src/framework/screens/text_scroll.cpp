// The rolling credits-style screen: content laid out from its style, one linear motion over the
// whole content, the completion statement run by the frame after the motion ends.
#include "framework/screens/text_scroll.h"

#include "framework/widgets/animated_bitmap.h"
#include "framework/core/frame_services.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/text_object.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/core/window_manager.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/renderer/renderer.h"
#include "render/text/text_sprite.h"
#include "render/renderer/vertex_set.h"
#include "script/lua_bind.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <algorithm>
#include <climits>
#include <map>

namespace
{
// Builds a credits-style scroller from a window style. BuildContent places text objects and images
// from top to bottom and adds up their height. PostInit adds the window height to that total to
// get the distance that one TM_Move carries mScrollTransform, which is built over mDrawSpec. The
// motion's end callback only sets mScrollComplete. Animate, on the next unpaused frame, clears
// that flag and runs the style's completion string through the window script. The script's pause,
// resume and restart names are bound to this instance when it is built and unbound when it is
// destroyed. Draw paints the base window, an optional scrim, then the text and images through
// mDrawSpec.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
const char kPauseName[] = "PauseTextScroll";
const char kResumeName[] = "ResumeTextScroll";
const char kRestartName[] = "RestartTextScroll";

// A freshly made object's own place moved down by `dy`.
void MoveDown(TM_Transform2D& transform, float dx, float dy)
{
    // Adds to whatever place the object's own table gave it, so that place stays as a base offset.
    transform.SetX(transform.GetX() + dx);
    transform.SetY(transform.GetY() + dy);
}

// A side image of a text line, from the line's optional table under `key`.
std::shared_ptr<AnimatedBitmap> MakeSideImage(const TLuaTable& entry, const char* key, float x,
                                              float y)
{
    // The table is owned here and freed on return. A line without this key gets no image and no
    // error.
    std::unique_ptr<TLuaTable> table(entry.GetTable(key));
    if (table == nullptr)
        return nullptr;
    std::shared_ptr<AnimatedBitmap> image = AnimatedBitmap::Create(*table);
    // x is the edge of the text bounds and y is the text's vertical middle, both in unscrolled
    // content coordinates.
    MoveDown(image->GetTransform(), x, y);
    return image;
}

// The label is looked up in the application's string table when one exists. With no application or
// no table, the label itself is shown.
TString LookUpText(const TString& label)
{
    TStringTable* strings =
        TApplication::Get() != nullptr ? TApplication::Get()->GetStringTable() : nullptr;
    return strings != nullptr ? strings->GetString(label) : label;
}
} // namespace

// Two triangles, 0-1-2 and 0-2-3, over the corners in the order top-left, top-right, bottom-right,
// bottom-left.
const uint16_t TextScroll::kScrimIndices[6] = {0, 1, 2, 0, 2, 3};

TextScroll::TextScroll() : mDrawSpec(), mScrollTransform(&mDrawSpec)
{
    const float corners[4][2] = {
        {0, 0}, {kCoverWidth, 0}, {kCoverWidth, kCoverHeight}, {0, kCoverHeight}};
    for (int i = 0; i < 4; ++i)
        mScrimQuad[i] = CoverVertex{corners[i][0], corners[i][1], 0, 0.5f, 0, 0, 0, 0};
    // The names are bound only when a window script state exists. Without one, no script can
    // pause, resume or restart this scroll.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, kPauseName, this, &TextScroll::PauseScroll);
        LuaBindMember(L, kResumeName, this, &TextScroll::ResumeScroll);
        LuaBindMember(L, kRestartName, this, &TextScroll::RestartScroll);
    }
}

TextScroll::~TextScroll()
{
    // A name a later scroll took stays bound to that one.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaUnbindMemberIfBound(L, kPauseName, this);
        LuaUnbindMemberIfBound(L, kResumeName, this);
        LuaUnbindMemberIfBound(L, kRestartName, this);
    }
    // The pending motion holds a callback bound to this object, so it is removed before the object
    // goes.
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mScrollTransform);
    mImages.clear();
    mTextObjects.clear();
}

TWindow* TextScroll::Create()
{
    return new TextScroll();
}

TClassId TextScroll::GetClassId()
{
    // The factory function's address serves as this window type's class identifier.
    return reinterpret_cast<TClassId>(&TextScroll::Create);
}

int32_t TextScroll::GetWindowHeight() const
{
    const TRect& rect = GetRect();
    // The height is computed in 64 bits. Edges such as top -2e9 and bottom 2e9 clamp to INT32_MAX
    // instead of overflowing.
    int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    return static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

void TextScroll::PostInit(TWindowStyle& style)
{
    GameWindow::PostInit(style);
    mTextScrim = style.GetBool("textscrim", false);
    mCompleteString = style.GetString("completestring", "");
    // A missing or zero speed leaves the content still, and RestartScroll flags completion at
    // once.
    mScrollSpeed = static_cast<float>(style.GetNumber("scrollspeed", 0));
    float height = 0;
    // On a layout error RestartScroll is skipped, so nothing scrolls and the completion string
    // never runs.
    if (!BuildContent(style, height))
        return;
    for (CoverVertex& vertex : mScrimQuad)
        vertex.diffuse = mTextScrim ? kOpaqueBlack : 0;
    // The content starts fully below the window and ends fully above it. For example, a 600-high
    // window with 1000 of content travels 1600.
    mScrollDistance = static_cast<float>(GetWindowHeight()) + height;
    RestartScroll();
}

// Lays out the objects array in order and advances y, which ends as the total content height. It
// returns false after reporting an error when either table is missing or when a text line names an
// unknown type.
bool TextScroll::BuildContent(TWindowStyle& style, float& y)
{
    std::unique_ptr<TLuaTable> textTypes(style.GetTable("texttypes"));
    if (textTypes == nullptr)
    {
        ReportError("Cannot find 'texttypes' table in TextScroll!", "textscroll", __LINE__, false);
        return false;
    }
    std::unique_ptr<TLuaTable> objects(style.GetTable("objects"));
    if (objects == nullptr)
    {
        ReportError("Cannot find 'objects' table in TextScroll!", "textscroll", __LINE__, false);
        return false;
    }

    // Holds the texttypes tables keyed by name. The map owns them, so they stay alive through
    // every TextObject::Create below.
    std::map<std::string, std::unique_ptr<TLuaTable>> types;
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = textTypes->Next(&key))
        types[key->ToString().c_str()].reset(value);

    y = 0;
    // Lua arrays are 1-based. The first missing index ends the loop, so a hole in the array drops
    // everything after it.
    for (double i = 1;; ++i)
    {
        std::unique_ptr<TLuaTable> entry(objects->GetTableAt(i));
        if (entry == nullptr)
            break;
        const TString type = entry->GetString("type", "");
        // yoffset is space added above the object, before its own height is counted.
        const auto gap = static_cast<float>(entry->GetNumber("yoffset", 0));
        if (type == "image")
        {
            y += gap;
            std::unique_ptr<TLuaTable> bitmap(entry->GetTable("bitmap"));
            // An image without its table has nothing to show and takes only its gap.
            if (bitmap == nullptr)
                continue;
            std::shared_ptr<AnimatedBitmap> image = AnimatedBitmap::Create(*bitmap);
            MoveDown(image->GetTransform(), 0, y);
            // For example, y 40 with an image 64 high leaves y at 104 for the next object.
            y += static_cast<float>(image->GetHeight());
            mImages.push_back(image);
            continue;
        }
        auto found = types.find(type.c_str());
        if (found == types.end() || found->second == nullptr)
        {
            ReportError(
                TString::Format("Cannot find table for text type '%s'!", type.c_str()).c_str(),
                "textscroll", __LINE__, false);
            return false;
        }
        std::shared_ptr<TextObject> text = TextObject::Create(*found->second);
        // The gap is added before the transform is moved, so the text sits below the gap.
        y += gap;
        if (TM_Transform2D* transform = text->GetTransform())
            MoveDown(*transform, 0, y);
        text->SetText(LookUpText(entry->GetString("text", "")));
        TRect bounds;
        if (text->GetTextSprite())
            text->GetTextSprite()->GetTextBounds(bounds, TDrawSpec());
        const auto h = static_cast<float>(bounds.bottom - bounds.top);
        // Side images are centred on the text's middle. For example, y 100, bounds top 4 and
        // height 20 give 114.
        const float middle = y + static_cast<float>(bounds.top) + h * 0.5f;
        if (auto left = MakeSideImage(*entry, "leftimage", static_cast<float>(bounds.left), middle))
            mImages.push_back(left);
        if (auto right =
                MakeSideImage(*entry, "rightimage", static_cast<float>(bounds.right), middle))
            mImages.push_back(right);
        // Only the height of the text bounds advances y. Side images add no height.
        y += h;
        mTextObjects.push_back(text);
    }
    return true;
}

uint32_t TextScroll::GetScrollDuration() const
{
    // Written as !(> 0) so that a NaN speed takes this branch as well as zero or a negative speed.
    if (!(mScrollSpeed > 0))
        return 0;
    // A tiny speed or a huge distance would not fit the motion's clock: held at the largest int.
    const double ms = static_cast<double>(mScrollDistance) / mScrollSpeed * 1000.0;
    // Catches a zero or negative distance and NaN.
    if (!(ms > 0))
        return 0;
    if (ms >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<uint32_t>(ms);
}

void TextScroll::RestartScroll()
{
    TransformManager* transforms = TransformManager::Instance();
    // One motion and one completion, however often the script restarts.
    if (transforms != nullptr)
        transforms->RemoveTransforms(&mScrollTransform);
    // Cleared so that a completion from the removed motion, not yet run by Animate, is dropped.
    mScrollComplete = 0;
    const auto height = static_cast<float>(GetWindowHeight());
    if (!(mScrollSpeed > 0) || transforms == nullptr)
    {
        // No speed moves nothing (the duration would divide by zero): the next update completes.
        mScrollComplete = 1;
        return;
    }
    auto* list = new TM_InstructionList;
    // Absolute, with no delay and smoothing 1.0, which ComputeProgress treats as plain linear
    // progress. It runs from the window height to height minus distance.
    list->push_back(new TM_Move(GetScrollDuration(), true, TVec2(0, height - mScrollDistance),
                                TVec2(0, height), 0, 1.0f));
    transforms->AddTransform(&mScrollTransform, list, new Callback(this, &TextScroll::OnScrollEnd),
                             nullptr);
}

// Called through the transform manager. It only sets the flag, so the completion statement runs
// later in Animate.
void TextScroll::OnScrollEnd(void* object, TM_Transform*, uint32_t)
{
    static_cast<TextScroll*>(object)->mScrollComplete = 1;
}

void TextScroll::PauseScroll()
{
    // mPaused also stops Animate from running the completion and updating the images.
    mPaused = 1;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->PauseTransforms(&mScrollTransform);
}

void TextScroll::ResumeScroll()
{
    mPaused = 0;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->ResumeTransforms(&mScrollTransform);
}

bool TextScroll::Animate()
{
    // While paused, neither the completion statement nor the images advance. A completion flagged
    // meanwhile waits for resume.
    if (mPaused == 0)
    {
        if (mScrollComplete != 0)
        {
            mScrollComplete = 0;
            // Copied: the statement may restart the scroll or close this window.
            TString statement = mCompleteString;
            if (TScript* script = GetWindowScript())
                script->DoLuaString(statement);
        }
        for (const std::shared_ptr<AnimatedBitmap>& image : mImages)
            image->Update();
    }
    return GameWindow::Animate();
}

void TextScroll::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Begins a 2-D pass only if none is open, and ends only a pass it began itself, so it works
    // nested inside another pass.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    GameWindow::Draw();
    if (mTextScrim)
    {
        renderer->SetTexture(nullptr);
        TVertexSet* set = TVertexSet::CreateColored(mScrimQuad, 4);
        renderer->DrawIndexedVertices(kTriangleList, *set, kScrimIndices, 6);
        TVertexSet::Release(set);
    }
    for (const std::shared_ptr<TextObject>& text : mTextObjects)
        text->Draw(mDrawSpec);
    for (const std::shared_ptr<AnimatedBitmap>& image : mImages)
        image->Draw(mDrawSpec);
    if (entered)
        renderer->End2d();
}

bool TextScroll::OnMessage(TMessage* message)
{
    // When the window goes inactive and the script has not paused, the child named "menu", if it
    // is a button, is fired and the message is consumed.
    if (message->mType == WindowManager::kPausedInactiveMessage)
    {
        if (mPaused != 0)
            return false;
        if (TVButton* menu = TVButton::Cast(FindChild("menu", 1)))
            menu->Fire();
        return true;
    }
    if (message->mType == WindowManager::kResumedActiveMessage)
    {
        // Consumed only when a pause is in force.
        if (mPaused == 0)
            return false;
        // The script's pause holds: pausing again holds whatever the focus's return let go.
        PauseScroll();
        return true;
    }
    return false;
}

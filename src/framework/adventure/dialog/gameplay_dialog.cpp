// The in-scene message box: its style, the fades in and out, "HideDialog", and the handler that
// passes its alpha and enabled state to every descendant each frame.
#include "framework/adventure/dialog/gameplay_dialog.h"

#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/widgets/animated_bitmap.h"
#include "framework/widgets/animated_bitmap_window.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/text_object.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_bind.h"
#include "script/lua_object_wrapper.h"
#include "script/window_script_seam.h"
#include "ui/text_window.h"
#include "ui/window_style.h"

#include <algorithm>

namespace
{

// The name the dialog's HideDialog takes in the window script while it is shown.
const char kHideDialogName[] = "HideDialog";

} // namespace

bool GameplayDialog::ChildHandler::Visit(TWindow* window)
{
    // Buttons take both the enabled state and the alpha, texts take only the alpha, and animated
    // bitmaps take it on their transform when they have one.
    if (window->IsKindOf(TVButton::GetClassId()))
    {
        auto* button = static_cast<TVButton*>(window);
        button->SetEnabled(mEnabled, true);
        button->SetAlpha(mAlpha);
    }
    else if (window->IsKindOf(TText::GetClassId()))
    {
        static_cast<TText*>(window)->SetAlpha(mAlpha);
    }
    else if (window->IsKindOf(AnimatedBitmapWindow::GetClassId()))
    {
        if (const std::shared_ptr<AnimatedBitmap>& bitmap =
                static_cast<AnimatedBitmapWindow*>(window)->GetBitmap())
            bitmap->GetTransform().SetAlpha(mAlpha);
    }
    // Each visited window walks its own children, so the handler reaches every descendant, not
    // just direct children.
    window->VisitChildren(*this, false);
    return true;
}

GameplayDialog::GameplayDialog() : mSprite(TSprite::Create(0)), mTransform(&mSprite->GetSpec())
{
    // The transform drives the sprite's draw spec and starts fully transparent, so nothing shows
    // until Show fades it in.
    mTransform.SetAlpha(0.0f);
}

GameplayDialog::~GameplayDialog()
{
    // Another box in the same window may have taken the name since; it keeps it.
    if (lua_State* L = GetWindowScriptState())
        LuaUnbindMemberIfBound(L, kHideDialogName, this);
    // Removes any running fade, so the manager cannot call OnShown or OnHidden on a dialog that is
    // gone.
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mTransform);
    mTextObject.reset();
    mSprite.reset();
}

TWindow* GameplayDialog::Create()
{
    return new GameplayDialog();
}

TClassId GameplayDialog::GetClassId()
{
    // The address of Create is unique to this class, so it serves as its id for IsKindOf.
    return reinterpret_cast<TClassId>(&GameplayDialog::Create);
}

void GameplayDialog::Init(TWindowStyle& style)
{
    std::unique_ptr<TLuaTable> text = style.GetTableOnly("text");
    if (text != nullptr)
    {
        mTextObject = TextObject::Create(*text);
        // The text object exists only when the style has a "text" table; the "string" key alone is
        // ignored without one.
        mTextObject->SetText(style.GetString("string", ""));
    }
    mTimeFade = style.GetInt("timefade", 0);
    std::shared_ptr<TTexture> texture = TTexture::Get(style.GetString("image", ""), 0);
    mSprite->SetTexture(texture);
    // A missing texture gives a 0 x 0 window and image.
    const uint32_t width = texture != nullptr ? texture->GetWidth() : 0;
    const uint32_t height = texture != nullptr ? texture->GetHeight() : 0;
    const uint32_t halfWidth = width / 2;
    // Integer halving: a 201-pixel side gives 100.
    const uint32_t halfHeight = height / 2;
    TDrawSpec& spec = mSprite->GetSpec();
    spec.mFlags |= kDrawOrigin;
    spec.mOrigin = TVec2(static_cast<float>(halfWidth), static_cast<float>(halfHeight));
    const float imageX = static_cast<float>(style.GetNumber("imagex", 0));
    const float imageY = static_cast<float>(style.GetNumber("imagey", 0));
    // The sprite is drawn about its centre, so the centre is placed half a side past imagex,
    // imagey. For example, a 200 x 100 image with imagex 10 and imagey 20 is positioned at (110,
    // 70), putting its corner at (10, 20).
    mTransform.SetPosition(imageX + static_cast<float>(halfWidth),
                           imageY + static_cast<float>(halfHeight), 1.0f);
    const float textX = static_cast<float>(style.GetNumber("textx", 0));
    const float textY = static_cast<float>(style.GetNumber("texty", 0));
    if (mTextObject != nullptr && mTextObject->GetTransform() != nullptr)
        mTextObject->GetTransform()->SetPosition(textX, textY, 1.0f);
    SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    // Hidden until Show, whatever the style says. Base Init runs last, after the size is set.
    ClearFlagBits(kWindowVisible);
    TWindow::Init(style);
}

void GameplayDialog::Fade(float to, void (*handler)(void*, TM_Transform*, uint32_t))
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    list->push_back(
        new TM_Alpha(InstructionMs(mTimeFade), to, to > 0.0f ? 0.0f : kFromCurrent, 0, -0.5f));
    // Without a transform manager the early return skips this, so neither OnShown nor OnHidden is
    // called.
    transforms->AddTransform(&mTransform, list, new Callback(this, handler));
}

void GameplayDialog::Show(Callback* callback)
{
    // Kept until OnHidden, which calls it once the box has faded out.
    mHeldCallback = callback;
    mState = kFadingIn;
    AddFlagBits(kWindowVisible);
    if (lua_State* L = GetWindowScriptState())
        LuaBindMember(L, kHideDialogName, this, &GameplayDialog::HideDialog);
    // Buttons are enabled only in OnShown, when the fade-in ends.
    Fade(1.0f, &GameplayDialog::OnShown);
}

void GameplayDialog::HideDialog(const TString&)
{
    // Buttons are disabled at once, so none can be pressed during the fade-out.
    mChildHandler.mEnabled = false;
    Fade(0.0f, &GameplayDialog::OnHidden);
}

void GameplayDialog::OnShown(void* object, TM_Transform*, uint32_t)
{
    auto* dialog = static_cast<GameplayDialog*>(object);
    dialog->mState = kShown;
    dialog->mChildHandler.mEnabled = true;
}

void GameplayDialog::OnHidden(void* object, TM_Transform*, uint32_t)
{
    auto* dialog = static_cast<GameplayDialog*>(object);
    dialog->ClearFlagBits(kWindowVisible);
    dialog->mState = kHidden;
    Callback* callback = dialog->mHeldCallback;
    // Cleared before the call, so a Show made from inside the callback keeps its own callback.
    dialog->mHeldCallback = nullptr;
    if (callback != nullptr)
        callback->Call(nullptr, 0);
}

bool GameplayDialog::Update()
{
    // Each frame copies the fade's current alpha to the children, so they fade with the box.
    mChildHandler.mAlpha = mTransform.GetAlpha();
    VisitChildren(mChildHandler, false);
    return false;
}

void GameplayDialog::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    // Opens a 2D pass only when none is open, and closes only one it opened, so a dialog drawn
    // inside another pass leaves it open.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    mSprite->Draw(TDrawSpec(), -1);
    if (mTextObject != nullptr)
        mTextObject->Draw(mSprite->GetSpec());
    if (entered)
        renderer->End2d();
}

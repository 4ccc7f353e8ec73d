// The inventory tooltip: its table, the wait-show-hide machine, the layout with line breaking,
// the two-pass composition into its texture, and the fly-out and fly-back.
#include "framework/adventure/tooltips/gameplay_tool_tip.h"

#include "framework/adventure/entities/gameplay_item.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/core/window_manager.h"
#include "framework/sound/audio_manager.h"
#include "framework/transforms/transform_instructions.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{

// The source name that every ReportError call of the tooltip passes.
const char kGameplayToolTipSource[] = "gameplaytooltip";
// The smallest scale the box flies from and back to.
constexpr float kTiny = 0.001f;

// A missing key reads as 0, and a negative number is clamped to 0, so -5 gives 0 and 12 gives 12.
uint32_t Unsigned(const TLuaTable& table, const char* key)
{
    return static_cast<uint32_t>(std::max(ScriptNumberToInt(table.GetNumber(key, 0)), 0));
}

// The text put into the mask's first "%s"; "%%" stands for "%". Nothing else of the mask is read
// as a format, so a mask from content cannot reach arguments that are not there.
TString ApplyMask(const TString& mask, const TString& text)
{
    // The mask is copied one character at a time. When the text is put in, `p` is stepped past the
    // second character of the pair, and a lone '%' at the end is copied as it stands.
    std::string out;
    const char* p = mask.c_str();
    bool used = false;
    for (; *p != '\0'; ++p)
    {
        // Reading p[1] never runs past the string: while p[0] is not the terminator, p[1] is at
        // most the terminator.
        if (p[0] == '%' && p[1] == '%')
        {
            out += '%';
            ++p;
        }
        else if (!used && p[0] == '%' && p[1] == 's')
        {
            // Only the first "%s" takes the text and later ones are copied literally: mask "Take
            // %s (100%%)" with text "Key" gives "Take Key (100%)".
            out += text.c_str();
            used = true;
            ++p;
        }
        else
        {
            out += *p;
        }
    }
    return TString(out.c_str());
}

// The font table is read by position: 1 is the font name, 2 the size and 3 the colour. `layer`
// sets the sprite's layer, and the shadow passes -1.
std::shared_ptr<TTextSprite> TextFrom(const TLuaTable& font, int32_t w, int32_t h, int32_t layer)
{
    return TTextSprite::Create(w, h, 5, font.GetStringAt(1),
                               ScriptNumberToInt(font.GetNumberAt(2, 0)),
                               font.GetVec4At(3, TVec4(0, 0, 0, 0)), layer);
}

} // namespace

// The box is drawn through mSprite, whose spec mTransform drives, so the intro and outro move,
// scale and fade that spec.
GameplayToolTip::GameplayToolTip(const TLuaTable& table)
    : mSprite(TSprite::Create(0)), mTransform(&mSprite->GetSpec())
{
    mItemShadowColour = table.GetVec4("itemdropshadowcolor", TVec4(0, 0, 0, 0));
    mItemShadowOffsetX = Unsigned(table, "itemdropshadowoffsetx");
    mItemShadowOffsetY = Unsigned(table, "itemdropshadowoffsety");
    mMinimumWidth = Unsigned(table, "minimumwidth");
    mWidthPerLine = Unsigned(table, "widthperline");
    mHome = TVec2(static_cast<float>(table.GetNumber("x", 0)),
                  static_cast<float>(table.GetNumber("y", 0)));
    mTextMask = table.GetString("textmask", "%s");
    mTimeIntro = Unsigned(table, "timeintro");
    mTimeOutro = Unsigned(table, "timeoutro");
    mTimeInitialWait = Unsigned(table, "timeinitialwait");
    mTimeVisible = Unsigned(table, "timevisible");
    mItemSpacing = Unsigned(table, "distancebetweenitems");
    mBorderWidth = Unsigned(table, "borderwidth");
    mBorderHeight = Unsigned(table, "borderheight");
    // This one packed colour fills both colour fields of all four corners, and each Update call
    // sets mColour again.
    const uint32_t colour = TColor(table.GetVec4("backgroundcolor", TVec4(0, 0, 0, 0))).GetPacked();
    TDrawSpec& spec = mSprite->GetSpec();
    spec.mFlags |= kDrawOrigin;
    // The box starts at its home position, which is also where the intro flies to.
    mTransform.SetPosition(mHome.x, mHome.y, 1.0f);
    const TString sound = table.GetString("sound");
    // The handle is kept: Show plays it again by index on each showing, and the destructor stops
    // it.
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && sound.Length() != 0)
        mSound = audio->Play(sound, false);
    for (Vertex& corner : mCorners)
    {
        corner.mColour = colour;
        corner.mSecond = colour;
    }
    std::unique_ptr<TLuaTable> font(table.GetTable("font"));
    // Without a font the report is raised and mBuilt stays false, so every later Show returns at
    // once.
    if (font == nullptr)
    {
        ReportError("fontTable", kGameplayToolTipSource, 0, true);
        return;
    }
    std::unique_ptr<TLuaTable> shadowFont(table.GetTable("fontdropshadow"));
    const int32_t w = ScriptNumberToInt(table.GetNumber("w", 0));
    const int32_t h = ScriptNumberToInt(table.GetNumber("h", 0));
    const TString backgroundImage = table.GetString("backgroundimage");
    // The background picture is optional. Without it, DrawContents fills the corner quad with the
    // background colour.
    if (backgroundImage.Length() != 0)
    {
        mBackground = TSprite::Create(0, TTexture::Get(backgroundImage, 0));
        TDrawSpec& background = mBackground->GetSpec();
        // DrawContents resets this spec on every composition and keeps only this alpha.
        background.mAlpha = static_cast<float>(table.GetNumber("backgroundalpha", 0));
        background.mOrigin = TVec2(0, 0);
        background.mFlags |= kDrawOrigin;
    }
    mText = TextFrom(*font, w, h, 0);
    if (shadowFont != nullptr)
    {
        const auto thickness = static_cast<float>(table.GetNumber("dropshadowthickness", 0));
        // The shadow is a child of the text, so it is drawn with it, shifted by `thickness` in
        // both axes through the translation row of its matrix.
        mShadow = TextFrom(*shadowFont, w, h, -1);
        mText->AddChild(mShadow);
        mShadow->GetSpec().mMatrix.m[2][0] = thickness;
        mShadow->GetSpec().mMatrix.m[2][1] = thickness;
    }
    // This is reached only when a font table exists.
    mBuilt = true;
}

// The transforms are removed because their callbacks hold `this`, so a running intro or outro
// cannot call back into a destroyed tooltip.
GameplayToolTip::~GameplayToolTip()
{
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && mSound != 0)
        audio->Stop(mSound, false);
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mTransform);
}

// --- the state machine --------------------------------------------------------------------------

void GameplayToolTip::Update(GameplayInventory* target, uint32_t colour, bool immediate,
                             std::vector<GameplayItem*> items)
{
    // `items` is taken by value. A null item is skipped, and an item with no picture at all adds a
    // null, which Show lays out as zero size.
    std::vector<std::shared_ptr<TAnimatedTexture>> pictures;
    // Read only when the box is about to show: the other frames need no pictures.
    if (mState == kHidden && !mDismissed)
        for (GameplayItem* item : items)
        {
            if (item == nullptr)
                continue;
            std::shared_ptr<TAnimatedTexture> picture =
                item->GetImage() != nullptr ? item->GetImage()->GetAnimatedTexture() : nullptr;
            // An item whose textures a scene has not finished yet: its picture by name.
            if (picture == nullptr)
                picture = TAnimatedTexture::Get(item->GetImageName());
            pictures.push_back(picture);
        }
    Update(target, colour, immediate, pictures);
}

void GameplayToolTip::Update(GameplayInventory* target, uint32_t colour, bool immediate,
                             const std::vector<std::shared_ptr<TAnimatedTexture>>& pictures)
{
    for (Vertex& corner : mCorners)
        corner.mColour = colour;
    DeltaTime* clock = DeltaTime::Instance();
    const uint32_t step = clock != nullptr ? clock->GetStep() : 0;
    // While hidden, the wait before showing counts up. With a wait of 500 and steps of 16, elapsed
    // reaches 512 after 32 calls, and the next call shows the box.
    if (mState == kHidden)
    {
        // A box that timed out stays down here. Only Hide clears mDismissed.
        if (mDismissed)
            return;
        if (immediate || mElapsed >= mTimeInitialWait)
            Show(target, pictures);
        else
            mElapsed += step;
        return;
    }
    // A different target during the intro, while shown or during the outro calls Hide. During the
    // outro, Hide only resets elapsed.
    if (target != mTarget)
    {
        Hide();
        return;
    }
    // No time is counted during the intro or outro, so the visible time starts when OnIntroDone
    // sets kShown.
    if (mState != kShown)
        return;
    // A visible time of 0 keeps the box up. Otherwise the box flies back, and mDismissed is set
    // after Hide, which cleared it, so the same hover does not reopen the box.
    if (mTimeVisible != 0 && mElapsed >= mTimeVisible)
    {
        Hide();
        mDismissed = true;
    }
    else
    {
        mElapsed += step;
    }
}

void GameplayToolTip::Hide()
{
    // Hide always clears the dismissal, so an outside call lets the box show again.
    mDismissed = false;
    if (mState != kShown && mState != kIntro)
    {
        mElapsed = 0;
        return;
    }
    TransformManager* transforms = TransformManager::Instance();
    if (transforms != nullptr)
    {
        // The intro still running is dropped, so the outro starts from the current scale, alpha
        // and position.
        transforms->RemoveTransforms(&mTransform);
        // The box flies back to the target's home position, or to its own home when it has no
        // target.
        const TVec2 back = mTarget != nullptr ? mTarget->GetHomePosition() : mHome;
        auto* list = new TM_InstructionList;
        // The scale first: it moves the translation, which the move then sets outright.
        list->push_back(new TM_Scale(mTimeOutro, kTiny, kFromCurrent, 0, kEaseSmoothing));
        list->push_back(new TM_Alpha(mTimeOutro, 0.0f, kFromCurrent, 0, kEaseSmoothing));
        list->push_back(new TM_Move(mTimeOutro, true, back, kFromCurrent2, 0, kEaseSmoothing));
        transforms->AddTransform(&mTransform, list,
                                 new Callback(this, &GameplayToolTip::OnOutroDone));
    }
    mState = kOutro;
    mElapsed = 0;
}

// `object` is the tooltip given to the Callback. Elapsed is reset so the visible time is counted
// from here.
void GameplayToolTip::OnIntroDone(void* object, TM_Transform*, uint32_t)
{
    auto* tip = static_cast<GameplayToolTip*>(object);
    tip->mState = kShown;
    tip->mElapsed = 0;
}

// The box becomes hidden with a fresh count, so the initial wait starts again.
void GameplayToolTip::OnOutroDone(void* object, TM_Transform*, uint32_t)
{
    auto* tip = static_cast<GameplayToolTip*>(object);
    tip->mState = kHidden;
    tip->mElapsed = 0;
}

// --- layout -------------------------------------------------------------------------------------

float GameplayToolTip::TextWidth() const
{
    // The current text of mText is measured with a default spec, and a negative width counts as 0.
    TRect bounds;
    mText->GetTextBounds(bounds, TDrawSpec());
    return static_cast<float>(std::max(bounds.Width(), 0));
}

// The narrowest arrangement with `n` breaks is found by trying, one at a time, each space at or
// after `p` as a "<br>". For n above 1, the remaining n-1 breaks are placed by recursion into that
// candidate. mText is left holding the last text measured, not `best`.
TString GameplayToolTip::InsertLineBreak(const TString& text, int n)
{
    TString best;
    float bestWidth = 999999.0f;
    const std::string source = text.c_str();
    // An empty text gives an empty result.
    if (source.empty())
        return best;
    size_t p = 0;
    for (;;)
    {
        std::string candidate = source;
        const size_t space = candidate.find(' ', p);
        // A text with no space gives one candidate, the text unchanged.
        if (space != std::string::npos)
            candidate.replace(space, 1, "<br>");
        size_t q = source.find(' ', p + 1);
        if (q == std::string::npos)
            q = source.size();
        TString made(candidate.c_str());
        if (n > 1)
            made = InsertLineBreak(made, n - 1);
        mText->SetText(made);
        const float width = TextWidth();
        if (width < bestWidth)
        {
            bestWidth = width;
            best = made;
        }
        // `p` moves on to the next space after it. The loop ends once no space follows.
        p = q;
        if (q >= source.size())
            break;
    }
    return best;
}

void GameplayToolTip::Show(GameplayInventory* target,
                           const std::vector<std::shared_ptr<TAnimatedTexture>>& pictures)
{
    // Nothing shows without a font, or with no target.
    if (!mBuilt || target == nullptr)
        return;
    // Dropping the texture makes CreateTextures allocate a new one for this layout.
    mSprite->SetTexture(nullptr);
    TApplication* application = TApplication::Get();
    TStringTable* strings = application != nullptr ? application->GetStringTable() : nullptr;
    // The target's name is looked up in the string table when there is one; otherwise the raw name
    // is used.
    const TString name =
        strings != nullptr ? strings->GetString(target->GetActualName()) : target->GetActualName();
    TString text = ApplyMask(mTextMask, name);
    mText->SetText(text);
    mItems.clear();
    // The state is set before CreateTextures, which composes nothing while hidden.
    mState = kIntro;
    mTarget = target;
    if (mShadow != nullptr)
        mShadow->SetText(text);

    // Both borders are counted, plus each picture's width and one spacing each. With border 4, two
    // pictures of width 32 and spacing 6: 8+38+38 = 84. The extra spacing is taken off at itemsW.
    float rowWidth = 2.0f * static_cast<float>(mBorderWidth);
    float rowHeight = 0;
    for (const std::shared_ptr<TAnimatedTexture>& picture : pictures)
    {
        std::shared_ptr<TAnimatedSprite> item = TAnimatedSprite::Create(0);
        item->SetTexture(picture);
        item->SetFrame(1);
        const float w = picture != nullptr ? static_cast<float>(picture->GetWidth()) : 0.0f;
        const float h = picture != nullptr ? static_cast<float>(picture->GetHeight()) : 0.0f;
        rowHeight = std::max(rowHeight, h);
        rowWidth += w + static_cast<float>(mItemSpacing);
        mItems.push_back(item);
    }

    // Each pass breaks once more; a text that no break narrows enough (no spaces left to try, or
    // no width per line) stops after as many passes as it has spaces, plus one.
    int lines = mText->GetLineCount();
    // The allowed width is `base` plus mWidthPerLine for each line. With base 84, a width per line
    // of 100 and 1 line, a text 300 wide exceeds 184 and gets a break.
    const float base = std::max(rowWidth, static_cast<float>(mMinimumWidth));
    const auto spaces =
        static_cast<int>(std::count(text.c_str(), text.c_str() + text.Length(), ' '));
    for (int pass = 0;
         pass <= spaces &&
         TextWidth() > static_cast<float>(mWidthPerLine) * static_cast<float>(lines) + base;
         ++pass)
    {
        // InsertLineBreak leaves its last candidate in mText, so the chosen text is set again on
        // the text and on the shadow.
        text = InsertLineBreak(text, lines);
        mText->SetText(text);
        if (mShadow != nullptr)
            mShadow->SetText(text);
        ++lines;
    }

    // The text is measured after the breaks. The box stacks the picture row, with its top and
    // bottom borders, above the bordered text.
    TRect measured;
    mText->GetTextBounds(measured, TDrawSpec());
    const float textBoxW =
        2.0f * static_cast<float>(mBorderWidth) + static_cast<float>(std::max(measured.Width(), 0));
    const float textBoxH = 2.0f * static_cast<float>(mBorderHeight) +
                           static_cast<float>(std::max(measured.Height(), 0));
    const float rowBlockH = 2.0f * static_cast<float>(mBorderHeight) + rowHeight;
    const float itemsW = rowWidth - static_cast<float>(mItemSpacing);
    float extra = 0;
    // Leftover width is spread over the gaps between pictures and at both ends, truncated. With
    // textBoxW 200, itemsW 78 and 2 pictures: 122/3 = 40.67, so 40.
    if (itemsW < textBoxW)
        extra = std::trunc((textBoxW - itemsW) / static_cast<float>(mItems.size() + 1));
    mWidth = std::max(textBoxW, itemsW);
    mHeight = rowBlockH + textBoxH;
    // The corners go top-left, top-right, bottom-left, bottom-right.
    const float corners[4][2] = {{0, 0}, {mWidth, 0}, {0, mHeight}, {mWidth, mHeight}};
    for (int i = 0; i < 4; ++i)
    {
        mCorners[i].mX = corners[i][0];
        mCorners[i].mY = corners[i][1];
    }
    // The text is centred across the box and in the lower block. Each picture is centred in the
    // upper block.
    mText->GetSpec().mMatrix.m[2][0] = mWidth / 2;
    mText->GetSpec().mMatrix.m[2][1] = rowBlockH + textBoxH / 2;
    // The origin is the bottom centre, floored, so the box scales about, and is placed by, that
    // point.
    mSprite->GetSpec().mOrigin = TVec2(std::floor(mWidth / 2), mHeight);
    // A box wider than the screen ends scaled down to fit it.
    mEndScale = mWidth > 800.0f ? 800.0f / mWidth : 1.0f;
    float x = static_cast<float>(mBorderWidth) + extra;
    for (const std::shared_ptr<TAnimatedSprite>& item : mItems)
    {
        const std::shared_ptr<TAnimatedTexture> picture = item->GetAnimatedTexture();
        const float w = picture != nullptr ? static_cast<float>(picture->GetWidth()) : 0.0f;
        // Each step adds the picture's width, the spacing and the same `extra`, starting from the
        // border plus `extra`.
        item->GetSpec().mMatrix.m[2][0] = x + w / 2;
        item->GetSpec().mMatrix.m[2][1] = rowBlockH / 2;
        x += w + static_cast<float>(mItemSpacing) + extra;
    }

    // A composition that fails is reported to the window manager as pending textures.
    if (!CreateTextures())
        if (WindowManager* frames = WindowManager::Instance())
            frames->SetTexturesPending();

    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // The intro grows from tiny to mEndScale, fades from 0 to 1, and moves from the target's
        // home position to the box's home position. The list's instructions give the target value
        // first.
        list->push_back(new TM_Scale(mTimeIntro, mEndScale, kTiny, 0, kEaseSmoothing));
        list->push_back(new TM_Alpha(mTimeIntro, 1.0f, 0.0f, 0, kEaseSmoothing));
        list->push_back(
            new TM_Move(mTimeIntro, true, mHome, target->GetHomePosition(), 0, kEaseSmoothing));
        transforms->AddTransform(&mTransform, list,
                                 new Callback(this, &GameplayToolTip::OnIntroDone));
    }
    // The sound is played again on each showing.
    if (mSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->PlayIndex(mSound);
}

// --- composition and drawing --------------------------------------------------------------------

void GameplayToolTip::DrawContents()
{
    TRenderer* renderer = TRenderer::Instance();
    // End2d runs only when this Begin2d opened 2D mode.
    const bool opened = renderer->Begin2d();
    const std::shared_ptr<TTexture> backdrop =
        mBackground != nullptr ? mBackground->GetTexture() : nullptr;
    if (backdrop == nullptr)
    {
        // Without a background, the four coloured corners are drawn as indexed triangles.
        TVertexSet* set = TVertexSet::CreateColored(mCorners, 4);
        renderer->DrawIndexedVertices(kTriangleList, *set, mIndices, 6);
        TVertexSet::Release(set);
    }
    else
    {
        TDrawSpec& spec = mBackground->GetSpec();
        const float alpha = spec.mAlpha;
        // The spec is rebuilt on each composition: scale is box size over picture size, with a
        // floor of 1. A 300x120 box over a 150x60 picture scales by 2 and 2.
        spec = TDrawSpec();
        spec.mAlpha = alpha;
        spec.mFlags |= kDrawOrigin;
        spec.mMatrix.m[0][0] = mWidth / static_cast<float>(std::max(backdrop->GetWidth(), 1u));
        spec.mMatrix.m[1][1] = mHeight / static_cast<float>(std::max(backdrop->GetHeight(), 1u));
        mBackground->Draw(TDrawSpec(), -1);
    }
    mText->Draw(TDrawSpec(), -1);
    for (const std::shared_ptr<TAnimatedSprite>& item : mItems)
    {
        TDrawSpec& spec = item->GetSpec();
        const TDrawSpec saved = spec;
        // In the shadow pass, the shadow colour's w is the alpha and the offsets shift the
        // translation. The saved spec then puts the picture back in place, drawn white and opaque.
        spec.mColor = TVec4(mItemShadowColour.x, mItemShadowColour.y, mItemShadowColour.z, 1);
        spec.mAlpha = mItemShadowColour.w;
        spec.mMatrix.m[2][0] += static_cast<float>(mItemShadowOffsetX);
        spec.mMatrix.m[2][1] += static_cast<float>(mItemShadowOffsetY);
        item->Draw(TDrawSpec(), -1);
        spec = saved;
        spec.mColor = TVec4(1, 1, 1, 1);
        spec.mAlpha = 1;
        item->Draw(TDrawSpec(), -1);
    }
    if (opened)
        renderer->End2d();
}

bool GameplayToolTip::RenderPass(int32_t kind)
{
    TRenderer* renderer = TRenderer::Instance();
    const std::shared_ptr<TTexture> texture = mSprite->GetTexture();
    // `kind` is handed to BeginRenderTarget, and the two passes are run with 1 and then 4.
    if (!renderer->BeginRenderTarget(texture, kind))
    {
        ReportError("BeginRenderTarget", kGameplayToolTipSource, 0, false);
        return false;
    }
    // Pass 1 first fills the whole texture with opaque black.
    if (kind == 1)
        renderer->FillRect(TRect(0, 0, static_cast<int32_t>(texture->GetWidth()),
                                 static_cast<int32_t>(texture->GetHeight())),
                           TVec4(0, 0, 0, 1), texture);
    DrawContents();
    renderer->EndDraw();
    return true;
}

bool GameplayToolTip::CreateTextures()
{
    // A hidden box has nothing to compose and counts as done.
    if (mState == kHidden)
        return true;
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return false;
    const auto w = static_cast<uint32_t>(std::max(mWidth, 0.0f));
    const auto h = static_cast<uint32_t>(std::max(mHeight, 0.0f));
    std::shared_ptr<TTexture> texture = mSprite->GetTexture();
    uint32_t surfaceW = 0;
    uint32_t surfaceH = 0;
    if (texture != nullptr)
        texture->GetSurfaceSize(surfaceW, surfaceH);
    // A texture whose surface already holds the box is reused. A new one is made only when it is
    // missing or too small.
    if (texture == nullptr || w > surfaceW || h > surfaceH)
        mSprite->SetTexture(TTexture::Create(w, h, true));
    if (mSprite->GetTexture() == nullptr)
    {
        ReportError("CreateTextures", kGameplayToolTipSource, 0, false);
        return false;
    }
    // The second pass does not run if the first fails.
    if (!RenderPass(1) || !RenderPass(4))
        return false;
    // The time spent composing is not a frame step.
    if (DeltaTime* clock = DeltaTime::Instance())
    {
        // The frame time is also taken again from the window manager.
        clock->SkipNext();
        clock->SetStep(0);
        if (WindowManager* frames = WindowManager::Instance())
            clock->SetFrameTime(frames->GetTime());
    }
    return true;
}

void GameplayToolTip::Draw()
{
    // Only the composed texture is drawn, through the spec the transforms drive.
    if (mState == kHidden)
        return;
    mSprite->Draw(TDrawSpec(), -1);
}

// ToolTip: the per-frame decision (rest, fade in, stay, fade out, suppression), the placement
// beside the point inside the bounds, and the drawing of the background and the text.
#include "framework/widgets/tool_tip.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"
#include "render/renderer/vertex_set.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{
// Centred horizontally and vertically.
constexpr uint32_t kTextLayoutFlags = 5;

// Missing keys read as 0.
int32_t ReadInt(const TLuaTable& table, const char* key)
{
    return ScriptNumberToInt(table.GetNumber(key, 0));
}

// Saturates instead of wrapping, so a 64-bit value above INT32_MAX becomes INT32_MAX.
int32_t ToolTipClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// One axis of the placement: `after` puts the box past the point, `centre` centres it on the
// point, neither puts it before the point; the result stays within [low, high].
int64_t PlaceAxis(bool after, bool centre, int64_t p, int64_t size, int64_t border, int64_t low,
                  int64_t high)
{
    // The result is the box's centre, the box being size plus one border on each side. With p =
    // 100, size 40 and border 5, after gives 125 (box 100 to 150) and before gives 75 (box 50 to
    // 100). With high = 140, after is pulled back to 115 (box 90 to 140). The after case is
    // limited only by high and the before case only by low.
    const int64_t half = size / 2;
    if (after)
        return std::min(high, p + 2 * border + size) - half - border;
    if (centre)
    {
        if (p - half - border < low)
            return low + half + border;
        if (p + half + border > high)
            return high - half - border;
        return p;
    }
    return std::max(low, p - 2 * border - size) + half + border;
}

// Adapts the transform manager's callback signature to the tooltip's member.
void ShownThunk(void* object, TM_Transform*, uint32_t id)
{
    static_cast<ToolTip*>(object)->OnShown(id);
}

void HiddenThunk(void* object, TM_Transform*, uint32_t id)
{
    static_cast<ToolTip*>(object)->OnHidden(id);
}

std::shared_ptr<TTextSprite> MakeText(const TLuaTable& font, int32_t width, int32_t height)
{
    return TTextSprite::Create(width, height, kTextLayoutFlags, font.GetStringAt(1, ""),
                               ScriptNumberToInt(font.GetNumberAt(2, 0)),
                               font.GetVec4At(3, TVec4(0, 0, 0, 0)), 0);
}
} // namespace

// mTransform drives the box sprite's spec, so its position and alpha move the box and the texts
// added as its children; it starts at alpha 0. The shadow, when present, is added as a child
// before the text.
ToolTip::ToolTip(const TLuaTable& table) : mBox(TSprite::Create(0)), mTransform(&mBox->GetSpec())
{
    mPosition = ReadInt(table, "position");
    mScrimAlphaMax = static_cast<float>(table.GetNumber("alphascrimmax", 0));
    mBorderWidth = ReadInt(table, "borderwidth");
    mBorderHeight = ReadInt(table, "borderheight");
    mInitialWait = ReadInt(table, "timeinitialwait");
    mVisibleTime = ReadInt(table, "timevisible");
    mFadeTime = ReadInt(table, "timefade");
    mMinX = ReadInt(table, "minx");
    mMinY = ReadInt(table, "miny");
    mMaxX = ReadInt(table, "maxx");
    mMaxY = ReadInt(table, "maxy");
    mTransform.SetAlpha(0.0f);
    const uint32_t colour = TColor(table.GetVec4("backgroundcolor", TVec4(0, 0, 0, 0))).GetPacked();
    for (ToolTipVertex& corner : mCorners)
        corner.colour = colour;

    std::unique_ptr<TLuaTable> font(table.GetTable("font"));
    if (font == nullptr)
    {
        ReportError("fontTable", "tooltip", 60, true);
        return;
    }
    const int32_t width = ReadInt(table, "w");
    const int32_t height = ReadInt(table, "h");
    std::unique_ptr<TLuaTable> shadowFont(table.GetTable("fontdropshadow"));
    if (shadowFont != nullptr)
    {
        mShadowSprite = MakeText(*shadowFont, width, height);
        const auto thickness = static_cast<float>(ReadInt(table, "dropshadowthickness"));
        // The thickness is added to the translation row, offsetting the shadow by the same amount
        // on both axes.
        mShadowSprite->GetSpec().mMatrix.m[2][0] += thickness;
        mShadowSprite->GetSpec().mMatrix.m[2][1] += thickness;
        mBox->AddChild(mShadowSprite);
    }
    mTextSprite = MakeText(*font, width, height);
    mBox->AddChild(mTextSprite);
}

// The manager's transforms point at mTransform, so they are removed before the member goes.
ToolTip::~ToolTip()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(&mTransform);
    mBox.reset();
    mShadowSprite.reset();
    mTextSprite.reset();
}

// Without a clock the step is 0, and no timer advances.
uint32_t ToolTip::FrameStep() const
{
    DeltaTime* clock = DeltaTime::Instance();
    return clock != nullptr ? clock->GetStep() : 0;
}

// Called each frame. When hidden and not suppressed, it waits until mTimer reaches mInitialWait,
// then shows. When shown, it counts to mVisibleTime (0 means no limit), then fades out and
// suppresses, so the tooltip does not show again until a Hide clears suppression. Any text change
// while visible fades it out.
void ToolTip::Update(const TString& text, int32_t x, int32_t y, TColor background, bool immediate)
{
    for (ToolTipVertex& corner : mCorners)
        corner.colour = background.GetPacked();
    // A background alpha of 128 gives a scrim maximum of about 0.5.
    mScrimAlphaMax = static_cast<float>(background.GetA()) / 255.0f;
    // Without its text (the fatal report of a table without "font") it never shows.
    if (mTextSprite == nullptr)
        return;
    const bool sameText = text.Compare(mText) == 0;
    // immediate skips the wait: a hidden tooltip shows now (still with its fade-in), and a
    // different text starts the fade-out.
    if (immediate)
    {
        if (mState == kHidden)
            Show(text, x, y);
        else if (!sameText)
            Hide(false);
        return;
    }
    if (mState == kHidden)
    {
        if (mSuppressed)
            return;
        if (static_cast<int64_t>(mTimer) < mInitialWait)
            mTimer += FrameStep();
        else
            Show(text, x, y);
        return;
    }
    if (!sameText)
    {
        Hide(false);
        return;
    }
    if (mState != kShown)
        return;
    if (mVisibleTime != 0 && static_cast<int64_t>(mTimer) >= mVisibleTime)
    {
        Hide(false);
        mSuppressed = true;
    }
    else
    {
        mTimer += FrameStep();
    }
}

void ToolTip::Hide(bool immediate)
{
    // Every Hide clears suppression and the timer; when already hidden or fading out, that is all
    // it does.
    mSuppressed = false;
    if (mState == kShown || mState == kFadingIn)
    {
        if (immediate)
        {
            // The fade-in must not finish later and show the box again.
            if (TransformManager* manager = TransformManager::Instance())
                manager->RemoveTransforms(&mTransform);
            mTransform.SetAlpha(0.0f);
            mState = kHidden;
            // Suppression after an immediate hide keeps Update from showing the tooltip again
            // until the next Hide.
            mSuppressed = true;
        }
        else
        {
            mState = kFadingOut;
            StartFade(0.0f, &HiddenThunk);
        }
    }
    mTimer = 0;
}

// Replaces any running fade, so a fade-out cancels a fade-in. The new fade starts from the current
// alpha and calls done when it ends.
void ToolTip::StartFade(float alpha, void (*done)(void*, TM_Transform*, uint32_t))
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
    {
        // Nothing would step the fade: it ends at once.
        mTransform.SetAlpha(alpha);
        done(this, &mTransform, 0);
        return;
    }
    manager->RemoveTransforms(&mTransform);
    auto* list = new TM_InstructionList();
    list->push_back(new TM_Alpha(InstructionMs(mFadeTime), alpha, kFromCurrent, 0, kEaseSmoothing));
    manager->AddTransform(&mTransform, list, nullptr, new Callback(this, done));
}

void ToolTip::UpdateScrim(void* ignored)
{
    (void)ignored;
    if (mState == kHidden)
        return;
    // A transform alpha of 0.5 with a scrim maximum of 0.5 gives 63.75, truncated to 63.
    const double alpha = std::trunc(mTransform.GetAlpha() * 255.0 * mScrimAlphaMax);
    // Beyond a byte (or not a number) the colour would be undefined.
    const auto byte = static_cast<uint8_t>(std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 255.0));
    for (ToolTipVertex& corner : mCorners)
    {
        TColor colour(corner.colour);
        colour.SetA(byte);
        corner.colour = colour.GetPacked();
    }
}

// If the owner had a 2-D block open, it is closed, reopened for the tooltip and left open;
// otherwise the tooltip's own block is closed.
void ToolTip::Draw()
{
    if (mState == kHidden)
        return;
    TRenderer* renderer = TRenderer::Instance();
    // A fresh 2-D block: whatever texture the owner drew with must not tint the background.
    const bool wasOpen = renderer->InBegin2d();
    if (wasOpen)
        renderer->End2d();
    if (!renderer->Begin2d())
        return;
    TVertexSet* set = TVertexSet::CreateColored(mCorners, 4);
    // Six indices draw the quad as two triangles, before the box, so the text lies over the
    // background.
    renderer->DrawIndexedVertices(kTriangleList, *set, mIndices, 6);
    TVertexSet::Release(set);
    mBox->Draw(TDrawSpec(), -1);
    if (!wasOpen)
        renderer->End2d();
}

// Reaching the shown state restarts the visible-time count.
void ToolTip::OnShown(uint32_t ignored)
{
    (void)ignored;
    mState = kShown;
    mTimer = 0;
}

// Hidden again, so the timer restarts the initial wait.
void ToolTip::OnHidden(uint32_t ignored)
{
    (void)ignored;
    mState = kHidden;
    mTimer = 0;
}

// The bounds are minX, minY, maxX and maxY. Each axis is placed independently and then clamped to
// int.
ToolTip::Placement ToolTip::Place(int32_t position, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t borderWidth, int32_t borderHeight, const TRect& bounds)
{
    Placement placed;
    placed.x =
        ToolTipClampToInt(PlaceAxis((position & kRightOfPoint) != 0, (position & kCentreX) != 0, x,
                                    w, borderWidth, bounds.left, bounds.right));
    placed.y =
        ToolTipClampToInt(PlaceAxis((position & kBelowPoint) != 0, (position & kCentreY) != 0, y, h,
                                    borderHeight, bounds.top, bounds.bottom));
    return placed;
}

void ToolTip::Show(const TString& text, int32_t x, int32_t y)
{
    if (mTextSprite == nullptr)
        return;
    mTextSprite->SetText(text);
    TRect bounds;
    // The box is sized to the laid-out text, not to the w and h of the description.
    mTextSprite->GetTextBounds(bounds, TDrawSpec());
    const int32_t w = bounds.Width();
    const int32_t h = bounds.Height();
    const Placement centre = Place(mPosition, x, y, w, h, mBorderWidth, mBorderHeight,
                                   TRect(mMinX, mMinY, mMaxX, mMaxY));
    mTransform.SetX(static_cast<float>(centre.x));
    mTransform.SetY(static_cast<float>(centre.y));
    // Corners sit at the centre plus or minus the border and half the text size, in the order
    // top-left, top-right, bottom-right, bottom-left. A centre x of 125 with border 5 and w 40
    // gives 100 and 150.
    const int64_t left = int64_t(centre.x) - mBorderWidth - w / 2;
    const int64_t right = int64_t(centre.x) + mBorderWidth + w / 2;
    const int64_t top = int64_t(centre.y) - mBorderHeight - h / 2;
    const int64_t bottom = int64_t(centre.y) + mBorderHeight + h / 2;
    const int64_t xs[4] = {left, right, right, left};
    const int64_t ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
    {
        mCorners[i].x = static_cast<float>(xs[i]);
        mCorners[i].y = static_cast<float>(ys[i]);
    }
    if (mShadowSprite != nullptr)
        mShadowSprite->SetText(text);
    // mText is what Update compares new text against.
    mText = text;
    mState = kFadingIn;
    StartFade(1.0f, &ShownThunk);
}

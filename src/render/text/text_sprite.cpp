// Text sprites: construction over a layout in the built-in font, the forwarded setters, the
// alignment offset, drawing with the combined spec's scale and rotation, and the box's bounds.
#include "render/text/text_sprite.h"

#include "render/text/text_layout.h"
#include "render/textures/texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The length of the matrix's first row: the scale a uniformly scaled, rotated spec applies.
float ScaleOf(const TDrawSpec& spec)
{
    // For a uniformly scaled, rotated matrix the first row is (s·cos a, s·sin a), so its length is
    // s. For example, scale 2 turned 90 degrees gives the row (0, 2) and a scale of 2.
    return std::hypot(spec.mMatrix.m[0][0], spec.mMatrix.m[0][1]);
}

// This truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2. A box corner with a negative
// coordinate moves right or down by the dropped fraction, not left or up.
int32_t TextSpriteTruncate(float v)
{
    return static_cast<int32_t>(std::trunc(v));
}
} // namespace

// The layout is made at the sprite's box size with black text and an empty font name. Create then
// sets the colour, alignment, font and size on top of these.
TTextSprite::TTextSprite(int32_t width, int32_t height, int32_t layer)
    : TSprite(layer), mWidth(width), mHeight(height),
      mLayout(TTextLayout::Create(TString(), width, height, TString(), 0, 10, TVec4(0, 0, 0, 1)))
{
    mLayout->SetUnscaledOffsets(true);
}

TTextSprite::~TTextSprite()
{
    // The layout is held as a raw pointer from TTextLayout::Create, so it is released here through
    // the matching Delete.
    TTextLayout::Delete(mLayout);
}

std::shared_ptr<TTextSprite> TTextSprite::Create(int32_t width, int32_t height, uint32_t alignment,
                                                 const TString& fontName, int32_t size,
                                                 const TVec4& colour, int32_t layer)
{
    // Colour and font size are always set. A zero alignment skips SetAlignment, which leaves the
    // layout's alignment and mAlignmentOffset as they were built. An empty font name keeps the
    // layout's own font.
    auto sprite = std::make_shared<TTextSprite>(width, height, layer);
    sprite->SetColor(colour);
    if (alignment != 0)
        sprite->SetAlignment(alignment);
    if (fontName.Length() > 0)
        sprite->SetFontName(fontName);
    sprite->SetFontSize(size);
    return sprite;
}

void TTextSprite::SetText(const TString& text)
{
    mLayout->SetText(text);
}

TString TTextSprite::GetText() const
{
    return mLayout->GetLayoutText();
}

void TTextSprite::SetColor(const TVec4& colour)
{
    mLayout->SetColor(colour);
}

TVec4 TTextSprite::GetColor() const
{
    return mLayout->GetColor();
}

void TTextSprite::SetFontName(const TString& name)
{
    mLayout->SetFontName(name);
}

void TTextSprite::SetFontSize(int32_t size)
{
    mLayout->SetFontSize(size);
}

int TTextSprite::GetLineCount() const
{
    return mLayout->GetLineCount();
}

void TTextSprite::SetAlignment(uint32_t flags)
{
    mAlignment = flags;
    mLayout->SetAlignment(flags);
    // Centre beats right when both flags are set, and middle beats bottom. For a 200x50 box,
    // centre gives x = 100, right gives 200, and neither gives 0. Middle gives y = 25.
    const int32_t x = (flags & kTextAlignCenter)  ? mWidth / 2
                      : (flags & kTextAlignRight) ? mWidth
                                                  : 0;
    const int32_t y = (flags & kTextAlignMiddle)   ? mHeight / 2
                      : (flags & kTextAlignBottom) ? mHeight
                                                   : 0;
    mAlignmentOffset = TVec2(static_cast<float>(x), static_cast<float>(y));
}

int TTextSprite::CountFittingLines(const TDrawSpec& parent) const
{
    const TDrawSpec spec = mSpec.Combine(parent);
    // The combined spec's scale is used so the count matches what Draw lays out under the same
    // parent.
    return mLayout->CountLinesFromEnd(ScaleOf(spec), static_cast<float>(mLineSpacing));
}

void TTextSprite::GetTextBounds(TRect& out, const TDrawSpec& parent) const
{
    const TDrawSpec spec = mSpec.Combine(parent);
    mLayout->GetBounds(out, ScaleOf(spec));
}

void TTextSprite::Draw(const TDrawSpec& parent, int depth)
{
    if (!mVisible)
        return;
    const TDrawSpec spec = mSpec.Combine(parent);
    size_t next = 0;
    // Children are taken in stored order. The leading run with negative layers is drawn below the
    // texture and text. From the first non-negative layer on, the rest are drawn above, in the
    // loop at the end. A depth of 0 draws no children.
    if (depth != 0)
        for (; next < mChildren.size() && mChildren[next]->GetLayer() < 0; ++next)
            mChildren[next]->Draw(spec, depth - 1);
    if (mTexture)
        mTexture->Draw(spec);

    // The translation row, less the alignment offset. With the translation at (300, 100) and
    // centre plus middle in a 200x50 box, the offset is (100, 25) and the text is placed at (200,
    // 75).
    const TVec2 position(spec.mMatrix.m[2][0] - mAlignmentOffset.x,
                         spec.mMatrix.m[2][1] - mAlignmentOffset.y);
    const float scale = ScaleOf(spec);
    // The angle of the first row in degrees. For example, a row of (0, 1) gives atan2(1, 0) =
    // pi/2, which is 90 degrees.
    const float degrees = std::atan2(spec.mMatrix.m[0][1], spec.mMatrix.m[0][0]) * 360.0f /
                          (2.0f * std::numbers::pi_v<float>);
    // Every draw lays the text out again: the rotation may have changed.
    mLayout->SetRotation(degrees, static_cast<int32_t>(std::lround(mAlignmentOffset.x)),
                         static_cast<int32_t>(std::lround(mAlignmentOffset.y)));
    mLayout->Draw(position, static_cast<float>(mHeight), scale, static_cast<float>(mLineSpacing),
                  spec.mAlpha);

    if (depth != 0)
        for (; next < mChildren.size(); ++next)
            mChildren[next]->Draw(spec, depth - 1);
}

void TTextSprite::GetBounds(TRect& out, const TDrawSpec& parent, int depth)
{
    // The base's bounds come first; the text box is then united into them.
    TSprite::GetBounds(out, parent, depth);
    const TDrawSpec spec = mSpec.Combine(parent);
    const auto width = static_cast<float>(mWidth);
    const auto height = static_cast<float>(mHeight);
    // Without an origin the box is centred on the sprite. A 200x50 box has corners from (-100,
    // -25) to (100, 25) before the matrix is applied.
    const TVec2 topLeft =
        (mSpec.mFlags & kDrawOrigin) ? -mSpec.mOrigin : TVec2(-width / 2, -height / 2);
    const TVec2 corners[4] = {topLeft, topLeft + TVec2(width, 0), topLeft + TVec2(width, height),
                              topLeft + TVec2(0, height)};
    const TVec2 first = corners[0] * spec.mMatrix;
    float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (int i = 1; i < 4; ++i)
    {
        const TVec2 p = corners[i] * spec.mMatrix;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The smallest axis-aligned rectangle holding all four transformed corners, so a rotated box
    // grows its bounds.
    out.SetUnion(out, TRect(TextSpriteTruncate(minX), TextSpriteTruncate(minY),
                            TextSpriteTruncate(maxX), TextSpriteTruncate(maxY)));
}

bool TTextSprite::HitTest(const TVec2& point, const TDrawSpec& parent, int, int depth)
{
    if (!mVisible)
        return false;
    TRect bounds;
    GetBounds(bounds, parent, depth);
    // The bounds are half-open: a point on the left or top edge hits, and one on the right or
    // bottom edge does not.
    return point.x >= static_cast<float>(bounds.left) &&
           point.y >= static_cast<float>(bounds.top) &&
           point.x < static_cast<float>(bounds.right) &&
           point.y < static_cast<float>(bounds.bottom);
}

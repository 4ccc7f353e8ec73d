// TextObject: loading from a description, fitting the font, drawing directly or from its
// texture, and the two-pass render into that texture.
#include "framework/widgets/text_object.h"

#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/core/window_manager.h"
#include "render/renderer/draw_spec.h"
#include "render/renderer/renderer.h"
#include "render/text/text_layout.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{
// The font table's three entries; a missing colour is transparent black.
struct FontEntry
{
    TString mName;
    int32_t mSize = 0;
    TVec4 mColour = TVec4(0, 0, 0, 0);
};

// Reads entries 1, 2 and 3 of the font table as name, size and colour; a null table gives the
// defaults.
FontEntry ReadFont(const TLuaTable* font)
{
    FontEntry entry;
    if (font == nullptr)
        return entry;
    entry.mName = font->GetStringAt(1, TString());
    entry.mSize = ScriptNumberToInt(font->GetNumberAt(2, 0));
    entry.mColour = font->GetVec4At(3, TVec4(0, 0, 0, 0));
    return entry;
}
} // namespace

// The texture sprite exists from the start, but its texture is only made by the first
// RenderToTexture.
TextObject::TextObject() : mTextureSprite(TSprite::Create(0)) {}

TextObject::~TextObject() = default;

std::shared_ptr<TextObject> TextObject::Create(const TLuaTable& table)
{
    auto object = std::make_shared<TextObject>();
    object->Load(table);
    return object;
}

// Both factories draw directly rather than to a texture, use texture scale 1, and have no drop
// shadow because the shadow offset is 0.
std::shared_ptr<TextObject> TextObject::CreateFromTable(const TLuaTable& font, const TString& text,
                                                        int32_t width, int32_t height,
                                                        bool allowLineBreaks, uint32_t alignment)
{
    FontEntry entry = ReadFont(&font);
    return CreateFromArgs(entry.mName, entry.mSize, entry.mColour, text, width, height,
                          allowLineBreaks, alignment);
}

std::shared_ptr<TextObject> TextObject::CreateFromArgs(const TString& fontName, int32_t fontSize,
                                                       const TVec4& colour, const TString& text,
                                                       int32_t width, int32_t height,
                                                       bool allowLineBreaks, uint32_t alignment)
{
    auto object = std::make_shared<TextObject>();
    object->Init(allowLineBreaks, false, fontName, fontSize, colour, width, height, alignment, 1.0f,
                 0, TVec4(0, 0, 0, 0.5f), text);
    return object;
}

// Init must run before the position and alpha are set, because it creates the transform they go
// through. Missing keys give line breaks on, no texture, no shadow and alpha 1.
void TextObject::Load(const TLuaTable& table)
{
    TVec4 shadowColour = table.GetVec4("dropshadowcolor", TVec4(0, 0, 0, 0.5f));
    auto maxTextureScale = static_cast<float>(table.GetNumber("maxtexturescale", 1.0));
    bool drawToTexture = table.GetBool("drawtotexture", false);
    int32_t shadowOffset = ScriptNumberToInt(table.GetNumber("dropshadowoffset", 0));
    bool allowLineBreaks = table.GetBool("allowlinebreaks", true);
    TString text = table.GetString("text", TString());
    std::unique_ptr<TLuaTable> fontTable(table.GetTable("font"));
    FontEntry font = ReadFont(fontTable.get());
    auto alignment = static_cast<uint32_t>(ScriptNumberToInt(table.GetNumber("flags", 0)));
    int32_t height = ScriptNumberToInt(table.GetNumber("h", 0));
    int32_t width = ScriptNumberToInt(table.GetNumber("w", 0));
    Init(allowLineBreaks, drawToTexture, font.mName, font.mSize, font.mColour, width, height,
         alignment, maxTextureScale, shadowOffset, shadowColour, text);
    mTransform->SetX(static_cast<float>(table.GetNumber("x", 0)));
    mTransform->SetY(static_cast<float>(table.GetNumber("y", 0)));
    mTransform->SetAlpha(static_cast<float>(table.GetNumber("alpha", 1.0)));
}

void TextObject::Init(bool allowLineBreaks, bool drawToTexture, const TString& fontName,
                      int32_t fontSize, const TVec4& textColour, int32_t width, int32_t height,
                      uint32_t alignment, float maxTextureScale, int32_t dropShadowOffset,
                      const TVec4& dropShadowColour, const TString& text)
{
    mAllowLineBreaks = allowLineBreaks;
    mDrawToTexture = drawToTexture;
    mFontSize = fontSize;
    mAlignment = alignment;
    mMaxTextureScale = maxTextureScale;
    // mBox keeps the given size; RenderToTexture later sizes the texture from it.
    mBox = TRect(0, 0, width, height);

    // A second Init starts over: the old transform goes before the sprite it points into.
    mTransform.reset();
    mShadowSprite.reset();
    mRendered = false;
    mTextSprite = TTextSprite::Create(width, height, alignment, fontName, fontSize, textColour, 0);
    mTransform = std::make_unique<TM_Transform2D>(&mTextSprite->GetSpec());
    if (dropShadowOffset != 0)
    {
        mShadowSprite =
            TTextSprite::Create(width, height, alignment, fontName, fontSize, dropShadowColour, -1);
        const auto offset = static_cast<float>(dropShadowOffset);
        // The offset goes into the matrix's translation row. As a child of the text sprite, the
        // shadow then follows the text.
        mShadowSprite->GetSpec().mMatrix.m[2][0] = offset;
        mShadowSprite->GetSpec().mMatrix.m[2][1] = offset;
        mTextSprite->AddChild(mShadowSprite);
    }
    SetText(text);
}

// Shrinks the font one step at a time from the configured size until the text fits, never below
// kMinFontSize. From 20 with a floor of 8 that is at most 12 steps, and a size already below the
// floor is kept. The fitted size is stored in mCurrentFontSize and copied to the shadow.
void TextObject::SetText(const TString& text)
{
    if (!mTextSprite)
        return;
    mTextSprite->SetText(text);
    if (mShadowSprite)
        mShadowSprite->SetText(text);

    int32_t size = mFontSize;
    mTextSprite->SetFontSize(size);
    if (mAllowLineBreaks)
    {
        // Fitting is measured with centred text; the configured alignment is put back after the
        // loop.
        mTextSprite->SetAlignment(kTextAlignCenter);
        if (mShadowSprite)
            mShadowSprite->SetAlignment(mTextSprite->GetAlignment());
        while (mTextSprite->CountFittingLines(TDrawSpec()) != 0 && size > kMinFontSize)
            mTextSprite->SetFontSize(--size);
    }
    else
    {
        // A text that stays on several lines at every size (an explicit break) stops at the
        // same floor as the other branch instead of shrinking without end.
        while (mTextSprite->GetLineCount() > 1 && size > kMinFontSize)
            mTextSprite->SetFontSize(--size);
    }
    mCurrentFontSize = size;
    mTextSprite->SetAlignment(mAlignment);
    if (mShadowSprite)
    {
        mShadowSprite->SetFontSize(mCurrentFontSize);
        mShadowSprite->SetAlignment(mTextSprite->GetAlignment());
    }

    // When the texture render fails, the window manager is told that textures are pending.
    if (mDrawToTexture && !RenderToTexture())
        if (WindowManager* frames = WindowManager::Instance())
            frames->SetTexturesPending();
}

TString TextObject::GetText() const
{
    return mTextSprite ? mTextSprite->GetText() : TString();
}

// In texture mode, nothing is drawn until a render has succeeded.
void TextObject::Draw(const TDrawSpec& parentSpec)
{
    if (!mTextSprite)
        return;
    if (!mDrawToTexture)
    {
        mTextSprite->Draw(parentSpec, -1);
        return;
    }
    // The transform moves and fades the textured quad as it would the text.
    if (mRendered && mTextureSprite->GetTexture())
        mTextureSprite->Draw(mTextSprite->GetSpec().Combine(parentSpec), -1);
}

void TextObject::SetAlpha(float alpha)
{
    if (mTransform)
        mTransform->SetAlpha(alpha);
}

// Renders one pass into the texture, drawing the text around the texture's centre. The 2-D block
// is closed only if this call opened it.
bool TextObject::RenderPass(int32_t kind)
{
    TRenderer* renderer = TRenderer::Instance();
    const std::shared_ptr<TTexture> texture = mTextureSprite->GetTexture();
    if (!renderer->BeginRenderTarget(texture, kind))
    {
        ReportError("BeginRenderTarget failed.", "textobject", __LINE__, false);
        return false;
    }
    const bool opened = renderer->Begin2d();
    mTextSprite->Draw(TDrawSpec(TVec2(static_cast<float>(texture->GetWidth()) * 0.5f,
                                      static_cast<float>(texture->GetHeight()) * 0.5f)),
                      -1);
    if (opened)
        renderer->End2d();
    renderer->EndDraw();
    return true;
}

// Returns true at once when the object draws directly. The texture is made once, from mBox with
// negative sizes taken as 0, and reused by every later render. mRendered stays false until both
// passes succeed, so Draw shows nothing after a failure.
bool TextObject::RenderToTexture()
{
    if (!mDrawToTexture)
        return true;
    mRendered = false;
    if (!mTextSprite)
        return false;
    if (!mTextureSprite->GetTexture())
    {
        std::shared_ptr<TTexture> texture =
            TTexture::Create(static_cast<uint32_t>(std::max(mBox.Width(), 0)),
                             static_cast<uint32_t>(std::max(mBox.Height(), 0)), true);
        if (!texture)
        {
            ReportError("TTexture::Create failed", "textobject", __LINE__, false);
            return false;
        }
        mTextureSprite->SetTexture(texture);
    }
    TRenderer::Instance()->SetTextureFilter(0);

    // The text is drawn untransformed; its own place, scale and alpha come back afterwards
    // whichever way the render ends.
    const TDrawSpec saved = mTextSprite->GetSpec();
    TDrawSpec& spec = mTextSprite->GetSpec();
    spec.mMatrix = TMat3();
    spec.mAlpha = 1.0f;
    // The second pass runs only if the first succeeded.
    const bool ok = RenderPass(1) && RenderPass(4);
    mTextSprite->GetSpec() = saved;
    if (!ok)
        return false;

    const std::shared_ptr<TTexture> texture = mTextureSprite->GetTexture();
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    TDrawSpec& place = mTextureSprite->GetSpec();
    place.mFlags |= kDrawOrigin;
    // The origin is the floored half on a centred axis and the full size otherwise: a width of 101
    // gives 50 when centred and 101 when not.
    place.mOrigin =
        TVec2((mAlignment & kTextAlignCenter) ? std::floor(float(width) * 0.5f) : float(width),
              (mAlignment & kTextAlignMiddle) ? std::floor(float(height) * 0.5f) : float(height));
    mRendered = true;
    return true;
}

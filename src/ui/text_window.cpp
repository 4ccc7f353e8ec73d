// TText: reading its style (font, label through the string table, flags, line spacing,
// rotation), drawing the layout, scrolling, and command links that fire buttons by name.
#include "ui/text_window.h"

#include "platform/shell/application.h"
#include "platform/log.h"
#include "platform/strings/string_table.h"
#include "render/renderer/renderer.h"
#include "render/text/text_layout.h"
#include "script/lua_object_wrapper.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

#include <cmath>
#include <memory>

namespace
{
// Script numbers become ints the way style reads do: truncated, NaN as 0, saturated.
int32_t TruncateNumber(double value)
{
    // 3.9 becomes 3, -3.9 becomes -3, and 1e10 becomes INT32_MAX.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Only digits and dots count, so "1.5" qualifies and so does an empty label.
bool IsNumberLabel(const TString& label)
{
    const char* text = label.c_str();
    for (int i = 0; i < label.Length(); ++i)
    {
        if ((text[i] < '0' || text[i] > '9') && text[i] != '.')
            return false;
    }
    return true;
}

bool IsTranslating()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    // This is on when the manager's script has its text flag set. TTextEdit clears that flag
    // around its own Init.
    return script != nullptr && script->GetTextFlag();
}

TString TranslateLabel(const TString& label)
{
    // A leading '#' shows the rest as written: "#Hello" gives "Hello". Number labels stay as they
    // are, and other labels are looked up as keys in the string table. Without a table the label
    // is left as it is.
    if (label.Length() > 0 && label.c_str()[0] == '#')
        return TString(label.c_str() + 1);
    if (IsNumberLabel(label))
        return label;
    TApplication* application = TApplication::Get();
    TStringTable* table = application != nullptr ? application->GetStringTable() : nullptr;
    if (table == nullptr)
        return label;
    return table->GetString(label, "", "", "", "", "");
}

void TextWindowMarkDirty()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}

} // namespace

void TText::LayoutDeleter::operator()(TTextLayout* layout) const
{
    // mLayout's unique_ptr frees the layout through TTextLayout::Delete rather than delete.
    TTextLayout::Delete(layout);
}

TText::TText(bool secondPass)
{
    if (secondPass)
        AddFlagBits(kWindowRenderTargetPass);
}

TText::~TText() = default;

TWindow* TText::Create()
{
    return new TText(false);
}

void TText::Init(TWindowStyle& style)
{
    TString fontName = "__DEFAULT";
    int32_t size = 16;
    TVec4 colour(0, 1, 0, 1);
    if (std::unique_ptr<TLuaTable> font{style.GetTable("font")})
    {
        // The font table is positional: entry 1 is the name, 2 the size, 3 the colour. Each
        // missing entry keeps the default above.
        fontName = font->GetStringAt(1, fontName);
        size = TruncateNumber(font->GetNumberAt(2, size));
        colour = font->GetVec4At(3, colour);
    }
    // A size truncated to 0, such as 0.5, falls back to 12.
    if (size == 0)
        size = 12;

    TString name = style.GetString("name", TString());
    TString label = style.GetString("label", TString());
    if (IsTranslating())
        label = TranslateLabel(label);

    int32_t defaultFlags = style.GetInt("defflags", 0);
    // flags defaults to defflags, which defaults to 0.
    int32_t flags = style.GetInt("flags", defaultFlags);
    int32_t padding = style.GetInt("padding", 0);
    double rotation = style.GetNumber("rotation", 0);
    int32_t originX = style.GetInt("rotationOriginX", 0);
    int32_t originY = style.GetInt("rotationOriginY", 0);
    int32_t originAlign = style.GetInt("rotationAlign", 0);

    // Width and height below come from this placement, so it must run before they are read.
    TWindow::Init(style);

    int32_t width = GetWidth();
    int32_t height = GetHeight();
    // A negative extent, which placement can give, has no area either: no layout for it.
    if (width <= 0 || height <= 0)
    {
        Log("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
            name.c_str(), label.c_str());
        // Without a layout, SetText, Draw, scrolling and the mouse handlers all return early.
        return;
    }
    mPadding = padding;
    mLayout.reset(TTextLayout::Create(label, width, height, fontName, static_cast<uint32_t>(flags),
                                      size, colour));
    SetSize(width, height);
    SetText(label);

    if (rotation != 0 && mLayout != nullptr)
    {
        bool alignGiven = originAlign != 0;
        // The rotation origin is resolved within the window's width and height using the align
        // bits. Any nonzero rotationAlign counts as an alignment given.
        TAxisPlacement x = ResolveAxis(originX, 0, width, true, (originAlign & kHAlignCenter) != 0,
                                       (originAlign & kHAlignRight) != 0, alignGiven);
        TAxisPlacement y = ResolveAxis(originY, 0, height, true, (originAlign & kVAlignCenter) != 0,
                                       (originAlign & kVAlignBottom) != 0, alignGiven);
        SetRotation(static_cast<float>(rotation), TruncateNumber(static_cast<double>(x.c)),
                    TruncateNumber(static_cast<double>(y.c)));
    }
}

void TText::SetText(const TString& text)
{
    if (mLayout == nullptr || text == mLayout->GetLayoutText())
        return;
    // Unchanged text returns above without a redraw. Text replacing an empty layout text does not
    // mark the manager dirty.
    if (mLayout->GetLayoutText().Length() > 0)
        TextWindowMarkDirty();
    mLayout->SetText(text);
}

TString TText::GetText() const
{
    return mLayout != nullptr ? mLayout->GetLayoutText() : TString();
}

void TText::SetRotation(float degrees, int32_t originX, int32_t originY)
{
    if (mLayout != nullptr)
        mLayout->SetRotation(degrees, originX, originY);
}

void TText::SetScale(float fraction, uint32_t word)
{
    (void)word;
    SetScrollPosition(fraction);
}

void TText::SetScrollPosition(float fraction)
{
    if (mLayout == nullptr)
        return;
    // The first visible line is (mExtraLines + lines counted from the end) * fraction. With 10
    // lines, no extra lines and fraction 0.5 it is 5, and only a change marks a redraw.
    float value =
        (mExtraLines +
         static_cast<float>(mLayout->CountLinesFromEnd(mScale, static_cast<float>(mPadding)))) *
        fraction;
    if (value != mLayout->GetFirstVisibleLine())
    {
        mLayout->SetFirstVisibleLine(value);
        TextWindowMarkDirty();
    }
}

void TText::Draw()
{
    if (mLayout == nullptr)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // The screen rectangle as the renderer's coordinates see it: drawing is relative to the
    // viewport, which the window's own render pass has moved to the window.
    TRect at = GetScreenRect();
    TRect viewport = renderer->GetViewport();
    // A window at (300, 200) with the viewport moved to (300, 200) draws at (0, 0).
    at = TRect(at.left - viewport.left, at.top - viewport.top, at.right - viewport.left,
               at.bottom - viewport.top);
    Render2dGuard block;
    block.mOpened = renderer->Begin2d();
    TTextLayout::DrawInRect(mLayout.get(), at, mScale, static_cast<float>(mPadding), mAlpha);
    block.End();
}

bool TText::OnMouseDown(TPoint point)
{
    if (mLayout == nullptr)
        return false;
    // The link under the press is kept. The press is claimed only when it hits a link.
    mPressedLink =
        mLayout->GetLinkAt(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                           static_cast<float>(mPadding));
    return mPressedLink.Length() > 0;
}

bool TText::OnMouseUp(TPoint point)
{
    if (mPressedLink.Length() == 0)
        return false;
    TString link = mPressedLink;
    mPressedLink = TString();
    TString released =
        mLayout != nullptr
            ? mLayout->GetLinkAt(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                                 static_cast<float>(mPadding))
            : TString();
    // A release off the pressed link drops the command but still claims the event.
    if (released != link)
        return true;
    TModalWindow* modal = FindModalParent();
    // The link names a window anywhere under the modal. It fires only if that window is a button,
    // and each failure is logged.
    TWindow* target = modal != nullptr ? modal->FindChild(link, kAnyDepth) : nullptr;
    if (target == nullptr)
        Log("ERROR: Command window %s not found", link.c_str());
    else if (TButtonControl* button = AsButton(target))
        button->Fire();
    else
        Log("ERROR: Command window %s not a derived class of TButton", link.c_str());
    return true;
}

bool TText::OnMouseMove(TPoint point)
{
    if (mLayout == nullptr)
        return false;
    TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
    // When UpdateHoverLink returns true, the handler asks for a redraw and takes the capture.
    if (!mLayout->UpdateHoverLink(&at, static_cast<float>(mPadding)))
        return false;
    if (TWindowManager* manager = GetWindowManager())
    {
        manager->SetDirty();
        manager->SetCapture(this);
    }
    return true;
}

bool TText::OnMouseLeave()
{
    TWindowManager* manager = GetWindowManager();
    if (mLayout != nullptr)
    {
        // Passing nullptr clears the hover state. The capture is released even without a layout.
        mLayout->UpdateHoverLink(nullptr, static_cast<float>(mPadding));
        if (manager != nullptr)
            manager->SetDirty();
    }
    if (manager != nullptr)
        manager->ReleaseCapture(this);
    return true;
}

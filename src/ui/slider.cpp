// TSlider: orientation and style keys, the thumb's geometry and the size rule, the rail drawn as
// three quads, dragging with the mouse capture, page requests and the value messages.
#include "ui/slider.h"

#include "render/renderer/renderer.h"
#include "render/textures/texture.h"
#include "render/renderer/vertex_set.h"
#include "ui/image.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

#include <cmath>

namespace
{
// Mode numbers handed to the renderer's SetBlendMode and SetCullMode before each rail section is
// drawn.
constexpr int32_t kRailBlendAlpha = 0;
constexpr int32_t kRailCullNone = 1;

using TRailVertex = TColoredVertex;

// The two triangles of a rail section, as unit corners (across, along).
constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

// Truncated toward zero; NaN gives 0 and the result stays within 2^24 either way, so that
// positions and sizes made from free style numbers can be added up in the tree without overflow.
int32_t ToInt(double value)
{
    constexpr double kLimit = 16777216.0;
    // NaN is the only value for which value == value is false, so this test is what turns it into
    // 0.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(value > kLimit ? kLimit : (value < -kLimit ? -kLimit : value));
}

} // namespace

// The thumb is made here but joins the window tree only in SetThumbImages or Init. Until then it
// belongs to the slider alone, and the destructor depends on that.
TSlider::TSlider() : mThumb(new TImage(true)) {}

TSlider::~TSlider()
{
    // An attached thumb is the slider's child and is not deleted here. Only a thumb that was never
    // added is freed by the slider itself.
    if (mThumb != nullptr && mThumb->GetParent() == nullptr)
        delete mThumb;
    for (auto& image : mThumbImages)
        image.reset();
    for (auto& image : mRailImages)
        image.reset();
}

TWindow* TSlider::Create()
{
    return new TSlider();
}

TClassId TSlider::GetClassId()
{
    // The address of this class's Create function serves as its class id. FromWindow checks it
    // with IsKindOf before casting.
    return reinterpret_cast<TClassId>(&TSlider::Create);
}

TSlider* TSlider::FromWindow(TWindow* window)
{
    return window != nullptr && window->IsKindOf(GetClassId()) ? static_cast<TSlider*>(window)
                                                               : nullptr;
}

void TSlider::MoveThumb()
{
    const TRect& thumb = mThumb->GetRect();
    int32_t length = mHorizontal ? GetWidth() : GetHeight();
    int32_t thumbLength = mHorizontal ? thumb.Width() : thumb.Height();
    // The thumb travels over the length left after its own size. With length 200, thumb 20 and
    // value 0.5 that is 180 * 0.5 = 90. The subtraction is done in 64 bits, and mOffset places the
    // thumb across the rail.
    int32_t along = ToInt(static_cast<float>(int64_t{length} - thumbLength) * mValue);
    if (mHorizontal)
        mThumb->SetPosition(along, mOffset);
    else
        mThumb->SetPosition(mOffset, along);
}

void TSlider::ApplySizeRule()
{
    // Thickness is the larger of the widest scaled rail image and |mOffset| plus the thumb's size
    // across the rail. Rails 12 wide at scale 1, a thumb 16 high and offset -4 give max(12, 20) =
    // 20. The size along the slider is kept.
    int32_t thickness = 0;
    for (const auto& image : mRailImages)
    {
        if (image)
            thickness = std::max(thickness, ToInt(static_cast<float>(image->GetWidth()) * mScale));
    }
    int32_t across = mHorizontal ? mThumb->GetHeight() : mThumb->GetWidth();
    thickness = std::max(thickness, ToInt(std::fabs(double(mOffset)) + across));
    mThickness = thickness;
    if (mHorizontal)
        SetSize(GetWidth(), thickness);
    else
        SetSize(thickness, GetHeight());
}

void TSlider::SetValue(float value, bool silent)
{
    // A value from a zero-length drag or a script's NaN must not reach the thumb's position.
    if (!std::isfinite(value))
        value = 0.0f;
    // The value is clamped to 0..1, so 1.3 becomes 1 and -0.2 becomes 0, and the thumb never
    // leaves the rail.
    mValue = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    MoveThumb();
    // Init passes silent so the starting value sends no message.
    if (!silent)
        Notify(kSliderValChanged);
}

void TSlider::Notify(int32_t type)
{
    // The message carries the slider's name. A slider with no parent sends nothing.
    if (TWindow* parent = GetParent())
        parent->SendMessage(new TMessage(type, GetName()));
}

void TSlider::SetRailImages(std::shared_ptr<TTexture> start, std::shared_ptr<TTexture> middle,
                            std::shared_ptr<TTexture> end)
{
    // The order is start, middle, end. Draw puts index 0 at the near end, stretches index 1 and
    // puts index 2 at the far end.
    mRailImages[0] = std::move(start);
    mRailImages[1] = std::move(middle);
    mRailImages[2] = std::move(end);
    ApplySizeRule();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover)
{
    mThumbImages[0] = std::move(normal);
    mThumbImages[1] = std::move(rollover);
    // Only the normal image is shown now. The roll-over image is stored for ShowThumbImage. The
    // first call also attaches the thumb as a child.
    if (mThumbImages[0])
        mThumb->SetTexture(mThumbImages[0], mScale);
    if (mThumb->GetParent() == nullptr)
        AddChild(mThumb, true);
    ApplySizeRule();
}

void TSlider::ShowThumbImage(bool rollover)
{
    // Without a roll-over image the thumb keeps its normal look rather than vanishing.
    const auto& image = rollover && mThumbImages[1] ? mThumbImages[1] : mThumbImages[0];
    if (image)
        mThumb->SetTexture(image, mScale);
}

void TSlider::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // TWindow::Init runs on every call, but the slider's own keys are read only once.
    if (mInitialised)
        return;
    mInitialised = true;
    int32_t w = style.GetInt("w", 0);
    int32_t h = style.GetInt("h", 0);
    double hslider = style.GetNumber("hslider", -1);
    // A missing hslider number reads as -1, and then the shape decides: w 200 and h 20 make a
    // horizontal slider. A number of 0 or more hands the choice to the key read as a bool.
    mHorizontal = hslider < 0 ? w > h : style.GetBool("hslider", false);
    mScale = static_cast<float>(style.GetNumber("scale", 1.0));
    mOffset = ToInt(style.GetNumber("yoffset", 0));
    // The value is stored before the images exist. MoveThumb below places the thumb again once its
    // size is known.
    SetValue(static_cast<float>(style.GetNumber("value", 0)), true);

    auto load = [&](const char* key)
    {
        TString name = style.GetString(key, TString());
        // An empty or missing key gives no texture.
        return name.Length() != 0 ? TTexture::Get(name, 0) : nullptr;
    };
    std::shared_ptr<TTexture> normal = load("sliderimage");
    std::shared_ptr<TTexture> rollover = load("sliderrollimage");
    SetRailImages(load("railtop"), load("railmid"), load("railbot"));
    SetThumbImages(normal, rollover);
    MoveThumb();
    if (mThumb->GetParent() == nullptr)
    {
        AddChild(mThumb, true);
        ApplySizeRule();
    }
}

void TSlider::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    TRailVertex vertices[6];
    // One six-vertex set holds a single section. It is rewritten for each of the up to three
    // sections and released after the loop.
    TVertexSet* set = TVertexSet::CreateColored(vertices, 6);
    Render2dGuard guard;
    // Begin2d is called only when no 2D block is open yet. mOpened records whether this call
    // opened one.
    if (!renderer->InBegin2d())
        guard.mOpened = renderer->Begin2d();
    int32_t length = mHorizontal ? GetWidth() : GetHeight();
    int32_t acrossSize = mHorizontal ? GetHeight() : GetWidth();
    auto sectionLength = [&](int i) {
        return mRailImages[i] ? static_cast<float>(mRailImages[i]->GetHeight()) * mRailScale : 0.0f;
    };
    float startLength = sectionLength(0);
    float endLength = sectionLength(2);
    // The middle section stretches over what the ends leave. With length 200 and ends of 10 each
    // it is 180, starting at 10, and the end starts at 190. If the ends overrun the length, the
    // middle is 0.
    float middleLength = std::max(0.0f, static_cast<float>(length) - startLength - endLength);
    const float begins[3] = {0.0f, startLength, startLength + middleLength};
    const float lengths[3] = {startLength, middleLength, endLength};
    for (int i = 0; i < 3; ++i)
    {
        const std::shared_ptr<TTexture>& image = mRailImages[i];
        if (!image)
            continue;
        auto imageWidth = static_cast<int32_t>(image->GetWidth());
        // The unscaled image width is centred across the slider, using integer division. Across 20
        // and width 12 give 4.
        auto across = static_cast<float>((int64_t{acrossSize} - imageWidth) / 2);
        float width = static_cast<float>(imageWidth) * mRailScale;
        uint32_t surfaceWidth = 1;
        uint32_t surfaceHeight = 1;
        image->GetSurfaceSize(surfaceWidth, surfaceHeight);
        // Texture coordinates stop at the image's part of a possibly larger surface: width 12 on a
        // 16-wide surface gives 0.75. The max with 1 avoids dividing by zero.
        float uMax = static_cast<float>(image->GetWidth()) /
                     static_cast<float>(std::max<uint32_t>(surfaceWidth, 1));
        float vMax = static_cast<float>(image->GetHeight()) /
                     static_cast<float>(std::max<uint32_t>(surfaceHeight, 1));
        for (int k = 0; k < 6; ++k)
        {
            float a = across + kCorners[k][0] * width;
            float l = begins[i] + kCorners[k][1] * lengths[i];
            TRailVertex& v = vertices[k];
            // A horizontal slider lays the same images along x.
            v.x = mHorizontal ? l : a;
            v.y = mHorizontal ? a : l;
            v.z = 0.1f;
            v.w = 0.5f;
            v.diffuse = 0xFFFFFFFFu;
            v.specular = 0xFF000000u;
            v.u = kCorners[k][0] * uMax;
            v.v = kCorners[k][1] * vMax;
        }
        // The states and the texture are set again for each section, because each section draws
        // with its own image.
        renderer->SetBlendMode(kRailBlendAlpha);
        renderer->SetCullMode(kRailCullNone);
        renderer->SetTexture(image);
        renderer->DrawVertices(kTriangleList, *set);
    }
    TVertexSet::Release(set);
    guard.End();
}

bool TSlider::InThumb(TPoint point) const
{
    const TRect& r = mThumb->GetRect();
    // The rectangle is half-open. The thumb's rectangle and the point share the slider's own
    // coordinates, as InSlider's 0-based test shows.
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

bool TSlider::InSlider(TPoint point) const
{
    return point.x >= 0 && point.x < GetWidth() && point.y >= 0 && point.y < GetHeight();
}

bool TSlider::OnMouseDown(TPoint point)
{
    if (mThumb == nullptr)
        return false;
    if (InThumb(point))
    {
        // A press on the thumb starts a drag and takes the mouse capture, so moves outside the
        // slider still arrive.
        mDragging = 1;
        if (TWindowManager* manager = GetWindowManager())
            manager->SetCapture(this);
        return true;
    }
    const TRect& thumb = mThumb->GetRect();
    int64_t d = mHorizontal ? int64_t{point.x} - thumb.left : int64_t{point.y} - thumb.top;
    // A press off the thumb asks for a page move by its side of the thumb's leading edge. A
    // horizontal thumb at left 90 and a click at x 40 give -50, so PageUp. The value itself is
    // left to the receiver.
    Notify(d < 0 ? kSliderPageUp : kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(TPoint point)
{
    ShowThumbImage(InThumb(point) || mDragging != 0);
    TWindowManager* manager = GetWindowManager();
    // Outside the slider and not dragging, the capture and the roll-over look are dropped.
    // Otherwise the capture is kept.
    if (!InSlider(point) && mDragging == 0)
    {
        if (manager != nullptr)
            manager->ReleaseCapture(this);
        ShowThumbImage(false);
    }
    else if (manager != nullptr)
    {
        manager->SetCapture(this);
    }
    if (mDragging == 0)
        return false;
    int32_t length = mHorizontal ? GetWidth() : GetHeight();
    int32_t at = mHorizontal ? point.x : point.y;
    // A slider of no length has nothing to divide: its value stays at the start.
    SetValue(length > 0 ? static_cast<float>(at) / static_cast<float>(length) : 0.0f, false);
    return true;
}

bool TSlider::OnMouseUp(TPoint point)
{
    if (mDragging == 0)
        return false;
    mDragging = 0;
    ShowThumbImage(InThumb(point));
    if (!InSlider(point))
    {
        if (TWindowManager* manager = GetWindowManager())
            manager->ReleaseCapture(this);
        ShowThumbImage(false);
    }
    // kSliderMouseUp is sent only when a drag ends, because a release without a drag returned
    // above.
    Notify(kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave()
{
    // While dragging, the capture and the roll-over look survive leaving the slider.
    if (mDragging == 0)
    {
        ShowThumbImage(false);
        if (TWindowManager* manager = GetWindowManager())
            manager->ReleaseCapture(this);
    }
    return true;
}

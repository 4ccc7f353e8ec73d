// The screen: the full-screen flip chain walking the adapters, the windowed primary with its
// off-screen back buffer and clipper, presentation and the window's bounds.
#include "render/display/display.h"

#include "platform/config/config.h"
#include "platform/log.h"

using namespace sys::display;

namespace
{
// The source tag that ReportDxError gets, along with the reporting line, for each failure in this
// file.
constexpr const char* kDisplaySource = "ddutil";
// Less free video memory than this makes a deeper request fall back to 16 bits.
constexpr uint64_t kSmallVideoMemory = 0x1000000;
// The window style a windowed screen keeps, and what it gains (caption, sizing frame, minimise).
constexpr uint32_t kWindowedStyleKeep = 0x7F39FFFF;
constexpr uint32_t kWindowedStyleAdd = 0x00C60000;
constexpr uint32_t kSetDesc = SD_CAPS;

// Both the full-screen and the windowed path pass their cooperative flags through here.
// SCL_FPUPRESERVE is added only when the "fpuprecision" config switch is enabled.
uint32_t CooperativeFlags(uint32_t base)
{
    return IsEnabled("fpuprecision") ? base | SCL_FPUPRESERVE : base;
}

// The adapter an attempt number picks: each enumerated adapter counts the attempt down, and the
// first one with a GUID after it went below zero is taken.
bool FindAdapter(uint32_t attempt, Guid& guid)
{
    // Example: attempt 1 makes the first adapter bring counter to 0, which is not below zero, so
    // that adapter is skipped and the second one is taken if it has a GUID. Attempt n therefore
    // skips the first n adapters. Past that point, adapters without a GUID are passed over.
    int counter = static_cast<int>(attempt);
    bool found = false;
    DirectDrawEnumerate(
        [&](const AdapterInfo& adapter)
        {
            --counter;
            if (counter < 0 && adapter.mHasGuid)
            {
                guid = adapter.mGuid;
                found = true;
                // Returning false stops the enumeration. If the list runs out first, found stays
                // false and the caller gives up.
                return false;
            }
            return true;
        },
        ENUM_ATTACHEDSECONDARYDEVICES | ENUM_DETACHEDSECONDARYDEVICES);
    return found;
}
} // namespace

// The description is read back into mDesc so the surface's actual size and format are known. A
// failed creation leaves mDesc untouched.
DxResult CDisplaySurface::Create(DirectDraw& directDraw, const SurfaceDesc& desc)
{
    DxResult hr = directDraw.CreateSurface(desc, &mSurface);
    if (Failed(hr))
        return hr;
    return mSurface->GetSurfaceDesc(&mDesc);
}

void CDisplaySurface::Destroy()
{
    mSurface.reset();
}

CDisplay::~CDisplay()
{
    Release();
}

// The buffers go before the device. The device's cooperative level is returned to normal before it
// is dropped, which leaves exclusive full-screen mode. With no device, only the empty pointers are
// reset.
void CDisplay::Release()
{
    mBackBuffer.reset();
    mFrontBuffer.reset();
    if (mDirectDraw)
    {
        mDirectDraw->SetCooperativeLevel(mWindow, SCL_NORMAL);
        mDirectDraw.reset();
    }
}

DxResult CDisplay::Fail(DxResult hr, int line)
{
    ReportDxError(hr, kDisplaySource, line);
    return hr;
}

// The attempt number lives in the bits from kDisplayAttemptShift up, and the low 16 bits keep the
// option flags. Example: a failure at attempt 0 calls back with attempt 1, so FindAdapter skips
// the first adapter. The chain ends when FindAdapter finds no adapter.
DxResult CDisplay::RetryFullScreen(DxResult hr, int line, sys::WindowHandle window, uint32_t width,
                                   uint32_t height, uint32_t bits, uint32_t flags)
{
    ReportDxError(hr, kDisplaySource, line);
    const uint32_t attempt = (flags >> kDisplayAttemptShift) + 1;
    return CreateFullScreen(window, width, height, bits,
                            (flags & 0xFFFF) | (attempt << kDisplayAttemptShift));
}

// A null destination fills the whole surface. BLT_WAIT waits until the blitter accepts the fill,
// and the result is ignored.
void CDisplay::FillBlack(Surface& surface)
{
    BltFx fx;
    fx.mFillColor = 0;
    surface.Blt(nullptr, nullptr, nullptr, BLT_COLORFILL | BLT_WAIT, &fx);
}

DxResult CDisplay::CreateFullScreen(sys::WindowHandle window, uint32_t width, uint32_t height,
                                    uint32_t bits, uint32_t flags)
{
    // Each retry starts from scratch, dropping the device and surfaces left by the failed attempt.
    Release();
    const uint32_t attempt = flags >> kDisplayAttemptShift;
    DxResult hr = DxResult::Ok;
    // Attempt 0 uses the default device, and later attempts walk the adapters.
    if (attempt == 0)
    {
        hr = DirectDrawCreate(nullptr, &mDirectDraw);
    }
    else
    {
        static Guid sAdapter;
        if (!FindAdapter(attempt, sAdapter))
        {
            Log("Failed to create a DirectDraw device after trying all GUIDs");
            // The message box appears only if this object never created a screen. After one
            // success, a failing recreation is only logged.
            if (!mCreatedOnce)
                sys::MessageBox(0,
                                "Sorry, but this product isn't compatible with your display. Try "
                                "using a different display (for instance, the main display in "
                                "your laptop), if you have the option.",
                                "Error", sys::MB_OK);
            return DxResult::Fail;
        }
        hr = DirectDrawCreate(&sAdapter, &mDirectDraw);
    }
    if (Failed(hr))
        return RetryFullScreen(hr, __LINE__, window, width, height, bits, flags);
    // A failure here also moves on to the next adapter, just as a failure to create the device
    // does.
    hr = mDirectDraw->SetCooperativeLevel(window, CooperativeFlags(SCL_FULLSCREEN | SCL_EXCLUSIVE));
    if (Failed(hr))
        return RetryFullScreen(hr, __LINE__, window, width, height, bits, flags);

    DisplayCaps caps;
    // With less than 0x1000000 bytes of video memory free, a request above 16 bits drops to 16.
    // The lowered value is what the retries from later steps pass on.
    if (Succeeded(mDirectDraw->GetCaps(&caps, nullptr)) && caps.mVidMemFree < kSmallVideoMemory &&
        bits > 16)
        bits = 16;

    SurfaceDesc filter;
    filter.mFlags = SD_WIDTH | SD_HEIGHT;
    filter.mWidth = width;
    filter.mHeight = height;
    uint32_t depth = 0;
    // Modes under 15 bits or of another size are ignored. The first match sets the default, 16
    // bits replaces it, and an exact match wins and then stays. Example: bits 32 with modes 24,
    // 16, 32 gives 24, then 16, then 32.
    mDirectDraw->EnumDisplayModes(0, &filter,
                                  [&](const SurfaceDesc& mode)
                                  {
                                      const uint32_t modeBits = mode.mPixelFormat.mBitCount;
                                      if (modeBits < 15 || mode.mWidth != width ||
                                          mode.mHeight != height)
                                          return true;
                                      if (depth == 0)
                                          depth = modeBits;
                                      if (modeBits == bits)
                                          depth = bits;
                                      else if (modeBits == 16 && depth != bits)
                                          depth = 16;
                                      return true;
                                  });
    // If no mode matched, the requested depth is tried as it is, and SetDisplayMode decides.
    if (depth == 0)
        depth = bits;
    hr = mDirectDraw->SetDisplayMode(width, height, depth, 0, 0);
    if (Failed(hr))
    {
        Log("Failed to create screen at %d bpp.", static_cast<int>(depth));
        return RetryFullScreen(hr, __LINE__, window, width, height, bits, flags);
    }
    Log("Created screen at %d bpp.", static_cast<int>(depth));

    // This builds a complex flip chain with one back buffer. The alpha channel is asked for only
    // with kDisplayAlphaChannel.
    SurfaceDesc primary;
    primary.mFlags = SD_CAPS | SD_BACKBUFFERCOUNT;
    primary.mCaps = CAPS_PRIMARYSURFACE | CAPS_FLIP | CAPS_COMPLEX | CAPS_3DDEVICE;
    primary.mCaps2 = (flags & kDisplayAlphaChannel) ? CAPS2_ENABLEALPHACHANNEL : 0;
    primary.mBackBufferCount = 1;
    hr = mDirectDraw->CreateSurface(primary, &mFrontBuffer);
    // The surface is retried once without the alpha cap. Only a second failure moves on to the
    // next adapter.
    if (Failed(hr))
    {
        Log("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
        primary.mCaps2 = 0;
        hr = mDirectDraw->CreateSurface(primary, &mFrontBuffer);
        if (Failed(hr))
            return RetryFullScreen(hr, __LINE__, window, width, height, bits, flags);
    }
    // The back buffer is the one attached to the primary's flip chain, so Present can flip it to
    // the front.
    hr = mFrontBuffer->GetAttachedSurface(CAPS_BACKBUFFER, &mBackBuffer);
    if (Failed(hr))
        return RetryFullScreen(hr, __LINE__, window, width, height, bits, flags);

    // State is set only after every surface exists. With mWindowed false, UpdateBounds reads the
    // new display mode.
    mWindow = window;
    mWindowed = false;
    UpdateBounds();
    FillBlack(*mFrontBuffer);
    FillBlack(*mBackBuffer);
    mCreatedOnce = true;
    return DxResult::Ok;
}

DxResult CDisplay::CreateWindowed(sys::WindowHandle window, sys::WindowHandle clipperWindow,
                                  uint32_t width, uint32_t height, bool backBufferInVideoMemory,
                                  uint32_t flags)
{
    Release();
    // The windowed path always uses the default device and never retries other adapters. Its
    // failures are returned directly.
    DxResult hr = DirectDrawCreate(nullptr, &mDirectDraw);
    if (Failed(hr))
        return hr;
    if (Failed(mDirectDraw->SetCooperativeLevel(window, CooperativeFlags(SCL_NORMAL))))
        return DxResult::Fail;

    // Unless kDisplayKeepWindow is set, the style is masked, gains a caption and sizing frame, and
    // loses topmost.
    if (!(flags & kDisplayKeepWindow))
    {
        sys::SetWindowStyles(window,
                             (sys::GetWindowStyle(window) & kWindowedStyleKeep) | kWindowedStyleAdd,
                             sys::GetWindowExStyle(window) & ~sys::WS_EX_TOPMOST);
        // Window sizes here are client sizes: no frame to add.
        int x = 0;
        int y = 0;
        // Example: if the window sits at (-20, 50) and the work area's left edge is 0, it is moved
        // to (0, 50). Only the left and top edges are pulled in, against the work area from
        // GetMonitorRects(0, ...).
        sys::GetWindowPosition(window, x, y);
        sys::MoveWindow(window, x, y, static_cast<int>(width), static_cast<int>(height));
        sys::ScreenRect monitor;
        sys::ScreenRect workArea;
        sys::GetMonitorRects(0, monitor, workArea);
        if (x < workArea.left || y < workArea.top)
            sys::SetWindowPosition(window, x < workArea.left ? workArea.left : x,
                                   y < workArea.top ? workArea.top : y);
    }

    // Only caps are set, so the primary is the whole screen. The game draws into the off-screen
    // back buffer, which lives in video memory only when backBufferInVideoMemory is true.
    SurfaceDesc primary;
    primary.mFlags = kSetDesc;
    primary.mCaps = CAPS_PRIMARYSURFACE;
    hr = mDirectDraw->CreateSurface(primary, &mFrontBuffer);
    if (Failed(hr))
        return Fail(hr, __LINE__);

    SurfaceDesc back;
    back.mFlags = SD_CAPS | SD_HEIGHT | SD_WIDTH;
    back.mWidth = width;
    back.mHeight = height;
    back.mCaps =
        CAPS_OFFSCREENPLAIN | CAPS_3DDEVICE | (backBufferInVideoMemory ? CAPS_VIDEOMEMORY : 0u);
    back.mCaps2 = (flags & kDisplayAlphaChannel) ? CAPS2_ENABLEALPHACHANNEL : 0;
    hr = mDirectDraw->CreateSurface(back, &mBackBuffer);
    if (Failed(hr))
        return Fail(hr, __LINE__);

    // The clipper is attached to clipperWindow when it is nonzero, and otherwise to the window.
    // Blits to the shared primary are then limited to that window's visible area.
    std::shared_ptr<Clipper> clipper;
    hr = mDirectDraw->CreateClipper(0, &clipper);
    if (Failed(hr))
        return Fail(hr, __LINE__);
    hr = clipper->SetHWnd(0, clipperWindow != 0 ? clipperWindow : window);
    if (Failed(hr))
        return Fail(hr, __LINE__);
    hr = SetSurfaceClipper(*mFrontBuffer, clipper);
    if (Failed(hr))
        return Fail(hr, __LINE__);

    mWindow = window;
    mWindowed = true;
    UpdateBounds();
    // Only the back buffer is cleared, because the front buffer is the whole desktop.
    FillBlack(*mBackBuffer);
    mCreatedOnce = true;
    return DxResult::Ok;
}

DxResult CDisplay::CreateSurface(std::unique_ptr<CDisplaySurface>* out, uint32_t width,
                                 uint32_t height, const PixelFormat* format, const uint32_t* caps)
{
    // This returns Pointer without a device and InvalidParams without an output. The pixel format
    // is set only when one is given, and caps default to an off-screen plain surface. *out changes
    // only on success; otherwise the new surface is freed.
    if (!mDirectDraw)
        return DxResult::Pointer;
    if (out == nullptr)
        return DxResult::InvalidParams;
    SurfaceDesc desc;
    desc.mFlags = SD_CAPS | SD_HEIGHT | SD_WIDTH | (format ? SD_PIXELFORMAT : 0u);
    desc.mWidth = width;
    desc.mHeight = height;
    if (format)
        desc.mPixelFormat = *format;
    desc.mCaps = caps ? *caps : CAPS_OFFSCREENPLAIN;
    auto surface = std::make_unique<CDisplaySurface>();
    DxResult hr = surface->Create(*mDirectDraw, desc);
    if (Failed(hr))
        return hr;
    *out = std::move(surface);
    return DxResult::Ok;
}

DxResult CDisplay::Present()
{
    if (!mFrontBuffer || !mBackBuffer)
        return DxResult::Pointer;
    // The loop repeats while the driver reports WasStillDrawing. The windowed blit uses
    // mWindowRect as last stored by UpdateBounds, because Present does not refresh it.
    DxResult hr = DxResult::WasStillDrawing;
    while (hr == DxResult::WasStillDrawing)
    {
        if (mWindowed)
        {
            const Rect dest{mWindowRect.left, mWindowRect.top, mWindowRect.right,
                            mWindowRect.bottom};
            BltFx fx;
            fx.mFx = BLTFX_NOTEARING;
            hr = mFrontBuffer->Blt(&dest, mBackBuffer.get(), nullptr, BLT_WAIT | BLT_DDFX, &fx);
        }
        else
        {
            hr = mFrontBuffer->Flip(nullptr, 0);
        }
    }
    // After a lost surface both buffers are restored, but their contents are gone. The SurfaceLost
    // result is still returned so the caller can redraw.
    if (hr == DxResult::SurfaceLost)
    {
        mFrontBuffer->Restore();
        mBackBuffer->Restore();
    }
    return hr;
}

void CDisplay::UpdateBounds()
{
    if (mWindowed)
    {
        // Without a window (headless use) the back buffer sits at the desktop's corner.
        if (!sys::GetWindowScreenRect(mWindow, mWindowRect) && mBackBuffer)
            mWindowRect = sys::ScreenRect{0, 0, static_cast<int>(mBackBuffer->GetWidth()),
                                          static_cast<int>(mBackBuffer->GetHeight())};
        return;
    }
    // After a mode change the screen's metrics are the mode's.
    SurfaceDesc mode;
    // If the mode cannot be read, or there is no device, the system's screen metrics are used
    // instead.
    if (mDirectDraw && Succeeded(mDirectDraw->GetDisplayMode(&mode)))
        mWindowRect =
            sys::ScreenRect{0, 0, static_cast<int>(mode.mWidth), static_cast<int>(mode.mHeight)};
    else
        mWindowRect = sys::ScreenRect{0, 0, sys::GetSystemMetrics(sys::SM_CXSCREEN),
                                      sys::GetSystemMetrics(sys::SM_CYSCREEN)};
}

void CDisplay::GetWindowPos(int& left, int& top)
{
    // The bounds are refreshed first, so a moved window reports its current position.
    UpdateBounds();
    left = mWindowRect.left;
    top = mWindowRect.top;
}

DxResult CDisplay::RestoreDisplayMode()
{
    // This returns Pointer when no device exists.
    return mDirectDraw ? mDirectDraw->RestoreDisplayMode() : DxResult::Pointer;
}

// The display's objects: creation with its refusals, the device filter and depth format, the
// identifier block and adapter quirks, the 16-bit retry, presentation and release.
#include "render/display/dx_context.h"

#include "platform/shell/application.h"
#include "platform/config/config.h"
#include "platform/log.h"
#include "render/display/platform.h"
#include "sys/process/identity.h"

#include <cstring>
#include <vector>

using namespace sys::display;

namespace
{
// Source tag passed to ReportDxError with every failure that Create and RestoreFrontToBack report.
constexpr const char* kDxContextSource = "directx";
// Create refuses a device whose maximum texture width or height is under this side; a device
// reporting 512 on either side fails.
constexpr uint32_t kMinTextureSide = 1024;

// Each byte becomes two uppercase hex digits, high nibble first, so the bytes 0x0A 0xF3 give
// "0AF3"; an empty vector gives an empty string.
TString HexDump(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
    {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return TString(text.c_str());
}

// Maps the display mode's bit count to the render-depth flag used to filter devices in Create; any
// count other than 8, 16 or 24 maps to BD_32, including 15 and 32.
uint32_t DepthBitFor(uint32_t bits)
{
    switch (bits)
    {
    case 8:
        return BD_8;
    case 16:
        return BD_16;
    case 24:
        return BD_24;
    default:
        return BD_32;
    }
}

// The identifier block with only the lines that carry something: the software display leaves the
// card's numbers at 0, and nine lines of zeros would read like a fault.
std::vector<TString> IdentifierLines(const DeviceIdentifier& id)
{
    // The head line is always present, so Create can take lines.front() as the log heading and the
    // rest as continuation lines.
    std::vector<TString> lines = {TString("Device identifier:  ")};
    if (!id.mDriver.empty())
        lines.push_back(TString::Format("  Driver: '%s'", id.mDriver.c_str()));
    if (!id.mDescription.empty())
        lines.push_back(TString::Format("  Description: '%s'", id.mDescription.c_str()));
    if (id.mDriverVersionHigh != 0 || id.mDriverVersionLow != 0)
        lines.push_back(
            TString::Format("  Version: %x:%x", id.mDriverVersionHigh, id.mDriverVersionLow));
    // Each number in hexadecimal and decimal, after its label.
    auto number = [&lines](const char* label, uint32_t value)
    {
        // Zero values are skipped; a value of 0x10 gives "  Vendor ID: 10 (16)".
        if (value != 0)
            lines.push_back(TString::Format("  %s %x (%d)", label, value, static_cast<int>(value)));
    };
    number("Vendor ID:", id.mVendorId);
    number("Device ID:", id.mDeviceId);
    number("SubSys:  :", id.mSubSysId);
    number("Revision: ", id.mRevision);
    const uint32_t* guid = id.mDeviceIdentifier.mData;
    // A GUID equal to a default-constructed Guid is omitted; otherwise its four words are printed
    // in hex, separated by colons.
    if (!(id.mDeviceIdentifier == Guid{}))
        lines.push_back(
            TString::Format("  GUID:      %x:%x:%x:%x", guid[0], guid[1], guid[2], guid[3]));
    return lines;
}

// Counts as hosted only when the application, its impl and the host flag all exist and are set; a
// missing application means not hosted.
bool IsHosted()
{
    TApplication* application = TApplication::Get();
    return application && application->GetImpl() && application->GetImpl()->mHost.mHosted;
}
} // namespace

// With wait set, the guard blocks until it holds the mutex; without it, the guard tries for 5 ms.
// mHeld records the outcome and the destructor unlocks only when it is set. The mutex is
// recursive, so nested calls on one thread can lock it again, such as Present calling DrawMouse or
// SetMouseImage calling EraseMouse.
TMutexGuard::TMutexGuard(std::recursive_timed_mutex& mutex, bool wait) : mMutex(mutex)
{
    if (wait)
    {
        mMutex.lock();
        mHeld = true;
    }
    else
    {
        mHeld = mMutex.try_lock_for(std::chrono::milliseconds(5));
    }
}

TMutexGuard::~TMutexGuard()
{
    if (mHeld)
        mMutex.unlock();
}

// The sixteen fresh GUID bytes are read as four 32-bit words, so each context gets its own mutex
// name.
TDXContext::TDXContext()
{
    uint8_t guid[16];
    sys::NewGuid(guid);
    uint32_t words[4];
    std::memcpy(words, guid, sizeof(words));
    mMouseMutexName =
        TString::Format("TDXContextMouseMutex:%x:%x:%x:%x", words[0], words[1], words[2], words[3]);
    // Reading the metrics at construction gives WindowFits and ShouldDrawMouse desktop sizes
    // before the first Create.
    ReadDesktopMetrics();
}

TDXContext::~TDXContext()
{
    if (mHardwareCursor != 0)
        sys::DestroyCursor(mHardwareCursor);
    // The member is cleared before the restore task is removed and the listener deleted. The
    // listener's destructor calls DetachListener only while it still has a context.
    if (mListener)
    {
        MouseTextureListener* listener = mListener;
        listener->Detach();
        mListener = nullptr;
        if (TApplication* application = TApplication::Get())
            application->RemoveRestoreTask(listener);
        delete listener;
    }
    Release();
    ReleaseMouseSurfaces();
}

void TDXContext::ReadDesktopMetrics()
{
    // colors stays -1 when GetDesktopDeviceCaps leaves it unset. Create treats -1 as an unknown
    // depth and skips its colour checks.
    int32_t colors = -1;
    uint32_t width = 0;
    uint32_t height = 0;
    GetDesktopDeviceCaps(&colors, &width, &height);
    SetDesktopMetrics(colors, static_cast<int>(width), static_cast<int>(height));
}

void TDXContext::SetDesktopMetrics(int colors, int width, int height)
{
    mDesktopColors = colors;
    mDesktopWidth = width;
    mDesktopHeight = height;
}

bool TDXContext::WindowFits(int width, int height) const
{
    // The width test adds one frame and one edge, and the height test adds caption, frame and
    // edge. With a desktop 1024 high, a 1000 client height plus a caption of 20, a frame of 4 and
    // an edge of 2 needs 1026, so the window does not fit.
    return !(mDesktopWidth < width + sys::GetSystemMetrics(sys::SM_CXFRAME) +
                                 sys::GetSystemMetrics(sys::SM_CXEDGE) ||
             mDesktopHeight < height + sys::GetSystemMetrics(sys::SM_CYCAPTION) +
                                  sys::GetSystemMetrics(sys::SM_CYFRAME) +
                                  sys::GetSystemMetrics(sys::SM_CYEDGE));
}

bool TDXContext::ViewportScaling(float& scale) const
{
    // scale is reset first, so a caller sees 1.0 whenever the function returns false.
    scale = 1.0f;
    TApplication* application = TApplication::Get();
    if (!application || !application->GetImpl())
        return false;
    return application->GetImpl()->GetViewportScale(scale);
}

// Returns false every time, so each failure path in Create can end with return Refuse().
bool TDXContext::Refuse()
{
    // Nothing half-made stays behind a refusal.
    Release();
    return false;
}

void TDXContext::Release()
{
    // The device goes before Direct3D and Direct3D before the display. Clearing mPositionKnown
    // makes the next draw read the pointer again.
    mDevice.reset();
    mDirect3D.reset();
    mDisplay.Release();
    mPositionKnown = false;
}

bool TDXContext::Create(sys::WindowHandle window, bool fullScreen, int width, int height, int bits,
                        uint32_t flags)
{
    // A hosted game is always created windowed, and the earlier out-of-video-memory flag is
    // cleared so it cannot block that windowed attempt.
    if (IsHosted())
    {
        fullScreen = false;
        mOutOfVideoMemory = false;
    }
    // The mouse mutex is held for the whole creation, so cursor drawing never runs against the
    // objects while they are torn down and rebuilt.
    TMutexGuard guard(mMouseMutex, true);
    Release();
    ReadDesktopMetrics();

    float scale = 1.0f;
    const bool scaling = ViewportScaling(scale);
    // A window that does not fit the desktop is refused unless the creation is full screen or
    // viewport scaling is on.
    if (!fullScreen && !scaling && !WindowFits(width, height))
        return false;
    // With a known colour depth, 16 bits or less marks the desktop palettized and refuses. Any
    // other known depth refuses windowed creation, so windowed creation continues only when the
    // depth read as -1.
    if (mDesktopColors != -1)
    {
        if (mDesktopColors <= 16)
        {
            mPalettizedDesktop = true;
            return false;
        }
        if (!fullScreen)
            return false;
    }
    // After a windowed out-of-video-memory failure, later windowed attempts are refused until a
    // hosted Create clears the flag.
    if (!fullScreen && mOutOfVideoMemory)
        return false;

    DxResult hr = DxResult::Ok;
    int backWidth = width;
    int backHeight = height;
    if (fullScreen)
    {
        hr = mDisplay.CreateFullScreen(window, static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height), static_cast<uint32_t>(bits),
                                       flags);
    }
    else
    {
        if (scaling)
        {
            // The back buffer is rounded to the nearest pixel: width 801 at scale 1.25 gives
            // 1001.25 + 0.5, which truncates to 1001.
            backWidth = static_cast<int>(static_cast<float>(width) * scale + 0.5f);
            backHeight = static_cast<int>(static_cast<float>(height) * scale + 0.5f);
        }
        hr = mDisplay.CreateWindowed(window, mClipperWindow, static_cast<uint32_t>(backWidth),
                                     static_cast<uint32_t>(backHeight), mSurfaceNotInVidMem, flags);
        // Remembered so that the next windowed Create returns at the check above instead of trying
        // again.
        if (hr == DxResult::OutOfVideoMemory)
            mOutOfVideoMemory = true;
    }
    if (Failed(hr))
    {
        ReportDxError(hr, kDxContextSource, __LINE__);
        return Refuse();
    }

    // The display mode read here supplies the bit count for the device filter, and later the pixel
    // format for the cursor surfaces and blend entries.
    DirectDraw& directDraw = *mDisplay.GetDirectDraw();
    directDraw.GetDisplayMode(&mDisplayMode);
    hr = directDraw.QueryDirect3D(&mDirect3D);
    if (Failed(hr))
    {
        ReportDxError(hr, kDxContextSource, __LINE__);
        return Refuse();
    }

    mHardwareDevice = false;
    const uint32_t depthBit = DepthBitFor(mDisplayMode.mPixelFormat.mBitCount);
    // Software devices pass only when scaling is on, and every device needs the depth flag and
    // Gouraud RGB shading. Each accepted device overwrites the choice, so the last one wins,
    // except that a hardware device with transform and lighting returns false and ends the walk.
    mDirect3D->EnumDevices(
        [&](const DeviceDesc& device)
        {
            const bool hardware = (device.mDevCaps & DEVCAPS_HWRASTERIZATION) != 0;
            if (!hardware && !scaling)
                return true;
            if (!(device.mRenderBitDepth & depthBit) ||
                !(device.mTriCaps.mShadeCaps & SHADECAPS_COLORGOURAUDRGB))
                return true;
            mChosenDevice = device;
            mHardwareDevice = hardware;
            return !(hardware && (device.mDevCaps & DEVCAPS_HWTRANSFORMANDLIGHT));
        });
    // Without scaling, a hardware device is required; a software device can be chosen only when
    // scaling is on.
    if (!mHardwareDevice && !scaling)
    {
        Log("TDXContext::Create failed! Could not find a hardware renderer.");
        return Refuse();
    }

    // The first format that is purely a Z-buffer with at least 16 bits is taken. If none matches,
    // mDepthFormat stays default-constructed.
    mDepthFormat = PixelFormat{};
    mDirect3D->EnumZBufferFormats(mChosenDevice.mDeviceGuid,
                                  [&](const PixelFormat& format)
                                  {
                                      if (format.mFlags == PF_ZBUFFER && format.mBitCount >= 16)
                                      {
                                          mDepthFormat = format;
                                          return false;
                                      }
                                      return true;
                                  });

    const std::shared_ptr<Surface>& back = mDisplay.GetBackBuffer();
    std::unique_ptr<CDisplaySurface> depth;
    // The depth surface is sized to the back buffer and placed in video memory for a hardware
    // device, otherwise in system memory.
    const uint32_t depthCaps =
        CAPS_ZBUFFER | (mHardwareDevice ? CAPS_VIDEOMEMORY : CAPS_SYSTEMMEMORY);
    hr = mDisplay.CreateSurface(&depth, back->GetWidth(), back->GetHeight(), &mDepthFormat,
                                &depthCaps);
    if (Failed(hr))
    {
        if (hr == DxResult::OutOfVideoMemory && !fullScreen)
            mOutOfVideoMemory = true;
        ReportDxError(hr, kDxContextSource, __LINE__);
        return Refuse();
    }
    // A failed attachment is reported but does not refuse the creation.
    hr = back->AddAttachedSurface(depth->mSurface);
    if (Failed(hr))
        ReportDxError(hr, kDxContextSource, __LINE__);
    depth.reset();

    hr = CreateDevice(*mDirect3D, mChosenDevice.mDeviceGuid, back, &mDevice);
    if (Failed(hr))
    {
        // SurfaceNotInVidMem sets a flag passed to the next CreateWindowed. NoPaletteAttached sets
        // the colours to 32, which makes the next windowed Create refuse at the colour check.
        // Neither of these two is reported; every other failure is.
        if (hr == DxResult::SurfaceNotInVidMem)
            mSurfaceNotInVidMem = true;
        else if (hr == DxResult::NoPaletteAttached)
            mDesktopColors = 32;
        else
            ReportDxError(hr, kDxContextSource, __LINE__);
        return Refuse();
    }

    // Resetting after the device exists reads the new window rectangle into the mouse bounds and
    // drops any drawn-cursor state.
    ResetMouse();

    DeviceDesc deviceCaps;
    mDevice->GetCaps(&deviceCaps);
    if (deviceCaps.mMaxTextureWidth < kMinTextureSide ||
        deviceCaps.mMaxTextureHeight < kMinTextureSide)
    {
        Log("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
        return Refuse();
    }

    DisplayCaps driverCaps;
    directDraw.GetCaps(&driverCaps, nullptr);

    DeviceIdentifier id;
    directDraw.GetDeviceIdentifier(&id, 0);
    // mDescription is appended to and never reset here, so each successful Create adds the
    // identifier block again.
    const std::vector<TString> lines = IdentifierLines(id);
    // Every mode change creates the device again, and the adapter stays the same: the block goes
    // to the log the first time only, its fields as the head's continuation lines (the driver's
    // words never start a line of the log's own).
    if (!mIdentifierLogged)
    {
        LogLines(lines.front().c_str(), std::vector<TString>(lines.begin() + 1, lines.end()));
        mIdentifierLogged = true;
    }
    for (const TString& line : lines)
        mDescription += line + "\n";

    TPlatform* platform = TPlatform::Instance();
    // The description tests set the indexed-vertex quirk: one as a config key for any description
    // containing the substring, the other directly on the platform for an exact match.
    if (id.mDescription.find("Intel") != std::string::npos)
        SetConfig("brokenindexedverts", "1");
    if (id.mDescription == "SiS Mirage 3 Graphics" && platform)
        platform->mBrokenIndexedVerts = true;

    // When every condition holds, the creation is redone at 16 bits. The inner call has bits equal
    // to 16, so it cannot take this branch again, and it appends the caps dumps itself.
    if (IsEnabled("largevramusage") && platform && platform->mBrokenIndexedVerts &&
        IsWindowsVistaOrLater() && !IsHostPageGame() && !scaling && bits > 16)
    {
        platform->GetData()->mForced16Bit = true;
        return Create(window, fullScreen, width, height, 16, flags);
    }

    AppendCapsDumps(driverCaps);
    return true;
}

void TDXContext::AppendCapsDumps(const DisplayCaps& driverCaps)
{
    // The driver caps and the chosen device description go into the description as hex-digit
    // lines.
    mDescription += TString::Format("DDCAPS: %s\n", HexDump(DisplayCapsRecord(driverCaps)).c_str());
    mDescription +=
        TString::Format("D3DDESC: %s\n", HexDump(DeviceDescRecord(mChosenDevice)).c_str());
}

DxResult TDXContext::Present()
{
    // The mouse mutex guards the whole present so the cursor drawing and erasing around it cannot
    // interleave with other cursor calls.
    TMutexGuard guard(mMouseMutex, true);
    mDisplay.UpdateBounds();
    // The flag set during the frame moves to mCursorInPresented, which makes DrawMouse only read
    // the position while it is set.
    mCursorInPresented = mCursorInFrame;
    mCursorInFrame = false;
    if (mCursorWidth > 0 && mCursorHeight > 0)
    {
        // If the image is still lost after a restore attempt, or the cursor surfaces cannot be
        // remade, the frame is not presented and Ok is returned.
        if (mImageLost)
            RestoreMouseImage();
        if (mImageLost)
            return DxResult::Ok;
        if (mSurfacesMissing && !CreateMouseSurfaces())
            return DxResult::Ok;
    }
    // The cursor goes onto the frame, unless the frame has the game's own; the drawn state of the
    // previous frame is the front's.
    mCursorDrawn = false;
    // A forced draw targets the back buffer, so the cursor goes into the frame before it is shown.
    mRestoreToBackBuffer = true;
    DrawMouse(-1, -1, true);
    if (mDisplay.IsWindowed() && mWaitForVerticalBlank && mDisplay.GetDirectDraw())
        mDisplay.GetDirectDraw()->WaitForVerticalBlank(WAITVB_BLOCKBEGIN, nullptr);
    DxResult hr = mDisplay.Present();
    if (mDisplay.IsWindowed())
    {
        // The front buffer keeps the cursor; the back buffer is redrawn without it.
        mRestoreToBackBuffer = true;
        // After a windowed present, the cursor is lifted from the back buffer within the root
        // clip. mCursorDrawn is then set back to true because the front still shows it.
        if (mCursorDrawn)
        {
            const Rect clip = RootClip();
            PutBackground(&clip);
            mCursorDrawn = true;
        }
    }
    else
    {
        // In full screen the restore target becomes the front buffer.
        mRestoreToBackBuffer = false;
    }
    return hr;
}

void TDXContext::Clear(uint32_t flags, uint32_t count, const Rect* rects)
{
    // Without a device this does nothing; otherwise the rectangles are cleared to colour 0, depth
    // 1.0 and stencil 0.
    if (mDevice)
        mDevice->Clear(count, rects, flags, 0, 1.0f, 0);
}

bool TDXContext::RestoreFrontToBack()
{
    // A windowed display returns true without copying.
    if (mDisplay.IsWindowed())
        return true;
    TMutexGuard guard(mMouseMutex, true);
    const auto& front = mDisplay.GetFrontBuffer();
    const auto& back = mDisplay.GetBackBuffer();
    if (!front || !back)
        return false;
    // In full screen the back buffer is filled with a copy of the front.
    DxResult hr = back->BltFast(0, 0, front.get(), nullptr, BLTFAST_WAIT);
    if (Failed(hr))
    {
        ReportDxError(hr, kDxContextSource, __LINE__);
        return false;
    }
    // The copy holds the drawn cursor: lift it there, and it stays drawn on the front.
    if (mCursorDrawn)
    {
        // The restore target is forced to the back buffer for this one erase, then put back, so
        // the front keeps its cursor.
        const bool toBack = mRestoreToBackBuffer;
        mRestoreToBackBuffer = true;
        PutBackground(nullptr);
        mRestoreToBackBuffer = toBack;
        mCursorDrawn = true;
    }
    return true;
}

void TDXContext::ResetMouse()
{
    // -1 marks the position as unknown, and the save-under pair starts again at index 0.
    mMouseX = mMouseY = -1;
    mPreviousMouseX = mPreviousMouseY = -1;
    mPositionKnown = false;
    mCursorDrawn = false;
    mSaveUnderIndex = 0;
    UpdateMouseBounds();
}

void TDXContext::UpdateMouseBounds()
{
    if (!mDisplay.GetDirectDraw())
        return;
    mDisplay.UpdateBounds();
    const sys::ScreenRect& bounds = mDisplay.GetWindowRect();
    // A moved or resized window invalidates the saved rectangle's placement, so the cursor is
    // treated as not drawn.
    if (!(bounds == mMouseBounds))
    {
        mMouseBounds = bounds;
        mCursorDrawn = false;
    }
}

bool TDXContext::IsWindowsVistaOrLater()
{
    // The answer is computed on the first call and cached; a major version of 6 or more counts.
    static const bool answer = sys::GetOsVersion().major >= 6;
    return answer;
}

bool TDXContext::IsWindowsXPOrLater()
{
    // Version 5.1 or later counts: 5.1 and 6.0 pass, 5.0 does not. Cached on the first call.
    static const bool answer = sys::GetOsVersion().major > 5 ||
                               (sys::GetOsVersion().major == 5 && sys::GetOsVersion().minor >= 1);
    return answer;
}

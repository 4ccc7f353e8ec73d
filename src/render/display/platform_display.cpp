// SetDisplay: the forcing reasons, creation with the antialias retry, the fall-backs between
// full screen and a window, and the fixed starting state of a new device.
#include "render/display/platform.h"
#include "render/display/platform_shared.h"

#include "platform/shell/application.h"
#include "platform/files/asset_manager.h"
#include "platform/config/config.h"
#include "platform/seams/host_services_seam.h"
#include "platform/log.h"
#include "platform/seams/window_manager_seam.h"
#include "render/textures/texture_data.h"
#include "sys/clock.h"
#include "sys/process/process.h"

using namespace sys::display;
using namespace render_display;

namespace
{
// The creation flags handed to context.Create. A hosted start uses kCreateHosted and any other
// start uses kCreateWindow. kCreateAlpha is added while antialiasing is hinted, and it is the only
// bit the retry loop strips.
constexpr uint32_t kCreateHosted = 0x3; // the window (bit 0) kept as it is (bit 1)
constexpr uint32_t kCreateWindow = 0x1;
constexpr uint32_t kCreateAlpha = 0x4;
// How long OnCreateFailed sleeps after marking DirectX broken when a full-screen creation fails
// after some earlier full-screen mode had worked.
constexpr uint32_t kBrokenFullScreenSleepMs = 150;
// The span after mBrokenTime during which IsRestoreHeldOff turns SetDisplay away, for windows with
// an external parent only.
constexpr uint32_t kHostedHoldOffMs = 1000;
constexpr float kDefaultFov = 0.785398f;
// The box style for fatal exits: an OK button with an exclamation icon.
constexpr uint32_t kExitBox = sys::MB_OK | sys::MB_ICONEXCLAMATION;

const char* const kOutOfMemoryText =
    "You cannot run this application at your current screen resolution or bit depth (out of "
    "memory). Change your display settings and run again. Closing other applications might also "
    "help.";

// Shows the box with no owner window, then ends the process with -1. It never returns, so code
// after a call never runs.
[[noreturn]] void ExitWithBox(const char* text)
{
    sys::MessageBox(0, text, "Error", kExitBox);
    sys::ExitProcess(-1);
}

// A non-fatal box, used for the fall-back explanations whenever quiet is false.
void Notice(const char* text)
{
    sys::MessageBox(0, text, "Error", sys::MB_OK);
}

// Whether the cursor texture operation ran with the empty texture once in this process.
bool gDefaultCursorSet = false;
} // namespace

// True only with an external window parent, a broken mark, and less than kHostedHoldOffMs since
// mBrokenTime. Example: marked at 5000 and asked at 5600 gives 600 < 1000, so it holds off. Asked
// at 6000 gives 1000, which is not below 1000, so it goes ahead. Windows with no parent are never
// held off.
bool TPlatform::IsRestoreHeldOff() const
{
    const TApplication* application = TApplication::Get();
    if (!application || !application->GetImpl() ||
        application->GetImpl()->mHost.mExternalWindowParent == 0)
        return false;
    return mData->mDxBroken && GetPlatformTime() - mData->mBrokenTime < kHostedHoldOffMs;
}

void TPlatform::SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet,
                           bool hosted)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.mContext;
    // Every early return below leaves mReady false. Only the unchanged-mode exit and FinishDisplay
    // set it true again.
    d.mReady = false;
    // The mouse mutex is held for the whole change, so the cursor compositor, which takes the same
    // mutex, cannot use the context while it is released and created again.
    TMutexGuard mutexGuard(context.GetMouseMutex(), true);
    // A nested call sleeps and does nothing. OnCreateFailed clears mInSetDisplay before it calls,
    // so its fall-back calls to SetDisplay get past this check.
    if (d.mInSetDisplay)
    {
        sys::SleepMs(kReentrySleepMs);
        return;
    }
    d.mInSetDisplay = true;
    TReentryGuard reentry{d.mInSetDisplay};

    // For this host the mode is always windowed and no boxes are shown, whatever the caller asked.
    if (GetHostServices().IsZylomHost())
    {
        fullScreen = false;
        quiet = true;
    }
    TApplication* application = TApplication::Get();
    // Without an application there is no main window to work on, so nothing changes and the
    // display stays not ready.
    if (!application || !application->GetImpl())
        return;
    TApplicationImpl& impl = *application->GetImpl();
    const sys::WindowHandle mainWindow = impl.mMainWindow;
    // A minimised window is not resized. The call sleeps and returns, leaving the request for a
    // later call.
    if (sys::IsWindowMinimized(mainWindow))
    {
        sys::SleepMs(kMinimisedSleepMs);
        return;
    }
    // Low video memory always forces full screen. A host-page game cannot switch, so it exits with
    // the out-of-memory box instead.
    if (d.mLowMemoryVideo)
    {
        if (IsHostPageGame())
            ExitWithBox(kOutOfMemoryText);
        Log("SetDisplay Forcing Fullscreen (MEMORY)");
        fullScreen = true;
    }
    // An inactive application changes mode only when forced.
    const bool active = IsApplicationActiveForDisplay();
    if (!active && !force)
        return;

    const sys::WindowHandle hostWindow = impl.mHost.mExternalWindowParent;
    // Hosted, non-test runs re-parent the main window. With no host window only the clipper is
    // cleared. A lost host window ends the process.
    if (impl.mHost.mHosted && !impl.mHost.mTestHost)
    {
        if (hostWindow == 0)
        {
            context.SetClipperWindow(0);
        }
        else
        {
            if (!sys::IsWindow(hostWindow))
            {
                Log("Error: mExternalWindowParent is lost, exiting!");
                sys::ExitProcess(-1);
            }
            // Full screen detaches the window from the host. Windowed mode makes it a child
            // filling the host's client area, and sets hosted so that creation uses kCreateHosted.
            if (fullScreen)
            {
                sys::SetParent(mainWindow, 0);
            }
            else
            {
                sys::SetParent(mainWindow, hostWindow);
                hosted = true;
                sys::SetWindowStyles(mainWindow, sys::WS_CHILD | sys::WS_VISIBLE, 0);
                int hostWidth = 0;
                int hostHeight = 0;
                sys::GetClientSize(hostWindow, hostWidth, hostHeight);
                sys::MoveWindow(mainWindow, 0, 0, hostWidth, hostHeight);
            }
            context.SetClipperWindow(mainWindow);
            // The clipper follows the main window, and the styles become popup and topmost for
            // full screen or a visible child otherwise.
            sys::SetWindowStyles(mainWindow,
                                 fullScreen ? sys::WS_POPUP : sys::WS_CHILD | sys::WS_VISIBLE,
                                 fullScreen ? sys::WS_EX_TOPMOST : 0);
        }
    }
    // A failure already shown to the user as fatal ends the process at the next attempt.
    if (d.mFatalReported)
        sys::ExitProcess(-1);
    // Hold off for a second after DirectX was marked broken (the mark taken as a time in the
    // past, not the other way round).
    if (IsRestoreHeldOff())
    {
        // The size asked for is kept for the retry, which asks again for the size it finds here:
        // a hosted start (platform time near 0, the device checked before it exists) would
        // otherwise lose its first request and retry at 0 x 0 for ever.
        if (width > 0 && height > 0)
            d.mScreenRect = TRect(0, 0, width, height);
        // The pump retries at once and polls nothing meanwhile: on the test clock's fixed step,
        // which moves only at empty polls, the second would never pass without this.
        sys::PassFixedStep();
        return;
    }
    d.mWorkingCount = 0;

    // Any desktop colour value other than -1 is the case the message ties to 8-bit or lower modes.
    // A hosted window exits; otherwise full screen is forced.
    if (!fullScreen && context.GetDesktopColors() != -1)
    {
        if (hostWindow != 0)
            ExitWithBox("You cannot run this application when your video mode is 8 bits or less. "
                        "Change your display settings and run again.");
        Log("SetDisplay Forcing Fullscreen (PALLETTED)");
        fullScreen = true;
    }
    // The same mode and size without force only marks the display ready, and the device is kept.
    if (d.mFullScreen == fullScreen && d.mScreenRect.Width() == width &&
        d.mScreenRect.Height() == height && !force)
    {
        d.mReady = true;
        return;
    }
    // The fit test uses the scaled size. Example: 800 x 600 at scale 1.5 checks 1200 x 900. A
    // failed scale lookup counts as 1.
    if (!IsHostPageGame() && !fullScreen)
    {
        float scale = 1.0f;
        if (!impl.GetViewportScale(scale))
            scale = 1.0f;
        if (!context.WindowFits(static_cast<int>(static_cast<float>(width) * scale),
                                static_cast<int>(static_cast<float>(height) * scale)))
        {
            if (hostWindow != 0)
                ExitWithBox("You cannot run this application at your current screen resolution. "
                            "Change your display settings and run again.");
            Log("SetDisplay Forcing Fullscreen (SMALL)");
            fullScreen = true;
        }
    }
    // A windowed mode without enough video memory goes full screen, or exits when hosted.
    if (!fullScreen && context.IsOutOfVideoMemory())
    {
        if (hostWindow != 0)
            ExitWithBox(kOutOfMemoryText);
        Log("SetDisplay Forcing Fullscreen (MEMORY)");
        fullScreen = true;
    }

    // Assets are released before the device is torn down. FinishDisplay restores them on the new
    // device.
    if (TAssetManager* assets = GetAssetManager())
        assets->ReleaseAll();
    impl.mPump.mDisplayModeSet = true;

    // Only top-level windows get their frame styles here. Hosted windows had theirs set above.
    if (hostWindow == 0)
        sys::SetWindowStyles(mainWindow,
                             fullScreen ? sys::WS_POPUP
                                        : sys::WS_CAPTION | sys::WS_SYSMENU | sys::WS_THICKFRAME |
                                              sys::WS_MINIMIZEBOX,
                             sys::WS_EX_APPWINDOW | (fullScreen ? sys::WS_EX_TOPMOST : 0));

    d.mFullScreen = fullScreen;
    // All four rectangles restart at the new size, so any earlier clip or viewport is lost.
    d.mViewport = d.mScreenRect = d.mTargetViewport = d.mClipRect = TRect(0, 0, width, height);
    d.mDirectDraw.reset();
    d.mDirect3D.reset();
    d.mDevice = nullptr;
    // The broken mark is cleared, in memory and in the config, before the new attempt.
    d.mDxBroken = false;
    SetConfig("dxbroken", "0");
    context.Release();

    // The reconfiguring box is shown at most once per setting of mReconfigureNotice.
    if (d.mReconfigureNotice)
    {
        sys::MessageBox(mainWindow,
                        "Your video card doesn't have enough memory in the current mode. Changing "
                        "to another mode. This setting will be saved so you won't see this box "
                        "again. This will take less than a minute. Press OK to continue.",
                        "Reconfiguring", sys::MB_OK | sys::MB_ICONEXCLAMATION);
        d.mReconfigureNotice = false;
    }

    const int bits = d.mLowMemoryVideo || d.mForced16Bit ? 16 : 32;
    // Example: hosted with the antialias hint gives 0x3 | 0x4 = 0x7, and the retry uses 0x3.
    uint32_t flags =
        (hosted ? kCreateHosted : kCreateWindow) | (d.mHintAntialias ? kCreateAlpha : 0);
    bool created = context.Create(mainWindow, fullScreen, width, height, bits, flags);
    // The loop runs at most once because it clears the alpha bit. Antialiasing stays off for every
    // later mode change.
    while (!created && (flags & kCreateAlpha))
    {
        d.mAntialias = false;
        d.mHintAntialias = false;
        flags &= ~kCreateAlpha;
        created = context.Create(mainWindow, fullScreen, width, height, bits, flags);
    }
    // The reentry flag is cleared first so that OnCreateFailed can call SetDisplay again.
    if (!created)
    {
        d.mInSetDisplay = false;
        OnCreateFailed(width, height, fullScreen, force, quiet, hosted, active);
        return;
    }

    // After a success, a later failure may try a fall-back again.
    d.mFallbackTried = false;
    if (!hosted)
    {
        sys::ScreenRect rect;
        // A windowed, non-hosted window left at 0,0 is centred on its monitor. Example: a
        // 1920-wide monitor at 0 and an 800-wide window give a left edge of (1920 - 800) / 2 =
        // 560.
        if (!fullScreen && sys::GetWindowScreenRect(mainWindow, rect) && rect.left == 0 &&
            rect.top == 0)
        {
            sys::ScreenRect monitor;
            sys::ScreenRect workArea;
            sys::GetMonitorRects(mainWindow, monitor, workArea);
            sys::SetWindowPosition(
                mainWindow,
                monitor.left + (monitor.right - monitor.left - (rect.right - rect.left)) / 2,
                monitor.top + (monitor.bottom - monitor.top - (rect.bottom - rect.top)) / 2);
        }
        sys::ShowWindow(mainWindow, sys::SW_SHOWNORMAL);
        if (fullScreen)
            sys::SetActiveWindow(mainWindow);
    }
    FinishDisplay();
}

// Takes the new device's interfaces from the context, records capabilities, sets fixed and default
// state, restores assets and reads the display mode. mReady is set only when every step gets
// through.
void TPlatform::FinishDisplay()
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.mContext;
    d.mDirectDraw = context.GetDirectDraw();
    d.mDirect3D = context.GetDirect3D();
    d.mDevice = context.GetDevice();

    DeviceDesc caps;
    d.mDevice->GetCaps(&caps);
    d.mSeparateTextureMemories = (caps.mDevCaps & DEVCAPS_SEPARATETEXTUREMEMORIES) != 0;
    d.mNoSpecularGouraud = !(caps.mTriCaps.mShadeCaps & SHADECAPS_SPECULARGOURAUDRGB);
    // Textures are treated as square-only when the device says so, or when its largest aspect
    // ratio is below 64.
    d.mSquareTexturesOnly = (caps.mTriCaps.mTextureCaps & TEXTURECAPS_SQUAREONLY) != 0 ||
                            caps.mMaxTextureAspectRatio < 64;

    // The render target starts as the back buffer of each new device.
    d.mDevice->GetRenderTarget(&d.mBackBuffer);
    d.mRenderTarget = d.mBackBuffer;
    ApplyFixedRenderState();
    // The remembered alpha format is dropped for every new device.
    TDxTextureData::ForgetAlphaFormat();

    TApplication* application = TApplication::Get();
    TWindowManagerSeam* manager = application ? application->GetWindowManager() : nullptr;
    TAssetManager* assets = GetAssetManager();
    // A frame is presented only when assets exist and the window manager is not suspending
    // drawing.
    if (assets && assets->GetAssetCount() > 0 && manager && !manager->IsDrawingSuspended())
        context.Present();

    // A failed device check stops here, leaving mReady false and the assets unrestored.
    if (!CheckDevice())
        return;
    d.mDevice->SetTransform(TS_WORLD, Matrix::Identity());
    d.mDevice->SetTransform(TS_VIEW, Matrix::Identity());
    // Default perspective: near plane 0.1, far plane 1000, default field of view.
    SetProjection(0.1f, 1000.0f, kDefaultFov, 0.0f);
    d.mDevice->SetRenderState(RS_AMBIENT, 0xFFFFFFFF);
    Material material;
    material.diffuse = ColorValue{1, 1, 1, 1};
    material.ambient = ColorValue{0.5f, 0.5f, 0.5f, 1};
    material.specular = ColorValue{1, 1, 1, 1};
    material.emissive = ColorValue{0, 0, 0, 1};
    material.power = 1.0f;
    d.mDevice->SetMaterial(material);
    // With no cursor image in the context, the empty texture is set once per process, with hot
    // spot 2,2.
    if ((context.GetCursorWidth() < 1 || context.GetCursorHeight() < 1) && !gDefaultCursorSet &&
        application)
    {
        gDefaultCursorSet = true;
        application->SetCursorTexture(nullptr, 2, 2, 0);
    }
    // Assets released in SetDisplay are rebuilt on the new device before anything is redrawn.
    RestoreAssets();
    if (manager)
        manager->SetDirty();
    // mWasFullScreen is never cleared here. OnCreateFailed reads it to tell a broken device from
    // an unsupported mode.
    if (d.mFullScreen)
        d.mWasFullScreen = true;
    uint32_t frequency = 0;
    // The refresh rate goes to the config, and mBitDepth comes from the live display mode, which
    // GetOption reads for 16bitmode.
    d.mDirectDraw->GetMonitorFrequency(&frequency);
    SetConfig("monitorfrequency", TString::Format("%d", static_cast<int>(frequency)));
    SurfaceDesc mode;
    d.mDirectDraw->GetDisplayMode(&mode);
    d.mBitDepth = static_cast<int32_t>(mode.mPixelFormat.mBitCount);
    d.mReady = true;
}

// Each failure is reported with the state's own id and the remaining states are still set.
// mZEnable and mZWrite are kept in step with the depth states.
void TPlatform::ApplyFixedRenderState()
{
    TPlatformData& d = *mData;
    Device& device = *d.mDevice;
    auto state = [&](RenderState which, uint32_t value)
    {
        if (DxResult hr = device.SetRenderState(which, value); Failed(hr))
            ReportDxError(hr, "platform", static_cast<int>(which));
    };
    auto stage = [&](TextureStageState which, uint32_t value)
    {
        if (DxResult hr = device.SetTextureStageState(0, which, value); Failed(hr))
            ReportDxError(hr, "platform", static_cast<int>(which));
    };
    state(RS_AMBIENT, 0xFFFFFFFF);
    state(RS_ZENABLE, 1);
    state(RS_ZWRITEENABLE, 1);
    d.mZEnable = d.mZWrite = true;
    state(RS_COLORVERTEX, 1);
    state(RS_LIGHTING, 1);
    state(RS_NORMALIZENORMALS, 1);
    state(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
    state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
    state(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    state(RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL);
    state(RS_SRCBLEND, BLEND_SRCALPHA);
    state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    state(RS_ALPHABLENDENABLE, 1);
    state(RS_WRAP0, 0);
    stage(TSS_MAGFILTER, TFILTER_LINEAR);
    stage(TSS_MINFILTER, TFILTER_LINEAR);
    stage(TSS_MIPFILTER, TFP_LINEAR);
    stage(TSS_COLORARG1, TA_TEXTURE);
    stage(TSS_COLORARG2, TA_CURRENT);
    stage(TSS_COLOROP, TOP_MODULATE);
    stage(TSS_ALPHAARG1, TA_TEXTURE);
    stage(TSS_ALPHAARG2, TA_CURRENT);
    stage(TSS_ALPHAOP, TOP_MODULATE);
    // With the alpha test on, pixels whose alpha is below the reference of 1 are discarded.
    state(RS_ALPHATESTENABLE, 1);
    state(RS_ALPHAREF, 1);
    state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    state(RS_SHADEMODE, SHADE_GOURAUD);
}

// The cases are tried in order: a palettised desktop exits, a hosted window is marked broken, a
// full screen that used to work is marked broken, a first failure while in the background is
// marked broken, a windowed failure with a known reason goes full screen, a second failure is
// fatal, and anything else swaps modes once.
void TPlatform::OnCreateFailed(int width, int height, bool fullScreen, bool force, bool quiet,
                               bool hosted, bool active)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.mContext;
    TApplication* application = TApplication::Get();
    TApplicationImpl& impl = *application->GetImpl();
    const sys::WindowHandle mainWindow = impl.mMainWindow;

    // DirectX cannot run on this desktop, so the process ends after the optional box.
    if (context.IsPalettizedDesktop())
    {
        if (!quiet)
            Notice("DirectX requires that you have your screen set to 256 color mode or higher "
                   "for any DirectX application to run. Please go to your control panel and "
                   "select 256 color mode or install new video drivers to run this game. "
                   "Exiting.");
        d.mFatalReported = true;
        sys::ExitProcess(-1);
    }
    // Hosted failures retry only through the broken mark, which IsRestoreHeldOff holds off for a
    // second.
    if (impl.mHost.mExternalWindowParent != 0)
    {
        MarkDirectXBroken();
        return;
    }
    if (d.mWasFullScreen && fullScreen)
    {
        MarkDirectXBroken();
        sys::SleepMs(kBrokenFullScreenSleepMs);
        return;
    }
    // A first failure while inactive or in the background is treated as temporary, and no
    // fall-back is spent on it.
    const bool foreground = sys::IsForegroundWindow(mainWindow);
    if (!d.mFallbackTried && (!active || !foreground))
    {
        Log("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
            foreground ? "FOREGROUND" : "BACKGROUND");
        MarkDirectXBroken();
        return;
    }
    // A windowed failure with a known cause retries once in full screen. That retry is not quiet,
    // even if this call was.
    if (!fullScreen)
    {
        const char* reason = nullptr;
        if (context.GetDesktopColors() != -1)
            reason = "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
        else if (!context.WindowFits(width, height))
            reason = "Cannot run in a window when your desktop is set to 800x600 or lower "
                     "resolution. Switching to full screen.";
        else if (context.IsOutOfVideoMemory())
            reason = "Cannot run in a window: Insufficient video memory. Switching to full screen.";
        if (reason)
        {
            if (!quiet)
                Notice(reason);
            d.mFallbackTried = true;
            SetDisplay(width, height, true, force, false, false);
            return;
        }
    }
    // The fall-back was already used, so the user is told and the application quits. The fatal
    // mark makes the next SetDisplay end the process.
    if (d.mFallbackTried)
    {
        Log("ERROR FALLBACK FAILED");
        sys::MessageBox(mainWindow,
                        "Failed to initialize window. Please try running the game again. If that "
                        "doesn't help, try changing the screen resolution and color depth. If "
                        "that fails, then your video card does not support this game.",
                        "Error", sys::MB_OK | sys::MB_ICONSTOP);
        application->PostQuit(0);
        d.mFatalReported = true;
        return;
    }
    // Marked before the nested call, so a failure inside it ends at the fatal branch and does not
    // recurse again.
    d.mFallbackTried = true;
    (void)hosted;
    // Full screen retries windowed and shows its notice only after the retry. Windowed shows its
    // notice first, then retries full screen without force.
    if (fullScreen)
    {
        SetDisplay(width, height, false, force, false, false);
        if (!quiet)
            Notice("Failed to initialize full screen mode. Your video card is not supported. "
                   "Trying to run in a window.");
    }
    else
    {
        if (!quiet)
            Notice("Failed to initialize windowed mode. Trying full screen.");
        SetDisplay(width, height, true, false, false, false);
    }
}

// Lost surfaces and video memory: the DirectX-broken mark, restore in place or by a new display,
// bringing back what lives in video memory, and the one-way low-video-memory mode.
#include "render/display/platform.h"
#include "render/display/platform_shared.h"

#include "platform/shell/application.h"
#include "platform/files/asset_manager.h"
#include "platform/config/config.h"
#include "platform/files/file.h"
#include "platform/files/file_layer.h"
#include "platform/log.h"
#include "platform/seams/window_manager_seam.h"
#include "platform/config/xml.h"
#include "sys/clock.h"

using namespace sys::display;
using namespace render_display;

namespace
{
// A repeat broken mark is taken only when the last mark is older than this.
constexpr uint32_t kThrottleMs = 250;
// Restore's cooperative-level loop sleeps this long on each pass, for at most this many passes.
constexpr uint32_t kCooperativeSleepMs = 100;
constexpr int kCooperativePasses = 5;
// Fewer successful scene begins than this since the last reset send Restore to SetDisplay instead
// of restoring in place.
constexpr uint32_t kMinWorkingCount = 3;

} // namespace

void render_display::MarkWindowsDirty()
{
    TApplication* application = TApplication::Get();
    if (application && application->GetWindowManager())
        application->GetWindowManager()->SetDirty();
}

void TPlatform::MarkDirectXBroken()
{
    // The time feeds the throttle, and the flag is also kept in config; Restore writes it back as
    // 0.
    mData->mBrokenTime = GetPlatformTime();
    mData->mDxBroken = true;
    SetConfig("dxbroken", "1");
}

void TPlatform::MarkDirectXBrokenThrottled()
{
    // Example: marked at 1000 ms, a call at 1200 does nothing, since 1000 < 950 is false. A call
    // at 1300 marks again.
    if (mData->mBrokenTime < GetPlatformTime() - kThrottleMs)
        MarkDirectXBroken();
}

void TPlatform::ResetWorkingCount()
{
    // A zero count makes the next Restore rebuild the display.
    mData->mWorkingCount = 0;
}

void TPlatform::RestoreAssets()
{
    if (!CheckDevice())
    {
        Log("RestoreAssets: DX broken");
        return;
    }
    if (TAssetManager* assets = GetAssetManager())
        assets->RestoreAll();
    // Restore tasks run after the assets are back.
    if (TApplication* application = TApplication::Get())
        application->GetRestoreTaskList()->Run(0);
    MarkWindowsDirty();
}

void TPlatform::OnOutOfVideoMemory()
{
    TPlatformData& d = *mData;
    // One-way: once set, later calls return at once. Without Direct3D it never starts.
    if (d.mLowMemoryVideo || !d.mDirect3D)
        return;
    Log("OutOfVideoMemory triggered!");
    d.mLowMemoryVideo = true;
    MarkDirectXBroken();
    // The notice makes the next Restore rebuild through SetDisplay.
    d.mReconfigureNotice = true;

    TXmlNode settings("Settings");
    settings.SetAttribute("LowMemoryVideo", "1");
    TString text = settings.ToString();
    // The file layer writes to a temporary name and renames it on close. Without the file the
    // mode still holds for this run.
    const TString name = "common:display.xml";
    TString reason;
    // A write failure is only logged.
    if (!WriteWholeFile(name, text.c_str(), static_cast<int>(text.Length()), reason))
        Log("OutOfVideoMemory: '%s' could not be written: %s", ShownPath(name).c_str(),
            reason.c_str());
}

void TPlatformData::Restore()
{
    TPlatform& platform = *TPlatform::Instance();
    // Re-entry marks the device broken and sleeps instead of restoring.
    if (mInRestore)
    {
        platform.MarkDirectXBroken();
        sys::SleepMs(kReentrySleepMs);
        return;
    }
    mInRestore = true;
    TReentryGuard reentry{mInRestore};

    TApplication* application = TApplication::Get();
    if (!application || !application->GetImpl())
        return;
    TApplicationImpl& impl = *application->GetImpl();
    // A minimised window sleeps and leaves, before any asset is released.
    if (sys::IsWindowMinimized(impl.mMainWindow))
    {
        sys::SleepMs(kMinimisedSleepMs);
        return;
    }
    // Assets are released before any rebuild; only the in-place success path below calls
    // RestoreAssets here.
    if (TAssetManager* assets = GetAssetManager())
        assets->ReleaseAll();

    const int width = mScreenRect.Width();
    const int height = mScreenRect.Height();
    // With no DirectDraw object or a pending reconfigure notice, the whole display is set again.
    if (!mDirectDraw || mReconfigureNotice)
    {
        Log("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
        platform.SetDisplay(width, height, mFullScreen, true, true, false);
        return;
    }

    DxResult hr = mDirectDraw->TestCooperativeLevel();
    if (Failed(hr))
    {
        // Wrong mode rebuilds the display, and an inactive application leaves. No exclusive mode
        // leaves after one sleep. Already-set exclusive mode retries the cooperative level. Other
        // errors repeat unchanged until the fifth pass returns.
        for (int pass = 1; Failed(hr); ++pass)
        {
            if (hr == DxResult::WrongMode)
            {
                platform.SetDisplay(width, height, mFullScreen, true, false, false);
                return;
            }
            if (!IsApplicationActiveForDisplay())
                return;
            sys::SleepMs(kCooperativeSleepMs);
            if (hr == DxResult::NoExclusiveMode)
                return;
            if (hr == DxResult::ExclusiveModeAlreadySet)
                hr = mDirectDraw->SetCooperativeLevel(impl.mMainWindow,
                                                      SCL_FULLSCREEN | SCL_EXCLUSIVE);
            if (pass == kCooperativePasses)
                return;
        }
        // Reached only once SetCooperativeLevel does not fail. A success code other than Ok is
        // still reported, and the display is rebuilt either way.
        if (hr != DxResult::Ok)
            ReportDxError(hr, "platform", __LINE__);
        Log("Restore: Test Cooperative level failed. Calling SetDisplay");
        platform.SetDisplay(width, height, mFullScreen, true, false, false);
        return;
    }

    if (mWorkingCount < kMinWorkingCount)
    {
        // An inactive application keeps the broken mark and waits for a later Restore.
        if (!IsApplicationActiveForDisplay())
        {
            platform.MarkDirectXBroken();
            return;
        }
        Log("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()",
            static_cast<int>(mWorkingCount));
        platform.SetDisplay(width, height, mFullScreen, true, false, false);
        return;
    }

    // The count, flag and config are reset before surfaces are restored in place.
    mWorkingCount = 0;
    mDxBroken = false;
    SetConfig("dxbroken", "0");
    hr = mDirectDraw->RestoreAllSurfaces();
    if (hr == DxResult::Ok)
    {
        platform.RestoreAssets();
        impl.RestoreCursors();
        MarkWindowsDirty();
        return;
    }
    if (hr == DxResult::WrongMode)
    {
        Log("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
    }
    else
    {
        Log("RestoreAllSurfaces failed!\n");
        ReportDxError(hr, "platform", __LINE__);
    }
    // Wrong mode and every other failure both end in a display rebuild.
    platform.SetDisplay(width, height, mFullScreen, true, false, false);
}

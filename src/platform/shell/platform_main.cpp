// Platform start-up and teardown: PlatformMain, the implementation object's construction and
// destruction, and the application facade's start-up configuration and teardown.
#include "platform/shell/platform_main.h"

#include "platform/files/asset_manager.h"
#include "platform/config/config.h"
#include "platform/files/data_folders.h"
#include "platform/files/file.h"
#include "platform/seams/display_seam.h"
#include "platform/files/file_layer.h"
#include "platform/files/shared_save.h"
#include "platform/seams/host_services_seam.h"
#include "platform/log.h"
#include "platform/seams/sound_manager_seam.h"
#include "platform/strings/string_table.h"
#include "platform/seams/window_manager_seam.h"
#include "platform/config/xml.h"
#include "sys/process/memory.h"
#include "sys/clock.h"
#include "sys/process/dynlib.h"
#include "sys/window/events.h"
#include "sys/process/identity.h"
#include "sys/files/paths.h"
#include "sys/process/process.h"
#include "sys/process/quit_watch.h"
#include "sys/process/threads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <vector>

namespace
{
TApplication* gApplication = nullptr;

// The lock file's name must stay a valid file name however deep the program is installed.
constexpr int kMaxInstanceNameBytes = 200;
// A save takes milliseconds: a temporary file untouched for a minute belongs to no running save.
constexpr int kLeftoverAgeSeconds = 60;

TString CutPath(const std::string& path)
{
    size_t n =
        path.size() < static_cast<size_t>(kMaxPathBytes - 1) ? path.size() : kMaxPathBytes - 1;
    return TString(path.c_str(), static_cast<unsigned>(n));
}

uint32_t HostPauseTime()
{
    return GetHostServices().GetHostPauseTime();
}

// Every character that cannot stand in a file name goes, as the platform's separators do.
TString MakeInstanceName(const TString& exePath)
{
    TString name = exePath;
    GetShortPath(name, kMaxPathBytes);
    name.MakeLower();
    std::string out;
    for (const char* p = name.c_str(); *p; ++p)
    {
        if (*p != '/' && *p != '\\' && *p != ':')
            out += *p;
    }
    if (out.size() > static_cast<size_t>(kMaxInstanceNameBytes))
        out = out.substr(out.size() - kMaxInstanceNameBytes);
    return TString(out.c_str());
}

// How long a start waits for a copy that took no notice: a closing one ends within its close's
// deadline and the quit watch's second after it; this allows for its end after that.
constexpr uint32_t kClosingCopyWaitMs = sys::kCloseDeadlineMs + sys::kCloseOverdueMs + 2000;
// The least the single-instance lock's release is given at the end, past the close's deadline too;
// and the time kept from the deadline for the line that says it did not answer, which the log may
// take to answer (its own answer time).
constexpr int64_t kMinimumReleaseMs = 100;
constexpr int64_t kReleaseWordMs = 1000;

// The single-instance lock this copy holds and has not let go (empty when none), for the word the
// end says when it goes without its release: the quit watch's too, on its own thread.
std::mutex gLockLeftMutex;
std::string gLockLeft;

void NoteInstanceLockHeld(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gLockLeftMutex);
    gLockLeft = path;
}

// Said once, whichever end comes first.
void SayInstanceLockLeft()
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(gLockLeftMutex);
        path.swap(gLockLeft);
    }
    if (!path.empty())
        LogAndSay(TString::Format("ERROR: The single-instance lock '%s' is not released (a call on "
                                  "the data folder did not answer): the lock goes with the game's "
                                  "end.",
                                  path.c_str())
                      .c_str());
}

// Profiles, options and scores would seem kept and be gone at the next start: the log and the
// terminal say so once, at start-up, instead of each save failing quietly. The probe (a file made
// and removed) is waited for kStartLockProbeMs at most, as the locks' are: a folder over a slow
// network that does not answer sooner is said, and not probed further.
// True when it answered that it can be written.
bool WarnIfUserFolderReadOnly(const TString& folder)
{
    if (folder.Length() == 0)
        return true;
    struct TProbe
    {
        bool mWritable = false;
        std::string mReason;
    };
    auto probe = std::make_shared<TProbe>();
    const std::string named = folder.c_str();
    if (!sys::RunWithin(kStartLockProbeMs, [probe, named]
                        { probe->mWritable = sys::CanWriteInFolder(named, probe->mReason); }))
    {
        LogAndSay(TString::Format("ERROR: The data folder '%s' did not answer whether it can be "
                                  "written (its probe waited %u ms): the start goes on, and its "
                                  "saves say what they could not keep.",
                                  folder.c_str(), kStartLockProbeMs)
                      .c_str());
        return false;
    }
    if (probe->mWritable)
        return true;
    const std::string reason = probe->mReason;
    const TString line = TString::Format(
        "ERROR: The data folder '%s' cannot be written (%s): profiles, options and scores will "
        "not be kept.",
        folder.c_str(), reason.c_str());
    LogAndSay(line.c_str());
    return false;
}

} // namespace

void WarnIfSavesCannotBeLocked(const TString& folder)
{
    if (folder.Length() == 0)
        return;
    for (const char* name : {"prefs.dat", "hiscore.dat"})
    {
        const std::string file = std::string(folder.c_str()) + "/" + name;
        sys::LockRequest request;
        request.standIn = true;
        std::string aging;
        std::string reason;
        sys::LockResult result = sys::LockResult::kRefused;
        // An open of the lock file that hangs (a hung network or user-space mount) must not hold
        // the start: play goes on, its saves of the file wait beside it, and the close's deadline
        // ends what they still wait for.
        if (!sys::ProbeLockFile(file + ".lock", request, kStartLockProbeMs, reason, result, &aging))
        {
            LogAndSay(TString::Format("ERROR: The lock of '%s' is not answering (%s): saves of it "
                                      "are put off until it answers, and a run that ends sooner "
                                      "loses its changes.",
                                      file.c_str(), reason.c_str())
                          .c_str());
            continue;
        }
        if (result == sys::LockResult::kBusy && !aging.empty())
            LogAndSay(TString::Format("ERROR: The lock of '%s' is held (%s): saves wait until "
                                      "then, and a run that ends sooner loses its changes.",
                                      file.c_str(), aging.c_str())
                          .c_str());
        if (result != sys::LockResult::kRefused)
            continue;
        LogAndSay(TString::Format("ERROR: The lock of '%s' cannot be had (%s): changes made in "
                                  "this run will not be kept.",
                                  file.c_str(), reason.c_str())
                      .c_str());
    }
}

namespace
{
// The data folders' first look, on a thread of its own: a folder that does not answer (a hung
// mount) is said within kStartFolderWordMs, and a start it still holds at kStartFolderEndMs, or
// that the player asks to end, ends clearly rather than showing nothing for ever.
TDataFolders FixDataFoldersInTime(const TString& gameName, const TString& exeFolder,
                                  const TString& startupFolder, bool hosted,
                                  const TCommandLine& command)
{
    // Shared with the thread, which a folder that does not answer keeps past the start's end.
    auto look = std::make_shared<TDataFolders>();
    bool said = false;
    const bool answered = sys::RunWhile(
        [look, gameName, exeFolder, startupFolder, hosted, command]
        {
            *look = FixDataFolders(gameName, exeFolder, startupFolder, hosted, command);
            // Resolved once: the saves, the log and the locks name their files in it without
            // a lookup of each folder on the way (each a request on a network's folder).
            sys::HoldFolder(look->mUserFolder.c_str());
        },
        100,
        [&said](uint32_t waited)
        {
            if (sys::QuitRequestPending())
            {
                sys::PrintNotice("The start was asked to end while it waited for its data "
                                 "folder.");
                sys::ExitProcess(0);
            }
            if (!said && waited >= kStartFolderWordMs)
            {
                said = true;
                sys::PrintNotice(TString::Format("ERROR: The data folder is not answering (its "
                                                 "first look has waited %u ms): the game waits "
                                                 "%u s at most for that look, and says each "
                                                 "later step the folder holds up.",
                                                 kStartFolderWordMs, kStartFolderEndMs / 1000)
                                     .c_str());
            }
            return waited < kStartFolderEndMs;
        });
    if (answered)
        return *look;
    sys::PrintNotice(TString::Format("ERROR: The data folder did not answer in %u s: the game "
                                     "cannot keep profiles, options or scores, and ends.",
                                     kStartFolderEndMs / 1000)
                         .c_str());
    sys::ExitProcess(kStartFolderEndStatus);
}

// A second start ends at once; without a word, a player who started it from a terminal (or a
// launcher whose window is hidden) cannot tell a refusal from a crash.
void SayAlreadyRunning(bool raised, bool closing)
{
    const TString name = GetConfig("gamename", "The game");
    // A closing copy has no window left: none is said to be unreachable.
    if (closing)
    {
        sys::PrintNotice(TString::Format("%s is still closing (it did not end in %u s); start "
                                         "it again once it has.",
                                         name.c_str(), kClosingCopyWaitMs / 1000)
                             .c_str());
        return;
    }
    sys::PrintNotice(
        TString::Format(raised ? "%s is already running; its window was raised."
                               : "%s is already running; its window could not be reached.",
                        name.c_str())
            .c_str());
}

// Without a data folder the player's files go beside the program, where they are easily lost with
// it: said once, with the reason and the folder they go to. A data folder that is only out of
// reach this run (a home folder's mount gone dead) has the player's own files, which this run
// neither reads nor adds to: a player who then plays a session must know it will not be there.
void SayNoUserFolder(const TString& reason, const TString& folder)
{
    const TString line =
        TString::Format("ERROR: No data folder can be had (%s): this run's profiles, options, "
                        "scores and log are those in '%s', and a later start that has its data "
                        "folder will not see them.",
                        reason.c_str(), folder.c_str());
    LogAndSay(line.c_str());
}

void LoadSettingsFile()
{
    TXmlNode root;
    root.ParseFile("::assets/settings.xml");
    TXmlNode* settings = root.FindChild("settings");
    if (!settings)
        return;
    settings->ResetChildCursor();
    TString name;
    TXmlNode* node = nullptr;
    while (settings->GetNextChild(name, node))
        SetConfig(name, node->GetText());
}
} // namespace

uint32_t StartupSeed(uint32_t ticks)
{
    return (ticks * 8627u) % 104729u;
}

void StoreCommandLineOptions(const TCommandLine& commandLine)
{
    for (const auto& [key, value] : commandLine.mOptions)
    {
        // The key enciphers the player's preferences and scores: another one from the command line
        // would make the next start read them as damaged.
        if (key == "encryptionkey")
        {
            Log("The option \"encryptionkey\" is not taken from the command line: the saved "
                "files keep the game's own key.");
            continue;
        }
        SetConfig(key, value);
    }
}

TApplicationImpl::TApplicationImpl(void* instance, void*, const TCommandLine& commandLine,
                                   int showCommand, bool allowMultiple)
    : mCommandLine(commandLine), mShowCommand(showCommand), mInstance(instance)
{
    mUtf8 = IsEnabled("utf8mode");
    sys::BeginTimerPeriod(1);
    int width = 0;
    int height = 0;
    sys::GetDesktopSize(width, height);
    mScreenWidth = width;
    mScreenHeight = height;

    mManagers.mWindowManager = CreateWindowManagerFromSeam();
    mManagers.mAssetManager = std::make_unique<TAssetManager>();
    mManagers.mStringTable = std::make_unique<TStringTable>();

    mPaths.mExePath = CutPath(sys::GetModulePath());
    mPaths.mExeFolder = CutPath(sys::GetModuleFolder());
    mPaths.mStartupFolder = CutPath(sys::GetCurrentFolder());
    GetShortPath(mPaths.mStartupFolder, kMaxPathBytes);

    sys::SetCurrentFolder(mPaths.mExeFolder.c_str());

    mIdentity.mInstanceName = MakeInstanceName(mPaths.mExePath);
    mIdentity.mMutexName = mIdentity.mInstanceName + "_MUTEX";
    mIdentity.mWindowClassName = mIdentity.mInstanceName + "_WNDCLASS";

    mIdentity.mAllowMultiple = allowMultiple;

    mPaths.mAssetFolder = mPaths.mExeFolder + "assets/";

    StartPlatformTime();
    mStartTime = sys::GetTimeMs();
    mPaths.mUserFolder = mPaths.mExeFolder;
    mPaths.mCommonFolder = mPaths.mExeFolder;
    mPaths.mDesktopFolder = mPaths.mExeFolder;

    const sys::VersionInfo& version = sys::GetVersionInfo();
    mIdentity.mVersionText = version.versionText.c_str();
    const char* product = version.productName.c_str();
    while (*product == ' ' || *product == '\t')
        ++product;
    mIdentity.mGameName = GetConfig("gamename", product);
    mIdentity.mBuildTag = version.internalName.c_str();
    if (mIdentity.mGameName.Length() == 0)
        mIdentity.mGameName = GetConfig("gamename", "Brightloom Application");
    // The cursor thread serves Windows versions before 6.1; this platform reports 6.1, so the
    // drawn cursor moves with each frame instead.
}

TString TApplicationImpl::InstanceLockFile() const
{
    return mPaths.mUserFolder + "/" + mIdentity.mMutexName;
}

void TApplicationImpl::TakeSingleInstanceLock()
{
    if (mIdentity.mAllowMultiple || mIdentity.mInstanceLock >= 0)
        return;
    // A lock file whose open does not answer (a hung mount) must not hold the start without a
    // word: no other copy is looked for then, and the start goes on to what the folder allows. A
    // slow folder answers well within the bound, the data folders' own.
    {
        std::string reason;
        sys::LockResult probed = sys::LockResult::kRefused;
        if (!sys::ProbeLockFile(InstanceLockFile().c_str(), sys::LockRequest{}, kStartFolderWordMs,
                                reason, probed))
        {
            mIdentity.mInstanceLockFailure = reason.c_str();
            sys::PrintNotice(TString::Format("ERROR: The single-instance lock '%s' is not "
                                             "answering (%s): no other copy is looked for.",
                                             InstanceLockFile().c_str(), reason.c_str())
                                 .c_str());
            return;
        }
    }
    bool noticed = false;
    std::string reason;
    // A copy that takes no notice may be closing (its window already gone): its close ends within
    // its deadline, or the quit watch ends it a second later, and this start then takes its place.
    // The player may give up waiting (Ctrl+C): the start ends then, as asked.
    sys::InstanceLockWait wait;
    wait.mStop = [] { return sys::QuitRequestPending(); };
    sys::InstanceLockResult result =
        sys::AcquireInstanceLock(InstanceLockFile().c_str(), mIdentity.mInstanceLock, &noticed,
                                 &reason, kClosingCopyWaitMs, &wait);
    if (result == sys::InstanceLockResult::Stopped)
    {
        sys::PrintNotice("The start was asked to end while it waited for the closing copy.");
        sys::ExitProcess(0);
    }
    // The lock has already asked the first instance to bring its window forward. Nothing is
    // logged: the log file is the first instance's.
    if (result == sys::InstanceLockResult::AlreadyHeld)
    {
        SayAlreadyRunning(noticed, !noticed && wait.mHolderClosing);
        sys::ExitProcess(0);
    }
    if (result == sys::InstanceLockResult::Failed)
        mIdentity.mInstanceLockFailure = reason.c_str();
    else
        mIdentity.mInstanceNoticeFailure = reason.c_str();
}

TApplicationImpl::~TApplicationImpl()
{
    sys::EndTimerPeriod(1);
    mCursor.mSlots[0] = TCursorSlot{};
    mCursor.mSlots[1] = TCursorSlot{};
    // The user word goes even when the window stays (test-host mode): a message reaching it later
    // must not find the deleted application. The window goes before anything waits on the data
    // folder.
    sys::SetWindowUserData(mMainWindow, nullptr);
    if (!mHost.mTestHost && mMainWindow != 0)
    {
        sys::DestroyWindow(mMainWindow);
        mMainWindow = 0;
    }
    // A thread left to a hung data folder tells that the folder may not answer: the notice
    // socket's removal would wait with it. The lock goes with the process, and the socket is
    // removed by the next holder.
    if (!sys::ThreadLeftBehind())
        ReleaseInstanceLockInTime();
    else
        SayInstanceLockLeft();
    mIdentity.mInstanceLock = -1;
}

void TApplicationImpl::ReleaseInstanceLockInTime()
{
    if (mIdentity.mInstanceLock < 0)
        return;
    // A folder that stopped answering must not keep the program past the close's deadline: the
    // release has what is left of it (at least a moment, which a folder that answers never
    // needs), and then the lock goes with the process.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          sys::CloseDeadline() - std::chrono::steady_clock::now())
                          .count();
    const auto bound =
        static_cast<uint32_t>(std::max<int64_t>(left - kReleaseWordMs, kMinimumReleaseMs));
    NoteInstanceLockHeld("");
    if (sys::ReleaseInstanceLock(mIdentity.mInstanceLock, bound))
        return;
    LogAndSay(TString::Format("ERROR: The single-instance lock '%s' did not answer its release "
                              "in %u ms (the data folder is not answering): the game ends "
                              "without waiting for it.",
                              InstanceLockFile().c_str(), bound)
                  .c_str());
}

TApplication* TApplication::Get()
{
    return gApplication;
}

TApplication::TApplication(TApplicationImpl* impl)
{
    GetDisplay().RegisterImageFormats();
    gApplication = this;

    SetConfig("memorymax", "100000000");
    SetConfig("texturememorymax", "100000000");

    const TCommandLine& commandLine = impl->mCommandLine;
    if (commandLine.mDownloadUrlGiven)
        SetConfig("downloadurl", commandLine.mDownloadUrl);
    if (commandLine.mStringTest)
        SetConfig("stringtest", "1");
    SetConfig("utf8modeinit", GetConfig("utf8mode"));

    mImpl = impl;
    uint32_t words[4];
    for (uint32_t& word : words)
    {
        auto r1 = static_cast<uint32_t>(std::rand());
        auto r2 = static_cast<uint32_t>(std::rand());
        auto r3 = static_cast<uint32_t>(std::rand());
        word = (r1 * 8u) * r2 + (r3 >> 3);
    }
    mImpl->mManagers.mRandom.SeedByArray(words, 4);
    SetAssetManager(mImpl->mManagers.mAssetManager.get());
    TConfigOptionHandler options;
    options.mSetVSync = [](bool on) { GetDisplay().SetVSync(on); };
    options.mSetViewportScale = [this](float scale) { mImpl->mHost.mViewportScaleX = scale; };
    SetConfigOptionHandler(options);

    mImpl->mManagers.mWindowManager->CreateScript();

    SetConfig("computerid", MakeComputerId());

    LoadSettingsFile();

    SetDataFolders(mImpl->mPaths.mUserFolder, mImpl->mPaths.mCommonFolder,
                   mImpl->mPaths.mDesktopFolder);
    if (IsEnabled("glintview"))
        SetPreviewMode(true);
    // What a run killed during a save left goes before the folders are scanned: a temporary file
    // of a writer that no longer runs. A name of an earlier version tells no writer: holding the
    // single-instance lock, no other run of that version writes there; without it (hosted, or
    // "--multiple") another may be saving right now, and only such files older than any save go.
    RemoveLeftoverTemporaryFiles(mImpl->mIdentity.mInstanceLock >= 0 ? 0 : kLeftoverAgeSeconds);
    InitFileSystem();

    if (LoadStartupStringTables(*mImpl->mManagers.mStringTable))
        mImpl->mManagers.mWindowManager->SetScriptTextFlag(true);

    SetConfig("buildtag", mImpl->mIdentity.mBuildTag);
    Log("%s, version %s.", mImpl->mIdentity.mGameName.c_str(),
        mImpl->mIdentity.mVersionText.c_str());
    SetConfig("gamename", mImpl->mIdentity.mGameName);
    SetConfig("version", mImpl->mIdentity.mVersionText);

    RegisterOggDataSourceBuilder();

    THostServicesSeam& services = GetHostServices();
    services.EnsureGameState();
    if (IsEnabled("glintview"))
        services.AddGlintviewHandler();
    else if (IsEnabled("postmetrics"))
        services.AddPostMetricsHandler();
}

TApplication::~TApplication()
{
    mImpl->mManagers.mWindowManager.reset();
    mImpl->mManagers.mIdleTasks.DeleteAll();
    mImpl->mManagers.mSoundManager.reset();
    if (mImpl->mManagers.mVectorRasteriserCreated)
        GetDisplay().DestroyVectorRasteriser();
    GetDisplay().DestroyRenderer();
    gApplication = nullptr;
    ClearConfigOptionHandler();
    mImpl->mManagers.mStringTable.reset();
    SetAssetManager(nullptr);
    mImpl->mManagers.mAssetManager.reset();

    delete mImpl;
    mImpl = nullptr;

    if (IsEnabled("postmetrics"))
        GetHostServices().PostExitStatistics();
    ClearConfig();
    ClearPathMap();
    GetDisplay().ClearImageFormats();
    DestroyDisplay();
}

void PlatformMain(void* instance, void* previousInstance, const char* commandLine, int showCommand,
                  TGameMainFn gameMain, bool allowMultiple)
{
    sys::KeepFreedMemoryForReuse();
    sys::PrepareOutOfMemoryEnd(&LogLastLine);
    // Before any part of SDL starts, so that the system's requests to end are the watch's.
    sys::StartQuitWatch();
    // A save waiting for another copy's lock must not keep the main loop from answering a quit
    // request before the watch ends the program.
    SetFileLockWaitEnd([] { return sys::QuitRequestPending(); });
    SetFileLockWaitRequests([] { return sys::QuitRequestCount(); });
    // Nothing that ends the program waits on the data folder for a log line.
    SetLogClosing([] { return sys::CloseBegun(); });
    // The harness may point the command line elsewhere, into memory of its own; the library stays
    // loaded until the end.
    std::string original = commandLine ? commandLine : "";
    std::vector<char> buffer(original.begin(), original.end());
    buffer.push_back('\0');
    char* line = buffer.data();
    sys::WindowHandle harnessWindow = 0;
    void* harness = sys::LoadLibrary("qmHarness.dll");
    if (harness)
    {
        auto hook = reinterpret_cast<TTestHookFn>(sys::GetLibrarySymbol(harness, "TestHook"));
        if (hook)
            harnessWindow = hook(&line);
    }
    const TCommandLine command(TString(line ? line : ""));
    if (command.mHostWindowGiven || command.mMultiple)
        allowMultiple = true;
    // Before the implementation makes the program's folder current: a relative "-wd=" is the
    // player's, named from here.
    const TString startupFolder(sys::GetCurrentFolder().c_str());

    std::srand(StartupSeed(sys::GetTimeMs()));
    SetHostPauseTimeFunction(&HostPauseTime);

    auto* impl =
        new TApplicationImpl(instance, previousInstance, command, showCommand, allowMultiple);

    if (command.mHostWindowGiven)
    {
        sys::WindowHandle host = command.mHostWindow;
        impl->mHost.mExternalWindowParent = host;
        impl->mHost.mHosted = true;
        SetConfig("activex", "1");
        // The log does not exist yet; a player who started the game by hand sees this line.
        if (host == 0 || !sys::IsWindow(host))
        {
            sys::PrintNotice(TString::Format("The host window \"-wnd=%s\" is no window: the "
                                             "game cannot start inside it.",
                                             command.mHostWindowText.c_str())
                                 .c_str());
            sys::ExitProcess(-1);
        }
    }

    THostServicesSeam& services = GetHostServices();
    if (command.mMsn)
        services.InstallMsnHandler();
    if (command.mZylom)
        services.InstallZylomHandler();
    if (command.mAol)
        services.InstallAolHandler();

    if (command.mActiveXTest)
    {
        impl->mHost.mTestHost = true;
        impl->mHost.mHosted = true;
    }

    TDataFolders folders = FixDataFoldersInTime(impl->mIdentity.mGameName, impl->mPaths.mExeFolder,
                                                startupFolder, impl->mHost.mHosted, command);
    impl->mPaths.mUserFolder = folders.mUserFolder;
    impl->mPaths.mCommonFolder = folders.mCommonFolder;
    impl->mPaths.mDesktopFolder = folders.mDesktopFolder;

    // Before the log starts: a second copy must not remove the first one's log.
    impl->TakeSingleInstanceLock();
    if (!impl->mHost.mHosted || command.mHostPage)
        SetLogFolder(impl->mPaths.mUserFolder.c_str());
    sys::SetQuitWatchLogSink([](const std::string& text) { Log("%s", text.c_str()); });
    // A forced end loses what its close would have saved: said as the close says it.
    if (impl->mIdentity.mInstanceLock >= 0)
        NoteInstanceLockHeld(impl->InstanceLockFile().c_str());
    sys::SetQuitWatchLastWords(
        []
        {
            TSharedSave::SayWhatIsLost();
            SayInstanceLockLeft();
            FinishLog(std::chrono::steady_clock::now());
        });
    // The switch was made before the log existed; its line is written now.
    if (command.mWorkingFolderGiven)
    {
        Log("Switching current directory to: %s", command.mWorkingFolder.c_str());
        if (!folders.mWorkingFolderSwitched)
        {
            const TString line =
                TString::Format("The folder \"%s\" cannot be made current; staying in \"%s\".",
                                command.mWorkingFolder.c_str(), sys::GetCurrentFolder().c_str());
            Log("%s", line.c_str());
            sys::PrintNotice(line.c_str());
        }
    }

    if (folders.mNoUserFolder.Length() > 0)
        SayNoUserFolder(folders.mNoUserFolder, impl->mPaths.mUserFolder);
    // A lock file that is no file of the player's own (another user's, planted where others may
    // write) is no running copy: the game runs, and says so.
    if (impl->mIdentity.mInstanceLockFailure.Length() > 0)
        Log("ERROR: The single-instance lock '%s' could not be taken (%s): no other copy is "
            "looked for.",
            impl->InstanceLockFile().c_str(), impl->mIdentity.mInstanceLockFailure.c_str());
    // Held without its socket, a second start still ends, but this window is not raised by it.
    if (impl->mIdentity.mInstanceNoticeFailure.Length() > 0)
        Log("ERROR: The single-instance lock is held, but %s: a second start cannot bring this "
            "window forward.",
            impl->mIdentity.mInstanceNoticeFailure.c_str());
    if ((!impl->mHost.mHosted || command.mHostPage) &&
        WarnIfUserFolderReadOnly(impl->mPaths.mUserFolder))
        WarnIfSavesCannotBeLocked(impl->mPaths.mUserFolder);

    auto* application = new TApplication(impl);
    application->CreateMainWindow();
    if (impl->mHost.mTestHost)
    {
        impl->mHost.mExternalWindowParent = impl->mMainWindow;
        SetConfig("activex", "1");
    }
    application->InitSoundManager();
    GetDisplay().CreateRenderer();

    TString installKey = impl->mPaths.mExeFolder;
    GetShortPath(installKey, kMaxPathBytes);
    SetConfig("installkey", installKey);
    SetConfig("startupdir", impl->mPaths.mStartupFolder);
    if (command.mCheat)
        SetConfig("cheatcode", command.mCheatCode);
    StoreCommandLineOptions(command);
    if (command.mHostPage)
        services.InstallMsnHandler();

    services.LoadAddOnModules();

    services.SetState("cmdline", command.GetText());
    services.SetState("commondatadir", impl->mPaths.mCommonFolder);
    services.SetState("userdatadir", impl->mPaths.mUserFolder);

    if (gameMain)
        gameMain(application, command.GetText().c_str());

    sys::PostMessage(harnessWindow, sys::WM_QUIT, 0, 0);
    services.DestroyGameState();
    delete application;
    sys::SetQuitWatchLastWords({});
    sys::SetQuitWatchLogSink({});
    sys::FreeLibrary(harness);
    FinishLog(sys::CloseDeadline());
    sys::EndDone();
}

// Saves are made beside the frame loop. With another copy holding the files' locks (the test holds
// them, as a copy stopped inside its saves does) and every flush slowed 200 ms, a new player plays
// the Gatehouse through its calm points and its completion while nothing can be written, and the
// menus that read profiles while the saves are put off; the program counts each wait its frame
// loop makes on a save's behalf (a file's lock, a flush, a save on its way) and logs the count as
// its close begins: none. The close then saves what is pending once the locks are free, or, the
// locks still held, says on standard error what it could not save. With the locks free and the
// flushes slowed, the calm points reach the disk while play goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/location_plays.h"
#include "e2e/saved_versions.h"
#include "support/fuse_mount.h"
#include "sys/files/paths.h"
#include "sys/process/process.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace
{
using namespace e2etest;

// The line the program logs as its close begins, on a slowed disk.
constexpr const char* kNoFrameWaited =
    "The frame loop waited 0 times on a save before the close (the longest 0 ms)\n";

// What another copy does with the files' locks while this one plays.
enum Locks : size_t
{
    kFreedBeforeTheClose, // held through play, let go before the close
    kHeldAtTheClose,      // held through play and the close
    kFree,                // never held
};
constexpr const char* kLocksNames[] = {"FreedBeforeTheClose", "HeldAtTheClose", "Free"};

class FrameLoopSavesTest : public ScreenProgramTest
{
protected:
    void SetUp() override
    {
        ScreenProgramTest::SetUp();
        fs::create_directories(Folder());
        fs::create_directories(mVersions);
        mRunEnv = {"MURKWELL_SLOW_FLUSH_MS=200", "MURKWELL_SAVE_VERSIONS=" + mVersions.string()};
        mErrorFile = mRoot / "errors.txt";
        mEndLimitMs = 900000;
    }
    void TearDown() override
    {
        FreeLocks();
        ScreenProgramTest::TearDown();
    }

    fs::path Folder() const { return mRoot / "data/Tovrix/Murkwell"; }
    fs::path File(const std::string& name) const { return Folder() / name; }

    // The locks of both shared files, taken as another copy takes them for its save.
    void HoldLocks()
    {
        for (const char* name : {"prefs.dat", "hiscore.dat"})
        {
            std::string reason;
            const int held = sys::LockFile(File(name).string() + ".lock", 0, reason);
            ASSERT_GE(held, 0) << reason;
            mHeld.push_back(held);
        }
    }
    void FreeLocks()
    {
        for (int held : mHeld)
            sys::UnlockFile(held);
        mHeld.clear();
    }

    // The log's line once a save's wait for the held lock of `name` ran out: the save is put off
    // (and the frames went on meanwhile).
    std::string PutOff(const std::string& name) const
    {
        return "ERROR: The lock '" + File(name).string() + ".lock" +
               "' could not be taken (another process holds it for 5000 ms): '" +
               File(name).string() + "' is not saved without it; the changes are kept for a " +
               "later save.";
    }

    // Starts the program with `script` and the trace on, its output kept.
    int StartTraced(const std::string& script, const std::string& options)
    {
        mOutput = mRoot / ("output" + std::to_string(mRuns + 1) + ".txt");
        mOutputFile = mOutput;
        const int pid = StartScripted(mRepository, script, {"options=trace=1" + options});
        mOutputFile.clear();
        return pid;
    }
    Traces TracesSoFar() const { return TraceLines(ReadFile(mOutput)); }

    // The process is gone or a zombie: it ended.
    static bool Ended(int pid)
    {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t end = stat.rfind(") ");
        return end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z';
    }

    // The log so far; on a mounted data folder, the copy behind the mount, which answers while
    // the mount is stopped (a read through it would wait with the program).
    std::string LogSoFar() const
    {
        const fs::path behind = mRoot / "home/Tovrix/Murkwell/logfile.txt";
        return ReadFile(fs::exists(behind) ? behind : LogFile());
    }

    // Until `done` holds; false (said) when the program ended first or the limit passed.
    bool Until(int pid, const std::function<bool()>& done, const std::string& what)
    {
        const uint32_t start = LoadTimeMs();
        while (!done())
        {
            if (Ended(pid) || LoadTimeMs() - start > mEndLimitMs)
            {
                ADD_FAILURE() << "never came: " << what << "\n"
                              << testing::PrintToString(TracesSoFar()) << "\n"
                              << LogSoFar();
                return false;
            }
            sys::SleepMs(20);
        }
        return true;
    }
    // Until the trace has printed `trace` `times` times.
    bool UntilTraced(int pid, const std::string& trace, long times = 1)
    {
        return Until(
            pid,
            [&]
            {
                const Traces traces = TracesSoFar();
                return std::count(traces.begin(), traces.end(), trace) >= times;
            },
            "the trace " + trace);
    }
    bool UntilLogged(int pid, const std::string& line)
    {
        return Until(
            pid, [&] { return ReadFile(LogFile()).find(line) != std::string::npos; }, line);
    }

    // The versions of the shared files put in place so far.
    size_t VersionsPutInPlace() const { return ReadSavedVersions(mVersions).size(); }

    // The close asked for (a quit request) and its end: code 0, the frame loop's count logged
    // once, and no prompt let go.
    void Close(int pid)
    {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(WaitForEnd(pid), 0);
        ExpectLogged(kNoFrameWaited);
    }

    // What the close says on standard error for each file it could not save.
    std::string NotSaved() const
    {
        return "ERROR: Preferences could not be saved to '" + File("prefs.dat").string() +
               "' before the end: what changed since their last save is lost\n";
    }
    std::string ScoresNotSaved() const
    {
        return "ERROR: HiScores: The scores could not be saved to '" +
               File("hiscore.dat").string() +
               "' before the end: what changed since their last save is lost.\n";
    }

    fs::path mVersions = mRoot / "versions";
    fs::path mOutput;
    std::vector<int> mHeld;
};

// The Gatehouse for a new player, from the title card, with the locks held, let go or free.
class GatehouseSavesTest : public FrameLoopSavesTest, public ::testing::WithParamInterface<size_t>
{
};

// A new player's Gatehouse to its completion and the map's journey: the frame loop never waits on
// a save. Held locks: nothing is written during play, both saves are put off once their wait runs
// out, and the close saves the completed Gatehouse and the new player's score row once the locks
// are free, or says it could not. Free locks: several versions reach the disk during play, each
// through two slowed flushes.
TEST_P(GatehouseSavesTest, NoFrameOfPlayWaitsOnASave)
{
    const size_t locks = GetParam();
    if (locks != kFree)
        HoldLocks();
    const std::vector<std::string> play = PlayLines(WalkthroughScript("front", "journey"));
    const int pid =
        StartTraced(Joined(play, 0, play.size()) + "await \"complete 0\"\nawait map\n", "");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "map"));
    EXPECT_EQ(TracesSoFar(), (Traces{"start", "menu", "profile Ann", "record 0 0", "location 0",
                                     "complete 0", "map"}));
    if (locks != kFree)
    {
        // The new player's saves (the profile, the score table's row) each waited their 5 s for
        // the lock beside the frames, as each later save does before it is put off.
        ASSERT_TRUE(UntilLogged(pid, PutOff("prefs.dat")));
        ASSERT_TRUE(UntilLogged(pid, PutOff("hiscore.dat")));
        EXPECT_EQ(VersionsPutInPlace(), 0u) << "a version was written without the lock";
    }
    if (locks == kFreedBeforeTheClose)
        FreeLocks();
    Close(pid);

    const std::string errors = ReadFile(mErrorFile);
    const PlayerState player = ReadPlayerState(File("prefs.dat"));
    const std::string scores = DumpHiscores(File("hiscore.dat"));
    if (locks == kHeldAtTheClose)
    {
        EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
        EXPECT_NE(errors.find(ScoresNotSaved()), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(File("prefs.dat")));
        EXPECT_FALSE(fs::exists(File("hiscore.dat")));
        EXPECT_EQ(VersionsPutInPlace(), 0u);
        return;
    }
    EXPECT_EQ(errors.find("before the end"), std::string::npos) << errors;
    EXPECT_TRUE(player.mHasPlayer);
    EXPECT_GE(player.mLocation, 1) << "the Gatehouse completed";
    EXPECT_TRUE(player.mGameData.empty()) << "its record gone";
    EXPECT_NE(scores.find("name \"Ann\""), std::string::npos) << scores;
    if (locks == kFree)
    {
        // The new player, calm points of the Gatehouse and its completion, each written while the
        // input script stood at a line of its own.
        std::vector<int> lines;
        for (const SavedVersion& version : ReadSavedVersions(mVersions))
            if (version.mFile == "prefs.dat" &&
                std::find(lines.begin(), lines.end(), version.mLine) == lines.end())
                lines.push_back(version.mLine);
        EXPECT_GE(lines.size(), 4u) << testing::PrintToString(lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, GatehouseSavesTest,
                         ::testing::Range<size_t>(0, std::size(kLocksNames)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return kLocksNames[info.param]; });

// A lost focus brings the pause dialog up: its "Main menu" leaves the location, which is stored.
constexpr const char* kToTheMenu =
    "focus lost\nwait 10\nfocus gained\nwait 40\nclick 400 358\nwait 80\n";

// Where the players' screen and the options screen take their clicks (centres).
constexpr const char* kNewPlayerButton = "click 280 406\n";
constexpr const char* kDeletePlayer = "click 520 406\n";
constexpr const char* kSelectPlayer = "click 280 462\n";
constexpr const char* kCancelPlayers = "click 520 462\n";
constexpr const char* kNameOk = "click 400 276\n";
constexpr const char* kYes = "click 400 286\n";
constexpr const char* kOptionsOk = "click 400 462\n";

std::string TypePlayer(const std::string& name)
{
    return std::string(kNewPlayerButton) + "wait 36\ntext " + name + "\nwait 3\n" + kNameOk +
           "wait 20\n";
}
std::string Row(int row)
{
    return "click 340 " + std::to_string(168 + 44 * row) + "\n";
}

using MenuSavesTest = FrameLoopSavesTest;

// The locks held and every flush slowed, the menus that read and change the players and the
// options: two players made, Ann selected, the effects turned down, Bob deleted after the
// question, the screen left, "Play" opening Ann's Gatehouse, the pause dialog's "Main menu"
// leaving it and "Play" taking it up again. No frame waits on a save. The
// close asked for once the locks are free saves it all; the game quit from the Gatehouse (Escape,
// "Yes") while they are held says what it could not save.
TEST_F(MenuSavesTest, TheMenusThatReadAndChangePlayersNeverWaitOnASave)
{
    const std::string menus =
        "focus gained\nwait 40\n" + ClickLine(menupoints::kPlayers) + "wait 60\n" +
        TypePlayer("Ann") + TypePlayer("Bob") + Row(0) + "wait 3\n" + kSelectPlayer +
        "await \"profile Ann\"\nwait 60\n" + ClickLine(menupoints::kOptions) +
        "wait 60\ndrag 534 201 406 201\nwait 5\n" + kOptionsOk + "wait 60\n" +
        ClickLine(menupoints::kPlayers) + "wait 60\n" + Row(1) + "wait 3\n" + kDeletePlayer +
        "wait 36\n" + kYes + "wait 20\n" + kCancelPlayers + "wait 60\n" +
        ClickLine(menupoints::kPlay) + "await \"location 0\"\nwait 80\n" + kToTheMenu +
        ClickLine(menupoints::kPlay) + "await \"location 0\"\nwait 80\n";
    {
        SCOPED_TRACE("the locks freed before the close");
        HoldLocks();
        const int pid = StartTraced(menus, "&start=scripts/mainmenu.lua");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0", 2));
        ASSERT_TRUE(UntilLogged(pid, PutOff("prefs.dat")));
        EXPECT_EQ(VersionsPutInPlace(), 0u) << "a version was written without the lock";
        // The second "Play" took up the record the first left in memory.
        EXPECT_EQ(TracesSoFar(),
                  (Traces{"start", "menu", "profile Ann", "profile Ann", "record 0 0", "location 0",
                          "pause", "profile Ann", "record 3 0", "location 0"}));
        FreeLocks();
        Close(pid);
        const std::string errors = ReadFile(mErrorFile);
        EXPECT_EQ(errors.find("before the end"), std::string::npos) << errors;
        const std::string prefs = Prefs();
        for (const char* line : {"name = \"Ann\"", "soundlevel = \"250\"", "curuser = \"0\""})
            EXPECT_NE(prefs.find(line), std::string::npos) << line << " not in\n" << prefs;
        EXPECT_EQ(prefs.find("name = \"Bob\""), std::string::npos) << prefs;
        const PlayerState player = ReadPlayerState(File("prefs.dat"));
        EXPECT_EQ(player.mState, kStateInLocation);
        EXPECT_FALSE(player.mGameData.empty()) << "the Gatehouse's record";
        const std::string scores = DumpHiscores(File("hiscore.dat"));
        EXPECT_NE(scores.find("name \"Ann\""), std::string::npos) << scores;
    }

    SCOPED_TRACE("the locks held as the game is quit");
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    HoldLocks();
    const int pid = StartTraced(menus + "key 27\nawait quitverify\nwait 40\nclick 400 306\n",
                                "&start=scripts/mainmenu.lua");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const Traces traces = TracesSoFar();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "quitverify"), traces.end())
        << testing::PrintToString(traces);
    ExpectLogged(kNoFrameWaited);
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
    EXPECT_NE(errors.find(ScoresNotSaved()), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(File("prefs.dat")));
    EXPECT_FALSE(fs::exists(File("hiscore.dat")));
}

// The close and another copy or a hung disk: the close waits for another copy's ordinary save
// however often a wait ran out before, and for a disk that never answers only its bound.
class CloseSavesTest : public FrameLoopSavesTest
{
protected:
    static constexpr const char* kFromTheMenu = "&start=scripts/mainmenu.lua";

    // A start from the menu on the files as they are greets `player`, and a SIGTERM ends it.
    void ExpectTheMenuGreets(const std::string& player)
    {
        const int pid = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "menu " + player));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(WaitForEnd(pid), 0);
    }

    // "Play" on a folder without players, the name dialog, `name`, "OK": the Gatehouse opens.
    static std::string NewPlayer(const std::string& name)
    {
        return "focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) + "wait 60\ntext " + name +
               "\nwait 10\nclick 400 276\nawait \"location 0\"\n";
    }
    // The players in the file, each with its record's game state (-1: no record).
    std::map<std::string, int> Players() const
    {
        std::map<std::string, int> players;
        const std::vector<Slot> slots = ParseDump(Prefs());
        for (size_t at = 1; at < slots.size(); ++at)
        {
            const Slot& slot = slots[at];
            if (!slot.contains("name"))
                continue;
            const std::string name(reinterpret_cast<const char*>(slot.at("name").data()));
            players[name] = slot.contains("playerdata") && slot.at("playerdata").size() >= 10
                                ? slot.at("playerdata")[9]
                                : -1;
        }
        return players;
    }
};

// A copy stopped in its save holds the preferences' lock past this copy's wait for its new
// player's save; it goes on, and its next save holds the lock a moment (50 ms) as this copy
// closes: the close waits for it and stores the player's record, in the Gatehouse.
TEST_F(CloseSavesTest, ACloseMeetingAnotherCopysSaveAfterAWaitRanOutStoresItsRecord)
{
    const fs::path lock = File("prefs.dat.lock");
    std::string reason;
    const int held = sys::LockFile(lock.string(), 0, reason);
    ASSERT_GE(held, 0) << reason;
    mHeld.push_back(held);
    // The close comes from the window, on the frames' count: a quit request's answer is bound by
    // the wall clock, which a loaded machine may outrun.
    const int pid = StartTraced(NewPlayer("Ann") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "location 0"));
    ASSERT_TRUE(UntilLogged(pid, PutOff("prefs.dat")));
    EXPECT_FALSE(fs::exists(File("prefs.dat")));
    // The wait ran out; the close's save waits for the lock again (or a calm point's before it).
    ASSERT_TRUE(Until(
        pid, [&] { return HoldsOpen(pid, lock); }, "a wait for the lock"));
    sys::SleepMs(50);
    FreeLocks();
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_EQ(errors.find("before the end"), std::string::npos) << errors;
    const auto players = Players();
    ASSERT_TRUE(players.contains("Ann")) << Prefs();
    EXPECT_EQ(players.at("Ann"), kStateInLocation) << Prefs() << ReadFile(LogFile());
}

// Two copies on a disk whose flushes take a second (a save holds the lock through two of them):
// each makes its player and plays into the Gatehouse, then both close, each waiting for the
// other's saves on their way and its own inside the close's deadline. The file keeps both players,
// each with its record in the Gatehouse.
TEST_F(CloseSavesTest, TwoCopiesOnASlowDiskEachKeepTheirPlayerAndProgress)
{
    mRunEnv = {"MURKWELL_SLOW_FLUSH_MS=1000"};
    const std::vector<std::string> names = {"Ann", "Bob"};
    std::vector<int> copies;
    std::vector<fs::path> outputs;
    for (const std::string& name : names)
    {
        mErrorFile = mRoot / ("errors_" + name + ".txt");
        copies.push_back(StartTraced(NewPlayer(name) + "wait 400\nclose\n", kFromTheMenu));
        ASSERT_GT(copies.back(), 0);
        outputs.push_back(mOutput);
    }
    for (size_t copy = 0; copy < copies.size(); ++copy)
    {
        mOutput = outputs[copy];
        ASSERT_TRUE(UntilTraced(copies[copy], "location 0"));
        // Each copy made its own player: neither had read the other's when it started.
        const Traces traces = TracesSoFar();
        EXPECT_NE(std::find(traces.begin(), traces.end(), "profile " + names[copy]), traces.end())
            << testing::PrintToString(traces);
    }
    // Both close as their scripts end, each on its frames' count.
    for (size_t copy = 0; copy < copies.size(); ++copy)
    {
        EXPECT_EQ(WaitForEnd(copies[copy]), 0) << ReadFile(LogFile(int(copy) + 1));
        const std::string errors = ReadFile(mRoot / ("errors_" + names[copy] + ".txt"));
        EXPECT_EQ(errors.find("before the end"), std::string::npos) << errors;
    }
    const auto players = Players();
    for (const std::string& name : names)
    {
        ASSERT_TRUE(players.contains(name)) << name << " not in\n" << Prefs();
        EXPECT_EQ(players.at(name), kStateInLocation) << name << "\n" << Prefs();
    }
}

// Every flush hangs (a minute each: a dead network mount) while the new player's saves are at the
// disk: the close waits for them only its bound, ends, and says on standard error what it could
// not save; nothing was put in place.
TEST_F(CloseSavesTest, ACloseWhileEveryFlushHangsEndsWithinItsBoundAndSaysWhatIsLost)
{
    mRunEnv = {"MURKWELL_SLOW_FLUSH_MS=60000", "MURKWELL_SAVE_VERSIONS=" + mVersions.string()};
    const int pid = StartTraced(NewPlayer("Ann") + "wait 80\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "location 0"));
    const uint32_t asked = LoadTimeMs();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    // The bound is 8 s; a close that waited for the disk took minutes.
    EXPECT_LT(LoadTimeMs() - asked, 30000u);
    EXPECT_EQ(VersionsPutInPlace(), 0u) << "a flush came to its end before the close did";
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
    EXPECT_NE(errors.find(ScoresNotSaved()), std::string::npos) << errors;
}

// A hung open of a lock file (a hung mount) under each kind of close request: a quit request, the
// window's close, and the menu's quit (Escape, "Yes"). Each close ends within its deadline, says
// what the hung file lost and saves the other; a new start, the open still hanging, reaches the
// menu, saying its saves are put off, and ends on a quit request too.
TEST_F(CloseSavesTest, AHungOpenOfALockFileHoldsNeitherTheCloseNorTheNextStart)
{
    // A close that waited for the open would never end: the run fails in a minute, not the
    // suite's limit.
    mEndLimitMs = 60000;
    const struct
    {
        const char* mHung;
        const char* mRequest; // the script's lines after the Gatehouse opened; none: SIGTERM
    } cases[] = {
        {"prefs.dat.lock", ""},
        {"hiscore.dat.lock", "close\n"},
        {"prefs.dat.lock,hiscore.dat.lock", "key 27\nawait quitverify\nwait 40\nclick 400 306\n"},
    };
    for (const auto& close : cases)
    {
        SCOPED_TRACE(std::string(close.mHung) + " " + close.mRequest);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        mRunEnv = {std::string("MURKWELL_HUNG_LOCK_OPEN=") + close.mHung};
        const int pid = StartTraced(NewPlayer("Ann") + "wait 80\n" + close.mRequest, kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0"));
        if (*close.mRequest == 0)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        EXPECT_EQ(WaitForEnd(pid), 0);
        const std::string errors = ReadFile(mErrorFile);
        const std::string hung = close.mHung;
        EXPECT_EQ(hung.find("prefs") != std::string::npos,
                  errors.find(NotSaved()) != std::string::npos)
            << errors;
        EXPECT_EQ(hung.find("hiscore") != std::string::npos,
                  errors.find(ScoresNotSaved()) != std::string::npos)
            << errors;
        if (hung.find("prefs") == std::string::npos)
        {
            EXPECT_TRUE(Players().contains("Ann")) << Prefs();
        }
        if (hung.find("hiscore") == std::string::npos)
        {
            EXPECT_NE(DumpHiscores(File("hiscore.dat")).find("name \"Ann\""), std::string::npos);
        }
    }

    const int pid = StartTraced("wait 5\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "menu"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    for (const char* file : {"prefs.dat", "hiscore.dat"})
        EXPECT_NE(errors.find("ERROR: The lock of '" + File(file).string() +
                              "' is not answering (it did not answer in 1000 ms): saves of it "
                              "are put off until it answers"),
                  std::string::npos)
            << errors;
}

// Whether a copy holding the single-instance lock takes notices at its socket (a start's, to bring
// its window forward): connected to, nothing sent. A copy whose close has begun takes none.
bool TakesNotices(const fs::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool taken =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return taken;
}

// A player closes the game and starts it again while the close still saves: the start is not
// told that a window was raised, but waits for that copy's end and comes up on the files as its
// close left them. At once, 300 ms and 1.5 s after the close began (its first line logged), on a
// disk with ordinary flushes and on one whose flushes take a second.
TEST_F(CloseSavesTest, AStartDuringTheLastCopysCloseComesUpWithWhatItSaved)
{
    mMultiple = false;
    for (const char* flushMs : {"1", "1000"})
        for (const uint32_t afterMs : {0u, 300u, 1500u})
        {
            SCOPED_TRACE(std::string("flushes of ") + flushMs + " ms, a start " +
                         std::to_string(afterMs) + " ms into the close");
            fs::remove_all(Folder());
            fs::create_directories(Folder());
            mRunEnv = {std::string("MURKWELL_SLOW_FLUSH_MS=") + flushMs};
            mErrorFile = mRoot / "errors_first.txt";
            const int first = StartTraced(NewPlayer("Ann") + "wait 80\n", kFromTheMenu);
            ASSERT_GT(first, 0);
            ASSERT_TRUE(UntilTraced(first, "location 0"));
            ASSERT_EQ(kill(first, SIGTERM), 0);
            ASSERT_TRUE(UntilLogged(first, "The frame loop waited "));
            sys::SleepMs(afterMs);
            mErrorFile = mRoot / "errors_second.txt";
            const int second = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
            ASSERT_GT(second, 0);
            EXPECT_EQ(WaitForEnd(first), 0);
            ASSERT_TRUE(UntilTraced(second, "menu Ann")) << ReadFile(mErrorFile);
            ASSERT_EQ(kill(second, SIGTERM), 0);
            EXPECT_EQ(WaitForEnd(second), 0);
            EXPECT_EQ(ReadFile(mErrorFile).find("already running"), std::string::npos)
                << ReadFile(mErrorFile);
            const auto players = Players();
            ASSERT_TRUE(players.contains("Ann")) << Prefs();
            EXPECT_EQ(players.at("Ann"), kStateInLocation) << Prefs();
        }
}

// Every file of the data folder that play, a close or a start opens stops answering, as on a mount
// that hung: the saves' locks and the log, and for a start the data files too. Each kind of close
// ends within its deadline and the quit watch's second with status 0, saying on standard error
// what it did not save; a second quit request during the close ends it at once. A start whose
// files do not answer reaches the menu without them and writes neither. Once the folder answers
// again nothing on the disk is lost.
TEST_F(CloseSavesTest, AFolderThatStopsAnsweringHoldsNoCloseNorStartAndLosesNothing)
{
    mEndLimitMs = 60000;
    mMultiple = false;
    mRunEnv.clear();
    const int made = StartTraced(NewPlayer("Ann") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(made, 0);
    ASSERT_EQ(WaitForEnd(made), 0);
    const std::string prefs = ReadFile(File("prefs.dat"));
    const std::string scores = ReadFile(File("hiscore.dat"));
    ASSERT_FALSE(prefs.empty());
    ASSERT_FALSE(scores.empty());

    const fs::path notices = sys::InstanceNoticePath((Folder() / InstanceLockName()).string());
    const std::string inPlay = "prefs.dat.lock,hiscore.dat.lock,logfile.txt";
    const std::string play = "focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                             "await \"location 0\"\nwait 80\n";
    const struct
    {
        std::string mHung;
        std::string mScript;
        int mSignals; // the quit requests the test sends (none: the script closes)
    } cases[] = {
        {inPlay, play, 1},
        {inPlay, play, 2},
        {inPlay, play + "close\n", 0},
        {inPlay + ",prefs.dat,hiscore.dat",
         NewPlayer("Bob") + "wait 80\nkey 27\nawait quitverify\nwait 40\nclick 400 306\n", 0},
    };
    for (const auto& run : cases)
    {
        SCOPED_TRACE(run.mHung + " " + std::to_string(run.mSignals) + " " + run.mScript);
        mRunEnv = {"MURKWELL_HUNG_LOCK_OPEN=" + run.mHung};
        mErrorFile = mRoot / ("errors" + std::to_string(mRuns + 1) + ".txt");
        const int pid = StartTraced(run.mScript, kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0"));
        if (run.mSignals > 0)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        ASSERT_TRUE(Until(
            pid, [&] { return !TakesNotices(notices); }, "the close's start"));
        const uint32_t began = LoadTimeMs();
        if (run.mSignals > 1)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        EXPECT_EQ(WaitForEnd(pid), 0);
        const uint32_t closed = LoadTimeMs() - began;
        const std::string errors = ReadFile(mErrorFile);
        // The close's bound is 9 s; a close that waited on the folder never ended.
        EXPECT_LT(closed, 30000u) << errors;
        EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
        if (run.mSignals > 1)
        {
            EXPECT_NE(errors.find("quit: another quit request came during the close: ending at "
                                  "once\n"),
                      std::string::npos)
                << errors;
        }
        if (run.mHung.find("prefs.dat,") != std::string::npos)
        {
            // Bob, made while prefs.dat is unread, is never saved: he has no row to lose.
            EXPECT_EQ(errors.find(ScoresNotSaved()), std::string::npos) << errors;
            for (const char* file : {"prefs.dat", "hiscore.dat"})
                EXPECT_NE(errors.find("ERROR: '" + File(file).string() +
                                      "' did not answer a read in 5000 ms: the game starts "
                                      "without what it holds"),
                          std::string::npos)
                    << errors;
        }
        EXPECT_EQ(ReadFile(File("prefs.dat")), prefs);
        EXPECT_EQ(ReadFile(File("hiscore.dat")), scores);
    }

    mRunEnv.clear();
    ExpectTheMenuGreets("Ann");
}

// What the end says when the single-instance lock's release did not answer (its bound follows).
constexpr const char* kLockLeft = "' did not answer its release in ";
constexpr const char* kLockLeftTail =
    " ms (the data folder is not answering): the game ends without waiting for it.\n";

// The process has ended: gone, a zombie, or exiting (a kernel finishes the exit of a process that
// holds a file on a stopped user-space mount only once the mount answers its last close).
bool Exiting(int pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(") ");
    if (end == std::string::npos)
        return true;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    std::string skipped;
    unsigned long flags = 0;
    fields >> state >> skipped >> skipped >> skipped >> skipped >> skipped >> flags;
    constexpr unsigned long kExitingFlag = 0x4;
    return state == "Z" || (flags & kExitingFlag) != 0;
}

// The data folder served through a real user-space mount of a folder beside it, the only copy
// running on it.
std::unique_ptr<testsupport::FuseMount> MountTheDataFolder(fs::path root, bool& multiple,
                                                           std::vector<std::string>& env)
{
    multiple = false;
    env.clear();
    fs::create_directories(root / "home/Tovrix/Murkwell");
    return std::make_unique<testsupport::FuseMount>(root / "home", root / "data");
}

// When the process began its exit, looked at from `began` for 30 s at most. Nothing of the mount
// is read meanwhile: the test's own read would wait too.
uint32_t WhenExiting(int pid, uint32_t began)
{
    while (!Exiting(pid) && LoadTimeMs() - began < 30000)
        sys::SleepMs(20);
    return LoadTimeMs();
}

// One quit request, or `requests` 2 s apart, to a program whose data folder's mount is stopped:
// the end came within the close's deadline and the watch's second (9 s), and a second request
// ended it at once, said. Its error lines, read before the mount answers again.
std::string ExpectAStoppedMountsEndInTime(int pid, int requests, const fs::path& errorFile)
{
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    const uint32_t began = LoadTimeMs();
    if (requests > 1)
    {
        sys::SleepMs(2000);
        EXPECT_EQ(kill(pid, SIGTERM), 0);
    }
    const uint32_t asked = LoadTimeMs();
    const uint32_t ended = WhenExiting(pid, began);
    const std::string errors = ReadFile(errorFile);
    // An end that waited on the mount never came.
    EXPECT_LT(ended - began, 30000u) << errors;
    if (requests > 1)
    {
        EXPECT_LT(ended - asked, 4000u) << errors;
        EXPECT_NE(errors.find("quit: another quit request came during the close: ending at once\n"),
                  std::string::npos)
            << errors;
    }
    return errors;
}

// The data folder stops answering as the game ends: the removal of the single-instance lock's
// notice channel never answers. After "Yes" on the quit question the end goes on without it within
// the close's deadline, says so, and ends with status 0; a quit request during the end ends it at
// once. The next start finds no lock of the copy that is gone.
TEST_F(CloseSavesTest, AFolderThatStopsAtTheEndHoldsNoEnd)
{
    mEndLimitMs = 60000;
    mMultiple = false;
    const fs::path lock = Folder() / InstanceLockName();
    const fs::path notices = sys::InstanceNoticePath(lock.string());
    const std::string quit = "key 27\nawait quitverify\nwait 40\nclick 400 306\n";
    for (const bool insists : {false, true})
    {
        SCOPED_TRACE(insists ? "a quit request during the end" : "the end left alone");
        mRunEnv = {"MURKWELL_HUNG_LOCK_OPEN=" + notices.filename().string()};
        mErrorFile = mRoot / ("errors" + std::to_string(mRuns + 1) + ".txt");
        const int pid = StartTraced(NewPlayer("Ann") + "wait 80\n" + quit, kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "quitverify"));
        ASSERT_TRUE(Until(
            pid, [&] { return !TakesNotices(notices); }, "the close's start"));
        const uint32_t began = LoadTimeMs();
        if (insists)
        {
            // Well past the close's saves, well before its deadline.
            sys::SleepMs(2000);
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        const uint32_t asked = LoadTimeMs();
        EXPECT_EQ(WaitForEnd(pid), 0);
        const std::string errors = ReadFile(mErrorFile);
        EXPECT_LT(LoadTimeMs() - began, 30000u) << errors;
        if (insists)
        {
            EXPECT_LT(LoadTimeMs() - asked, 4000u) << errors;
            EXPECT_NE(errors.find("quit: another quit request came during the close: ending at "
                                  "once\n"),
                      std::string::npos)
                << errors;
            continue;
        }
        EXPECT_NE(errors.find("ERROR: The single-instance lock '" + lock.string() + kLockLeft),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find(kLockLeftTail), std::string::npos) << errors;
        EXPECT_EQ(errors.find("quit: "), std::string::npos) << errors;
    }
    mRunEnv.clear();
    ExpectTheMenuGreets("Ann");
}

// The same on a real user-space mount of the data folder, stopped with the quit question up, when
// the quit request comes: the program's end comes within the close's deadline and the quit watch's
// second (a second request ends it at once), what it left undone said; the kernel finishes it once
// the mount answers again, and a later start comes up normally.
TEST_F(CloseSavesTest, AMountStoppedAtTheQuitQuestionHoldsNoEnd)
{
    mEndLimitMs = 60000;
    const auto mount = MountTheDataFolder(mRoot, mMultiple, mRunEnv);
    if (!mount->Ok())
        GTEST_SKIP() << mount->Error();
    const int made = StartTraced(NewPlayer("Ann") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(made, 0);
    ASSERT_EQ(WaitForEnd(made), 0);
    const std::string lock = (Folder() / InstanceLockName()).string();
    for (const int requests : {1, 2})
    {
        SCOPED_TRACE(std::to_string(requests) + " quit requests");
        mErrorFile = mRoot / ("errors" + std::to_string(mRuns + 1) + ".txt");
        const int pid =
            StartTraced("focus gained\nwait 40\nkey 27\nawait quitverify\n", kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "quitverify"));
        mount->Stop();
        const std::string errors = ExpectAStoppedMountsEndInTime(pid, requests, mErrorFile);
        mount->Resume();
        EXPECT_EQ(WaitForEnd(pid), 0);
        if (requests > 1)
            continue;
        EXPECT_NE(errors.find("ERROR: The single-instance lock '" + lock + kLockLeft),
                  std::string::npos)
            << errors;
    }
    ExpectTheMenuGreets("Ann");
}

// The mount stopped as a new player completes the Gatehouse, then a quit request: the end comes
// within the close's deadline and the watch's second, and nothing is lost unsaid: the completion
// is on the disk once the mount answers again, or the close said that the preferences' changes
// were lost. A later start greets the player.
TEST_F(CloseSavesTest, AMountStoppedAtACompletionHoldsNoEnd)
{
    mEndLimitMs = 300000;
    const auto mount = MountTheDataFolder(mRoot, mMultiple, mRunEnv);
    if (!mount->Ok())
        GTEST_SKIP() << mount->Error();
    const std::vector<std::string> play = PlayLines(WalkthroughScript("front", "journey"));
    const int pid = StartTraced(Joined(play, 0, play.size()) + "await map\n", "");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "complete 0"));
    mount->Stop();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const uint32_t began = LoadTimeMs();
    const uint32_t ended = WhenExiting(pid, began);
    mount->Resume();
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_LT(ended - began, 30000u) << errors;
    if (errors.find(NotSaved()) == std::string::npos)
    {
        EXPECT_GE(ReadPlayerState(File("prefs.dat")).mLocation, 1) << "lost unsaid\n" << errors;
    }
    ExpectTheMenuGreets("Ann");
}

// The mount stopped for good as a new player's Gatehouse opens: play goes on to her first find,
// whose save cannot land, and a quit request comes. The end comes within the close's deadline and
// the watch's second and says what it left undone (the preferences' changes, the single-instance
// lock's release), or, at a second request, at once. The mount never answers again: it goes, and
// a later start on a mount of the same folder finds the lock the gone program left and comes up.
TEST_F(CloseSavesTest, AMountStoppedForGoodHoldsNoEnd)
{
    mEndLimitMs = 300000;
    std::vector<std::string> play = PlayLines(WalkthroughScript("front", "gatehouse"));
    const std::vector<std::string> gatehouse = PlayLines(WalkthroughScript("gatehouse", "journey"));
    // To the second key half, the first find: a calm point, saved.
    const auto find = std::find(gatehouse.begin(), gatehouse.end(), "click 150 300");
    ASSERT_NE(find, gatehouse.end());
    play.insert(play.end(), gatehouse.begin(), find + 1);
    const std::string script = Joined(play, 0, play.size()) + "wait 150\nshot found\nwait 100000\n";
    const fs::path lock = mRoot / "home/Tovrix/Murkwell" / InstanceLockName();
    std::unique_ptr<testsupport::FuseMount> mount;
    for (const int requests : {1, 2})
    {
        SCOPED_TRACE(std::to_string(requests) + " quit requests");
        mount.reset();
        fs::remove_all(mRoot / "home");
        mount = MountTheDataFolder(mRoot, mMultiple, mRunEnv);
        if (!mount->Ok())
            GTEST_SKIP() << mount->Error();
        mErrorFile = mRoot / ("errors" + std::to_string(mRuns + 1) + ".txt");
        const int pid = StartTraced(script, "");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0"));
        mount->Stop();
        ASSERT_TRUE(Until(
            pid, [&] { return HasShot("found"); }, "the first find, played on the stopped mount"));
        fs::remove(mRoot / "found.png");
        const std::string errors = ExpectAStoppedMountsEndInTime(pid, requests, mErrorFile);
        // Never resumed: the mount goes, and the kernel ends the calls that wait on it.
        mount.reset();
        EXPECT_EQ(WaitForEnd(pid), 0);
        EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
        if (requests > 1)
            continue;
        EXPECT_NE(errors.find("ERROR: The single-instance lock '" +
                              (Folder() / InstanceLockName()).string() +
                              "' is not released (a call on the data folder did not answer): "
                              "the lock goes with the game's end.\n"),
                  std::string::npos)
            << errors;
    }
    // Left by the program that is gone, on the folder that never answered its removal.
    EXPECT_TRUE(fs::exists(lock));
    mount = MountTheDataFolder(mRoot, mMultiple, mRunEnv);
    ASSERT_TRUE(mount->Ok()) << mount->Error();
    mErrorFile = mRoot / "errors_later.txt";
    const int pid = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Until(
        pid,
        [&]
        {
            const Traces traces = TracesSoFar();
            return std::any_of(traces.begin(), traces.end(),
                               [](const std::string& trace)
                               { return trace.rfind("menu", 0) == 0; });
        },
        "the menu of a later start"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
}

// The player's files are another owner's (mode 600; root, who runs the tests, is refused nothing,
// so the opens are refused as they would be): the start says so on standard error for each, starts
// without them, and a whole session (a new player into the Gatehouse, a close) writes neither,
// though it reads them again as it saves; the close says what it could not save. Once the files
// can be read, they hold what they held.
TEST_F(CloseSavesTest, FilesThePlayerCannotReadAreSaidAndNeverReplaced)
{
    const int made = StartTraced(NewPlayer("Ann") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(made, 0);
    ASSERT_EQ(WaitForEnd(made), 0);
    const std::string prefs = ReadFile(File("prefs.dat"));
    const std::string scores = ReadFile(File("hiscore.dat"));
    ASSERT_FALSE(prefs.empty());
    ASSERT_FALSE(scores.empty());

    mRunEnv = {"MURKWELL_REFUSED_OPEN=prefs.dat,hiscore.dat"};
    mErrorFile = mRoot / "errors_refused.txt";
    fs::remove(LogFile());
    const int pid = StartTraced(NewPlayer("Bob") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    for (const char* file : {"prefs.dat", "hiscore.dat"})
        EXPECT_NE(errors.find("ERROR: '" + File(file).string() +
                              "' is there but could not be read: the game starts without what it "
                              "holds and reads it again as it saves; no save writes it until it "
                              "is read whole.\n"),
                  std::string::npos)
            << errors;
    EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
    // Bob, never saved to the unread prefs.dat, has no row: the scores have nothing to lose.
    EXPECT_EQ(errors.find(ScoresNotSaved()), std::string::npos) << errors;
    const std::string log = ReadFile(LogFile());
    const std::string refused =
        "ERROR: Preferences file '" + File("prefs.dat").string() + "' was not read: ";
    EXPECT_NE(log.find(refused), std::string::npos) << log;
    EXPECT_NE(log.find(refused), log.rfind(refused)) << "never read again:\n" << log;
    EXPECT_EQ(ReadFile(File("prefs.dat")), prefs);
    EXPECT_EQ(ReadFile(File("hiscore.dat")), scores);
    EXPECT_FALSE(fs::exists(File("prefs.dat.bad")));
    EXPECT_FALSE(fs::exists(File("hiscore.dat.bad")));

    mRunEnv.clear();
    ExpectTheMenuGreets("Ann");
}

// Every request on the data folder answers 400 ms late (a home folder over a slow network): a
// slow answer is an answer. On a fresh folder at that pace the new player's record and her score
// row are written during play. A whole session on it then reads both at the start, within its
// bound, shows her and takes up her record in the Gatehouse; each run is closed once its saves
// are done (no lock held for two seconds, five times a request's delay), as a save takes longer
// at that pace than the close's deadline allows two: nothing is lost, and nothing said lost.
TEST_F(CloseSavesTest, ASlowFolderKeepsTheRecordAndTheScores)
{
    // At a player's pace: the runs wait on the folder's answers, not on frames.
    mRunEnv = {"MURKWELL_SLOW_FOLDER=400:" + Folder().string(), "MURKWELL_PACED=1"};
    const auto written = [&]
    {
        const auto players = Players();
        return players.contains("Ann") && players.at("Ann") == kStateInLocation &&
               DumpHiscores(File("hiscore.dat")).find("name \"Ann\"") != std::string::npos;
    };
    const auto closeOnceSaved = [&](int pid)
    {
        uint32_t quietSince = LoadTimeMs();
        ASSERT_TRUE(Until(
            pid,
            [&]
            {
                if (HoldsLock(pid, File("prefs.dat.lock")) ||
                    HoldsLock(pid, File("hiscore.dat.lock")))
                    quietSince = LoadTimeMs();
                return written() && LoadTimeMs() - quietSince >= 2000;
            },
            "the player and her row written, and no save on its way"));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(WaitForEnd(pid), 0);
        const std::string errors = ReadFile(mErrorFile);
        EXPECT_EQ(errors.find("did not answer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("before the end"), std::string::npos) << errors;
        EXPECT_TRUE(written()) << Prefs() << DumpHiscores(File("hiscore.dat"));
    };
    const int made = StartTraced(NewPlayer("Ann"), kFromTheMenu);
    ASSERT_GT(made, 0);
    ASSERT_TRUE(UntilTraced(made, "location 0"));
    closeOnceSaved(made);

    mErrorFile = mRoot / "errors_session.txt";
    const int pid = StartTraced("focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                                    "await \"location 0\"\nwait 80\n",
                                kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "location 0"));
    const Traces traces = TracesSoFar();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "menu Ann"), traces.end())
        << testing::PrintToString(traces);
    closeOnceSaved(pid);
}

// Both locks held past the close's deadline: by a holder stopped in its saves (the test), and by
// another copy whose saves hang in a flush. This copy's close ends within its deadline, however
// many waits for the locks its saves of both files would make, and says what it lost. The holder
// lets go later, but well before a close that waited for each lock of each file in turn would end:
// that close would save.
TEST_F(CloseSavesTest, ACloseWhoseLocksAreHeldEndsByItsDeadlineAndSaysWhatIsLost)
{
    // A generous bound past the deadline (8 s): a close that waits in turn takes 15 s and more.
    constexpr uint32_t kLetGoMs = 14000;
    for (const bool copy : {false, true})
    {
        SCOPED_TRACE(copy ? "another copy hangs in a flush" : "a stopped holder");
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        int holder = -1;
        if (copy)
        {
            mRunEnv = {"MURKWELL_SLOW_FLUSH_MS=600000"};
            mErrorFile = mRoot / "errors_holder.txt";
            holder = StartTraced(NewPlayer("Bob"), kFromTheMenu);
            ASSERT_GT(holder, 0);
            ASSERT_TRUE(UntilTraced(holder, "location 0"));
            ASSERT_TRUE(Until(
                holder,
                [&]
                {
                    return HoldsOpen(holder, File("prefs.dat.lock")) &&
                           HoldsOpen(holder, File("hiscore.dat.lock"));
                },
                "the holder's saves in their flushes"));
            mRunEnv.clear();
            mErrorFile = mRoot / "errors.txt";
        }
        else
            HoldLocks();
        // At a player's pace: the run then waits on the held locks, not on frames.
        mRunEnv = {"MURKWELL_PACED=1"};
        const int pid = StartTraced(NewPlayer("Ann") + "wait 80\n", kFromTheMenu);
        mRunEnv.clear();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0"));
        // The holder's copy keeps the first log.
        ASSERT_TRUE(Until(
            pid,
            [&] {
                return ReadFile(LogFile(copy ? 2 : 1)).find(PutOff("prefs.dat")) !=
                       std::string::npos;
            },
            PutOff("prefs.dat")));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const uint32_t asked = LoadTimeMs();
        while (!Ended(pid) && LoadTimeMs() - asked < kLetGoMs)
            sys::SleepMs(20);
        const bool endedInTime = Ended(pid);
        if (copy)
        {
            sys::SignalProcess(holder, true);
            int code = 0;
            sys::WaitProcess(holder, 60000, code);
        }
        else
            FreeLocks();
        EXPECT_TRUE(endedInTime) << "the close outlasted its deadline";
        EXPECT_EQ(WaitForEnd(pid), 0);
        const std::string errors = ReadFile(mErrorFile);
        EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
        EXPECT_NE(errors.find(ScoresNotSaved()), std::string::npos) << errors;
    }
}

// A write stopped inside its stream, as on a mount that hung in the middle of it: the saver's flush
// of the preferences' temporary, a log line, or both, its stream's lock held for good. Each kind of
// close ends by its deadline and the quit watch's second with status 0, saying what it lost; a
// second quit request ends it at once.
TEST_F(CloseSavesTest, AWriteStuckInItsStreamHoldsNoEnd)
{
    mEndLimitMs = 60000;
    mMultiple = false;
    const fs::path notices = sys::InstanceNoticePath((Folder() / InstanceLockName()).string());
    const std::string quitFromTheMenu = "key 27\nawait quitverify\nwait 40\nclick 400 306\n";
    const struct
    {
        std::string mHung;
        std::string mRequest; // the script's lines after the Gatehouse opened; none: SIGTERM
        int mSignals;
    } cases[] = {
        {"prefs.dat", "", 1},
        {"prefs.dat", "", 2},
        {"logfile.txt,prefs.dat", "close\n", 0},
        {"logfile.txt", quitFromTheMenu, 0},
    };
    for (const auto& run : cases)
    {
        SCOPED_TRACE(run.mHung + " " + run.mRequest + std::to_string(run.mSignals));
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        mRunEnv = {"MURKWELL_HUNG_STREAM_WRITE=" + run.mHung};
        mErrorFile = mRoot / ("errors" + std::to_string(mRuns + 1) + ".txt");
        const int pid = StartTraced(NewPlayer("Ann") + "wait 80\n" + run.mRequest, kFromTheMenu);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(UntilTraced(pid, "location 0"));
        if (run.mSignals > 0)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        ASSERT_TRUE(Until(
            pid, [&] { return !TakesNotices(notices); }, "the close's start"));
        const uint32_t began = LoadTimeMs();
        if (run.mSignals > 1)
        {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        }
        EXPECT_EQ(WaitForEnd(pid), 0);
        // The bound is 9 s; an end that waited on the stream never came.
        EXPECT_LT(LoadTimeMs() - began, 30000u);
        const std::string errors = ReadFile(mErrorFile);
        if (run.mHung.find("prefs.dat") != std::string::npos)
        {
            EXPECT_NE(errors.find(NotSaved()), std::string::npos) << errors;
        }
        if (run.mSignals > 1)
        {
            EXPECT_NE(errors.find("quit: another quit request came during the close: ending at "
                                  "once\n"),
                      std::string::npos)
                << errors;
        }
    }
}

// A start that waits for a closing copy (its lock held, its notice channel closed; here the test
// holds them so) takes a quit request (Ctrl+C) at once, and one that waits in vain says the copy is
// still closing, not that a window could not be reached.
TEST_F(CloseSavesTest, AStartWaitingForAClosingCopyEndsAtCtrlCOrSaysItIsStillClosing)
{
    mEndLimitMs = 60000;
    mMultiple = false;
    const fs::path lock = Folder() / InstanceLockName();
    std::string reason;
    const int held = sys::LockFile(lock.string(), 0, reason);
    ASSERT_GE(held, 0) << reason;
    mHeld.push_back(held);
    const std::string notices = sys::InstanceNoticePath(lock.string());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(notices.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, notices.c_str(), notices.size() + 1);
    const int channel = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(channel, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(channel);

    const int quit = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
    ASSERT_GT(quit, 0);
    ASSERT_TRUE(Until(
        quit, [&] { return HoldsOpen(quit, lock); }, "the start's wait for the lock"));
    ASSERT_EQ(kill(quit, SIGINT), 0);
    EXPECT_EQ(WaitForEnd(quit), 0);
    std::string said = ReadFile(mErrorFile);
    EXPECT_NE(said.find("The start was asked to end while it waited for the closing copy.\n"),
              std::string::npos)
        << said;

    mErrorFile = mRoot / "errors_waited.txt";
    const int waited = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
    ASSERT_GT(waited, 0);
    EXPECT_EQ(WaitForEnd(waited), 0);
    said = ReadFile(mErrorFile);
    EXPECT_NE(
        said.find("Murkwell is still closing (it did not end in 11 s); start it again once it "
                  "has.\n"),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("could not be reached"), std::string::npos) << said;
}

// Starts while a copy's close is held by a write stuck in its stream (its window gone, its saves
// lost at its deadline) wait for that copy's end: then one comes up on the files it left and the
// other, noticing it, raises its window rather than saying none could be reached.
TEST_F(CloseSavesTest, StartsDuringACloseHeldByAStuckWriteComeUpOrReachTheCopyThatDid)
{
    mEndLimitMs = 60000;
    mMultiple = false;
    mRunEnv.clear();
    const int made = StartTraced(NewPlayer("Ann") + "wait 80\nclose\n", kFromTheMenu);
    ASSERT_GT(made, 0);
    ASSERT_EQ(WaitForEnd(made), 0);
    const std::string prefs = ReadFile(File("prefs.dat"));
    ASSERT_FALSE(prefs.empty());

    const fs::path notices = sys::InstanceNoticePath((Folder() / InstanceLockName()).string());
    mRunEnv = {"MURKWELL_HUNG_STREAM_WRITE=prefs.dat"};
    mErrorFile = mRoot / "errors_closing.txt";
    const int closing = StartTraced("focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                                        "await \"location 0\"\nwait 80\n",
                                    kFromTheMenu);
    ASSERT_GT(closing, 0);
    ASSERT_TRUE(UntilTraced(closing, "location 0"));
    ASSERT_EQ(kill(closing, SIGTERM), 0);
    ASSERT_TRUE(Until(
        closing, [&] { return !TakesNotices(notices); }, "the close's start"));

    mRunEnv.clear();
    std::vector<int> starts;
    std::vector<fs::path> outputs;
    for (const char* name : {"first", "second"})
    {
        mErrorFile = mRoot / (std::string("errors_") + name + ".txt");
        starts.push_back(StartTraced("focus gained\nwait 40\n", kFromTheMenu));
        ASSERT_GT(starts.back(), 0);
        outputs.push_back(mOutput);
    }
    EXPECT_EQ(WaitForEnd(closing), 0);
    const uint32_t since = LoadTimeMs();
    while (!Ended(starts[0]) && !Ended(starts[1]) && LoadTimeMs() - since < mEndLimitMs)
        sys::SleepMs(20);
    const size_t raised = Ended(starts[0]) ? 0 : 1;
    const size_t up = 1 - raised;
    EXPECT_EQ(WaitForEnd(starts[raised]), 0);
    const std::string said =
        ReadFile(mRoot / (std::string("errors_") + (raised == 0 ? "first" : "second") + ".txt"));
    EXPECT_NE(said.find("Murkwell is already running; its window was raised.\n"), std::string::npos)
        << said;
    mOutput = outputs[up];
    ASSERT_TRUE(UntilTraced(starts[up], "menu Ann"));
    ASSERT_EQ(kill(starts[up], SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(starts[up]), 0);
    EXPECT_EQ(ReadFile(File("prefs.dat")), prefs);
}

// A start whose data folder does not answer says so on standard error within its bounds: with the
// single-instance lock's open and the log's set-up hung it goes on to the menu; with the folder's
// own first look hung it ends clearly, having written nothing.
TEST_F(CloseSavesTest, AStartOnAFolderThatDoesNotAnswerSaysSoThenShowsTheMenuOrEnds)
{
    mEndLimitMs = 120000;
    mMultiple = false;
    const std::string lock = (Folder() / InstanceLockName()).string();
    mRunEnv = {"MURKWELL_HUNG_LOCK_OPEN=" + InstanceLockName() + ",logfile.txt.lock"};
    const int pid = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "menu"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    std::string errors = ReadFile(mErrorFile);
    for (const std::string& line :
         {"ERROR: The single-instance lock '" + lock +
              "' is not answering (it did not answer in 5000 ms): no other copy is looked for.\n",
          "ERROR: The log's folder '" + Folder().string() +
              "' is not answering (its set-up waited 1000 ms): its error lines go to standard "
              "error.\n"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << " not in\n" << errors;

    fs::remove_all(Folder());
    mRunEnv = {"MURKWELL_HUNG_LOCK_OPEN=Murkwell"};
    mErrorFile = mRoot / "errors_folder.txt";
    const int held = StartTraced("focus gained\nwait 40\n", kFromTheMenu);
    ASSERT_GT(held, 0);
    ASSERT_TRUE(Until(
        held,
        [&]
        {
            return ReadFile(mErrorFile)
                       .find("ERROR: The data folder is not answering (its first "
                             "look has waited 5000 ms): the game waits 30 s at most "
                             "for that look, and says each later step the folder "
                             "holds up.\n") != std::string::npos;
        },
        "the word on the folder"));
    EXPECT_EQ(WaitForEnd(held), 1);
    errors = ReadFile(mErrorFile);
    EXPECT_NE(errors.find("ERROR: The data folder did not answer in 30 s: the game cannot keep "
                          "profiles, options or scores, and ends.\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_TRUE(TracesSoFar().empty());
}

// The count those runs read 0 from is kept: with the shared files' saves kept on the frame loop's
// thread (the seam that puts them where they were before they moved beside it), a new player's
// save, made through two slowed flushes, is counted as the frame loop's wait.
using FrameThreadSavesTest = FrameLoopSavesTest;

TEST_F(FrameThreadSavesTest, ASaveMadeOnTheFrameThreadIsCounted)
{
    mRunEnv.push_back("MURKWELL_FRAME_THREAD_SAVES=1");
    const int pid = StartTraced("focus gained\nwait 40\n" + ClickLine(menupoints::kPlayers) +
                                    "wait 60\n" + TypePlayer("Ann"),
                                "&start=scripts/mainmenu.lua");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Until(
        pid, [&] { return VersionsPutInPlace() > 0; }, "a version of the new player's save"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string log = ReadFile(LogFile());
    std::smatch waited;
    ASSERT_TRUE(std::regex_search(
        log, waited,
        std::regex("The frame loop waited ([0-9]+) times on a save before the close \\(the "
                   "longest ([0-9]+) ms: a save of '[^']*(prefs\\.dat|hiscore\\.dat)'\\)\n")))
        << log;
    EXPECT_GT(std::stoul(waited[1]), 0u);
    EXPECT_GE(std::stoul(waited[2]), 400u) << "two flushes of 200 ms";
}

} // namespace

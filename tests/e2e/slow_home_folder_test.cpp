// A home folder over a slow network, served through a real user-space mount that answers one
// request at a time, each late: a new player's whole game is kept in both shared files, her first
// save lands during play, and the start keeps the word it gives on the folder. One that fails the
// reads of the players' file for a while loses nothing, and one that fails them for good has
// nothing written over the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/location_plays.h"
#include "e2e/saved_versions.h"
#include "support/fuse_mount.h"

#include <signal.h>

namespace
{
using namespace e2etest;
using testsupport::FuseMount;

// From the players' screen: "New player", the name, "OK"; the player's row chosen.
constexpr const char* kNewPlayerButton = "click 280 406\n";
constexpr const char* kNameOk = "click 400 276\n";
constexpr const char* kSelectPlayer = "click 280 462\n";

class SlowHomeFolderTest : public ScreenProgramTest
{
protected:
    void SetUp() override
    {
        ScreenProgramTest::SetUp();
        // The data folder lies two folders below the mount, as a home folder's game folder does:
        // each path the program names costs a lookup of each.
        fs::create_directories(mRoot / "home");
        mMount = std::make_unique<FuseMount>(mRoot / "home", mRoot / "data");
        if (!mMount->Ok())
            GTEST_SKIP() << mMount->Error();
        fs::create_directories(mVersions);
        mRunEnv = {"MURKWELL_SAVE_VERSIONS=" + mVersions.string()};
        mErrorFile = mRoot / "errors.txt";
        mEndLimitMs = 1800000;
    }
    void TearDown() override
    {
        ScreenProgramTest::TearDown();
        mMount.reset();
    }

    // The files as the source folder holds them: the test reads them without asking the mount.
    fs::path Source(const std::string& name) const { return mRoot / "home/Tovrix/Murkwell" / name; }
    std::string Log() const { return ReadFile(Source("logfile.txt")); }

    int StartTraced(const std::string& script, const std::string& options = "")
    {
        mOutput = mRoot / ("output" + std::to_string(mRuns + 1) + ".txt");
        mOutputFile = mOutput;
        const int pid = StartScripted(mRepository, script,
                                      {"options=trace=1&start=scripts/mainmenu.lua" + options});
        mOutputFile.clear();
        return pid;
    }
    Traces TracesSoFar() const { return TraceLines(ReadFile(mOutput)); }

    // Until `done` holds; false (said) when the program ended first or the limit passed.
    bool Until(int pid, const std::function<bool()>& done, const std::string& what)
    {
        const uint32_t start = LoadTimeMs();
        int code = 0;
        while (!done())
        {
            if (sys::WaitProcess(pid, 0, code) || LoadTimeMs() - start > mEndLimitMs)
            {
                ADD_FAILURE() << "never came: " << what << "\n"
                              << testing::PrintToString(TracesSoFar()) << "\n"
                              << ReadFile(mErrorFile) << Log();
                return false;
            }
            sys::SleepMs(50);
        }
        return true;
    }
    bool UntilTraced(int pid, const std::string& trace)
    {
        return Until(
            pid,
            [&]
            {
                const Traces traces = TracesSoFar();
                return std::find(traces.begin(), traces.end(), trace) != traces.end();
            },
            "the trace " + trace);
    }

    std::string Scores() const { return DumpHiscores(Source("hiscore.dat")); }

    static std::vector<std::string> FileLines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<FuseMount> mMount;
    fs::path mVersions = mRoot / "versions";
    fs::path mOutput;
};

struct SlowRun
{
    const char* mName;
    int mDelayMs;
    // The folder holds a returning player's files (Bob's); else it is empty.
    bool mReturning;
    // Played at a player's pace (the game's clock never ahead of the wall clock): unpaced, the run
    // plays the game several times faster than a player can, and a folder answering 200 ms late
    // faces it as one a player meets at more than a second a request, where a save still on its
    // way as the last location ends may hold the last saves past the close's deadline.
    bool mPaced = false;
};

// Named in the test's name as it is in its list (the build's labels find it so).
void PrintTo(const SlowRun& run, std::ostream* out)
{
    *out << run.mName;
}

class WholeGameOnASlowFolderTest : public SlowHomeFolderTest,
                                   public ::testing::WithParamInterface<SlowRun>
{
};

// A new player made on the players' screen plays the whole game, to the credits and the quit
// question's "Yes": the program ends by itself, and both files hold her, her time and the returning
// player's (on a folder that held none, hers alone). Her first save was put in place before her
// first location's completion. Each game waits minutes on the folder: a machine with fewer than
// eight processors plays its share of the folders, by turns each day (TakesItsTurn).
TEST_P(WholeGameOnASlowFolderTest, ANewPlayersWholeGameIsKeptInBothFiles)
{
    if (!TakesItsTurn())
        GTEST_SKIP() << kNotItsTurn;
    const SlowRun run = GetParam();
    if (run.mReturning)
    {
        const int made = StartTraced("focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                                     "wait 60\ntext Bob\nwait 10\n" + kNameOk +
                                     "await \"location 0\"\nwait 80\nclose\n");
        ASSERT_GT(made, 0);
        ASSERT_EQ(WaitForEnd(made), 0);
        ASSERT_NE(Scores().find("name \"Bob\""), std::string::npos) << Scores();
        fs::remove_all(mVersions);
        fs::create_directories(mVersions);
    }
    mMount->SetDelayMs(run.mDelayMs);
    if (run.mPaced)
        mRunEnv.push_back("MURKWELL_PACED=1");
    const std::string front = "focus gained\nawait menu\nwait 40\n" +
                              ClickLine(menupoints::kPlayers) + "wait 60\n" + kNewPlayerButton +
                              "wait 36\ntext Ann\nwait 3\n" + kNameOk + "wait 20\n" +
                              kSelectPlayer + "await \"profile Ann\"\nwait 60\n" +
                              ClickLine(menupoints::kPlay) + "await \"location 0\"\nwait 80\n";
    const std::string script = front + WalkthroughScript("gatehouse");
    const int pid = StartTraced(script);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_EQ(errors.find("lost"), std::string::npos) << errors;
    // Her record past the last location (its location byte), and her time (its first four, the
    // score) in her row.
    std::vector<uint8_t> record;
    for (const Slot& slot : ParseDump(DumpPrefs(Source("prefs.dat"))))
        if (slot.contains("name") && slot.contains("playerdata") &&
            std::string(reinterpret_cast<const char*>(slot.at("name").data())) == "Ann")
            record = slot.at("playerdata");
    ASSERT_GE(record.size(), 10u) << DumpPrefs(Source("prefs.dat"));
    EXPECT_EQ(record[8], 3) << DumpPrefs(Source("prefs.dat"));
    const uint32_t time = uint32_t(record[0]) | uint32_t(record[1]) << 8 |
                          uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
    EXPECT_GT(time, 60000u);
    const std::string scores = Scores();
    EXPECT_NE(scores.find("score " + std::to_string(time) + " name \"Ann\""), std::string::npos)
        << scores;
    if (run.mReturning)
    {
        EXPECT_NE(DumpPrefs(Source("prefs.dat")).find("name = \"Bob\""), std::string::npos);
        EXPECT_NE(scores.find("name \"Bob\""), std::string::npos) << scores;
    }
    // Her first version in place before the line that awaits the Gatehouse's completion was done.
    // The input script's lines count from 1, comments and all.
    const int completion =
        1 + static_cast<int>(std::count(
                script.begin(), script.begin() + script.find("await \"complete 0\"\n"), '\n'));
    int first = 0;
    for (const SavedVersion& version : ReadSavedVersions(mVersions))
        if (version.mFile == "prefs.dat" &&
            DumpPrefs(version.mPath).find("name = \"Ann\"") != std::string::npos)
        {
            first = version.mLine;
            break;
        }
    EXPECT_GT(first, 0) << "no version holds her";
    EXPECT_LT(first, completion);
}

// A start on a folder answering each request 400 ms late, that holds a returning player's files:
// the menu greets her within the bound the start states for the folder. Once the folder answers
// again, the end lets go of the single-instance lock, and the next start is a start.
TEST_F(SlowHomeFolderTest, AStartOnASlowFolderShowsTheMenuWithinItsWord)
{
    // Plain starts: each holds the single-instance lock on the folder.
    mMultiple = false;
    const int made = StartTraced("focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                                 "wait 60\ntext Bob\nwait 10\n" + kNameOk +
                                 "await \"location 0\"\nwait 80\nclose\n");
    ASSERT_GT(made, 0);
    ASSERT_EQ(WaitForEnd(made), 0);
    mMount->SetDelayMs(400);
    mErrorFile = mRoot / "errors_start.txt";
    const uint32_t start = LoadTimeMs();
    const int pid = StartTraced("focus gained\nawait menu\n");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(UntilTraced(pid, "menu Bob"));
    const uint32_t took = LoadTimeMs() - start;
    const std::string errors = ReadFile(mErrorFile);
    // The slow spell ends: the calls the start left to the folder answer (the mount falls
    // quiet), and hold nothing at the end, which lets the single-instance lock go.
    mMount->SetDelayMs(0);
    size_t requests = mMount->Requests();
    for (int quiet = 0; quiet < 40; ++quiet)
    {
        sys::SleepMs(50);
        if (mMount->Requests() != requests)
            quiet = 0;
        requests = mMount->Requests();
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    EXPECT_EQ(ReadFile(mErrorFile).find("is not released"), std::string::npos)
        << ReadFile(mErrorFile);
    const int again = StartTraced("focus gained\nawait menu\nclose\n");
    ASSERT_GT(again, 0);
    EXPECT_EQ(WaitForEnd(again), 0);
    const Traces traces = TracesSoFar();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "menu Bob"), traces.end())
        << testing::PrintToString(traces) << ReadFile(mErrorFile);
    // Some seventy requests, each late; the program's own start is a second or two. Before, the
    // log's lines and the lookups of each folder on the way held it 105 s.
    EXPECT_LT(took, 60000u) << errors;
    // What held it is said, each step with the bound it kept (and that the test's mount makes no
    // sockets, so a second start cannot raise this copy).
    for (const std::string& line : FileLines(errors))
        EXPECT_TRUE(line.find("did not answer") != std::string::npos ||
                    line.find("not answering") != std::string::npos ||
                    line.find("no answer") != std::string::npos ||
                    line.find("answered its read late") != std::string::npos ||
                    line.find("the notice socket") != std::string::npos)
            << line;
}

INSTANTIATE_TEST_SUITE_P(Folders, WholeGameOnASlowFolderTest,
                         ::testing::Values(SlowRun{"Returning100", 100, true},
                                           SlowRun{"Returning200", 200, true, true},
                                           SlowRun{"Returning400", 400, true, true},
                                           SlowRun{"Fresh400", 400, false, true}),
                         [](const auto& info) { return std::string(info.param.mName); });

// Runs that start with Ann, whose record stands at the last location, made by the start-up
// script before the menu: the Crypt played to its end, the credits, the quit question's "Yes".
class LastLocationTest : public SlowHomeFolderTest
{
protected:
    void SetUp() override
    {
        SlowHomeFolderTest::SetUp();
        if (IsSkipped())
            return;
        mGame = CopyGame("content");
        WriteFile(mGame / "assets/scripts/ann.lua",
                  PlayerAtScript(2) + ReadFile(mGame / "assets/scripts/mainmenu.lua"));
        WriteFile(mGame / "assets/scripts/bob.lua", "CreateNewUser('Bob')\nSaveProfile()\n");
    }

    // A run of the copy from the start-up script `start`, traced.
    int StartAt(const std::string& start, const std::string& script)
    {
        mOutput = mRoot / ("output" + std::to_string(mRuns + 1) + ".txt");
        mOutputFile = mOutput;
        const int pid =
            StartScripted(mGame, script, {"options=trace=1&start=scripts/" + start + ".lua"});
        mOutputFile.clear();
        return pid;
    }
    // A run that makes the player of `start` and closes.
    void Make(const std::string& start)
    {
        const int pid = StartAt(start, "wait 5\nclose\n");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitForEnd(pid), 0);
    }
    static std::string CryptToTheQuit()
    {
        return "focus gained\nawait menu\nwait 40\n" + ClickLine(menupoints::kPlay) +
               WalkthroughScript("crypt");
    }
    // The file as the program names it.
    fs::path Shown(const std::string& name) const { return mRoot / "data/Tovrix/Murkwell" / name; }
    // Until the run's standard error holds `line`.
    bool UntilSaid(int pid, const std::string& line)
    {
        return Until(
            pid, [&] { return ReadFile(mErrorFile).find(line) != std::string::npos; },
            "the line " + line);
    }
    // Ann's finished game in both files: her record past the last location (its location byte),
    // and her time (its first four, the score) in her row.
    void ExpectHerFinishedGame()
    {
        const std::string prefs = DumpPrefs(Source("prefs.dat"));
        std::vector<uint8_t> record;
        for (const Slot& slot : ParseDump(prefs))
            if (slot.contains("name") && slot.contains("playerdata") &&
                std::string(reinterpret_cast<const char*>(slot.at("name").data())) == "Ann")
                record = slot.at("playerdata");
        ASSERT_GE(record.size(), 10u) << prefs;
        EXPECT_EQ(record[8], 3) << prefs;
        const uint32_t time = uint32_t(record[0]) | uint32_t(record[1]) << 8 |
                              uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
        EXPECT_GT(time, 0u);
        EXPECT_NE(Scores().find("score " + std::to_string(time) + " name \"Ann\""),
                  std::string::npos)
            << Scores();
    }

    fs::path mGame;
};

// How the reads of a returning player's prefs.dat fail on a folder that answers everything else.
struct FailedReads
{
    const char* mName;
    // The start's read waits past its bound, and answers with the failure.
    bool mLate;
    // The reads fail until the end; else from the start until the program has said so.
    bool mWholeRun;
};

void PrintTo(const FailedReads& reads, std::ostream* out)
{
    *out << reads.mName;
}

class FailedReadTest : public LastLocationTest, public ::testing::WithParamInterface<FailedReads>
{
};

// The reads of prefs.dat fail (EIO) at the start, or answer late and fail, then answer: a player
// made at the start plays the last location to the credits and the quit, and her finished game is
// in both files beside the returning player's, the file read again and taken in. Reads that fail
// for the whole run leave the file as it was, and the close says what is lost.
TEST_P(FailedReadTest, AFailedReadIsTriedAgainAndNothingIsWrittenOverTheFileUnread)
{
    const FailedReads reads = GetParam();
    Make("bob");
    const std::string before = ReadFile(Source("prefs.dat"));
    ASSERT_FALSE(before.empty());
    mMount->FailOpens("prefs.dat");
    if (reads.mLate)
        mMount->HoldOpens("prefs.dat");
    // For good: some ten seconds at the menu, where the saves put off are tried every three.
    const int pid = StartAt("ann", reads.mWholeRun ? "focus gained\nawait menu\nwait 600\nclose\n"
                                                   : CryptToTheQuit());
    ASSERT_GT(pid, 0);
    const std::string shown = Shown("prefs.dat").string();
    if (reads.mLate)
    {
        ASSERT_TRUE(UntilSaid(pid, "'" + shown + "' did not answer a read in 5000 ms"));
        mMount->HoldOpens("");
        ASSERT_TRUE(UntilSaid(pid, "ERROR: '" + shown +
                                       "' answered its read late, but could not be read: it is "
                                       "read again as the game saves; no save writes it until it "
                                       "is read whole.\n"));
    }
    else
        ASSERT_TRUE(UntilSaid(pid, "ERROR: '" + shown +
                                       "' is there but could not be read: the game starts without "
                                       "what it holds and reads it again as it saves; no save "
                                       "writes it until it is read whole.\n"));
    if (!reads.mWholeRun)
        mMount->FailOpens("");
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    if (reads.mWholeRun)
    {
        const std::string failed = "ERROR: Preferences file '" + shown + "' was not read: ";
        EXPECT_NE(Log().find(failed), Log().rfind(failed)) << "never read again:\n" << Log();
        EXPECT_NE(errors.find("ERROR: Preferences could not be saved to '" + shown +
                              "' before the end: what changed since their last save is lost"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(ReadFile(Source("prefs.dat")), before);
        EXPECT_FALSE(fs::exists(Source("prefs.dat.bad")));
        return;
    }
    EXPECT_EQ(errors.find("lost"), std::string::npos) << errors;
    EXPECT_NE(errors.find("'" + shown +
                          "' was read again: what it holds is taken in, and saves write it from "
                          "now on.\n"),
              std::string::npos)
        << errors;
    ExpectHerFinishedGame();
    EXPECT_NE(DumpPrefs(Source("prefs.dat")).find("name = \"Bob\""), std::string::npos);
    EXPECT_NE(Scores().find("name \"Bob\""), std::string::npos) << Scores();
}

INSTANTIATE_TEST_SUITE_P(Reads, FailedReadTest,
                         ::testing::Values(FailedReads{"FailingAtTheStart", false, false},
                                           FailedReads{"LateAndFailing", true, false},
                                           FailedReads{"FailingForTheWholeRun", false, true}),
                         [](const auto& info) { return std::string(info.param.mName); });

class LastLocationOnASlowFolderTest : public LastLocationTest,
                                      public ::testing::WithParamInterface<SlowRun>
{
};

// On a folder answering each request 400 ms late, at a player's pace: the last location to its
// end, the credits and the quit keep the finished game in prefs.dat and her time in hiscore.dat,
// nothing said lost, whether Ann was made on that folder at the start (an empty folder, whose
// first read may not answer within its bound) or in an earlier run. The returning folder's run
// is the share fewer than eight processors leave out.
TEST_P(LastLocationOnASlowFolderTest, TheFinishedGameIsKeptInBothFiles)
{
    const SlowRun run = GetParam();
    if (run.mReturning && SampleShare() < 1.0)
        GTEST_SKIP() << "the empty folder's run alone on fewer than eight processors";
    if (run.mReturning)
        Make("ann");
    mMount->SetDelayMs(run.mDelayMs);
    mRunEnv.push_back("MURKWELL_PACED=1");
    const int pid = StartAt(run.mReturning ? "mainmenu" : "ann", CryptToTheQuit());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    const std::string errors = ReadFile(mErrorFile);
    EXPECT_EQ(errors.find("lost"), std::string::npos) << errors;
    ExpectHerFinishedGame();
}

INSTANTIATE_TEST_SUITE_P(Folders, LastLocationOnASlowFolderTest,
                         ::testing::Values(SlowRun{"Fresh400", 400, false, true},
                                           SlowRun{"Returning400", 400, true, true}),
                         [](const auto& info) { return std::string(info.param.mName); });

} // namespace

// Tests of the preferences saved beside the frame loop: a save asked for never waits for another
// copy's lock or a slow disk, versions reach the file in their order, changes made meanwhile are
// kept, another copy's save is taken in, and the close waits for what is on its way.
#include "platform/config/prefs.h"

#include "platform/config/config.h"
#include "platform/files/file.h"
#include "platform/files/file_layer.h"
#include "platform/files/shared_save.h"
#include "platform/log.h"
#include "support/files.h"
#include "sys/files/folder_faults.h"
#include "sys/files/paths.h"
#include "sys/files/save_waits.h"
#include "sys/process/quit_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class PrefsSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mUser = mRoot / "user";
        fs::create_directories(mUser);
        fs::create_directories(mRoot / "log");
        SetLogFolder((mRoot / "log").c_str());
        ClearPathMap();
        SetDataFolders(TString(mUser.c_str()), TString((mRoot / "common").c_str()), TString());
        SetConfig("encryptionkey", "Tk7pQ2mW9xLr");
        SetConfig("installkey", "C:/Games/Murk");
    }
    void TearDown() override
    {
        sys::SetSlowFlushMs(0);
        sys::SetHungLockOpens("");
        sys::SetRefusedOpens("", 0);
        sys::SetFailedReads("");
        sys::SetSlowFolder(0, "");
        SetFileLockWait(kFileLockWaitMs);
        ClearPathMap();
        SetLogFolder(nullptr);
    }
    // The lock of prefs.dat held as another copy holds it while it saves: its descriptor, or -1
    // with the reason among the test's failures. A saver an earlier close left may still hold it
    // a moment after its rename (long on a loaded machine), so it is waited for.
    int HoldTheLock() const
    {
        std::string reason;
        const int held = sys::LockFile((mUser / "prefs.dat.lock").string(), 60000, reason);
        EXPECT_GE(held, 0) << reason;
        return held;
    }
    // The game's store: its saves are made beside the thread that asks for them.
    static std::unique_ptr<TPrefs> Frame()
    {
        auto prefs = std::make_unique<TPrefs>(true);
        prefs->SetProfileKeys("name", "curuser");
        prefs->SetBackgroundSaves(true);
        return prefs;
    }
    // The file as a new start reads it.
    static std::unique_ptr<TPrefs> OnDisk()
    {
        auto prefs = std::make_unique<TPrefs>(false);
        prefs->SetProfileKeys("name", "curuser");
        return prefs;
    }
    static std::vector<std::string> Names(const TPrefs& prefs)
    {
        std::vector<std::string> names;
        for (int u = 0; u < prefs.GetNumUsers(); ++u)
            names.push_back(prefs.GetString("name", "?", u).c_str());
        return names;
    }
    using Strings = std::vector<std::string>;
    std::string LostLine() const
    {
        return "ERROR: Preferences could not be saved to '" + (mUser / "prefs.dat").string() +
               "' before the end: what changed since their last save is lost";
    }
    // The file's "soundlevel" once a saver the close left has written `level` (a minute at most).
    static int SoundLevelOnceWritten(int level)
    {
        const auto start = std::chrono::steady_clock::now();
        while (OnDisk()->GetInt("soundlevel", -1) != level &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return OnDisk()->GetInt("soundlevel", -1);
    }
    std::string LogText() const { return testsupport::ReadFile(mRoot / "log" / "logfile.txt"); }
    // Bob, made while the file was not read, beside Ann, whom it held, and chosen: in memory and
    // in the file, with nothing left to save.
    static void ExpectBobBesideAnn(const TPrefs& prefs, int soundLevel)
    {
        EXPECT_EQ(Names(prefs), (Strings{"Bob", "Ann"}));
        EXPECT_FALSE(prefs.HasUnsavedChanges());
        auto file = OnDisk();
        EXPECT_EQ(Names(*file), (Strings{"Bob", "Ann"}));
        EXPECT_EQ(file->GetInt("soundlevel", -1), soundLevel);
        EXPECT_EQ(file->GetString("name", "?", file->GetInt("curuser", -1)), "Bob");
    }

    testsupport::ScratchFolder mScratch{"mw_prefs_saver"};
    fs::path mRoot = mScratch.Path();
    fs::path mUser;
};

// Another copy holds the lock (stopped inside its own save): the frame's saves are handed over
// and return, none written, while the saver waits; once the lock is free the newest state is
// written (the requests made meanwhile joined into one save), and nothing after it.
TEST_F(PrefsSaverTest, ASaveNeverWaitsForTheLockAnotherCopyHolds)
{
    auto prefs = Frame();
    // Longer than any pause of the test's own: the saver waits until the lock is let go.
    SetFileLockWait(600000);
    const int held = HoldTheLock();
    ASSERT_GE(held, 0);
    EXPECT_TRUE(prefs->SetString("name", "Ann", 0, true));
    EXPECT_TRUE(prefs->SetInt("curuser", 0, -1, true));
    for (int level = 1; level <= 5; ++level)
        EXPECT_TRUE(prefs->SetInt("soundlevel", level * 100, -1, true));
    // Every call returned while the lock is held: none of them waited for it or wrote.
    EXPECT_EQ(prefs->GetSaveCounts().written, 0);
    EXPECT_TRUE(prefs->IsSaving());
    EXPECT_FALSE(fs::exists(mUser / "prefs.dat"));
    EXPECT_FALSE(prefs->HasUnsavedChanges());

    sys::UnlockFile(held);
    prefs->WaitForSaves();
    EXPECT_FALSE(prefs->IsSaving());
    // The first version, then one of everything asked for while it waited.
    EXPECT_EQ(prefs->GetSaveCounts().written, 2);
    EXPECT_EQ(prefs->GetSaveCounts().notWritten, 0);
    auto file = OnDisk();
    EXPECT_EQ(Names(*file), (Strings{"Ann"}));
    EXPECT_EQ(file->GetInt("soundlevel", -1), 500);
    EXPECT_EQ(file->GetInt("curuser", -1), 0);
}

// The file does not answer its read at the start (its open hangs, as on a hung mount): the start
// goes on within its bound without it, says so, and no save of the run writes over it, the close's
// included, which says what it lost; once the folder answers the file is as it was.
TEST_F(PrefsSaverTest, AFileTheStartCouldNotReadIsNeverSavedOver)
{
    {
        auto first = Frame();
        first->SetString("name", "Ann", 0, true);
        first->SetInt("soundlevel", 300, -1, true);
        first->WaitForSaves();
    }
    const std::string before = testsupport::ReadFile(mUser / "prefs.dat");
    ASSERT_FALSE(before.empty());
    sys::SetHungLockOpens("prefs.dat");
    testing::internal::CaptureStderr();
    auto prefs = Frame();
    EXPECT_EQ(Names(*prefs), Strings{}) << "started without the file";
    EXPECT_FALSE(prefs->SetString("name", "Bob", 0, true));
    EXPECT_FALSE(prefs->SetInt("soundlevel", 100, -1, true));
    prefs->PollSaves();
    EXPECT_TRUE(prefs->HasUnsavedChanges());
    EXPECT_FALSE(prefs->TakeInNow());
    EXPECT_FALSE(prefs->SavePending(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    const std::string said = testing::internal::GetCapturedStderr();
    sys::SetHungLockOpens("");
    EXPECT_NE(said.find("ERROR: '" + (mUser / "prefs.dat").string() +
                        "' did not answer a read in 5000 ms: the game starts without what it "
                        "holds, and takes it in if it answers; until then no save of this run "
                        "writes it.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(LostLine()), std::string::npos) << said;
    prefs.reset();
    EXPECT_EQ(testsupport::ReadFile(mUser / "prefs.dat"), before);
    EXPECT_EQ(Names(*OnDisk()), Strings{"Ann"});
    EXPECT_EQ(OnDisk()->GetInt("soundlevel", -1), 300);
}

// A file the system refuses to open (another owner's, mode 600; a failing disk; no descriptor
// left) for the whole run is there all the same: the start says so on standard error and in the
// log, with the reason, starts without it, and no save writes over it, the close's included,
// however often it is read again. Once it can be read, it holds what it held.
TEST_F(PrefsSaverTest, AFileTheSystemRefusesToOpenIsNeverTakenAsMissing)
{
    {
        auto first = Frame();
        first->SetString("name", "Ann", 0, true);
        first->SetInt("soundlevel", 300, -1, true);
        first->WaitForSaves();
    }
    const std::string before = testsupport::ReadFile(mUser / "prefs.dat");
    ASSERT_FALSE(before.empty());
    for (const int error : {EACCES, EIO, EMFILE})
    {
        SCOPED_TRACE(std::strerror(error));
        sys::SetRefusedOpens("prefs.dat", error);
        testing::internal::CaptureStderr();
        auto prefs = Frame();
        EXPECT_EQ(Names(*prefs), Strings{});
        EXPECT_FALSE(prefs->SetString("name", "Bob", 0, true));
        prefs->PollSaves();
        EXPECT_FALSE(prefs->TakeInNow());
        EXPECT_FALSE(
            prefs->SavePending(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
        prefs.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("ERROR: '" + (mUser / "prefs.dat").string() +
                            "' is there but could not be read: the game starts without what it "
                            "holds and reads it again as it saves; no save writes it until it is "
                            "read whole.\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("read again:"), std::string::npos) << said;
        EXPECT_NE(said.find(LostLine()), std::string::npos) << said;
        const std::string log = LogText();
        const std::string reason = "ERROR: Preferences file '" + (mUser / "prefs.dat").string() +
                                   "' was not read: " + std::strerror(error) + "\n";
        EXPECT_NE(log.find(reason), std::string::npos) << log;
        sys::SetRefusedOpens("", 0);
        EXPECT_EQ(testsupport::ReadFile(mUser / "prefs.dat"), before);
        EXPECT_FALSE(fs::exists(mUser / "prefs.dat.bad"));
        fs::remove(mRoot / "log" / "logfile.txt");
    }
    EXPECT_EQ(Names(*OnDisk()), Strings{"Ann"});
}

// A file whose read fails after its first block (a failing disk) is as unknown as one whose open
// is refused, and a file that turns unreadable after the start is as unknown as one that was from
// the start: nothing is taken from the part read, and no save writes over it (a later save's own
// read under the lock fails the same way). Once it can be read, it holds what it held.
TEST_F(PrefsSaverTest, AFileThatFailsMidwayOrOnlyAfterTheStartIsNeverSavedOver)
{
    {
        auto first = Frame();
        const std::vector<uint8_t> record(3000, 7);
        for (int user = 0; user < 3; ++user)
        {
            first->SetString("name", user == 0 ? "Ann" : user == 1 ? "Bob" : "Cid", user, false);
            first->SetData("playerdata", record.data(), 3000, user, false);
        }
        first->Save();
        first->WaitForSaves();
    }
    const std::string before = testsupport::ReadFile(mUser / "prefs.dat");
    ASSERT_GT(before.size(), static_cast<size_t>(2 * sys::kFailedReadFirstBlock));
    const std::string shown = (mUser / "prefs.dat").string();
    const std::function<void()> refuseOpen = [] { sys::SetRefusedOpens("prefs.dat", EIO); };
    const std::function<void()> failMidway = [] { sys::SetFailedReads("prefs.dat"); };
    for (const bool atStart : {true, false})
        for (const std::function<void()>* fault : {&refuseOpen, &failMidway})
        {
            SCOPED_TRACE(std::string(atStart ? "at the start, " : "after the start, ") +
                         (fault == &refuseOpen ? "the open refused" : "a read failed midway"));
            if (atStart)
                (*fault)();
            auto prefs = Frame();
            EXPECT_EQ(Names(*prefs), atStart ? Strings{} : (Strings{"Ann", "Bob", "Cid"}));
            (*fault)();
            prefs->SetInt("soundlevel", 100, -1, true);
            prefs->WaitForSaves();
            EXPECT_TRUE(prefs->HasUnsavedChanges());
            testing::internal::CaptureStderr();
            EXPECT_FALSE(
                prefs->SavePending(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
            prefs.reset();
            testing::internal::GetCapturedStderr();
            const std::string log = LogText();
            const std::string said =
                atStart ? "ERROR: Preferences file '" + shown +
                              "' was not read: " + std::strerror(EIO) + "\n"
                        : "ERROR: Preferences could not be written to '" + shown +
                              "': the file there could not be read, and is not written over "
                              "unread\n";
            EXPECT_NE(log.find(said), std::string::npos) << log;
            sys::SetRefusedOpens("", 0);
            sys::SetFailedReads("");
            EXPECT_EQ(testsupport::ReadFile(mUser / "prefs.dat"), before);
            EXPECT_FALSE(fs::exists(mUser / "prefs.dat.bad"));
            fs::remove(mRoot / "log" / "logfile.txt");
        }
}

// The file answers its read after the start's bound (a folder that was slow, or hung a while):
// the answer is not thrown away. It is taken in as another copy's save is, the player made
// meanwhile kept beside those it holds, and the save put off is made at the next poll.
TEST_F(PrefsSaverTest, AReadThatAnswersAfterTheStartsBoundIsTakenIn)
{
    {
        auto first = Frame();
        first->SetString("name", "Ann", 0, true);
        first->SetInt("soundlevel", 300, -1, true);
        first->WaitForSaves();
    }
    sys::SetHungLockOpens("prefs.dat");
    testing::internal::CaptureStderr();
    auto prefs = Frame();
    EXPECT_EQ(Names(*prefs), Strings{});
    EXPECT_FALSE(prefs->SetString("name", "Bob", 0, true));
    EXPECT_FALSE(prefs->SetInt("curuser", 0, -1, true));
    prefs->PollSaves();
    EXPECT_TRUE(prefs->HasUnsavedChanges());
    sys::SetHungLockOpens("");
    // The read's thread answers when it is let go; each poll looks once.
    for (int polls = 0; polls < 6000 && Names(*prefs).size() < 2; ++polls)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        prefs->PollSaves();
    }
    prefs->WaitForSaves();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("' answered its read late: what it holds is taken in, and saves write it "
                        "from now on.\n"),
              std::string::npos)
        << said;
    ExpectBobBesideAnn(*prefs, 300);
}

// A file whose reads fail for a while (a network folder's passing fault), at the start or late
// after it: each save asked for, and a take-in, reads it again, one read at a time, and a read
// that fails again is not said again. The first read that reads it whole is taken in as a late
// one is, the player made meanwhile kept beside those it holds, and the saves put off are made.
TEST_F(PrefsSaverTest, AFileThatCouldNotBeReadIsReadAgainAndTakenInOnceItReadsWhole)
{
    {
        // Longer than the block a read failing midway delivers.
        const std::vector<uint8_t> record(2 * sys::kFailedReadFirstBlock, 7);
        auto first = Frame();
        first->SetString("name", "Ann", 0, false);
        first->SetData("playerdata", record.data(), static_cast<int>(record.size()), 0, false);
        first->SetInt("soundlevel", 300, -1, true);
        first->WaitForSaves();
    }
    const std::string before = testsupport::ReadFile(mUser / "prefs.dat");
    const std::string shown = (mUser / "prefs.dat").string();
    struct Row
    {
        const char* mFault;
        bool mLate;
        bool mByTakeIn;
    };
    for (const Row& row :
         {Row{"the open refused", false, false}, Row{"a read failed midway", false, true},
          Row{"the open refused after the start's bound", true, false}})
    {
        SCOPED_TRACE(row.mFault);
        testsupport::WriteFile(mUser / "prefs.dat", before);
        if (std::string(row.mFault) == "a read failed midway")
            sys::SetFailedReads("prefs.dat");
        else
            sys::SetRefusedOpens("prefs.dat", EIO);
        if (row.mLate)
            sys::SetHungLockOpens("prefs.dat");
        testing::internal::CaptureStderr();
        auto prefs = Frame();
        EXPECT_EQ(Names(*prefs), Strings{});
        if (row.mLate)
        {
            // The read's thread answers when it is let go; each poll looks once.
            sys::SetHungLockOpens("");
            for (int polls = 0;
                 polls < 6000 && LogText().find("answered its read late") == std::string::npos;
                 ++polls)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                prefs->PollSaves();
            }
        }
        EXPECT_FALSE(prefs->SetString("name", "Bob", 0, true));
        EXPECT_FALSE(prefs->SetInt("curuser", 0, -1, true));
        prefs->WaitForSaves();
        EXPECT_FALSE(prefs->SetInt("soundlevel", 100, -1, true));
        prefs->WaitForSaves();
        EXPECT_TRUE(prefs->HasUnsavedChanges());
        EXPECT_EQ(testsupport::ReadFile(mUser / "prefs.dat"), before);
        sys::SetRefusedOpens("", 0);
        sys::SetFailedReads("");
        if (row.mByTakeIn)
            EXPECT_TRUE(prefs->TakeInNow());
        else
            prefs->SetInt("musiclevel", 50, -1, true);
        prefs->WaitForSaves();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(row.mLate ? "ERROR: '" + shown +
                                            "' answered its read late, but could not be read: it "
                                            "is read again as the game saves; no save writes it "
                                            "until it is read whole.\n"
                                      : "ERROR: '" + shown +
                                            "' is there but could not be read: the game starts "
                                            "without what it holds and reads it again as it saves; "
                                            "no save writes it until it is read whole.\n"),
                  std::string::npos)
            << said;
        const std::string again =
            "'" + shown +
            "' was read again: what it holds is taken in, and saves write it from now "
            "on.\n";
        EXPECT_NE(said.find(again), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), row.mLate ? 3 : 2) << said;
        ExpectBobBesideAnn(*prefs, 100);
    }
}

// A folder whose every request answers 600 ms late: the start's read of the file (its open and
// its read, more than a second) answers within the start's bound, and nothing is said; so does a
// read that finds no file. A slow answer is an answer.
TEST_F(PrefsSaverTest, ASlowFoldersAnswerAtTheStartIsTakenAsItComes)
{
    {
        auto first = Frame();
        first->SetString("name", "Ann", 0, true);
        first->WaitForSaves();
    }
    sys::SetSlowFolder(600, mUser.string());
    testing::internal::CaptureStderr();
    const uint64_t before = sys::GetSlowFolderRequests();
    EXPECT_EQ(Names(*Frame()), Strings{"Ann"});
    EXPECT_GE(sys::GetSlowFolderRequests() - before, 2u);
    fs::remove(mUser / "prefs.dat");
    auto fresh = Frame();
    EXPECT_EQ(Names(*fresh), Strings{});
    EXPECT_TRUE(fresh->SetString("name", "Bob", 0, true));
    fresh->WaitForSaves();
    sys::SetSlowFolder(0, "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");
    EXPECT_EQ(Names(*OnDisk()), Strings{"Bob"});
}

// The frame loop's count of its waits on saves' behalf: the saves it asks for while another copy
// holds the lock and every flush is slowed add none (the saver waits, on its own thread); a wait
// for the saves on their way adds one, and a save made on its own thread one (the lock and the
// flushes inside it not counted again); nothing counts once the watch has ended.
TEST_F(PrefsSaverTest, TheFrameLoopsWaitsOnSavesAreCountedAndItsSavesAddNone)
{
    auto prefs = Frame();
    SetFileLockWait(600000);
    sys::SetSlowFlushMs(20);
    const int held = HoldTheLock();
    ASSERT_GE(held, 0);
    sys::WatchSaveWaits(true);
    const uint32_t before = sys::GetSaveWaits().count;
    for (int level = 1; level <= 5; ++level)
        EXPECT_TRUE(prefs->SetInt("soundlevel", level * 100, -1, true));
    EXPECT_EQ(sys::GetSaveWaits().count, before);

    sys::UnlockFile(held);
    prefs->WaitForSaves();
    sys::SaveWaits waits = sys::GetSaveWaits();
    EXPECT_EQ(waits.count, before + 1);
    EXPECT_EQ(waits.longest, "the save of 'user:prefs.dat' on its way");
    // Two versions, each through two flushes of 20 ms (its wait began as the lock was let go).
    EXPECT_GE(waits.longestMs, 60u);
    prefs->WaitForSaves();
    EXPECT_EQ(sys::GetSaveWaits().count, before + 1) << "nothing on its way: no wait";

    prefs->SetBackgroundSaves(false);
    EXPECT_TRUE(prefs->SetInt("musiclevel", 300, -1, true));
    EXPECT_EQ(sys::GetSaveWaits().count, before + 2);
    sys::WatchSaveWaits(false);
    EXPECT_TRUE(prefs->SetInt("musiclevel", 400, -1, true));
    EXPECT_EQ(sys::GetSaveWaits().count, before + 2);
    EXPECT_EQ(OnDisk()->GetInt("musiclevel", -1), 400);
}

// Every flush slowed: a save asked for while the saver is inside a flush returns at once; the
// versions are written in their order, and a change made without a save while one was on its way
// stays a change the next save writes.
TEST_F(PrefsSaverTest, ASaveNeverWaitsForTheDiskAndVersionsKeepTheirOrder)
{
    auto prefs = Frame();
    // Long enough that nothing but the test's own release ends a flush.
    sys::SetSlowFlushMs(600000);
    EXPECT_TRUE(prefs->SetInt("musiclevel", 100, -1, true));
    ASSERT_TRUE(sys::WaitForSlowFlush(60000)) << "the saver never flushed";
    EXPECT_TRUE(prefs->SetInt("musiclevel", 200, -1, true));
    prefs->SetInt("cursorosuse", 1, -1, false);
    EXPECT_EQ(prefs->GetSaveCounts().written, 0) << "a save waited for the flush";
    EXPECT_FALSE(fs::exists(mUser / "prefs.dat"));

    sys::SetSlowFlushMs(0);
    prefs->WaitForSaves();
    EXPECT_EQ(prefs->GetSaveCounts().written, 2);
    auto file = OnDisk();
    EXPECT_EQ(file->GetInt("musiclevel", -1), 200);
    EXPECT_EQ(file->GetInt("cursorosuse", -1), 1) << "taken in the joined save's version";
    prefs->SetInt("fullscreen", 0, -1, false);
    EXPECT_TRUE(prefs->SavePending());
    EXPECT_EQ(prefs->GetSaveCounts().written, 2) << "nothing failed: the close has nothing to do";
}

// What another copy saved is taken in on the frame's turn and written again with this copy's own
// changes over it, those made while a save was on its way (and not in it) included: a player made
// then keeps its place and is no player the other copy deleted, a value set then goes over the
// other copy's, and this copy keeps its current player.
TEST_F(PrefsSaverTest, AnotherCopysSaveIsTakenInAndChangesMadeMeanwhileAreKept)
{
    auto a = Frame();
    sys::SetSlowFlushMs(600000);
    a->SetString("name", "Ann", 0, false);
    a->SetInt("curuser", 0, -1, true);
    ASSERT_TRUE(sys::WaitForSlowFlush(60000));
    // Made while Ann's save flushes, and not saved yet.
    a->SetString("name", "Cid", 1, false);
    a->SetInt("soundlevel", 300, -1, false);
    sys::SetSlowFlushMs(0);
    a->WaitForSaves();
    EXPECT_EQ(Names(*OnDisk()), (Strings{"Ann"}));
    EXPECT_EQ(a->GetSaveCounts().written, 1);

    {
        // Another copy adds its player, plays it and turns the sound down.
        TPrefs other(true);
        other.SetProfileKeys("name", "curuser");
        other.SetString("name", "Bob", 1, false);
        other.SetInt("soundlevel", 100, -1, false);
        other.SetInt("curuser", 1, -1, true);
    }
    a->SetInt("musiclevel", 400, -1, true);
    a->WaitForSaves();
    EXPECT_EQ(Names(*a), (Strings{"Ann", "Cid", "Bob"}));
    EXPECT_EQ(a->GetInt("curuser", -1), 0);
    auto file = OnDisk();
    EXPECT_EQ(Names(*file), (Strings{"Ann", "Cid", "Bob"}));
    EXPECT_EQ(file->GetInt("curuser", -1), 0);
    EXPECT_EQ(file->GetInt("soundlevel", -1), 300);
    EXPECT_EQ(file->GetInt("musiclevel", -1), 400);
    const auto counts = a->GetSaveCounts();
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.notWritten, 1) << "the save that found Bob's hands it to the frame";
}

// The close waits for the save on its way and makes what is pending; what it cannot make (the lock
// held for good) is said on standard error.
TEST_F(PrefsSaverTest, TheCloseWaitsForWhatIsPendingAndSaysWhatItCouldNotSave)
{
    {
        auto prefs = Frame();
        sys::SetSlowFlushMs(600000);
        prefs->SetInt("soundlevel", 100, -1, true);
        ASSERT_TRUE(sys::WaitForSlowFlush(60000));
        prefs->SetInt("soundlevel", 250, -1, true);
        std::thread disk(
            []
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                sys::SetSlowFlushMs(0);
            });
        EXPECT_TRUE(prefs->SavePending());
        disk.join();
        EXPECT_EQ(OnDisk()->GetInt("soundlevel", -1), 250);
    }

    auto prefs = Frame();
    SetFileLockWait(20);
    const int held = HoldTheLock();
    ASSERT_GE(held, 0);
    EXPECT_TRUE(prefs->SetInt("soundlevel", 700, -1, true));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs->SavePending());
    const std::string said = testing::internal::GetCapturedStderr();
    sys::UnlockFile(held);
    const std::string line = "ERROR: Preferences could not be saved to '" +
                             (mUser / "prefs.dat").string() +
                             "' before the end: what changed since their last save is lost";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(OnDisk()->GetInt("soundlevel", -1), 250);
}

// A copy stopped in its save once made a wait run out; it goes on, and its next ordinary save
// holds the lock a moment as the close begins: the saver waits for it as for any other, and the
// close stores everything.
TEST_F(PrefsSaverTest, AfterAWaitRanOutTheCloseStillWaitsForAnotherCopysSave)
{
    auto prefs = Frame();
    SetFileLockWait(50);
    const int held = HoldTheLock();
    ASSERT_GE(held, 0);
    EXPECT_TRUE(prefs->SetInt("soundlevel", 100, -1, true));
    prefs->WaitForSaves();
    ASSERT_TRUE(prefs->HasUnsavedChanges()) << "the wait ran out";

    // The bound is long again, and the holder lets go after a moment.
    SetFileLockWait(600000);
    prefs->SetInt("musiclevel", 300, -1, false);
    std::thread other(
        [held]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sys::UnlockFile(held);
        });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(prefs->SavePending());
    const std::string said = testing::internal::GetCapturedStderr();
    other.join();
    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
    auto file = OnDisk();
    EXPECT_EQ(file->GetInt("soundlevel", -1), 100);
    EXPECT_EQ(file->GetInt("musiclevel", -1), 300);
}

// Another copy's saves on a slow disk hold the lock past the wait of the save on its way and of
// the close's first try (an ordinary save through two slowed flushes outlasts one wait): the close
// tries once more, and stores everything once the holder lets go.
TEST_F(PrefsSaverTest, TheCloseTriesAgainWhileAnotherCopysSavesOutlastItsFirstTry)
{
    auto prefs = Frame();
    // Long enough that the holder, watching the counts, lets go well inside the second try.
    SetFileLockWait(1000);
    const int held = HoldTheLock();
    ASSERT_GE(held, 0);
    EXPECT_TRUE(prefs->SetInt("soundlevel", 100, -1, true));
    std::atomic<bool> closed{false};
    std::thread other(
        [&]
        {
            while (prefs->GetSaveCounts().notWritten < 2 && !closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sys::UnlockFile(held);
        });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(prefs->SavePending());
    const std::string said = testing::internal::GetCapturedStderr();
    closed = true;
    other.join();
    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
    EXPECT_EQ(prefs->GetSaveCounts().notWritten, 2) << "the save on its way and the first try";
    EXPECT_EQ(OnDisk()->GetInt("soundlevel", -1), 100);
}

// Every flush hangs (a dead network mount): the close waits for the save at the disk only its
// bound, says on standard error what it could not save, and leaves the save to its saver, which
// ends the write on its own once the disk answers (the owner long gone).
TEST_F(PrefsSaverTest, TheCloseWaitsForAHungDiskOnlyItsBoundAndSaysWhatIsLost)
{
    auto prefs = Frame();
    sys::SetSlowFlushMs(600000);
    prefs->SetInt("soundlevel", 100, -1, true);
    ASSERT_TRUE(sys::WaitForSlowFlush(60000)) << "the saver never flushed";
    prefs->SetInt("soundlevel", 250, -1, true);
    // Waited for to the end, the close would find the disk back and everything saved.
    std::thread disk(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            sys::SetSlowFlushMs(0);
        });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        prefs->SavePending(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sys::GetSlowFlushMs(), 600000u) << "the close waited for the disk";
    EXPECT_NE(said.find(LostLine()), std::string::npos) << said;
    prefs.reset();
    disk.join();
    EXPECT_EQ(SoundLevelOnceWritten(100), 100) << "the saver's write never ended";
}

// What holds the close: every wait in it ends by its one deadline, counted from its start however
// late a save got to the disk. Each hold lets go well past the deadline, so that a close that
// outwaited it would find everything saved: the open of the lock file hanging (a hung mount),
// another copy holding the lock, and the lock let go a moment into the close and then every flush
// hanging. The close ends unsaved, says what it lost, and its saver, left to its wait, writes once
// the hold ends.
TEST_F(PrefsSaverTest, EveryWaitOfTheCloseEndsByItsDeadline)
{
    struct Hold
    {
        const char* mName;
        // Starts the hold before the close; answers what lets it go.
        std::function<std::function<void()>()> mStart;
        // Run a moment into the close (nothing when empty).
        std::function<void()> mIntoTheClose;
    };
    int held = -1;
    const Hold holds[] = {
        {"the open of the lock file hangs",
         []
         {
             sys::SetHungLockOpens("prefs.dat.lock");
             return [] { sys::SetHungLockOpens(""); };
         },
         {}},
        {"another copy holds the lock",
         [&]
         {
             held = HoldTheLock();
             return [&] { sys::UnlockFile(held); };
         },
         {}},
        {"the lock let go into the close, then every flush hangs",
         [&]
         {
             held = HoldTheLock();
             sys::SetSlowFlushMs(600000);
             return [] { sys::SetSlowFlushMs(0); };
         },
         [&]
         {
             sys::UnlockFile(held);
             ASSERT_TRUE(sys::WaitForSlowFlush(60000)) << "the saver never flushed";
         }},
    };
    // Longer than the test: only the close's deadline ends a wait for the lock.
    SetFileLockWait(600000);
    for (const Hold& hold : holds)
    {
        SCOPED_TRACE(hold.mName);
        fs::remove(mUser / "prefs.dat");
        auto prefs = Frame();
        const std::function<void()> letGo = hold.mStart();
        prefs->SetInt("soundlevel", 100, -1, true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        std::thread into(
            [&]
            {
                if (!hold.mIntoTheClose)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                hold.mIntoTheClose();
            });
        std::thread release(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(4000));
                letGo();
            });
        testing::internal::CaptureStderr();
        const bool saved = prefs->SavePending(deadline);
        const std::string said = testing::internal::GetCapturedStderr();
        const bool onDisk = fs::exists(mUser / "prefs.dat");
        into.join();
        release.join();
        EXPECT_FALSE(saved) << "the close outwaited its deadline";
        EXPECT_FALSE(onDisk);
        EXPECT_NE(said.find(LostLine()), std::string::npos) << said;
        prefs.reset();
        EXPECT_EQ(SoundLevelOnceWritten(100), 100) << "the left saver never wrote";
    }
}

// The close's deadline counts from its request, however late a save of the close begins: a save
// on its way, hung in its flush, holds the close's own save back most of the deadline, and that
// save's open of the lock file then hangs. The hang ends seconds after the deadline and seconds
// before a deadline counted from that save's start, which would find everything saved: the close
// ends unsaved at its deadline and says what it lost, and its saver, left to its wait, writes once
// the open answers.
TEST_F(PrefsSaverTest, TheCloseDeadlineCountsFromTheRequestHoweverLateItsSaveBegins)
{
    using std::chrono::milliseconds;
    auto prefs = Frame();
    // Longer than the test: only the close's deadline ends a wait for the lock.
    SetFileLockWait(600000);
    sys::SetSlowFlushMs(600000);
    prefs->SetInt("soundlevel", 100, -1, true);
    ASSERT_TRUE(sys::WaitForSlowFlush(60000)) << "the saver never flushed";
    prefs->SetInt("soundlevel", 250, -1, true);
    sys::SetHungLockOpens("prefs.dat.lock");
    sys::SetCloseDeadlineMs(6000);
    sys::BeginClose();
    const auto request = std::chrono::steady_clock::now();
    std::thread hold(
        [request]
        {
            // The save of 250 begins 5 s into the close; its lock's open answers 8.5 s in.
            std::this_thread::sleep_until(request + milliseconds(5000));
            sys::SetSlowFlushMs(0);
            std::this_thread::sleep_until(request + milliseconds(8500));
            sys::SetHungLockOpens("");
        });
    testing::internal::CaptureStderr();
    const bool saved = prefs->SavePending(sys::CloseDeadline());
    const std::string said = testing::internal::GetCapturedStderr();
    sys::EndDone();
    sys::SetCloseDeadlineMs(sys::kCloseDeadlineMs);
    hold.join();
    EXPECT_FALSE(saved) << "the close outwaited its deadline";
    EXPECT_NE(said.find(LostLine()), std::string::npos) << said;
    prefs.reset();
    EXPECT_EQ(SoundLevelOnceWritten(250), 250) << "the left saver never wrote";
}

// An end forced before the close (the quit watch) says, once, what the saves not yet written lose,
// in the close's words; nothing once they are written.
TEST_F(PrefsSaverTest, AForcedEndSaysWhatTheSavesNotYetWrittenLose)
{
    auto prefs = Frame();
    sys::SetSlowFlushMs(600000);
    prefs->SetInt("soundlevel", 100, -1, true);
    ASSERT_TRUE(sys::WaitForSlowFlush(60000)) << "the saver never flushed";
    const auto forcedEnd = []
    {
        testing::internal::CaptureStderr();
        TSharedSave::SayWhatIsLost();
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(forcedEnd(), LostLine() + "\n");
    EXPECT_EQ(forcedEnd(), "") << "said twice";
    sys::SetSlowFlushMs(0);
    prefs->WaitForSaves();
    prefs->SetInt("soundlevel", 200, -1, true);
    prefs->WaitForSaves();
    EXPECT_EQ(forcedEnd(), "");
}

} // namespace

// The test folder on a real user-space mount, that the tests of slow and stopped data folders use:
// every call the program makes reaches its source folder, late by the delay asked, or waits while
// it is stopped.
#include "support/files.h"
#include "support/fuse_mount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

namespace
{

namespace fs = std::filesystem;
using testsupport::FuseMount;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

TEST(FuseMountTest, PassesEveryCallThroughToItsSourceAsLateAsAskedOrNotWhileStopped)
{
    ScratchFolder root("mw_fuse_mount");
    const fs::path source = root / "source";
    WriteFile(source / "kept/prefs.dat", "old");
    FuseMount mount(source, root / "mount");
    if (!mount.Ok())
        GTEST_SKIP() << mount.Error();
    const fs::path home = mount.Path();

    // Reads, writes, folders, renames over a file, listings and removals reach the source.
    EXPECT_EQ(ReadFile(home / "kept/prefs.dat"), "old");
    WriteFile(home / "kept/prefs.dat.tmp", std::string(300000, 'n'));
    fs::rename(home / "kept/prefs.dat.tmp", home / "kept/prefs.dat");
    EXPECT_EQ(ReadFile(source / "kept/prefs.dat"), std::string(300000, 'n'));
    EXPECT_EQ(fs::file_size(home / "kept/prefs.dat"), 300000u);
    fs::create_directories(home / "a/b");
    WriteFile(home / "a/b/c.txt", "c");
    fs::rename(home / "a", home / "d");
    EXPECT_EQ(ReadFile(home / "d/b/c.txt"), "c");
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(home))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"d", "kept"}));
    EXPECT_TRUE(fs::remove(home / "d/b/c.txt"));
    EXPECT_FALSE(fs::exists(source / "d/b/c.txt"));
    WriteFile(home / "d/b/c.txt", "again");
    EXPECT_EQ(ReadFile(home / "d/b/c.txt"), "again");
    EXPECT_GT(mount.Requests("LOOKUP"), 0u);
    EXPECT_GT(mount.Requests("WRITE"), 0u);
    EXPECT_GT(mount.Requests("RENAME"), 0u);

    // Nothing is cached: each look at a file is asked of the server, as late as it answers.
    mount.SetDelayMs(100);
    const size_t before = mount.Requests();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(fs::exists(home / "kept/prefs.dat"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_GE(mount.Requests() - before, 2u);
    mount.SetDelayMs(0);

    // Stopped, a call waits until the server answers again.
    mount.Stop();
    auto waiting = std::async(std::launch::async, [&] { return ReadFile(home / "d/b/c.txt"); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    mount.Resume();
    EXPECT_EQ(waiting.get(), "again");
}

// A program left waiting on a stopped folder ends its call when the mount goes.
TEST(FuseMountTest, AnUnmountEndsTheCallsThatWait)
{
    ScratchFolder root("mw_fuse_mount");
    std::future<bool> waiting;
    {
        FuseMount mount(root / "source", root / "mount");
        if (!mount.Ok())
            GTEST_SKIP() << mount.Error();
        mount.Stop();
        waiting =
            std::async(std::launch::async, [&] { return fs::exists(root / "mount/anything"); });
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    }
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

} // namespace

// The out-of-memory end as the program's threads reach it: memory running out on several threads
// at once, with a log that does not answer, and a thread the system does not make.
#include "sys/process/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> gLogged{0};

// The first line waits past the end's bound, as a log on a folder that stopped answering would; a
// second caller's line ends the run with a status of its own.
void LogThatHangs(const char*)
{
    if (gLogged.fetch_add(1) > 0)
        std::_Exit(99);
    std::this_thread::sleep_for(std::chrono::milliseconds(sys::kOutOfMemoryEndBoundMs + 5000));
    std::_Exit(98);
}

void LogNothing(const char*) {}

// What a half-written save's closing would do if the end unwound the stack: rename it over the
// file saved before.
struct Unwound
{
    ~Unwound() { std::_Exit(97); }
};

const std::string kOutOfMemoryLine =
    "ERROR: Out of memory: the game cannot go on, and ends \\(what "
    "was saved before is kept\\)\\.\n";
} // namespace

TEST(ThreadsDeathTest, MemoryRunningOutOnEveryThreadEndsTheProgramOnceUnwoundNowhereWithinItsBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runOut = []
    {
        sys::PrepareOutOfMemoryEnd(&LogThatHangs);
        constexpr int kThreads = 4;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.push_back(sys::StartThread("test",
                                               [&ready]
                                               {
                                                   const Unwound unwound;
                                                   ++ready;
                                                   while (ready.load() < kThreads)
                                                       std::this_thread::yield();
                                                   throw std::bad_alloc();
                                               }));
        for (std::thread& thread : threads)
            thread.join();
    };
    EXPECT_EXIT(runOut(), ::testing::ExitedWithCode(sys::kOutOfMemoryStatus),
                "^" + kOutOfMemoryLine + "$");
}

// The seam refuses the listed roles only, as the system refuses a thread whose stack finds no room.
TEST(ThreadsDeathTest, AThreadTheSystemDoesNotMakeIsSaidByItsRoleAndEndsAsOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto refused = []
    {
        ::setenv("MURKWELL_NO_ROOM_FOR_THREADS", "other,saver", 1);
        sys::PrepareOutOfMemoryEnd(&LogNothing);
        std::atomic<bool> ran{false};
        sys::StartThread("sound", [&ran] { ran = true; }).join();
        if (!ran)
            std::_Exit(98);
        sys::StartThread("saver", [] {}).join();
        std::_Exit(97);
    };
    EXPECT_EXIT(refused(), ::testing::ExitedWithCode(sys::kOutOfMemoryStatus),
                "^ERROR: The saver thread could not be started \\(Resource temporarily "
                "unavailable\\)\\.\n" +
                    kOutOfMemoryLine + "$");
}

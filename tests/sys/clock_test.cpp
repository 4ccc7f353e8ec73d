// The tick counter: monotonic, sleeps roughly as long as asked, and the manual mode tests rely on.
#include "sys/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Clock, RealClockAdvancesAcrossASleep)
{
    sys::SetManualClock(false);
    uint32_t before = sys::GetTimeMs();
    sys::SleepMs(15);
    uint32_t elapsed = sys::GetTimeMs() - before;
    EXPECT_GE(elapsed, 14u);
}

TEST(Clock, ManualClockAnswersItsValueAndSleepAdvancesIt)
{
    sys::SetManualClock(true, 0xFFFFFFF0u);
    EXPECT_EQ(sys::GetTimeMs(), 0xFFFFFFF0u);
    sys::SleepMs(0x20);
    // Wraps like the 32-bit tick counter; differences stay right.
    EXPECT_EQ(sys::GetTimeMs(), 0x10u);
    EXPECT_EQ(sys::GetTimeMs() - 0xFFFFFFF0u, 0x20u);
    sys::AdvanceManualClock(5);
    EXPECT_EQ(sys::GetTimeMs(), 0x15u);
    sys::SetManualClock(false);
    EXPECT_FALSE(sys::IsManualClock());
}

// Paced, the fixed step keeps the manual clock at most a step ahead of the wall clock; a run that
// fell behind it (a frame held) goes on at that pace, and never races through its next steps to
// catch up, as no player's game does.
TEST(Clock, APacedRunThatFellBehindGoesOnAtThePaceNeverFaster)
{
    using namespace std::chrono_literals;
    sys::SetManualClock(true, 1000);
    sys::SetFixedStepMs(20);
    sys::SetPaced(true);
    sys::PassFixedStep();
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    // 200 ms on the clock: no less than 160 ms of the wall's, a step's lead taken at each end.
    for (int step = 0; step < 10; ++step)
        sys::PassFixedStep();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    sys::SetPaced(false);
    sys::SetFixedStepMs(0);
    sys::SetManualClock(false);
}

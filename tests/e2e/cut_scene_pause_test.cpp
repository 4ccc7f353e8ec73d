// The cut-scene after the first journey paused (a lost focus brings the pause dialog) and let go
// by "Resume": the strip goes on from where it was, by itself or cut short by its skip, and the
// route goes on to the Observatory. From the record, after "Play", the pause as the strip opens;
// then the sweep: the pause at each frame of the strip's first three seconds, of its cells'
// change and of its end, each run started anew on the development screen that opens the strip as
// the route does ("story done" once its end has run). On fewer than eight processors a window
// takes its share of the frames (SampleShare).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "e2e/program_test_support.h"

namespace
{
using namespace e2etest;

// The pause dialog from a lost focus once the focus is back, and its "Resume".
const std::string kPauseAndResume = "focus lost\nwait 10\nfocus gained\nwait 40\nclick 400 246\n";
// The first cell's skip text, which answers from the strip's frame 50 (once the screen's fade-in
// and the cell's entrance are over) until the cell turns back; the strip stands until the pause
// dialog has left (some 15 polls after "Resume").
constexpr const char* kSkip = "click 690 490\n";
constexpr int kSkipAnswers = 50;
constexpr int kDialogLeaves = 20;
// The strip runs some 725 frames by itself, some 415 after a skip: each limit is met only by a
// strip that plays on (and by one whose skip was taken: a strip not cut short by then has at least
// 530 to go).
constexpr int kWholeStrip = 780;
constexpr int kAfterSkip = 470;

std::string Wait(int polls)
{
    return polls > 0 ? "wait " + std::to_string(polls) + "\n" : "";
}

// A run of the development screen: "play" opens the strip on its first frame.
const std::string kOpenStrip = "focus gained\nwait 30\nclick 400 300\n";
const Traces kStripPlayed{"start", "story", "pause", "story done"};

using CutScenePauseTest = ScreenProgramTest;

// The screen still fading in as the focus goes: after "Resume" the strip plays to its end and the
// route opens the Observatory.
TEST_F(CutScenePauseTest, APauseAsTheStripOpensAfterTheFirstJourneyLetsTheObservatoryCome)
{
    const fs::path game = CopyGame("content");
    WriteFile(game / "assets/scripts/make.lua", PlayerAtScript(1));
    RunOk(game, "wait 5\nclose\n", "start=scripts/make.lua");
    // The strip stores its place in the record as it opens: a start plays it again after "Play".
    RunOk(game, kOpenStrip + "wait 5\nclose\n", "start=scripts/dev/story.lua");
    const std::string input = "focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                              "await story\nwait 2\n" + kPauseAndResume + "await \"location 1\" " +
                              std::to_string(kWholeStrip) + "\nwait 10\nclose\n";
    EXPECT_EQ(
        RunClean(game, input, "start=scripts/mainmenu.lua"),
        (Traces{"start", "menu Ann", "profile Ann", "record 2 1", "story", "pause", "location 1"}));
}

// The strip's frames a window holds, from the one that opens it.
struct Window
{
    const char* mName;
    int mFirst;
    int mLast;
    // The first cell is still there to skip after "Resume".
    bool mSkippable;
};

// The strip's first three seconds in two windows (the screen's fade-in, the first cell's entrance
// and its bubble's; then its caption, bubble and lamp); the first cell turning back (from frame
// 309), the scroll and the second cell's entrance (to frame 412); the second, the last, turning
// back (from frame 681) and the end (some 703). The second cell has no skip.
const Window kWindows[] = {{"Opening", 0, 93, true},
                           {"FirstCell", 94, 187, true},
                           {"CellsChange", 304, 416, false},
                           {"End", 676, 706, false}};

void PrintTo(const Window& window, std::ostream* out)
{
    *out << window.mName;
}

class CutScenePauseSweep : public ScreenProgramTest, public ::testing::WithParamInterface<Window>
{
};

// A run for each frame of the window taken: the pause, "Resume", then the strip left to itself,
// or (every other run, while the first cell can still be skipped) its skip pressed as soon as it
// answers.
TEST_P(CutScenePauseSweep, EveryPauseLetGoByResumePlaysTheStripToItsEnd)
{
    const Window& window = GetParam();
    const int step = std::max(1, static_cast<int>(std::lround(1.0 / SampleShare())));
    int run = 0;
    // On fewer than eight processors every step-th frame, from one moved on by one each day.
    for (int frame = window.mFirst + static_cast<int>(TodaysStart(static_cast<size_t>(step)));
         frame <= window.mLast; frame += step, ++run)
    {
        const bool skip = window.mSkippable && run % 2 == 1;
        SCOPED_TRACE("paused at the strip's frame " + std::to_string(frame) +
                     (skip ? ", then its skip" : ""));
        std::string input = kOpenStrip + Wait(frame) + kPauseAndResume;
        if (skip)
            input += Wait(kDialogLeaves + std::max(0, kSkipAnswers - frame)) + kSkip +
                     "await \"story done\" " + std::to_string(kAfterSkip) + "\n";
        else
            input += "await \"story done\" " + std::to_string(kWholeStrip) + "\n";
        EXPECT_EQ(RunClean(mRepository, input, "start=scripts/dev/story.lua"), kStripPlayed);
    }
}

INSTANTIATE_TEST_SUITE_P(StripWindows, CutScenePauseSweep, ::testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<Window>& info)
                         { return std::string(info.param.mName); });

} // namespace

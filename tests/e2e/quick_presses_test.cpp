// End-to-end runs of presses a quick hand makes, which reach the game together, in one frame (an
// input script's "clicks" line, as the X server hands over a flush): each location played with
// answers of its puzzles pressed two to five to a frame, and objects taken from the strip and used
// in the same frame or the next, is completed, each press counted as its own; each of its puzzles
// says in the log that it was solved, so that a failure names the puzzle whose presses were not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/location_plays.h"
#include "e2e/program_test_support.h"

namespace
{
using namespace e2etest;

// The play-through's lines from the `occurrence`-th (from 1) reading `first` to the next one
// reading `last`, played as the lines of `with` instead.
struct Together
{
    int mOccurrence;
    const char* mFirst;
    const char* mLast;
    const char* mWith;
};

struct QuickLocation
{
    size_t mLocation;
    std::vector<Together> mTogether;
    // The location's puzzles (their scenes) whose answers are pressed together, in the order
    // they are solved.
    std::vector<const char*> mPuzzles;
};

const QuickLocation kQuick[] = {
    // The lamp panel's five answers in one frame; the oil can taken from the strip and used on
    // the lamp in one frame, the glass in the frame after.
    {0,
     {{1, "click 320 200", "click 400 280", "clicks 320 200 480 200 320 360 480 360 400 280"},
      {3, "click 376 550", "click 330 330", "clicks 376 550 330 330"},
      {1, "click 446 550", "click 330 282", "clicks 446 550\nclicks 330 282"}},
     {"lockpanel"}},
    // The scroll's five signs in one frame, and the sky's five constellations, each pressed as
    // the lens arrives.
    {1,
     {{1, "move 200 200", "click 440 230", "clicks 200 200 560 360 320 300 600 190 440 230"},
      {1, "move 560 320", "click 260 330", "clicks 560 320 400 230 250 110 520 100 260 330"}},
     {"scrolldesk", "telescope"}},
    // A ritual's pattern begun two to a frame and the last one's five answers in one frame; the
    // locks' first sequence two to a frame and the last three, each pressed while the lock before
    // it still turns.
    {2,
     {{5, "click 160 265", "click 280 265", "clicks 160 265 280 265"},
      {6, "click 160 265", "click 160 265", "clicks 160 265 400 265 640 265 400 265 160 265"},
      {1, "click 250 170", "click 400 170", "clicks 250 170 400 170"},
      {2, "click 550 170", "click 400 170", "clicks 550 170 250 170 400 170"}},
     {"altar", "vault"}},
};

// `lines` with each of `together`'s spans played as its lines instead; an empty result when a span
// is not there.
std::vector<std::string> PressedTogether(const std::vector<std::string>& lines,
                                         const std::vector<Together>& together)
{
    struct Span
    {
        size_t mFrom;
        size_t mTo;
        const char* mWith;
    };
    std::vector<Span> spans;
    for (const Together& t : together)
    {
        size_t from = lines.size();
        for (size_t i = 0, seen = 0; i < lines.size() && from == lines.size(); ++i)
            if (lines[i] == t.mFirst && ++seen == static_cast<size_t>(t.mOccurrence))
                from = i;
        const auto to =
            std::find(lines.begin() + static_cast<ptrdiff_t>(std::min(from + 1, lines.size())),
                      lines.end(), t.mLast);
        if (to == lines.end())
            return {};
        spans.push_back({from, static_cast<size_t>(to - lines.begin()), t.mWith});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.mFrom > b.mFrom; });
    std::vector<std::string> out = lines;
    for (const Span& span : spans)
    {
        out.erase(out.begin() + static_cast<ptrdiff_t>(span.mFrom),
                  out.begin() + static_cast<ptrdiff_t>(span.mTo) + 1);
        out.insert(out.begin() + static_cast<ptrdiff_t>(span.mFrom), span.mWith);
    }
    return out;
}

class QuickPressesTest : public ScreenProgramTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(QuickPressesTest, PressesThatReachOneFrameEachCountAndTheLocationIsCompleted)
{
    const QuickLocation& quick = kQuick[GetParam()];
    const LocationPlay play = LocationPlays()[quick.mLocation];
    const std::vector<std::string> lines = PressedTogether(play.mLines, quick.mTogether);
    ASSERT_FALSE(lines.empty()) << "a span is not in the play-through";
    const fs::path game = CopyGame("content");
    WriteFile(game / "assets/scripts/make.lua", PlayerAtScript(play.mNumber));
    RunOk(game, "wait 5\nclose\n", "start=scripts/make.lua");
    const Traces traces = RunOk(
        game, PlayToLocation(play.mNumber) + Joined(lines, 0, lines.size()) + "wait 30\nclose\n",
        "start=scripts/mainmenu.lua");
    // Each puzzle says when it is solved: the first one, in the order of play, that was not is the
    // one whose answers pressed together were not each counted (those after it may only follow).
    const std::string log = ReadFile(LogFile());
    std::string unsolved;
    for (const char* puzzle : quick.mPuzzles)
        if (unsolved.empty() && log.find("Scene '" + std::string(puzzle) +
                                         "': the puzzle is solved") == std::string::npos)
            unsolved = puzzle;
    EXPECT_EQ(unsolved, "") << "the puzzle of scene \"" << unsolved
                            << "\" was not solved: its answers pressed together were not each "
                               "counted";
    const bool complete = std::find(traces.begin(), traces.end(),
                                    "complete " + std::to_string(play.mNumber)) != traces.end();
    EXPECT_TRUE(complete || !unsolved.empty())
        << "the location was not completed with its puzzles solved: an object taken from the "
           "strip and used in the same frame or the next stayed in the hand? "
        << testing::PrintToString(traces);
}

INSTANTIATE_TEST_SUITE_P(Locations, QuickPressesTest,
                         ::testing::Range<size_t>(0, std::size(kQuick)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return kLocationNames[kQuick[info.param].mLocation]; });

} // namespace

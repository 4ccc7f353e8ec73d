// End-to-end runs of presses a quick hand makes, which reach the game together, in one frame (an
// input script's "clicks" line, as the X server hands over a flush): each location played with
// answers of its puzzles pressed two to five to a frame, and objects taken from the strip and used
// in the same frame or the next, is completed, each press counted as its own; each of its puzzles
// says in the log that it was solved, so that a failure names the puzzle whose presses were not.
// Presses on the strip and the lamp made together leave what the same presses made slowly leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/location_plays.h"
#include "e2e/location_record.h"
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

// Presses on the Gatehouse's strip and its lamp while the strip holds the oil can, the glass and
// the wick, as a quick hand makes them: all in one frame, or a frame apart, they must leave the
// location as the same presses made slowly do. The middle one of three in one frame was once lost,
// and the oil can taken by the first went on the lamp though the second had put it back.
struct StripPresses
{
    const char* mName;
    std::vector<const char*> mPoints;
    // What the slow presses leave of the oil can and of the glass: used, held or neither. The
    // presses end on the lamp: a press after a use there finds the use still playing or over by
    // the machine's pace, not by frames (the glass pressed 40 frames after the oil can's use was
    // taken in one run and not in the next).
    int mCan;
    int mGlass;
};

const StripPresses kStripPresses[] = {
    // The oil can taken, put back on its own slot, then the lamp: nothing is used.
    {"CanPutBackThenLamp", {"376 550", "376 550", "330 330"}, 0, 0},
    // The oil can taken, the glass's slot, then the lamp: nothing is used either.
    {"CanThenGlassSlotThenLamp", {"376 550", "446 550", "330 330"}, 0, 0},
    // The oil can taken and put back, the glass taken and put back, then the lamp.
    {"CanBackGlassBackThenLamp", {"376 550", "376 550", "446 550", "446 550", "330 330"}, 0, 0},
};

class StripPressesTest : public ScreenProgramTest, public ::testing::WithParamInterface<size_t>
{
protected:
    // The location's record after `presses`, from the profile placed before them, the play time
    // left out.
    std::vector<uint8_t> RecordAfter(const fs::path& game, const std::string& presses)
    {
        fs::copy_file(mRoot / "placed.dat", PrefsFile(), fs::copy_options::overwrite_existing);
        RunOk(game, PlayToLocation(0) + presses + "wait 120\nclose\n",
              "start=scripts/mainmenu.lua");
        std::vector<Slot> slots = ParseDump(Prefs());
        if (slots.size() < 2)
            return {};
        std::vector<uint8_t> record = slots[1]["gamedata"];
        std::fill_n(record.begin(), std::min<size_t>(4, record.size()), 0);
        return record;
    }
    fs::path PrefsFile() const { return mRoot / "data/Tovrix/Murkwell/prefs.dat"; }
    // Each of the `objects` objects' flags in `record`, so that a failure says first which object
    // went astray.
    static std::vector<int> Flags(const std::vector<uint8_t>& record, size_t objects)
    {
        std::vector<int> flags;
        for (const ObjectRecord& object : ReadLocation(record, objects).mObjects)
            flags.push_back(object.mFlags);
        return flags;
    }
};

TEST_P(StripPressesTest, PressesInOneFrameOrAFrameApartLeaveWhatSlowPressesLeave)
{
    const StripPresses& row = kStripPresses[GetParam()];
    const LocationPlay play = LocationPlays()[0];
    // The profile placed at a calm point just before the strip's last uses.
    size_t at = play.mLines.size();
    for (size_t i = 0, seen = 0; i < play.mLines.size() && at == play.mLines.size(); ++i)
        if (play.mLines[i] == "click 376 550" && ++seen == 3)
            at = i;
    ASSERT_LT(at, play.mLines.size()) << "the strip's last uses are not in the play-through";
    const fs::path game = CopyGame("content");
    WriteFile(game / "assets/scripts/make.lua", PlayerAtScript(0));
    RunOk(game, "wait 5\nclose\n", "start=scripts/make.lua");
    RunOk(game, PlayToLocation(0) + Joined(play.mLines, 0, at) + "wait 200\nclose\n",
          "start=scripts/mainmenu.lua");
    fs::copy_file(PrefsFile(), mRoot / "placed.dat");

    // Slowly: each press well past a double click's time after the one before.
    std::string slowly;
    std::string apart;
    std::string together = "clicks";
    for (const char* point : row.mPoints)
    {
        slowly += std::string("click ") + point + "\nwait 40\n";
        apart += std::string("click ") + point + "\n";
        together += std::string(" ") + point;
    }
    const std::vector<uint8_t> slow = RecordAfter(game, slowly);
    const LocationRecord record = ReadLocation(slow, play.mObjects);
    ASSERT_TRUE(record.mValid) << "no record stored after the slow presses";
    // The Gatehouse's objects: the key, the oil can, the glass, the wick.
    ASSERT_EQ(record.mObjects.size(), 4u);
    EXPECT_EQ(record.mObjects[1].mFlags & (kUsed | kHeld), row.mCan) << "the oil can";
    EXPECT_EQ(record.mObjects[2].mFlags & (kUsed | kHeld), row.mGlass) << "the glass";
    const std::pair<const char*, std::string> quick[] = {{"a frame apart", apart},
                                                         {"in one frame", together + "\n"}};
    for (const auto& [how, presses] : quick)
    {
        const std::vector<uint8_t> after = RecordAfter(game, presses);
        EXPECT_EQ(Flags(after, play.mObjects), Flags(slow, play.mObjects))
            << how << ": the objects' flags";
        EXPECT_EQ(after, slow) << how;
    }
}

INSTANTIATE_TEST_SUITE_P(Gatehouse, StripPressesTest,
                         ::testing::Range<size_t>(0, std::size(kStripPresses)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return kStripPresses[info.param].mName; });

} // namespace

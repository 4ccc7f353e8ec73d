// Tutorial prompts built from tables over a string table made here: the list and its lookups,
// the arrow's bob and where it runs, the text shrunk to fit, the fades, the hide callback, what
// is drawn in each state, and broken tables.
#include "framework/adventure/tutorials/gameplay_tutorial.h"

#include "framework/adventure/adventure_test_support.h"
#include "framework/core/frame_services.h"
#include "framework/framework_display_support.h"
#include "framework/transforms/transform_manager.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gameplay_tutorial_test
{
namespace
{

using adventuretest::Calls;

// Steps in this file are 10 ms, so a 100 ms fade spans about ten frames. The 200 ms arrow time is
// twenty frames for one 20 px stroke.
const char kInfo[] =
    "info = { fadetime = 100, arrowtime = 200, arrowdist = 20, arrowimage = 'tut/arrow.png', "
    "arrowcenterx = 24, arrowcentery = 24, dialog = 'tut/dialog.png', "
    "bounds = { x = 0, y = 0, w = 280, h = 60 }, font = { '', 20, { 1, 1, 1, 1 } } }";

class TutorialTest : public fwtest::FrameworkDisplayTest
{
protected:
    // Creates the two pictures and a string table with a short label, a long one that must shrink
    // to fit, and one of 4000 characters that never fits.
    void SetUp() override
    {
        FrameworkDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        Image("tut/arrow.png", 48, 48, 0xFFE0E020);
        Image("tut/dialog.png", 320, 120, 0xFF304060);
        adventuretest::LoadStrings(
            {{"tut_short", "Click the key."},
             {"tut_long", "Find every piece of the torn map, then drag it onto the old chest in "
                          "the corner of the hall to open the lid and look inside for the "
                          "lantern."},
             {"tut_huge", std::string(4000, 'W')}});
    }
    // Wraps the info and the prompt entries into one table, info first, and builds a controller
    // from it.
    std::unique_ptr<GameplayTutorialController> Make(const std::string& entries,
                                                     const std::string& info = kInfo)
    {
        std::unique_ptr<TLuaTable> table = Table("{ " + info + ", " + entries + " }");
        return std::make_unique<GameplayTutorialController>(*table);
    }
    // Advances `count` frames of `ms` each with no other work.
    void Frames(int count, uint32_t ms = 10)
    {
        for (int i = 0; i < count; ++i)
            Step(ms, [] {});
    }
    // Draws onto black and returns the pixel, so 0 means nothing was drawn there.
    uint32_t Drawn(GameplayTutorialController& controller, int x, int y)
    {
        DrawBlack([&] { controller.Draw(); });
        return Back(x, y);
    }
};

// Two prompts share 'tut_short' (indices 3 and 7). The keyed "other" prompt has a fractional
// index.
const char kPrompts[] = "{ name = 'tut_short', index = 3, arrowx = 400, arrowy = 100, "
                        "arrowrotation = 0.25, dialogx = 400, dialogy = 300 }, "
                        "{ name = 'tut_short', index = 7 }, "
                        "other = { name = 'tut_long', index = 5.9, dialogx = 200, dialogy = 200 }";

TEST_F(TutorialTest, ListLookupsAndTheActivePrompt)
{
    auto empty = Make("");
    EXPECT_TRUE(empty->GetTutorials().empty());
    EXPECT_EQ(empty->GetTutorialIndex("tut_short"), -1);
    // An unknown name leaves the controller with no active prompt.
    empty->ShowTutorial("tut_short", TVec2(0, 0));
    EXPECT_EQ(empty->GetActive(), nullptr);
    EXPECT_STREQ(empty->GetActiveTutorialName().c_str(), "");

    auto controller = Make(kPrompts);
    ASSERT_EQ(controller->GetTutorials().size(), 3u);
    // Two of one name: the first in the table's order answers.
    EXPECT_EQ(controller->GetTutorialIndex("tut_short"), 3);
    // The index 5.9 reads as 5.
    EXPECT_EQ(controller->GetTutorialIndex("tut_long"), 5);
    EXPECT_EQ(controller->GetTutorialIndex("nothing"), -1);
    controller->ShowTutorial("tut_short", TVec2(0, 0));
    ASSERT_NE(controller->GetActive(), nullptr);
    EXPECT_EQ(controller->GetActive(), controller->GetTutorials()[0].get());
    // An unknown name keeps the prompt already active.
    controller->ShowTutorial("nothing", TVec2(0, 0));
    EXPECT_EQ(controller->GetActive(), controller->GetTutorials()[0].get());
    controller->GetActive()->Hide(nullptr);
    Frames(20);
    // Hiding and finishing the fade keeps the prompt as the active one.
    EXPECT_STREQ(controller->GetActiveTutorialName().c_str(), "tut_short");
}

TEST_F(TutorialTest, ArrowBobsWhereItIsToldAlongItsRotation)
{
    auto controller = Make(kPrompts);
    GameplayTutorial& prompt = *controller->GetTutorials()[0];
    // A quarter turn points down the screen.
    EXPECT_EQ(prompt.GetArrowBase().x, 400.0f);
    EXPECT_EQ(prompt.GetArrowBase().y, 100.0f);
    // The quarter-turn rotation leaves a tiny x error, hence the tolerance.
    EXPECT_NEAR(prompt.GetArrowTip().x, 400.0f, 1e-4);
    EXPECT_FLOAT_EQ(prompt.GetArrowTip().y, 120.0f);
    TM_Transform2D& arrow = prompt.GetArrowTransform();
    controller->ShowTutorial("tut_short", TVec2(0, 0));
    Frames(1);
    // The bob starts at the tip, moves 10 px in ten frames, reaches the base at frame 21 and is
    // back at the tip at frame 41.
    EXPECT_NEAR(arrow.GetY(), 120.0f, 0.1f);
    Frames(10);
    EXPECT_NEAR(arrow.GetY(), 110.0f, 0.1f);
    Frames(10);
    EXPECT_NEAR(arrow.GetY(), 100.0f, 0.1f);
    Frames(20);
    EXPECT_NEAR(arrow.GetY(), 120.0f, 0.1f);
    Frames(20);
    EXPECT_NEAR(arrow.GetY(), 100.0f, 0.5f) << "and again, for ever";
    EXPECT_NEAR(arrow.GetX(), 400.0f, 1e-3);

    // Elsewhere: both ends move, the stroke stays.
    prompt.Hide(nullptr);
    Frames(20);
    // A nonzero position replaces the table's arrow base. (50, 60) puts the base at y 60 and the
    // tip 20 px below at y 80, where (0, 0) had kept the table's (400, 100).
    controller->ShowTutorial("tut_short", TVec2(50, 60));
    EXPECT_EQ(prompt.GetArrowBase().y, 60.0f);
    EXPECT_FLOAT_EQ(prompt.GetArrowTip().y, 80.0f);
    // One bob at a time, however often shown.
    EXPECT_EQ(mTransforms.GetTransformCount(&arrow), 1u);
    Frames(21);
    // After 21 frames the arrow has run one stroke from the new tip at y 80 to the new base at y
    // 60.
    EXPECT_NEAR(arrow.GetY(), 60.0f, 0.1f);
    EXPECT_NEAR(arrow.GetX(), 50.0f, 1e-3);
}

TEST_F(TutorialTest, TextShrinksUntilItFits)
{
    auto controller = Make(kPrompts);
    // The font size from "info" is used as is when the short text fits.
    EXPECT_EQ(controller->GetTutorials()[0]->GetFontSize(), 20);
    EXPECT_STREQ(controller->GetTutorials()[0]->GetTextSprite()->GetText().c_str(),
                 "Click the key.");
    EXPECT_EQ(controller->GetTutorials()[0]->GetTextSprite()->GetAlignment(), 5u);
    const int32_t fitted = controller->GetTutorials()[2]->GetFontSize();
    // The long text needed a smaller size, but stopped above 4.
    EXPECT_LT(fitted, 20);
    EXPECT_GT(fitted, 4);
    // One size up would not fit; the size reached does.
    const auto& text = controller->GetTutorials()[2]->GetTextSprite();
    // This is 0 at the fitted size and positive one size up, so a nonzero result marks text that
    // does not fit.
    EXPECT_EQ(text->CountFittingLines(TDrawSpec()), 0);
    text->SetFontSize(fitted + 1);
    EXPECT_GT(text->CountFittingLines(TDrawSpec()), 0);
    // A text that never fits stops at the floor.
    auto huge = Make("{ name = 'tut_huge' }");
    EXPECT_EQ(huge->GetTutorials()[0]->GetFontSize(), GameplayTutorial::kMinFontSize);
    // Even at the floor the huge text still does not fit.
    EXPECT_GT(huge->GetTutorials()[0]->GetTextSprite()->CountFittingLines(TDrawSpec()), 0);
}

TEST_F(TutorialTest, FadesStatesAndWhatIsDrawn)
{
    auto controller = Make(kPrompts);
    GameplayTutorial& prompt = *controller->GetTutorials()[0];
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kHidden);
    // A hidden prompt draws nothing.
    EXPECT_EQ(Drawn(*controller, 400, 300), 0u);
    controller->ShowTutorial("tut_short", TVec2(0, 0));
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kFadingIn);
    Frames(6);
    // Six 10 ms frames into the 100 ms fade-in, the alpha is about one half.
    EXPECT_NEAR(prompt.GetSpec().mAlpha, 0.5f, 0.01f);
    EXPECT_NE(Drawn(*controller, 300, 300), 0u);
    Frames(5);
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kShown);
    // Once fully shown, this pixel carries the dialog picture's colour, 0x304060.
    EXPECT_EQ(Drawn(*controller, 242, 358), 0x304060u);
    Calls calls;
    prompt.Hide(calls.Report());
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kFadingOut);
    Frames(6);
    // Midway through the fade-out the prompt is still drawn.
    EXPECT_NE(Drawn(*controller, 242, 358), 0u);
    Frames(5);
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kHidden);
    // The report fires once, with 0, when the fade-out ends.
    EXPECT_EQ(calls.mArgs, (std::vector<uint32_t>{0}));
    EXPECT_EQ(Drawn(*controller, 242, 358), 0u);
    Frames(20);
    // More frames do not repeat the report.
    EXPECT_EQ(calls.mArgs.size(), 1u);
    // Shown again after hiding.
    controller->ShowTutorial("tut_short", TVec2(0, 0));
    Frames(11);
    EXPECT_EQ(prompt.GetState(), GameplayTutorial::kShown);
}

// A hide that offers no report (the prompt completed without a wait) keeps the one offered before:
// it is told at the fade's end, once.
TEST_F(TutorialTest, AHideWithoutAReportKeepsTheOfferedOne)
{
    auto controller = Make(kPrompts);
    GameplayTutorial& prompt = *controller->GetTutorials()[0];
    controller->ShowTutorial("tut_short", TVec2(0, 0));
    Frames(11);
    Calls calls;
    prompt.Hide(calls.Report());
    // The second hide passes no report, yet the first one is not dropped.
    prompt.Hide(nullptr);
    // Nothing is reported before the fade ends.
    EXPECT_TRUE(calls.mArgs.empty());
    Frames(11);
    EXPECT_EQ(calls.mArgs, (std::vector<uint32_t>{0}));
}

TEST_F(TutorialTest, PromptDrawnWithItsFittedTextAndArrow)
{
    auto controller = Make("{ name = 'tut_long', arrowx = 420, arrowy = 130, "
                           "arrowrotation = 0.25, dialogx = 400, dialogy = 250 }");
    controller->ShowTutorial("tut_long", TVec2(0, 0));
    Frames(11);
    // Twenty-one frames in all: faded in, with the arrow at the end of its first stroke.
    Frames(10);
    DrawBlack([&] { controller->Draw(); });
    // Only the region holding the dialog, text and arrow is compared with the golden picture.
    rendertest::CompareWithGolden(*Data().mBackBuffer, {230, 90, 570, 320}, "tutorial_prompt.png");
}

TEST_F(TutorialTest, BrokenTablesReportAndBuildNothingMore)
{
    // Clears the flag so this test sees only its own fatal reports.
    ClearFatalErrorReported();
    // Prompts without an "info" table: a fatal report and no prompts.
    auto none = Make("{ name = 'tut_short' }", "nothing = 1");
    EXPECT_TRUE(none->GetTutorials().empty());
    EXPECT_EQ(rendertest::CountOf(Log(), "ERROR:No info table: the gameplay window's \"tutorials\" "
                                         "has prompts but no \"info\" table"),
              1);
    EXPECT_TRUE(FatalErrorReported());
    // An empty table has no prompt to draw: no prompts, and play goes on.
    ClearFatalErrorReported();
    // An empty table logs one error but is not fatal.
    auto empty = std::make_unique<GameplayTutorialController>(*Table("{}"));
    EXPECT_TRUE(empty->GetTutorials().empty());
    EXPECT_FALSE(FatalErrorReported());
    EXPECT_EQ(
        rendertest::CountOf(Log(), "ERROR:The gameplay window's \"tutorials\" table is empty"), 1);
    auto noBounds =
        Make("{ name = 'tut_short' }, { name = 'tut_long' }", "info = { font = { '', 12 } }");
    EXPECT_TRUE(noBounds->GetTutorials().empty());
    EXPECT_EQ(rendertest::CountOf(Log(), "ERROR:No bounds table.   "
                                         "FILE:gameplaytutorialcontroller LINE:36"),
              1);
    // An "info" without "font" builds no prompts either.
    auto noFont = Make("{ name = 'tut_short' }", "info = { bounds = {} }");
    EXPECT_TRUE(noFont->GetTutorials().empty());
    EXPECT_EQ(rendertest::CountOf(Log(), "ERROR:No font table.   "
                                         "FILE:gameplaytutorialcontroller LINE:44"),
              1);

    // No dialog picture, an unknown label, wrong-typed keys and an entry that is no table.
    auto odd = Make("{ name = 'tut_missing', index = 'x', arrowx = {} }, 5",
                    "info = { dialog = 'tut/none.png', fadetime = 'slow', bounds = { w = 100, "
                    "h = 30 }, font = { '', 12 } }");
    ASSERT_EQ(odd->GetTutorials().size(), 1u);
    EXPECT_EQ(rendertest::CountOf(Log(), "has no dialog picture 'tut/none.png'"), 1);
    // The string index 'x' reads as 0.
    EXPECT_EQ(odd->GetTutorials()[0]->GetIndex(), 0);
    odd->ShowTutorial("tut_missing", TVec2(0, 0));
    Frames(3);
    // With the unreadable "fadetime", the fade is over within three frames.
    EXPECT_EQ(odd->GetTutorials()[0]->GetState(), GameplayTutorial::kShown);
    // Drawing runs with no dialog picture loaded.
    DrawBlack([&] { odd->Draw(); });
}

} // namespace

} // namespace gameplay_tutorial_test

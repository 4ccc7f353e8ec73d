// The profile selection screen built by the window script over the headless display, its profiles
// made and deleted through Settings' script functions in the scratch user folder: the row layout
// and slider for none, fewer and more profiles, scrolling by script and by slider, row presses,
// names, and damaged layouts.
#include "framework/screens/select_player.h"

#include "framework/framework_display_support.h"
#include "framework/widgets/framework_button.h"
#include "framework/core/settings.h"
#include "framework/widgets/slider.h"
#include "framework/widgets/text_object.h"
#include "framework/core/window_manager.h"
#include "platform/config/config.h"
#include "platform/config/prefs.h"
#include "ui/modal_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Slider skin keys spliced into the Lua slider table by Open; each image it names is registered in
// SetUp, so the skin's images are present before any slider is built.
constexpr const char* kSliderSkin =
    "railtop = 'ui/rt.png', railmiddle = 'ui/rm.png', railbottom = 'ui/rb.png', "
    "graphics = { 'ui/t.png' }";

// Every test builds the screen through the window script over the headless display and reads it
// back through the Lua globals the screen registers and through its child windows.
class SelectPlayerTest : public fwtest::FrameworkDisplayTest
{
protected:
    // Window types and images go in before any test runs script, since Open names the
    // "SelectPlayerWindow", "Button" and "Slider" types and the slider skin's four image names.
    void SetUp() override
    {
        FrameworkDisplayTest::SetUp();
        SetConfig("encryptionkey", "Tk7pQ2mW9xLr");
        // The active source is set through a static call, so TearDown clears it again to keep it
        // from reaching later tests.
        WindowManager::SetActiveSource([] { return true; });
        mManager->RegisterWindowType("SelectPlayerWindow", &TSelectPlayer::Create);
        mManager->RegisterWindowType("Button", &TVButton::Create);
        mManager->RegisterWindowType("Slider", &Slider::Create);
        Image("ui/rt.png", 8, 6, 0xFFFF0000);
        Image("ui/rm.png", 8, 4, 0xFF00FF00);
        Image("ui/rb.png", 8, 6, 0xFF0000FF);
        Image("ui/t.png", 12, 20, 0xFFFFFFFF);
        // Made only after the config value and window types are in place; TearDown resets it
        // before the display goes, reversing this order.
        mSettings = std::make_unique<Settings>();
    }
    void TearDown() override
    {
        mSettings.reset();
        WindowManager::SetActiveSource(nullptr);
        FrameworkDisplayTest::TearDown();
    }
    // Runs a chunk of Lua in the manager's script; every profile change and screen call in these
    // tests goes through here.
    void Run(const std::string& code) { mManager->GetScript()->DoLuaString(code.c_str()); }
    // Reads any Lua value as a string by assigning it to the global _r first, so a number such as
    // the unselected user comes back as "-1".
    std::string Str(const std::string& expr)
    {
        Run("_r = " + expr);
        return mManager->GetScript()->GetGlobalString("_r").c_str();
    }
    // Profiles are named by single letters from 'a' on, one per call, so Profiles(3) makes "a",
    // "b" and "c".
    void Profiles(int count)
    {
        for (int i = 0; i < count; ++i)
            Run(std::string("CreateNewUser('") + char('a' + i) + "')");
    }
    // `rows` row buttons; the slider and "delete" / "select" unless `extra` replaces them.
    TSelectPlayer* Open(int rows, const std::string& max = "kMaxProfileButtons = 5",
                        const std::string& extra = "")
    {
        // Each row is 100 by 30 at y = 40 * i, so Open(2) places button0 at y 0 and button1 at y
        // 40.
        std::string children;
        for (int i = 0; i < rows; ++i)
            children += "Button{ name = 'button" + std::to_string(i) +
                        "', y = " + std::to_string(40 * i) +
                        ", w = 100, h = 30, text = '#', font = { '', 12 } }, ";
        children += extra.empty() ? std::string("Button{ name = 'delete' }, "
                                                "Button{ name = 'select' }, Slider{ name = "
                                                "'slider', x = 300, w = 20, h = 300, ") +
                                        kSliderSkin + " }, "
                                  : extra;
        // The max statement runs before the window is built, so the screen reads the given
        // kMaxProfileButtons when it is created inside the modal "m".
        Run(max + " PushModal('m') SelectPlayerWindow{ name = 'sp', " + children + "}()");
        return Screen();
    }
    TSelectPlayer* Screen()
    {
        // Null when there is no modal, no "sp" under it, or "sp" is not a TSelectPlayer, which
        // lets tests assert on a failed build.
        TWindow* modal = mManager->GetTopModal();
        TWindow* window = modal != nullptr ? modal->FindChild("sp", kAnyDepth) : nullptr;
        if (window == nullptr || !window->IsKindOf(TSelectPlayer::GetClassId()))
            return nullptr;
        return static_cast<TSelectPlayer*>(window);
    }
    // Searches at any depth under the current screen, so the row buttons, "delete", "select" and
    // the slider are all found by name.
    TWindow* Child(const char* name) { return Screen()->FindChild(name, kAnyDepth); }
    bool Shown(const char* name) { return (Child(name)->GetFlags() & kWindowVisible) != 0; }
    // Each row as its label, "*" before a toggled one, "-" for a hidden one.
    std::string Rows()
    {
        std::string out;
        // Walks only GetMaxButtons rows, so rows present past the screen's bound are left out of
        // the string.
        for (uint32_t i = 0; i < Screen()->GetMaxButtons(); ++i)
        {
            auto* row = static_cast<TVButton*>(Child(("button" + std::to_string(i)).c_str()));
            if (i != 0)
                out += ' ';
            if ((row->GetFlags() & kWindowVisible) == 0)
                out += '-';
            else
                out += std::string(row->IsOn() ? "*" : "") +
                       (row->GetCaption() ? row->GetCaption()->GetText().c_str() : "<no caption>");
        }
        return out;
    }
    // The slider's value runs from 0 at the first possible top row to 1 at the last.
    float SliderValue() { return static_cast<Slider*>(Child("slider"))->GetValue(); }
    void MoveSlider(float value)
    {
        static_cast<Slider*>(Child("slider"))->SetValue(value);
        // The slider posts its change message rather than calling the screen, so dispatching here
        // is what lets the rows follow before the next check.
        mManager->DispatchMessages();
    }
    void Press(const char* name)
    {
        // A press is posted to the button's parent, as a button would, and dispatched at once so
        // its effect is visible right after the call.
        mManager->PostMessage(new TMessage(kButtonPress, TString(name), Child(name)->GetParent()));
        mManager->DispatchMessages();
    }
    // Searches the whole captured log, so it matches text from anywhere earlier in the test.
    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
    std::string Error(const char* message, int line)
    {
        // Builds the exact error line the screen logs: the message, the "selectplayer" file tag
        // and the given line value.
        return std::string("ERROR:") + message +
               "   FILE:selectplayer LINE:" + std::to_string(line);
    }

    // Owned by the fixture for the whole test; its prefs are written directly to set or clear
    // "curuser".
    std::unique_ptr<Settings> mSettings;
};

TEST_F(SelectPlayerTest, NoProfilesHidesEverythingAndTheSliderFollowsCurUser)
{
    TSelectPlayer* screen = Open(5);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMaxButtons(), 5u);
    EXPECT_EQ(Rows(), "- - - - -");
    EXPECT_FALSE(Shown("delete"));
    EXPECT_FALSE(Shown("select"));
    // No "curuser": the unsigned top row equals count - N, so the slider is at the end.
    EXPECT_EQ(Str("GetCurrentSelectedUser()"), "-1");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), "");
    EXPECT_EQ(SliderValue(), 1.0f);
    // The slider's echo of its own value arrives here and still shows no row, as there is no
    // profile to place.
    mManager->DispatchMessages();
    EXPECT_EQ(Rows(), "- - - - -");

    // With "curuser" forced to 0, SetSelectedPlayer puts the slider at the start and reports user
    // 0 even though no profile exists.
    mSettings->GetPrefs()->SetInt("curuser", 0, -1, true);
    Run("SetSelectedPlayer()");
    EXPECT_EQ(SliderValue(), 0.0f);
    EXPECT_EQ(Str("GetCurrentSelectedUser()"), "0");
}

TEST_F(SelectPlayerTest, FewerProfilesThanRowsThenOneDeleted)
{
    Profiles(3);
    Run("SetCurrentUser(1)");
    TSelectPlayer* screen = Open(5);
    EXPECT_EQ(Rows(), "a *b c - -");
    EXPECT_TRUE(Shown("delete"));
    EXPECT_TRUE(Shown("select"));
    EXPECT_EQ(SliderValue(), 0.0f);
    // All three profiles fit in five rows, so scrolling down leaves the top at 0.
    Run("MoveTopPlayerDown()");
    EXPECT_EQ(screen->GetTopIndex(), 0u);
    // Step 1.0: even the far end of the slider keeps the top row.
    MoveSlider(1.0f);
    EXPECT_EQ(screen->GetTopIndex(), 0u);

    // Deleting profile 0 shifts "b" into the first row, and it stays the selection after the
    // refresh.
    Run("DeleteUser(0) SetSelectedPlayer() SetPlayerChoices()");
    EXPECT_EQ(Rows(), "*b c - - -");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), "b");
}

TEST_F(SelectPlayerTest, MoreProfilesWithTheLastCurrentScrollByScriptAndTheEchoKeepsTheRows)
{
    Profiles(7); // the last one made is current
    TSelectPlayer* screen = Open(5);
    // With 7 profiles and 5 rows the top is 7 - 5 = 2, so the current "g" sits on the last row and
    // the slider is at 1.0.
    EXPECT_EQ(screen->GetTopIndex(), 2u);
    EXPECT_EQ(Rows(), "c d e f *g");
    EXPECT_EQ(SliderValue(), 1.0f);
    EXPECT_EQ(Str("GetCurrentSelectedUser()"), "6");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), "g");

    Run("MoveTopPlayerUp()");
    // There are three top rows (0, 1, 2), so each scroll step is 0.5 on the slider; the slider
    // moves at once, but the rows change only when its echo is dispatched.
    EXPECT_FLOAT_EQ(SliderValue(), 0.5f);
    mManager->DispatchMessages(); // the slider's own change message comes back
    EXPECT_EQ(screen->GetTopIndex(), 1u);
    EXPECT_EQ(Rows(), "b c d e f");
    Run("MoveTopPlayerUp()");
    mManager->DispatchMessages();
    EXPECT_EQ(SliderValue(), 0.0f);
    EXPECT_EQ(Rows(), "a b c d e");
    // Already at the top, a further scroll up leaves the top index at 0.
    Run("MoveTopPlayerUp()");
    EXPECT_EQ(screen->GetTopIndex(), 0u);

    // Three steps down from the top stop at the last top row, 2.
    Run("MoveTopPlayerDown() MoveTopPlayerDown() MoveTopPlayerDown()");
    mManager->DispatchMessages();
    EXPECT_EQ(screen->GetTopIndex(), 2u);
    EXPECT_EQ(SliderValue(), 1.0f);
}

TEST_F(SelectPlayerTest, TheSliderScrollsTheRowsAndStaysWherePut)
{
    Profiles(7);
    Run("SetCurrentUser(0)");
    TSelectPlayer* screen = Open(5);
    // A value of 0.5 over top rows 0 to 2 gives top 1, and the slider keeps the value it was set
    // to.
    MoveSlider(0.5f);
    EXPECT_EQ(Rows(), "b c d e f");
    EXPECT_FLOAT_EQ(SliderValue(), 0.5f);
    MoveSlider(1.0f);
    EXPECT_EQ(Rows(), "c d e f g");
    // A third of the way gives 2 / 3 of a row, and the top goes to 0, not up to 1.
    MoveSlider(1.0f / 3.0f);
    EXPECT_EQ(Rows(), "*a b c d e");
    EXPECT_EQ(screen->GetTopIndex(), 0u);
}

TEST_F(SelectPlayerTest, ARowPressSelectsWithoutReachingTheScriptOtherPressesDo)
{
    Profiles(7);
    TSelectPlayer* screen = Open(5);
    ASSERT_EQ(screen->GetTopIndex(), 2u);
    // The slider echo left by opening is drained and the queue emptied first, so only the presses
    // below are counted.
    mManager->DispatchMessages();
    Run("gMessageQueue = {}");
    // The top is 2, so the third row is profile 2 + 2 = 4, "e"; the screen handles the press
    // itself and queues nothing for the script.
    Press("button2");
    EXPECT_EQ(Str("GetCurrentSelectedUser()"), "4");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), "e");
    EXPECT_EQ(Str("table.getn(gMessageQueue)"), "0");
    // A press on a button that is not a row reaches the script's queue.
    Press("delete");
    EXPECT_EQ(Str("table.getn(gMessageQueue)"), "1");
}

TEST_F(SelectPlayerTest, NoCurrentProfileHidesTheRowsUntilTheSliderEchoBringsThemBack)
{
    Profiles(7);
    // No current profile: the screen opens with every row hidden and the slider at the end.
    mSettings->GetPrefs()->SetInt("curuser", -1, -1, true);
    TSelectPlayer* screen = Open(5);
    EXPECT_EQ(Rows(), "- - - - -");
    EXPECT_EQ(SliderValue(), 1.0f);
    // Only the slider's echo places the rows, at top 2, while still leaving nothing selected.
    mManager->DispatchMessages();
    EXPECT_EQ(screen->GetTopIndex(), 2u);
    EXPECT_EQ(Rows(), "c d e f g");
    EXPECT_EQ(Str("GetCurrentSelectedUser()"), "-1");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), "");
}

TEST_F(SelectPlayerTest, EmptyAndLongNamesAreShownAsStored)
{
    const std::string longName(300, 'x');
    // The empty name is profile 0 and current, so its row shows just the "*" mark before the
    // separating space.
    Run("CreateNewUser('') CreateNewUser('" + longName + "') SetCurrentUser(0)");
    Open(5);
    EXPECT_EQ(Rows(), "* " + longName + " - - -");
    Press("button1");
    EXPECT_EQ(Str("GetSelectedPlayerName()"), longName);
}

TEST_F(SelectPlayerTest, RowCountIsTheGlobalBoundedByTheRowsPresent)
{
    Profiles(3);
    // Two rows are present against a global of 5, so the bound is 2 and the missing third row is
    // logged.
    EXPECT_EQ(Open(2, "kMaxProfileButtons = 5")->GetMaxButtons(), 2u);
    EXPECT_TRUE(Logged("has no row button 'button2'"));
    // With three profiles and the last made current, the top is 3 - 2 = 1 and "c" is toggled.
    EXPECT_EQ(Rows(), "b *c");
    Run("PopModal()");
    mManager->DispatchMessages();
    // A huge global is cut to the three rows present.
    EXPECT_EQ(Open(3, "kMaxProfileButtons = 2147483647")->GetMaxButtons(), 3u);
    Run("PopModal()");
    // A negative or nil global leaves no rows at all, the negative value being logged.
    EXPECT_EQ(Open(3, "kMaxProfileButtons = -4")->GetMaxButtons(), 0u);
    EXPECT_TRUE(Logged("kMaxProfileButtons is -4"));
    Run("PopModal()");
    EXPECT_EQ(Open(3, "kMaxProfileButtons = nil")->GetMaxButtons(), 0u);
    // With no row shown, "delete" stays hidden too.
    EXPECT_FALSE(Shown("delete")); // shown only while a row is
}

TEST_F(SelectPlayerTest, DamagedLayoutsReportAndCarryOn)
{
    Profiles(2);
    Run("SetCurrentUser(0)");
    // A row of the wrong kind ends the rows; no "delete", "select" or slider.
    Open(1, "kMaxProfileButtons = 3",
         "Slider{ name = 'button1', " + std::string(kSliderSkin) + " }, ");
    // Rows are taken in order and stop at the first one that is not a button, so only button0
    // counts against the global of 3.
    EXPECT_EQ(Screen()->GetMaxButtons(), 1u);
    EXPECT_TRUE(Logged("'button1' is a Slider, not a button"));
    EXPECT_TRUE(Logged("has no window 'delete'"));
    EXPECT_TRUE(Logged("has no window 'select'"));
    EXPECT_TRUE(Logged(Error("window", 204)));
    EXPECT_EQ(Rows(), "*a");
    // With one row and two profiles, scrolling by script still works without a slider.
    Run("MoveTopPlayerDown()");
    EXPECT_EQ(Rows(), "b");

    // A change message naming nothing, or a window that is no slider.
    mManager->PostMessage(new TMessage(kSliderValChanged, TString("nothing"), Screen()));
    mManager->DispatchMessages();
    EXPECT_TRUE(Logged(Error("window", 146)));
    mManager->PostMessage(new TMessage(kSliderValChanged, TString("button0"), Screen()));
    mManager->DispatchMessages();
    EXPECT_TRUE(Logged(Error("slider", 154)));
    EXPECT_EQ(Rows(), "b");

    Run("PopModal()");
    // A "slider" child that is a button is logged when the screen is built.
    Open(2, "kMaxProfileButtons = 2", "Button{ name = 'slider' }, ");
    EXPECT_TRUE(Logged(Error("slider", 212)));
}

TEST_F(SelectPlayerTest, GlobalsAreClearedOnlyByTheScreenHoldingThem)
{
    Profiles(1);
    // Each screen registers the same script functions; the later one owns them.
    TSelectPlayer* first = Open(1);
    TSelectPlayer* second = new TSelectPlayer(); // takes the names over
    first->GetParent()->RemoveChild(first);
    delete first;
    // Deleting the first screen leaves the functions in place, since the second now owns them.
    EXPECT_EQ(Str("type(SetPlayerChoices)"), "function");
    delete second;
    // Once the owner is deleted, all six functions are gone from the script.
    for (const char* name : {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName",
                             "MoveTopPlayerUp", "MoveTopPlayerDown", "SetSelectedPlayer"})
        EXPECT_EQ(Str(std::string("type(") + name + ")"), "nil") << name;
}

} // namespace

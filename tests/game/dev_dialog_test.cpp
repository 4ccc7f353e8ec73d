// The developer's "DevShowDialog": bound only with dev=1, it shows the named in-scene dialog under
// the top window and runs its statement with the callback's value; other names are refused.
#include "game/dev_dialog.h"

#include "framework/adventure/dialog/gameplay_dialog.h"
#include "framework/framework_display_support.h"
#include "framework/screens/game_window.h"
#include "platform/config/config.h"
#include "ui/modal_window.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Fixture that registers the two window types the test's Lua code builds, and an image for the
// dialog's style.
class DevDialogTest : public fwtest::FrameworkDisplayTest
{
protected:
    void SetUp() override
    {
        FrameworkDisplayTest::SetUp();
        // Returns before touching mManager if the base setup failed fatally.
        if (HasFatalFailure())
            return;
        mManager->RegisterWindowType("GameplayDialog", &GameplayDialog::Create);
        mManager->RegisterWindowType("GameWindow", &GameWindow::Create);
        Image("dlg/box.png", 40, 20, 0xFF204080);
    }
    void TearDown() override
    {
        // Sets dev back to 0 because the test switches it to 1 before binding.
        SetConfig("dev", "0");
        FrameworkDisplayTest::TearDown();
    }
    void Do(const std::string& code) { mManager->GetScript()->DoLuaString(code.c_str()); }
    // Wraps the expression in tostring and reads it back through the global _g, so an unset global
    // comes back as "nil" and a type() result as its name.
    std::string Global(const char* name)
    {
        Do(std::string("_g = tostring(") + name + ")");
        return mManager->GetScript()->GetGlobalString("_g").c_str();
    }
};

TEST_F(DevDialogTest, BoundOnlyInDevelopmentAndShowsTheNamedDialog)
{
    lua_State* L = mManager->GetScript()->GetState();
    SetConfig("dev", "0");
    BindDevFunctions(L);
    EXPECT_EQ(Global("DevShowDialog"), "nil");
    SetConfig("dev", "1");
    BindDevFunctions(L);
    EXPECT_EQ(Global("type(DevShowDialog)"), "function");

    // The dialog 'help' sits inside 'inner', under the modal window 'screen', so it is not the top
    // window.
    Do("PushModal('screen') GameWindow{ name = 'screen', w = 800, h = 600, GameWindow{ "
       "name = 'inner', GameplayDialog{ name = 'help', image = 'dlg/box.png', timefade = 50 } } "
       "}()");
    // The statement's %d is filled with the callback's value: closed ends as 10, so the value
    // given here is 0 ("0 + 10").
    Do("shown = DevShowDialog('help', 'closed = %d + 10')");
    EXPECT_EQ(Global("shown"), "true");
    auto* dialog = static_cast<GameplayDialog*>(mManager->GetRoot()->FindChild("help", kAnyDepth));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetState(), GameplayDialog::kFadingIn);
    // Eight steps of 10 (80) pass the timefade of 50, so the fade-in ends before the dialog is
    // hidden.
    for (int i = 0; i < 8; ++i)
        Step(10, [&] { dialog->Update(); });
    Do("HideDialog('ok')");
    for (int i = 0; i < 8; ++i)
        Step(10, [&] { dialog->Update(); });
    EXPECT_EQ(Global("closed"), "10");

    // 'nothing' matches no window and 'inner' is not a GameplayDialog; both calls return false and
    // each logs the error once, hence the count of 2.
    Do("missing = DevShowDialog('nothing', 'x = 1')");
    EXPECT_EQ(Global("missing"), "false");
    Do("other = DevShowDialog('inner', 'x = 1')");
    EXPECT_EQ(Global("other"), "false");
    EXPECT_EQ(rendertest::CountOf(Log(), "ERROR: DevShowDialog: no GameplayDialog named"), 2);

    // Unbinding removes the global that binding with dev = 1 created.
    UnbindDevFunctions(L);
    EXPECT_EQ(Global("DevShowDialog"), "nil");
}

} // namespace

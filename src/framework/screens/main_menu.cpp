// The main menu screen's greeting.
#include "framework/screens/main_menu.h"

#include "framework/core/settings.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/text/text_markup.h"
#include "script/lua_bind.h"
#include "script/window_script_seam.h"
#include "ui/text_window.h"

namespace
{
// The script name under which SetWelcomeName is bound for this menu.
const char kSetWelcomeName[] = "SetWelcomeName";
// The text the string table is compared against to tell that a label is missing.
const char kMissingText[] = "#####";
} // namespace

TMainMenu::TMainMenu()
{
    // mBound records whether the bind happened, so the destructor unbinds only in that case.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, kSetWelcomeName, this, &TMainMenu::SetWelcomeName);
        mBound = true;
    }
}

TMainMenu::~TMainMenu()
{
    if (mBound)
        if (lua_State* L = GetWindowScriptState())
            LuaUnbindMemberIfBound(L, kSetWelcomeName, this);
}

TWindow* TMainMenu::Create()
{
    return new TMainMenu();
}

TClassId TMainMenu::GetClassId()
{
    return reinterpret_cast<TClassId>(&TMainMenu::Create);
}

void TMainMenu::SetWelcomeName()
{
    TWindow* welcome = FindChild("welcome", kAnyDepth);
    // The early returns above and below leave the table's quiet setting untouched.
    if (welcome == nullptr)
        return;
    TApplication* app = TApplication::Get();
    TStringTable* table = app != nullptr ? app->GetStringTable() : nullptr;
    if (table == nullptr)
        return;
    // Probing for "welcomeempty" must not log a missing label.
    table->SetQuiet(true);
    const TString name =
        Settings::Instance() != nullptr ? Settings::Instance()->GetCurrentUserName() : TString();
    // The empty-name greeting is used only when the table has it and no user name is set;
    // otherwise "welcome" gets the escaped name, which is empty when there is no name.
    const bool useEmpty =
        table->GetString("welcomeempty") != TString(kMissingText) && name.Length() == 0;
    // The name is the player's text, drawn as typed: neither mark-up nor a label's reference.
    const TString text = useEmpty ? table->GetString("welcomeempty")
                                  : table->GetString("welcome", markup::Escape(name));
    // A "welcome" child that is not a text window gets nothing, but the table is still made loud
    // again.
    if (welcome->IsKindOf(TText::GetClassId()))
        static_cast<TText*>(welcome)->SetText(text);
    table->SetQuiet(false);
}

// Reading the cut-scene tables: checked numbers, array lengths and localized texts.
#include "game/cutscenes/cutscene_keys.h"

#include "platform/shell/application.h"
#include "platform/log.h"
#include "platform/strings/string_table.h"
#include "script/lauxlib.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace cutscene
{

// When PushField fails, def is returned without a log and nothing is left on the stack; otherwise
// the pushed value is popped before returning, so the Lua stack ends where it began.
double ReadNumber(const TLuaTable& table, const char* key, double def, const char* owner)
{
    if (!table.PushField(key))
        return def;
    lua_State* L = table.GetState();
    // lua_isnumber also accepts strings that convert to numbers, and lua_tonumber converts them,
    // so "12" reads as 12.
    const bool number = lua_isnumber(L, -1) != 0;
    const double value = number ? lua_tonumber(L, -1) : def;
    lua_pop(L, 1);
    if (!number)
        Log("%s: '%s' is not a number", owner, key);
    return value;
}

int32_t ReadInt(const TLuaTable& table, const char* key, int32_t def, const char* owner)
{
    const double value = ReadNumber(table, key, def, owner);
    // NaN gives 0, not def, because the clamp and cast below have no meaningful result for it.
    if (std::isnan(value))
        return 0;
    // Truncates first, then clamps to the int32 range so the cast cannot overflow: 3.9 gives 3,
    // -3.9 gives -3, and 1e12 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

int32_t ArrayLength(const TLuaTable& table)
{
    lua_State* L = table.GetState();
    table.Push();
    // The table is pushed only to measure it; the pop keeps the stack balanced whether or not it
    // was a table.
    const int32_t n = lua_istable(L, -1) ? luaL_getn(L, -1) : 0;
    lua_pop(L, 1);
    return n;
}

TString LocalizedText(const TString& label)
{
    TApplication* application = TApplication::Get();
    TStringTable* strings = application != nullptr ? application->GetStringTable() : nullptr;
    // Without an application or a string table, the label comes back unchanged.
    return strings != nullptr ? strings->GetString(label) : label;
}

} // namespace cutscene

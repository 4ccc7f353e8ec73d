// Registry-anchored script values: the wrappers' constructors and destructors, table getters and
// setters, iteration, and the string helpers the call adapters use.
#include "script/lua_object_wrapper.h"

#include "script/script.h"

// Takes the value on top of the stack into the registry, keyed by this object's address, and pops
// it. The caller must push the value first, so each wrapper anchors exactly one value for its
// lifetime.
TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : mState(L)
{
    lua_pushlightuserdata(L, this);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Removing the registry entry lets the collector reclaim the value once nothing else refers to it.
TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

// Pushes the anchored value; every caller pops it again to keep the stack balanced.
void TLuaObjectWrapper::Push() const
{
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(mState, LUA_REGISTRYINDEX);
}

bool TLuaObjectWrapper::IsTable() const
{
    Push();
    const bool table = lua_istable(mState, -1);
    lua_pop(mState, 1);
    return table;
}

TString TLuaObjectWrapper::ToString() const
{
    Push();
    TString text = LuaGetString(mState, -1);
    lua_pop(mState, 1);
    return text;
}

// Hands this object to the running script for later deletion. With no light userdata under
// "_SCRIPT", nothing is queued and false comes back, leaving deletion to whoever holds the
// pointer.
bool TLuaObjectWrapper::DeleteLater()
{
    lua_pushstring(mState, "_SCRIPT");
    lua_rawget(mState, LUA_GLOBALSINDEX);
    TScript* script = lua_islightuserdata(mState, -1)
                          ? static_cast<TScript*>(lua_touserdata(mState, -1))
                          : nullptr;
    lua_pop(mState, 1);
    if (script == nullptr)
        return false;
    script->QueueDelete(this);
    return true;
}

TLuaTable* TLuaTable::Wrap(lua_State* L, int idx)
{
    // The value at idx is copied first because the constructor pops the value it anchors.
    lua_pushvalue(L, idx);
    TLuaTable* table = new TLuaTable(L);
    table->DeleteLater();
    return table;
}

// Replaces the key on top with the wrapped value's entry for it, so the stack goes from key to
// value. It goes through lua_gettable, so "__index" can answer.
void TLuaTable::IndexWithKeyOnTop() const
{
    Push();
    int type = lua_type(mState, -1);
    // Only values that can be indexed are asked: the getters never raise for a wrapper over a
    // value that is not a table.
    if (type == LUA_TTABLE || type == LUA_TUSERDATA)
    {
        // The stack holds key, object; swapping gives object, key, and gettable then leaves
        // object, value.
        lua_insert(mState, -2);
        lua_gettable(mState, -2);
        lua_remove(mState, -2);
    }
    else
    {
        lua_pop(mState, 2);
        lua_pushnil(mState);
    }
}

// A nil result counts as absent and is popped. Any other value, false included, stays on top for
// the caller to pop.
bool TLuaTable::PushFieldWithKeyOnTop() const
{
    IndexWithKeyOnTop();
    if (lua_isnil(mState, -1))
    {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushField(const char* key) const
{
    lua_pushstring(mState, key);
    return PushFieldWithKeyOnTop();
}

bool TLuaTable::PushIndex(double key) const
{
    lua_pushnumber(mState, key);
    return PushFieldWithKeyOnTop();
}

TString TLuaTable::GetString(const char* key, const TString& def) const
{
    if (!PushField(key))
        return def;
    TString value = LuaGetString(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TString TLuaTable::GetStringAt(double key, const TString& def) const
{
    if (!PushIndex(key))
        return def;
    TString value = LuaGetString(mState, -1);
    lua_pop(mState, 1);
    return value;
}

// A field that is present but not convertible gives 0 from lua_tonumber, not def; only a missing
// field gives def.
double TLuaTable::GetNumber(const char* key, double def) const
{
    if (!PushField(key))
        return def;
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

double TLuaTable::GetNumberAt(double key, double def) const
{
    if (!PushIndex(key))
        return def;
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

bool TLuaTable::GetBool(const char* key, bool def) const
{
    if (!PushField(key))
        return def;
    bool value = lua_toboolean(mState, -1) != 0;
    lua_pop(mState, 1);
    return value;
}

// The returned wrapper takes the field off the stack and is owned by the caller, who must delete
// it.
TLuaTable* TLuaTable::GetTable(const char* key) const
{
    if (!PushField(key))
        return nullptr;
    if (!lua_istable(mState, -1))
    {
        lua_pop(mState, 1);
        return nullptr;
    }
    return new TLuaTable(mState);
}

TLuaTable* TLuaTable::GetTableAt(double key) const
{
    if (!PushIndex(key))
        return nullptr;
    if (!lua_istable(mState, -1))
    {
        lua_pop(mState, 1);
        return nullptr;
    }
    return new TLuaTable(mState);
}

// Takes ownership of table and deletes it. Numeric slots 1 to 4 fill x, y, z and w, so {1, 2} with
// def (0,0,0,1) gives (1,2,0,1).
TVec4 TLuaTable::Vec4FromTable(TLuaTable* table, const TVec4& def) const
{
    if (table == nullptr)
        return def;
    TVec4 value(static_cast<float>(table->GetNumberAt(1, def.x)),
                static_cast<float>(table->GetNumberAt(2, def.y)),
                static_cast<float>(table->GetNumberAt(3, def.z)),
                static_cast<float>(table->GetNumberAt(4, def.w)));
    delete table;
    return value;
}

TVec4 TLuaTable::GetVec4(const TString& key, const TVec4& def) const
{
    return Vec4FromTable(GetTable(key.c_str()), def);
}

TVec4 TLuaTable::GetVec4At(double key, const TVec4& def) const
{
    return Vec4FromTable(GetTableAt(key), def);
}

// Writes through lua_settable, so "__newindex" can intercept. A wrapper over anything other than a
// table is left unchanged.
void TLuaTable::ClearField(const TString& key)
{
    Push();
    if (lua_istable(mState, -1))
    {
        lua_pushstring(mState, key.c_str());
        lua_pushnil(mState);
        lua_settable(mState, -3);
    }
    lua_pop(mState, 1);
}

void TLuaTable::SetString(const TString& key, const TString& value)
{
    Push();
    if (lua_istable(mState, -1))
    {
        lua_pushstring(mState, key.c_str());
        LuaPushString(mState, value);
        lua_settable(mState, -3);
    }
    lua_pop(mState, 1);
}

void TLuaTable::SetNumber(const TString& key, double value)
{
    Push();
    if (lua_istable(mState, -1))
    {
        lua_pushstring(mState, key.c_str());
        lua_pushnumber(mState, value);
        lua_settable(mState, -3);
    }
    lua_pop(mState, 1);
}

// Steps one pair. Pass a null key to start; each call deletes the previous key wrapper and stores
// a new one, and the returned value wrapper belongs to the caller. At the end both come back null.
TLuaTable* TLuaTable::Next(TLuaObjectWrapper** key) const
{
    Push();
    if (*key != nullptr)
        (*key)->Push();
    else
        lua_pushnil(mState);
    // The old key's value is already on the stack, so dropping its registry anchor here does not
    // lose it.
    delete *key;
    *key = nullptr;
    if (!lua_istable(mState, -2))
    {
        lua_pop(mState, 2);
        return nullptr;
    }
    // On 0, lua_next has popped the key, leaving only the table.
    if (lua_next(mState, -2) == 0)
    {
        lua_pop(mState, 1);
        return nullptr;
    }
    // Stack: table, key, value.
    TLuaTable* value = new TLuaTable(mState);
    *key = new TLuaObjectWrapper(mState);
    // The two constructors popped the value and then the key, so only the table remains.
    lua_pop(mState, 1);
    return value;
}

// lua_strlen is used so text with embedded zero bytes keeps its full length. A value that is
// neither string nor number gives an empty text.
TString LuaGetString(lua_State* L, int idx)
{
    const char* text = lua_tostring(L, idx);
    if (text == nullptr)
        return TString();
    return TString(text, static_cast<unsigned>(lua_strlen(L, idx)));
}

void LuaPushString(lua_State* L, const TString& text)
{
    // lua_pushstring stops at the first zero byte of the text.
    lua_pushstring(L, text.c_str());
}

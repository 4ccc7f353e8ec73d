// Registry-anchored wrappers: lifetime of the anchored value, table getters with their defaults,
// setters, iteration and the queue that deletes wrapped arguments.
#include "script/lauxlib.h"
#include "script/lua_object_wrapper.h"
#include "script/lualib.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Fixture giving each test a fresh state with only the base library opened. Wrappers declared in a
// test body are destroyed before TearDown, so their registry cleanup still runs on a live state.
class WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = lua_open();
        luaopen_base(L);
        // Opening the base library can leave values on the stack; emptying it lets every
        // lua_gettop check count only what the wrappers leave behind.
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }

    // Evaluates an expression and leaves its value on the stack.
    void Eval(const std::string& expr)
    {
        // Prefixing "return" makes any expression a chunk whose single result pcall keeps, with
        // nresults 1; an expression yielding nothing still leaves one nil.
        std::string code = "return " + expr;
        // ASSERT inside a void helper returns only from Eval, so the test carries on with whatever
        // the stack holds.
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=expr"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    }

    std::unique_ptr<TLuaTable> Table(const std::string& expr)
    {
        Eval(expr);
        // The TLuaTable constructor pops the evaluated value, so this leaves the stack as it was
        // before Eval.
        return std::make_unique<TLuaTable>(L);
    }

    // Whether the registry still holds an entry under this address.
    bool Anchored(const void* key)
    {
        lua_pushlightuserdata(L, const_cast<void*>(key));
        // rawget bypasses any registry metatable, so a nil here means the entry was removed rather
        // than hidden.
        lua_rawget(L, LUA_REGISTRYINDEX);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return present;
    }

    lua_State* L = nullptr;
};

TEST_F(WrapperTest, ConstructorTakesTheTopValueIntoTheRegistryUnderItsAddress)
{
    // The number under the string shows the constructor pops the top value alone: the stack goes
    // from [1, "held"] to [1].
    lua_pushnumber(L, 1);
    lua_pushstring(L, "held");
    auto* wrapper = new TLuaObjectWrapper(L);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pushlightuserdata(L, wrapper);
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_STREQ(lua_tostring(L, -1), "held");
    lua_pop(L, 1);
    wrapper->Push();
    EXPECT_STREQ(lua_tostring(L, -1), "held");
    lua_pop(L, 1);
    EXPECT_STREQ(wrapper->ToString().c_str(), "held");
    // The address is kept as a plain key before delete, because Anchored needs it after the object
    // is gone.
    const void* address = wrapper;
    delete wrapper;
    EXPECT_FALSE(Anchored(address));
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(WrapperTest, ValueStaysAliveWhateverTheScriptDoes)
{
    Eval("{ v = 5 }");
    TLuaTable table(L);
    // Eval leaves the result of collectgarbage on the stack; the pop removes it, so the registry
    // is the table's only anchor during the collection.
    Eval("collectgarbage()");
    lua_pop(L, 1);
    EXPECT_EQ(table.GetNumber("v", 0), 5);
}

TEST_F(WrapperTest, TwoWrappersOverOneTableAreIndependent)
{
    Eval("{ a = 1 }");
    // The duplicate lets each constructor pop its own copy; each wrapper anchors under its own
    // address, so deleting the first leaves the second's entry in place.
    lua_pushvalue(L, -1);
    auto* first = new TLuaTable(L);
    TLuaTable second(L);
    delete first;
    EXPECT_EQ(second.GetNumber("a", 0), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, ToStringConvertsNumbersAndGivesEmptyForOtherValues)
{
    lua_pushnumber(L, 12);
    TLuaObjectWrapper number(L);
    EXPECT_STREQ(number.ToString().c_str(), "12");
    lua_newtable(L);
    TLuaObjectWrapper table(L);
    EXPECT_EQ(table.ToString().Length(), 0);
}

TEST_F(WrapperTest, GetNumberConvertsLikeTheScriptEngine)
{
    auto t = Table("{ x = '12' }");
    EXPECT_EQ(t->GetNumber("x", 7), 12);
    auto u = Table("{ x = true }");
    // A present but non-numeric value gives 0, not the default; only a missing key gives 7.
    EXPECT_EQ(u->GetNumber("x", 7), 0);
    auto v = Table("{}");
    EXPECT_EQ(v->GetNumber("x", 7), 7);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, GettersByKeyAndIndexWithDefaults)
{
    auto t = Table("{ name = 'box', flag = false, on = 1, [1] = 'first', [2] = 2.5 }");
    EXPECT_STREQ(t->GetString("name", "none").c_str(), "box");
    EXPECT_STREQ(t->GetString("missing", "none").c_str(), "none");
    EXPECT_STREQ(t->GetStringAt(1, "x").c_str(), "first");
    // The number 2.5 comes back converted to the text "2.5" rather than the default.
    EXPECT_STREQ(t->GetStringAt(2, "x").c_str(), "2.5");
    EXPECT_STREQ(t->GetStringAt(3, "x").c_str(), "x");
    EXPECT_EQ(t->GetNumberAt(2, 0), 2.5);
    EXPECT_EQ(t->GetNumberAt(9, -1), -1);
    EXPECT_FALSE(t->GetBool("flag", true));
    EXPECT_TRUE(t->GetBool("on", false));
    // A missing key gives the default, true here, while a present false gives false.
    EXPECT_TRUE(t->GetBool("missing", true));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, PushFieldLeavesTheValueOnlyWhenPresent)
{
    auto t = Table("{ a = 'v', [3] = 'three' }");
    EXPECT_TRUE(t->PushField("a"));
    EXPECT_STREQ(lua_tostring(L, -1), "v");
    lua_pop(L, 1);
    // On a miss nothing is pushed, which the final gettop of 0 confirms.
    EXPECT_FALSE(t->PushField("b"));
    EXPECT_TRUE(t->PushIndex(3));
    EXPECT_STREQ(lua_tostring(L, -1), "three");
    lua_pop(L, 1);
    EXPECT_FALSE(t->PushIndex(4));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, GetTableGivesANewWrapperOnlyForTables)
{
    auto t = Table("{ sub = { k = 3 }, list = { { k = 4 } }, text = 'x' }");
    // GetTable hands over a new wrapper that the caller owns, so it is put straight into a
    // unique_ptr.
    std::unique_ptr<TLuaTable> sub(t->GetTable("sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetNumber("k", 0), 3);
    std::unique_ptr<TLuaTable> list(t->GetTable("list"));
    ASSERT_NE(list, nullptr);
    std::unique_ptr<TLuaTable> item(list->GetTableAt(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetNumber("k", 0), 4);
    EXPECT_EQ(t->GetTable("text"), nullptr);
    EXPECT_EQ(t->GetTable("missing"), nullptr);
    EXPECT_EQ(list->GetTableAt(2), nullptr);
    EXPECT_TRUE(sub->IsTable());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, GetVec4FillsMissingEntriesFromTheDefault)
{
    auto t = Table("{ c = { 0.5, 0.25 }, full = { 1, 2, 3, 4 }, n = 5, [1] = { 0.75 } }");
    TVec4 ones(1, 1, 1, 1);
    // Entries 1 and 2 come from the list; z and w are taken from the default: (0.5, 0.25, 1, 1).
    EXPECT_EQ(t->GetVec4("c", ones), TVec4(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(t->GetVec4("full", ones), TVec4(1, 2, 3, 4));
    // A non-table field gives the whole default, not a partial fill.
    EXPECT_EQ(t->GetVec4("n", TVec4(9, 8, 7, 6)), TVec4(9, 8, 7, 6));
    EXPECT_EQ(t->GetVec4("missing", ones), ones);
    // Only x is present, so y, z and w come from the default: (0.75, 0, 0, 1).
    EXPECT_EQ(t->GetVec4At(1, TVec4(0, 0, 0, 1)), TVec4(0.75f, 0, 0, 1));
    EXPECT_EQ(t->GetVec4At(2, ones), ones);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, SettersWriteAndClearFields)
{
    Eval("{ a = 1 }");
    lua_pushvalue(L, -1);
    // The global lets the later script expressions read what the setters wrote through the
    // wrapper.
    lua_setglobal(L, "t");
    TLuaTable t(L);
    t.SetString("s", "text");
    t.SetNumber("n", 4.5);
    t.ClearField("a");
    Eval("t.s");
    EXPECT_STREQ(lua_tostring(L, -1), "text");
    Eval("t.n");
    EXPECT_EQ(lua_tonumber(L, -1), 4.5);
    Eval("t.a");
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(WrapperTest, NextWalksTheListThenEnds)
{
    auto t = Table("{ 10, 20 }");
    TLuaObjectWrapper* key = nullptr;
    // Next writes a new key wrapper through its argument and returns the value wrapped as a table,
    // even when the value is a number.
    std::unique_ptr<TLuaTable> value(t->Next(&key));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->ToString().c_str(), "1");
    EXPECT_STREQ(value->ToString().c_str(), "10");
    // The previous key passed back in is the cursor for the next step.
    value.reset(t->Next(&key));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(key->ToString().c_str(), "2");
    EXPECT_STREQ(value->ToString().c_str(), "20");
    const void* lastKey = key;
    value.reset(t->Next(&key));
    EXPECT_EQ(value, nullptr);
    // At the end Next returns null, deletes the last key itself and clears the pointer, so the
    // caller must not delete it.
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(Anchored(lastKey));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, NextGivesTableValuesAsTables)
{
    auto t = Table("{ { k = 'inner' } }");
    TLuaObjectWrapper* key = nullptr;
    std::unique_ptr<TLuaTable> value(t->Next(&key));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetString("k").c_str(), "inner");
    // Iteration stopped early, so the key wrapper is still the caller's to delete.
    delete key;
}

TEST_F(WrapperTest, IndexingGoesThroughMetamethods)
{
    Eval("setmetatable({}, { __index = function(t, k) return k .. '!' end })");
    TLuaTable t(L);
    // GetString reads through __index, so a key the table lacks still yields "hi!".
    EXPECT_STREQ(t.GetString("hi").c_str(), "hi!");
}

int ReadRaisingField(lua_State* L)
{
    // Argument 1 is the wrapper's address pushed as light userdata by the test below.
    auto* table = static_cast<TLuaTable*>(lua_touserdata(L, 1));
    table->GetNumber("x", 0);
    return 0;
}

TEST_F(WrapperTest, ARaisingIndexHandlerPropagatesItsError)
{
    Eval("setmetatable({}, { __index = function() error('no') end })");
    TLuaTable t(L);
    lua_pushcfunction(L, ReadRaisingField);
    lua_pushlightuserdata(L, &t);
    // The error raised by __index inside GetNumber must reach this pcall, which returns nonzero
    // and leaves the message on the stack.
    EXPECT_NE(lua_pcall(L, 1, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("no"), std::string::npos);
    lua_pop(L, 1);
}

TEST_F(WrapperTest, GettersOfAWrapperOverANonTableGiveDefaults)
{
    // A nil wrapped as a table: every getter falls back to its default and nothing is left on the
    // stack.
    lua_pushnil(L);
    TLuaTable t(L);
    EXPECT_EQ(t.GetNumber("x", 3), 3);
    EXPECT_STREQ(t.GetString("x", "d").c_str(), "d");
    EXPECT_EQ(t.GetTable("x"), nullptr);
    TLuaObjectWrapper* key = nullptr;
    EXPECT_EQ(t.Next(&key), nullptr);
    EXPECT_FALSE(t.IsTable());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, DeleteLaterNeedsAnOwningScript)
{
    lua_newtable(L);
    TLuaObjectWrapper wrapper(L);
    // The state comes from lua_open, not from a TScript, so there is no queue to take the wrapper
    // and DeleteLater returns false.
    EXPECT_FALSE(wrapper.DeleteLater());
}

TEST(WrapperScriptTest, WrapIsValidUntilTheScriptRunsAgain)
{
    TScript script;
    lua_State* L = script.GetState();
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_pushnumber(L, 8);
    lua_settable(L, -3);
    // Wrap reads the value at an index without popping it, so the table is still on the stack
    // afterwards.
    TLuaTable* wrapped = TLuaTable::Wrap(L, -1);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(wrapped->GetNumber("k", 0), 8);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, wrapped);
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    const void* address = wrapped;
    // Running the script again deletes the wrapped object; only the saved address is used from
    // here on.
    script.DoLuaString("y = 1");
    lua_pushlightuserdata(L, const_cast<void*>(address));
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

} // namespace

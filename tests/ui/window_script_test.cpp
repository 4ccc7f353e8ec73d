// Window script tests, driven through the script: the bound functions and the library's globals,
// message values, window creation, the three delivery cases and time-outs, the modal protocol end
// to end with screen files in a scratch asset folder, and bad input.
#include "platform/shell/event_pump.h"
#include "platform/files/file_layer.h"
#include "script/lua_object_wrapper.h"
#include "script/script_host_test_support.h"
#include "sys/clock.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Fixture for the window script tests: each test gets a fresh manager with an 800 x 600 root and
// its script, a manual clock, and the script's DebugOut lines collected in gDebug.
class WindowScriptTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The clock moves only when a test advances it, starting from 100000 ms, so time-outs and
        // pauses end on exact ticks rather than on real time.
        sys::SetManualClock(true, 100000);
        mManager = std::make_unique<TWindowManager>();
        mManager->CreateRoot(800, 600);
        mManager->CreateScript();
        mScript = mManager->GetScript();
        L = mScript->GetState();
        // DebugOut is replaced so that its text is appended to gDebug with a ';' after each line;
        // LibraryFunctions reads gDebug back. An empty result from Run is taken as success.
        ASSERT_EQ(Run(L, "gDebug = '' function DebugOut(t) gDebug = gDebug .. t .. ';' end"), "");
    }
    void TearDown() override
    {
        // The manager goes first, before the real clock comes back, and mScript and L come from
        // it, so neither is used after this line.
        mManager.reset();
        sys::SetManualClock(false);
        ScriptHostTest::TearDown();
    }

    // Runs the text as the program does (a returned function becomes the coroutine).
    void Do(const std::string& code) { mScript->DoLuaString(code.c_str()); }
    std::string Global(const char* name) { return GlobalText(L, name); }
    // One pass of the program: the script task when due, then an event.
    void Tick(uint32_t ms = 0, int32_t type = kEventTick)
    {
        sys::AdvanceManualClock(ms);
        if (mScript->Ready(kTaskPassTime))
            mScript->Run();
        // Only the type is set; the rest of the event is left at its defaults.
        TPlatformEvent event;
        event.mType = type;
        mManager->HandleEvent(event);
    }
    TWindow* Find(const char* name) { return mManager->GetRoot()->FindChild(name, kAnyDepth); }
    // A screen file in the asset folder, found as the running program finds it.
    void Screen(const std::string& name, const std::string& text)
    {
        // The folder is scanned again after each write, so a screen written in the middle of a
        // test can be found by DoModal, DoMainWindow and SwapToModal.
        Write("assets/" + name, text);
        ScanFolder("assets", TString());
    }
    // The message is made with new and handed to the manager; the fixture never deletes it.
    void Send(int32_t type, const char* name) { mManager->PostMessage(new TMessage(type, name)); }

    std::unique_ptr<TWindowManager> mManager;
    TWindowScript* mScript = nullptr;
    lua_State* L = nullptr;
};

// Checks that each bound name exists, that the message metatable has C handlers, and the values of
// the library's constants and message fields.
TEST_F(WindowScriptTest, FunctionsLibraryGlobalsAndMessageValues)
{
    const char* names[] = {"PostCreate",
                           "GetLabel",
                           "_RegisterHotkey",
                           "SetLabel",
                           "TagHotKey",
                           "_SetBitmap",
                           "SetPosition",
                           "SetCommand",
                           "StripKeyFromLabel",
                           "SetWindowName",
                           "FillRect",
                           "GetTimer",
                           "GetConfig",
                           "IsEnabled",
                           "DoSelectLayer",
                           "EnableWindow",
                           "GetButtonToggleState",
                           "SetButtonToggleState",
                           "PopWindow",
                           "RealSetFocus",
                           "StringToClipboard",
                           "UpdateWindow",
                           "PushModal",
                           "ClearModalChildren",
                           "GetWindowDepth",
                           "DoPopModal",
                           "HandleGetMessage",
                           "GenericCreate",
                           "CreateNamedMessage",
                           "CreateCloseMessage",
                           "PostMessage",
                           "PostMessageToParent",
                           "_GetString",
                           "StartMovie",
                           "IsMoviePlaying",
                           "StopMovie",
                           "ImageLoaded",
                           "DestroyWindow",
                           "DoFitToChildren",
                           "EscapeText",
                           "SetTopModalOnly",
                           "Window"};
    for (const char* name : names)
    {
        lua_getglobal(L, name);
        // Window is the one name allowed to be a function that is not a C function.
        EXPECT_TRUE(lua_iscfunction(L, -1) || std::string(name) == "Window") << name;
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // The metatable is kept in the registry under this key; rawget pops the key and leaves the
    // table on top of the stack.
    lua_pushstring(L, "qmMessageMetatable");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "__gc");
    // With the key pushed the table sits at -2; rawget replaces the key with the __gc value.
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_iscfunction(L, -1));
    lua_pushstring(L, "__index");
    // The __gc value now sits between the table and the new key, so the table is at -3.
    lua_rawget(L, -3);
    EXPECT_TRUE(lua_iscfunction(L, -1));
    // Pops __index, __gc and the metatable, leaving the stack as it was.
    lua_pop(L, 3);
    // As the library left it (running text sets the script search path).
    EXPECT_EQ(Global("LUA_PATH"), "?;../?;../../?");

    // table.concat joins the numbers and texts with commas; type() names the kind of each global
    // table, and tostring turns an unset gReturnValue into "nil".
    Do("v = table.concat({kHAlignRight, kVAlignBottom, kPushButtonAlignment, "
       "kRadioButtonAlignment, kToggleButtonAlignment, kRadio, kAllLayers, kCenter, kMax, "
       "kDefault, gCurID, kGeneric, kModalClosed, kCommandOnly, kSliderPageDown, "
       "kUserMessageBase}, ',') "
       "s = table.concat({kCmdLine, kSubLevel, kBreakNow, kGameVersion, kHiscoreLocalOnly, "
       "kHiscoreAnonymous, type(idtable), type(gParent), type(gDialogTable), "
       "type(gClosedWindows), type(gCurrentDefaultStyle), gBeginGroup, "
       "tostring(gReturnValue)}, ',')");
    // These numbers are the constants as the library defines them, read back in the order listed
    // above.
    EXPECT_EQ(Global("v"), "2,8,5,4,5,2,-1,80000,160000,128,100,0,6,8,12,1000");
    EXPECT_EQ(Global("s"), "cmdline,sublevel,breaknow,version,hiscorelocal,hiscoreanon,"
                           "table,table,table,table,table,0,nil");

    // m.other is a field the message lacks, so it reads as nil; the close message's text is kept
    // in cn and checked at the end of the test.
    Do("m = CreateNamedMessage(1001, 'hi') t = m.type .. m.name .. tostring(m.other) "
       "c = CreateCloseMessage() cn = c.type .. ':' .. c.name "
       "m = nil c = nil collectgarbage()");
    // "1001hinil" is the type 1001, the name "hi" and the nil for the missing field, joined with
    // no separator.
    EXPECT_EQ(Global("t"), "1001hinil");

    // A message handed to the script belongs to its collector.
    struct Counted : TMessage
    {
        // Counts its live instances through the pointer, so the test can see when the script's
        // collector frees it.
        explicit Counted(int* alive) : TMessage(kGeneric, "c"), mAlive(alive) { ++*mAlive; }
        ~Counted() override { --*mAlive; }
        int* mAlive;
    };
    int alive = 0;
    // One live instance right after the send: the message is neither freed nor copied on the way
    // into the script.
    mManager->SendToScript(new Counted(&alive));
    EXPECT_EQ(alive, 1);
    // Emptying the queue drops the script's last reference, and the collection runs the
    // destructor, bringing the count back to 0.
    Do("gMessageQueue = {} collectgarbage()");
    EXPECT_EQ(alive, 0);
    // With no modal pushed, the close message made earlier has type 1 and the root's id as its
    // name.
    EXPECT_EQ(Global("cn"), "1:" + std::string(mManager->GetRoot()->GetIdString().c_str()));
}

TEST_F(WindowScriptTest, GenericCreateFollowsTheWindowStack)
{
    // Calling the description makes the windows: 'b' is made inside 'a' because 'a' is on the
    // window stack while its children are made.
    Do("Window{ name = 'a', x = 10, y = 20, w = 300, h = 200, "
       "  Window{ name = 'b', w = 50, h = 40 } }() "
       "w1 = gDialogWidth .. 'x' .. gDialogHeight");
    TWindow* a = Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetParent(), mManager->GetRoot());
    EXPECT_EQ(a->GetRect().left, 10);
    ASSERT_NE(Find("b"), nullptr);
    EXPECT_EQ(Find("b")->GetParent(), a);
    // gDialogWidth and gDialogHeight hold the size of the last window made, here 'b' at 50 x 40
    // rather than 'a'.
    EXPECT_EQ(Global("w1"), "50x40");
    // Making a window and its children pushes and pops in pairs, so afterwards the stack holds
    // only its first entry.
    EXPECT_EQ(mScript->GetWindowStackSize(), 1u);

    // A type without a creator makes nothing; its children land in the enclosing window, and its
    // pop takes the enclosing window off the stack, so a later sibling lands one level up.
    mManager->RegisterWindowType("Ghost", nullptr);
    Do("Window{ name = 'outer', w = 10, h = 10, Ghost{ Window{ name = 'inner' } }, "
       "  Window{ name = 'after' } }()");
    // 'inner' belongs to 'outer' because the Ghost made no window of its own to hold it.
    EXPECT_EQ(Find("inner")->GetParent(), Find("outer"));
    // The Ghost's pop took 'outer' off the stack early, so 'after' was made under the root instead
    // of under 'outer'.
    EXPECT_EQ(Find("after")->GetParent(), mManager->GetRoot());
    EXPECT_EQ(Find("outer")->GetName(), TString("outer"));

    // Fitting, names and the stack's first entry.
    Do("PopWindow() PopWindow() SetWindowName('_screen2_') DoFitToChildren()");
    // The two pops leave the first entry in place, and the name is given to the root.
    EXPECT_EQ(mManager->GetRoot()->GetName(), TString("_screen2_"));
    EXPECT_EQ(mScript->GetWindowStackSize(), 1u);
}

// A window whose set-up runs a script statement before it reads its description, as a window
// reporting a fatal error does through the quit request.
class NestedRunWindow : public TWindow
{
public:
    // The creator registered for the NestedRun type in the next test.
    static TWindow* Create() { return new NestedRunWindow(); }
    void PostInit(TWindowStyle& style) override
    {
        // A script statement run here, inside the window creation that the script itself started.
        GetWindowManager()->GetScript()->DoLuaString("nested = 'ran'");
        sCaption = style.GetString("caption", "none");
        sWidth = style.GetInt("w", -1);
        TWindow::PostInit(style);
    }
    // Static, so the test can read what the set-up saw after the window has been made.
    static inline TString sCaption;
    static inline int32_t sWidth = 0;
};

// The statement frees the wrappers the script lent to the call that made the window; the style
// still reads the window's description.
TEST_F(WindowScriptTest, AWindowsSetUpMayRunScriptCodeBeforeReadingItsStyle)
{
    // The type name in a description is matched to this creator.
    mManager->RegisterWindowType("NestedRun", &NestedRunWindow::Create);
    // The caption and width are read by the window only after the nested statement has run.
    Do("Window{ name = 'host', w = 100, h = 100, "
       "  NestedRun{ name = 'n', caption = 'kept', w = 40, h = 30 } }()");
    EXPECT_EQ(Global("nested"), "ran");
    EXPECT_EQ(NestedRunWindow::sCaption, TString("kept"));
    EXPECT_EQ(NestedRunWindow::sWidth, 40);
    ASSERT_NE(Find("n"), nullptr);
    EXPECT_EQ(Find("n")->GetRect().Width(), 40);
}

// Nothing waits at first, so messages and commands queue; then a coroutine drains the queue and
// waits; then messages and commands resume that wait.
TEST_F(WindowScriptTest, DeliveryQueuesWhileRunningAndResumesAWait)
{
    // Case 1: nothing waits, so messages and commands queue in the script.
    Do("gCommandRan = 0");
    // Both messages wait in the manager until DispatchMessages hands them to the script.
    Send(kButtonPress, "one");
    Send(kButtonPress, "two");
    mManager->DispatchMessages();
    lua_getglobal(L, "gCommandRan");
    lua_pushcfunction(L,
                      [](lua_State* S) -> int
                      {
                          lua_pushnumber(S, 7);
                          lua_setglobal(S, "gCommandRan");
                          return 0;
                      });
    // The command calls the C function above, which sets gCommandRan to 7.
    TLuaFunction command(L);
    lua_pop(L, 1);
    // A command with no message is accepted and queued while nothing waits.
    EXPECT_TRUE(mScript->HandleMessage(nullptr, &command));
    Do("q = table.getn(gMessageQueue) .. table.getn(gCommandQueue)");
    // "21" is two queued messages followed by one queued command, joined with no separator.
    EXPECT_EQ(Global("q"), "21");

    // The queue comes out newest first, the queued command runs with the first wait that takes a
    // message from the script itself.
    Do("return function() "
       "  got = '' "
       "  while true do local m = WaitForMessage() "
       "    if m then got = got .. m.name .. ',' else got = got .. 'nil,' end end "
       "end");
    // The drained queue comes out as "two" then "one"; the coroutine then waits for a new message.
    EXPECT_EQ(Global("got"), "two,one,");
    EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitWaiting);
    // The queued command has not run yet, although the wait has begun.
    EXPECT_EQ(Global("gCommandRan"), "0");

    // Case 3: a message resumes the wait; a command alone comes as kCommandOnly "".
    Send(kButtonPress, "three");
    mManager->DispatchMessages();
    EXPECT_EQ(Global("got"), "two,one,three,");
    EXPECT_EQ(Global("gCommandRan"), "7");
    // Text run while the coroutine waits reaches it as a command: the wait returns nil, and the
    // statement sets gCommandRan back to 0.
    Do("gCommandRan = 0");
    // The "nil," is that wait's empty return; the statement ran only once.
    EXPECT_EQ(Global("got"), "two,one,three,nil,");
    EXPECT_EQ(Global("gCommandRan"), "0");
    EXPECT_TRUE(mScript->HandleMessage(nullptr, &command));
    // The second comma comes from the empty name of the kCommandOnly message the command arrived
    // with.
    EXPECT_EQ(Global("got"), "two,one,three,nil,,");
    EXPECT_EQ(Global("gCommandRan"), "7");
}

// Yield is not a wait for messages, so a message arriving then has no coroutine to go to.
TEST_F(WindowScriptTest, AScriptYieldedElsewhereRunsTheCommandAndDropsTheMessage)
{
    Do("return function() Yield() end");
    ASSERT_TRUE(mScript->IsYielded());
    lua_pushcfunction(L,
                      [](lua_State* S) -> int
                      {
                          lua_pushstring(S, "ran");
                          lua_setglobal(S, "gState");
                          return 0;
                      });
    TLuaFunction command(L);
    // The call returns false for the message while the command still runs.
    EXPECT_FALSE(mScript->HandleMessage(new TMessage(kGeneric, "x"), &command));
    EXPECT_EQ(Global("gState"), "ran");
    // Running the command did not resume the coroutine, which is still yielded.
    EXPECT_TRUE(mScript->IsYielded());
}

// A statement handed to the waiting coroutine that fails there has run: its error is logged once
// and it is not run a second time outside the coroutine.
TEST_F(WindowScriptTest, AStatementFailingInTheWaitingCoroutineRunsOnce)
{
    // The coroutine waits forever, so the next statement is delivered to it as a command.
    Do("return function() while true do WaitForMessage() end end");
    ASSERT_EQ(mScript->GetWaitState(), TWindowScript::kWaitWaiting);
    Do("gRuns = (gRuns or 0) + 1; error('broken statement')");
    EXPECT_EQ(Global("gRuns"), "1");
    // The chunk name in the logged line is the statement's text, cut short by Lua with "...".
    EXPECT_TRUE(LogHas("lua_resume ERROR: [string \"gRuns = (gRuns or 0) + 1; error('broken "
                       "sta...\"]:1: broken statement"))
        << LogText();
    // No second error is logged, because the statement is not run again outside the coroutine.
    EXPECT_FALSE(LogHas("Lua error")) << LogText();
}

// Waits with a time-out, a pause, messages that arrive during the pause, and a close request, all
// timed by the manual clock.
TEST_F(WindowScriptTest, TimeOutsAndPause)
{
    Do("return function() a = WaitForMessage(0) stage = 1 "
       "  b = WaitForMessage(100) stage = 2 "
       "  Pause(100) stage = 3 "
       "  x = WaitForMessage() y = WaitForMessage() stage = x.name .. y.name end");
    // Even a zero time-out yields, so nothing after the first wait runs until the next pass.
    EXPECT_EQ(Global("stage"), "nil");
    Tick();
    // The first pass ends the zero time-out with no message, so a is nil.
    EXPECT_EQ(Global("stage"), "1");
    EXPECT_EQ(Global("a"), "nil");
    Tick(99);
    EXPECT_EQ(Global("stage"), "1");
    // 99 ms plus 1 ms reaches the 100 ms time-out exactly; 99 alone does not.
    Tick(1);
    EXPECT_EQ(Global("stage"), "2");
    // Two messages arrive during the pause: kept, and later read newest first.
    Send(kGeneric, "p");
    Send(kGeneric, "q");
    // Only 10 of the pause's 100 ms have passed, and messages do not end a pause.
    Tick(10);
    EXPECT_EQ(Global("stage"), "2");
    // At 100 ms the pause ends, and the two kept messages feed the next two waits: x gets "q", the
    // newer one, and y gets "p".
    Tick(90);
    EXPECT_EQ(Global("stage"), "qp");

    // A close request resumes a wait once, without a message.
    Do("return function() c = WaitForMessage() stage = tostring(c) end");
    // The close event resumes the wait with no message, so tostring(c) is "nil".
    Tick(0, kEventClose);
    EXPECT_EQ(Global("stage"), "nil");
}

// DoModal pushes a modal named after its screen file, then returns the value left in gReturnValue
// once that modal is closed.
TEST_F(WindowScriptTest, DoModalReturnsTheValueAndTheModalGoes)
{
    Screen("t.lua", "Window{ name = 'okbutton', w = 100, h = 30 }()\n");
    // The coroutine stops inside DoModal until the modal is closed.
    Do("return function() result = DoModal('t.lua') end");
    TModalWindow* modal = mManager->GetTopModal();
    ASSERT_NE(modal, mManager->GetRoot());
    EXPECT_EQ(modal->GetName(), TString("t.lua"));
    ASSERT_NE(Find("okbutton"), nullptr) << LogText();
    EXPECT_EQ(Find("okbutton")->GetParent(), modal);
    // The modal is as wide as the 800-pixel root, not as the 100-pixel button inside it.
    EXPECT_EQ(modal->GetWidth(), 800);
    Do("depth = GetWindowDepth()");
    // A depth of 2 counts the root and the modal above it.
    EXPECT_EQ(Global("depth"), "2");

    // Set before the close so that DoModal has a value to return.
    mScript->SetGlobalString("gReturnValue", "x");
    mManager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString()));
    // The first pass pops the modal, but DoModal has not yet returned.
    Tick();
    EXPECT_EQ(mManager->GetTopModal(), mManager->GetRoot());
    EXPECT_EQ(Global("result"), "nil");
    // The next pass resumes the coroutine: DoModal returns "x", clears gReturnValue, and the
    // modal's windows are gone.
    Tick();
    EXPECT_EQ(Global("result"), "x");
    EXPECT_EQ(Global("gReturnValue"), "nil");
    EXPECT_EQ(Find("okbutton"), nullptr);
}

// DoMainWindow shows a screen in a modal; SwapToModal replaces the screen inside the same modal;
// closing that modal ends the call.
TEST_F(WindowScriptTest, MainWindowSwapsAndEndsWhenItsModalGoes)
{
    Screen("main.lua", "Window{ name = 'first', w = 10, h = 10 }()\n");
    Screen("other.lua", "Window{ name = 'second', w = 20, h = 30 }()\n");
    // FlushMessages empties the queue, so the one entry put there is gone and flushed is 0.
    Do("return function() gMessageQueue = { 1 } FlushMessages() "
       "  flushed = table.getn(gMessageQueue) DoMainWindow('main.lua') stage = 'done' end");
    Tick(1);
    EXPECT_EQ(Global("flushed"), "0");
    TModalWindow* modal = mManager->GetTopModal();
    ASSERT_NE(Find("first"), nullptr);
    // Text run while the script waits reaches it as a command.
    Do("SwapToModal('other.lua')");
    EXPECT_EQ(Find("first"), nullptr);
    ASSERT_NE(Find("second"), nullptr);
    // The swap keeps the same modal and resizes it to the new screen's 20 x 30.
    EXPECT_EQ(mManager->GetTopModal(), modal);
    EXPECT_EQ(modal->GetWidth(), 20);
    EXPECT_EQ(modal->GetHeight(), 30);
    // As with DoModal, the first pass closes the modal and the second lets DoMainWindow return.
    mManager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString()));
    Tick();
    EXPECT_EQ(Global("stage"), "nil");
    Tick();
    EXPECT_EQ(Global("stage"), "done");
}

// A modal closed while the coroutine waits for a different one is remembered in gClosedWindows
// until a later wait asks for it.
TEST_F(WindowScriptTest, ACloseDuringAnotherWaitIsRemembered)
{
    Do("return function() WaitForCloseMessage('A') stage = 1 "
       "  WaitForCloseMessage('B') stage = 2 end");
    Send(kModalClosed, "B");
    Tick();
    // B's close came during the wait for A, so it is kept by name while the wait for A goes on.
    Do("seen = tostring(gClosedWindows.B)");
    EXPECT_EQ(Global("seen"), "true");
    EXPECT_EQ(Global("stage"), "nil");
    Send(kModalClosed, "A");
    Tick();
    EXPECT_EQ(Global("stage"), "1");
    // The remembered close does not end the wait for B on its own; the wait ends with the next
    // message that reaches it.
    Send(kGeneric, "any");
    Tick();
    EXPECT_EQ(Global("stage"), "2");
    // Once the wait for B has used it, the entry is cleared.
    Do("seen = tostring(gClosedWindows.B)");
    EXPECT_EQ(Global("seen"), "nil");
}

// The script library's helpers, each called once with its result kept in a global.
TEST_F(WindowScriptTest, LibraryFunctions)
{
    Do("local c = Color(255, 0, 0) local f = FColor(1, 0, 0) gDialogWidth = 400 "
       "local d = DistributeX(3) "
       "r1 = table.concat(c, ',') .. '/' .. table.concat(f, ',') .. '/' .. table.concat(d, ',') "
       ".. '/' .. table.concat(Color(0, 0, 0, 51), ',') "
       "gCurrentDefaultStyle = { x = 5 } local t1 = GetTag({}, 'x') "
       "gCurrentDefaultStyle = { parent = { x = 7 } } local t2 = GetTag({}, 'x') "
       "r2 = t1 .. ',' .. t2 .. ',' .. tostring(GetTag({ x = 1 }, 'x')) "
       "function _SetState(a, b) r3 = a .. '=' .. b end SetState('mute', true) "
       "function _GetString(...) r4 = table.getn(arg) .. '[' .. table.concat(arg, '|') .. ']' "
       "  return '' end GetString('k') "
       "gReturnValue = 'kept' CloseWindow() r5 = gReturnValue "
       "DisplayDialog({}) DisplayDialog({ '' })");
    // Colours come out as fractions with alpha 1 when none is given, and 51 becomes 0.2;
    // DistributeX(3) spreads the 400-pixel width in steps of 100.
    EXPECT_EQ(Global("r1"), "1,0,0,1/1,0,0,1/100,200,300/0,0,0,0.2");
    // A tag missing from the table comes from the default style or else from that style's parent;
    // a tag on the table itself comes first.
    EXPECT_EQ(Global("r2"), "5,7,1");
    // The true given to SetState reaches _SetState as 1.
    EXPECT_EQ(Global("r3"), "mute=1");
    // One argument is padded to six, the five added ones empty.
    EXPECT_EQ(Global("r4"), "6[k|||||]");
    EXPECT_EQ(Global("r5"), "kept");
    // Both dialogs count as empty scripts: one has no entries and the other has only an empty
    // text.
    EXPECT_EQ(Global("gDebug"), "DisplayDialog called with empty script; aborting;"
                                "DisplayDialog called with empty script; aborting;");
    // The close message CloseWindow posted, named with the current window's id.
    EXPECT_EQ(mManager->GetQueuedCount(), 1u);

    // Without a movie player and without an image the splash's modal simply stays.
    Do("DisplaySplash('intro.ogv', nil, 1000) splash = tostring(inMovie)");
    // With no movie playing, inMovie is false, and the splash's modal stays on top.
    EXPECT_EQ(Global("splash"), "false");
    EXPECT_EQ(mManager->GetTopModal()->GetName(), TString("DisplaySplash"));
}

// Label helpers, hot-key tagging, text escaping, and look-ups of windows by name across modals.
TEST_F(WindowScriptTest, LabelsHotKeysAndLookUps)
{
    Do("a, b = StripKeyFromLabel('&Quit') c, d = StripKeyFromLabel('Quit') "
       "e, f = StripKeyFromLabel('Quit&') g, h = StripKeyFromLabel('x', '&\\195\\169t') "
       "r = table.concat({a, b, c, d, e, f, g, h}, ',') "
       "t = TagHotKey('Quit', '@Q') .. ',' .. TagHotKey('quit', '@Q') .. ',' .. "
       "  TagHotKey('Quit', '') .. ',' .. TagHotKey('Quit', '@z') .. ',' .. "
       "  TagHotKey('x\\195\\169y', '@\\195') .. ',' .. TagHotKey('ab\\195', '@\\195') "
       "s = _GetString('#Hello', '', '', '', '', '') "
       "x = EscapeText('<b>%1%\\\\') .. EscapeText(7) ok = pcall(EscapeText)");
    // '&' marks the hot key: "&Quit" gives "Quit" and "@Q"; with no '&', or with '&' at the end,
    // the key is empty; given a second text, that text comes back without its '&' and with no key.
    EXPECT_EQ(Global("r"), "Quit,@Q,Quit,,Quit,,\xC3\xA9t,");
    // The key's letter is matched without regard to case and underlined where it is first found;
    // an empty key or a missing letter leaves the text as it is; a lead byte underlines its whole
    // character, or only that byte when it ends the text.
    EXPECT_EQ(Global("t"), "<u>Q</u>uit,<u>q</u>uit,Quit,Quit,x<u>\xC3\xA9</u>y,ab<u>\xC3</u>");
    // The leading '#' is dropped from the returned text.
    EXPECT_EQ(Global("s"), "Hello");
    // A typed text made ready for a label; without a text the call is the script's error.
    EXPECT_EQ(Global("x"), "\\<b>\\%1\\%\\\\7");
    EXPECT_EQ(Global("ok"), "false");

    // 'w' is hidden and moved, then a modal is pushed above it and the top modal is set to be the
    // only one active.
    Do("Window{ name = 'w', w = 100, h = 50 }() "
       "l1 = GetLabel('w') l2 = GetLabel('none') "
       "e1 = tostring(EnableWindow('w', false)) e2 = tostring(EnableWindow('none', true)) "
       "SetPosition('w', kCenter, kMax - 50) id = PushModal('m') "
       "d = GetWindowDepth() SetTopModalOnly(1)");
    // A window that holds no label, and a name that finds nothing, each give a text that says so.
    EXPECT_EQ(Global("l1"), "w_is_not_a_TText_window_or_TButton");
    EXPECT_EQ(Global("l2"), "none_is_not_found");
    EXPECT_EQ(Global("e1") + Global("e2"), "truefalse");
    EXPECT_EQ(Find("w")->GetFlags() & kWindowVisible, 0u);
    // Centred: 350 = (800 - 100) / 2.
    EXPECT_EQ(Find("w")->GetRect().left, 350);
    EXPECT_EQ(Find("w")->GetRect().top, 550);
    EXPECT_EQ(Global("id"), std::string(mManager->GetTopModal()->GetIdString().c_str()));
    EXPECT_EQ(Global("d"), "2");

    // Enabling searches up the chain from the new top modal; destroying only under the current.
    TWindow* w = Find("w");
    // 'w' lies under the root while the new modal is current, so enabling finds it but destroying
    // does not.
    Do("e3 = tostring(EnableWindow('w', true)) DestroyWindow('w') "
       "Window{ name = 'inner', w = 5, h = 5 }() ClearModalChildren() "
       "");
    EXPECT_EQ(Global("e3"), "true");
    // Enabling makes the window visible again.
    EXPECT_NE(w->GetFlags() & kWindowVisible, 0u);
    EXPECT_EQ(Find("w"), w);
    EXPECT_EQ(Find("inner"), nullptr);
    EXPECT_EQ(mManager->GetTopModal()->GetWidth(), 0);
    // Once the modal is popped, the root is current again and DestroyWindow reaches 'w'.
    Do("DoPopModal(id) DestroyWindow('w')");
    EXPECT_EQ(mManager->GetTopModal(), mManager->GetRoot());
    EXPECT_EQ(Find("w"), nullptr);
    Tick();

    // Pops the root itself, so the calls that follow run with no modal at all.
    mManager->PopModal();
    Do("d0 = GetWindowDepth() l0 = GetLabel('w') PopWindow() CreateCloseMessage()");
    EXPECT_EQ(Global("d0"), "0");
    EXPECT_EQ(Global("l0"), "");
}

// Values the script posts come back as the same message, and values that are not messages are
// refused.
TEST_F(WindowScriptTest, PostedValuesComeBackAsThemselves)
{
    struct Listener : TMessageListener
    {
        // Returning false leaves each message to go on after the listener has seen it.
        bool OnMessage(TMessage* message) override
        {
            mSeen += std::to_string(message->mType) + message->mName.c_str();
            return false;
        }
        std::string mSeen;
    };
    auto* listener = new Listener;
    mManager->AddMessageListener(listener);
    // PostMessage(42) is refused and logged; r is posted twice, once plainly and once to its
    // parent.
    Do("return function() m = CreateNamedMessage(1002, 'u') PostMessage(m) "
       "  r = WaitForMessage() same = tostring(r == m) PostMessage(42) PostMessage(r) "
       "  PostMessageToParent(r) WaitForMessage() WaitForMessage() end");
    // Only the first post is queued before the script stops in its first wait.
    EXPECT_EQ(mManager->GetQueuedCount(), 1u);
    // Messages posted while the queue is dispatched go out in the same dispatch: the listener sees
    // the held message three times (the parent of the root is none, so that post is untargeted).
    mManager->DispatchMessages();
    EXPECT_EQ(listener->mSeen, "1002u1002u1002u");
    EXPECT_EQ(Global("same"), "true");
    EXPECT_TRUE(LogHas("PostMessage: the argument is not a message; nothing posted"));
    EXPECT_EQ(mManager->GetQueuedCount(), 0u);
    // The two last waits took the two reposted messages, so the coroutine has finished.
    EXPECT_FALSE(mScript->IsYielded());
}

// Bad screens and bad arguments end in a logged line or a script error, and the tests go on.
TEST_F(WindowScriptTest, BadInputIsLoggedAndNothingCrashes)
{
    // A screen with a syntax error stops the DoModal call before reached is set, and the file's
    // name appears in the log.
    Screen("bad.lua", "Window{ name = \n");
    Do("return function() DoModal('bad.lua') reached = 1 end");
    EXPECT_EQ(Global("reached"), "nil");
    EXPECT_TRUE(LogHas("bad.lua"));

    Do("return function() DoModal('missing.lua') reached = 1 end");
    EXPECT_EQ(Global("reached"), "nil");
    EXPECT_TRUE(LogHas("missing.lua"));

    // A screen that waits while it is being loaded fails with Lua's error about yielding across a
    // boundary.
    Screen("waits.lua", "WaitForMessage()\n");
    Do("return function() DoModal('waits.lua') reached = 1 end");
    EXPECT_EQ(Global("reached"), "nil");
    EXPECT_TRUE(LogHas("yield across"));

    // Every bound function with arguments of the wrong types.
    Do("for _, n in ipairs({'PostCreate', 'GetLabel', '_RegisterHotkey', 'SetLabel', "
       "'TagHotKey', '_SetBitmap', 'SetPosition', 'SetCommand', 'StripKeyFromLabel', "
       "'SetWindowName', 'FillRect', 'GetTimer', 'GetConfig', 'IsEnabled', 'DoSelectLayer', "
       "'EnableWindow', 'GetButtonToggleState', 'SetButtonToggleState', 'PopWindow', "
       "'RealSetFocus', 'StringToClipboard', 'UpdateWindow', 'GetWindowDepth', 'GenericCreate', "
       "'CreateNamedMessage', 'CreateCloseMessage', 'PostMessage', 'PostMessageToParent', "
       "'_GetString', 'StartMovie', 'IsMoviePlaying', 'StopMovie', 'ImageLoaded', "
       "'DestroyWindow', 'DoFitToChildren', 'SetTopModalOnly'}) do "
       "  pcall(_G[n], {}, {}, {}, {}) pcall(_G[n], nil, print, 1e300, -1) "
       "  pcall(_G[n], CreateNamedMessage(1, 'x'), true, 'w', 0/0) "
       "end bulk = 'done'");
    // Every call ran under pcall, so the loop reached its end whatever each call did.
    EXPECT_EQ(Global("bulk"), "done");
    // Only the two posts given a real message value posted anything.
    EXPECT_EQ(mManager->GetQueuedCount(), 2u);
    EXPECT_TRUE(LogHas("GenericCreate: the description is not a table"));
    // Starting a movie fails and returns false.
    Do("ok = tostring(StartMovie('intro.ogv', true, false))");
    EXPECT_EQ(Global("ok"), "false");
}

} // namespace

// Tests of the event pump: key codes and characters, mouse buttons and the activation-click filter,
// the conditions the window procedure records, ticks and the idle path.
#include "support/shell_fixture.h"

#include "platform/shell/event_pump.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace shelltest;

namespace
{

// Uses the ShellTest set-up unchanged; by default, typed text comes out as kEventWideChar code
// points rather than bytes.
class EventPumpTest : public ShellTest
{
};

// Same fixture with the UTF-8 flag off, so typed text comes out byte by byte as kEventChar.
class AnsiEventPumpTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // Cleared before ShellTest::SetUp runs, so the flag is already false for the whole of the
        // base set-up.
        mUtf8 = false;
        ShellTest::SetUp();
    }
};

class HostedEventPumpTest : public ShellTest
{
protected:
    // Gives the recording host a window and makes it the host before the base set-up runs, so the
    // application starts already hosted in that window.
    void SetUp() override
    {
        mHost.AddWindow(0x4242, 1024, 768);
        // The channel points at mHost, a fixture member, so it has to be cleared in TearDown
        // before the fixture is destroyed.
        sys::SetHostChannel(&mHost);
        mHosted = true;
        // The same handle that was added to the host, so the application is placed in a window the
        // host knows.
        mHostWindow = 0x4242;
        ShellTest::SetUp();
    }
    // Teardown runs in the reverse order of set-up: the application goes first while the host
    // channel still exists, and only then is the channel removed.
    void TearDown() override
    {
        ShellTest::TearDown();
        sys::SetHostChannel(nullptr);
    }
    // Records what the application sends to its host window during a test.
    sys::RecordingHost mHost;
};

// One row of the mapping table: an input virtual key and the code MapVirtualKeyCode must return
// for it.
struct KeyCase
{
    int virtualKey;
    int32_t code;
};

// The listed keys map to negative codes or to other characters. For example, 187 and 107 both give
// 43, and 96 gives 48. Every other key, including 0 and 255, comes back unchanged.
TEST(KeyMapTest, MapsTheListedCodesAndPassesEveryOther)
{
    // The last two rows hold keys outside the mapped set; each must equal its own input.
    const KeyCase cases[] = {
        {38, -128}, {40, -127}, {37, -126}, {39, -125}, {45, -124}, {33, -123}, {34, -122},
        {46, -1},   {96, 48},   {101, 53},  {105, 57},  {106, 42},  {107, 43},  {187, 43},
        {108, 10},  {109, 45},  {189, 45},  {110, 46},  {190, 46},  {111, 47},  {191, 47},
        {186, 59},  {188, 44},  {192, 96},  {219, 91},  {220, 92},  {221, 93},  {222, 39},
        {32, 32},   {65, 65},   {90, 90},   {48, 48},   {57, 57},   {112, 112}, {13, 13},
        {27, 27},   {36, 36},   {35, 35},   {0, 0},     {223, 223}, {255, 255}, {226, 226},
    };
    // The streamed virtual key names the failing row, because the loop would otherwise hide which
    // case broke.
    for (const KeyCase& c : cases)
        EXPECT_EQ(MapVirtualKeyCode(c.virtualKey), c.code) << "virtual key " << c.virtualKey;
}

// Pushes each key down and then up, and checks the code and the modifier bits of both events.
// Shift is bit 1, so {36, shift | control, 36, 11} gives 11 = 1 (shift) + 2 (control) + 8
// (extended).
TEST_F(EventPumpTest, KeyDownsCarryTheMappedCodeAndTheirModifiers)
{
    // Virtual key, the code of the key-down event and its modifier bits (8: extended key).
    struct Case
    {
        int virtualKey;
        uint32_t mods;
        int32_t code;
        int32_t param2;
    };
    // Short names so that the table below fits; the platform's modifier flags go in, and the
    // pump's bits come out in mParam2.
    const uint32_t shift = sys::kModShift, control = sys::kModControl;
    // 111 and 191 both give 47, but only 111 carries the extended bit 8. This shows the extended
    // bit follows the virtual key and not the resulting code.
    const Case cases[] = {
        {38, 0, -128, 8}, {40, 0, -127, 8}, {37, 0, -126, 8},     {39, 0, -125, 8},
        {33, 0, -123, 8}, {34, 0, -122, 8}, {46, 0, -1, 8},       {96, 0, 48, 0},
        {105, 0, 57, 0},  {106, 0, 42, 0},  {107, 0, 43, 0},      {187, 0, 43, 0},
        {108, 0, 10, 0},  {109, 0, 45, 0},  {189, 0, 45, 0},      {110, 0, 46, 0},
        {190, 0, 46, 0},  {111, 0, 47, 8},  {191, 0, 47, 0},      {186, 0, 59, 0},
        {188, 0, 44, 0},  {192, 0, 96, 0},  {219, 0, 91, 0},      {220, 0, 92, 0},
        {221, 0, 93, 0},  {222, 0, 39, 0},  {'Q', 0, 'Q', 0},     {'Q', shift, 'Q', 1},
        {'7', 0, '7', 0}, {112, 0, 112, 0}, {123, shift, 123, 1}, {36, shift | control, 36, 11}};
    for (const Case& c : cases)
    {
        // Asserted, not expected: if the push is refused, the following reads would compare
        // against whatever event was left before it.
        ASSERT_TRUE(sys::PushKeyEvent(c.virtualKey, true, c.mods));
        TPlatformEvent event = Next();
        EXPECT_EQ(event.mType, kEventKeyDown) << "virtual key " << c.virtualKey;
        EXPECT_EQ(event.mParam, c.code) << "virtual key " << c.virtualKey;
        EXPECT_EQ(event.mParam2, c.param2) << "virtual key " << c.virtualKey;
        // Key events carry no position; both coordinates must stay zero.
        EXPECT_EQ(event.mX, 0);
        EXPECT_EQ(event.mY, 0);
        // Empties whatever else the key-down left queued before the key-up is pushed, so each
        // Next() sees only the event under test.
        Drain();
        sys::PushKeyEvent(c.virtualKey, false, c.mods);
        event = Next();
        EXPECT_EQ(event.mType, kEventKeyUp) << "virtual key " << c.virtualKey;
        // The key-up repeats the mapped code of its key-down, so a listener can pair the two.
        EXPECT_EQ(event.mParam, c.code) << "virtual key " << c.virtualKey;
        Drain();
    }
}

// Virtual key 45 produces an event only with shift alone. Plain, control, and control with shift
// all give kEventNothing.
TEST_F(EventPumpTest, InsertIsOnlyShiftInsert)
{
    sys::PushKeyEvent(45, true, sys::kModShift);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventKeyDown);
    EXPECT_EQ(event.mParam, -124);
    // Shift plus the extended bit, the same bit the table above gives the other mapped navigation
    // keys.
    EXPECT_EQ(event.mParam2, kModifierShift | kModifierExtended);

    sys::PushKeyEvent(45, true, 0);
    // kEventNothing is read at once, which shows the key was taken and dropped rather than left in
    // the queue.
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PushKeyEvent(45, true, sys::kModControl);
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PushKeyEvent(45, true, sys::kModControl | sys::kModShift);
    EXPECT_EQ(Next().mType, kEventNothing);
}

// Three UTF-8 characters of one, two and three bytes become three separate wide-character events,
// each carrying its full code point.
TEST_F(EventPumpTest, CharactersAreCodePointsWithSurrogatePairsJoined)
{
    sys::PushTextEvent("a\xC3\xA9\xE2\x82\xAC");
    std::vector<TPlatformEvent> events = DrainEvents();
    // Exactly one event per character, so no byte of a multi-byte sequence leaks out on its own.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].mType, kEventWideChar);
    EXPECT_EQ(events[0].mParam, 'a');
    EXPECT_EQ(events[1].mParam, 0xE9);
    EXPECT_EQ(events[2].mParam, 0x20AC);
    // Character events carry no modifier bits.
    EXPECT_EQ(events[2].mParam2, 0);

    // U+1D11E arrives as two units: the high one gives nothing, the low one the code point.
    sys::PushTextEvent("\xF0\x9D\x84\x9E");
    EXPECT_EQ(Next().mType, kEventNothing);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventWideChar);
    EXPECT_EQ(event.mParam, 0x1D11E);
}

// A low surrogate with no high one before it is dropped, and it must not spoil the next ordinary
// character.
TEST_F(EventPumpTest, ALoneLowSurrogateGivesNothing)
{
    // Posted straight as a character message, because text pushed as UTF-8 cannot produce a lone
    // surrogate.
    sys::PostMessage(mWindow, sys::WM_CHAR, 0xDC00, 1);
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PostMessage(mWindow, sys::WM_CHAR, 'x', 1);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventWideChar);
    EXPECT_EQ(event.mParam, 'x');
}

// With the UTF-8 flag off, each byte of a two-byte UTF-8 sequence comes out as its own kEventChar,
// 0xC3 and then 0xA9, with no joining.
TEST_F(AnsiEventPumpTest, CharactersAreBytes)
{
    sys::PushTextEvent("\xC3\xA9");
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mType, kEventChar);
    EXPECT_EQ(events[0].mParam, 0xC3);
    EXPECT_EQ(events[1].mType, kEventChar);
    EXPECT_EQ(events[1].mParam, 0xA9);
}

// Control with a letter gives the key-down with the control bit, followed by the control
// character. For C, the third letter, that character is 3.
TEST_F(AnsiEventPumpTest, ControlLetterGivesItsControlCharacter)
{
    sys::PushKeyEvent('C', true, sys::kModControl);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mType, kEventKeyDown);
    EXPECT_EQ(events[0].mParam, 'C');
    EXPECT_EQ(events[0].mParam2, kModifierControl);
    EXPECT_EQ(events[1].mType, kEventChar);
    EXPECT_EQ(events[1].mParam, 3);
}

// Return, escape, tab and backspace carry no text of their own, yet each key-down is followed by a
// wide character: 13, 27, 9 and 8.
TEST_F(EventPumpTest, KeysWithoutTextGiveTheirCharacters)
{
    const std::pair<int, int32_t> cases[] = {
        {sys::VK_RETURN, 13}, {sys::VK_ESCAPE, 27}, {sys::VK_TAB, 9}, {sys::VK_BACK, 8}};
    for (const auto& [vk, ch] : cases)
    {
        sys::PushKeyEvent(vk, true);
        std::vector<TPlatformEvent> events = DrainEvents();
        // Two events, the key-down and then the character, so the character is always at index 1.
        ASSERT_EQ(events.size(), 2u) << "virtual key " << vk;
        EXPECT_EQ(events[1].mType, kEventWideChar);
        EXPECT_EQ(events[1].mParam, ch);
    }
    // Control-C gives character 3 in wide mode as well, matching the ANSI fixture above.
    sys::PushKeyEvent('C', true, sys::kModControl);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].mType, kEventWideChar);
    EXPECT_EQ(events[1].mParam, 3);
}

// With alt held, the key-down comes through, but the text pushed with alt and the key-up are both
// dropped; one event in total.
TEST_F(EventPumpTest, AltKeysAreSystemKeysWithoutCharacters)
{
    sys::PushKeyEvent('A', true, sys::kModAlt);
    sys::PushTextEvent("a", sys::kModAlt);
    sys::PushKeyEvent('A', false, sys::kModAlt);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, kEventKeyDown);
    EXPECT_EQ(events[0].mParam, 'A');
    EXPECT_EQ(events[0].mParam2, kModifierAlt);

    // System keys carry the unmapped code, with shift and control as usual.
    sys::PushKeyEvent(38, true, sys::kModAlt | sys::kModShift);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventKeyDown);
    EXPECT_EQ(event.mParam, 38);
    EXPECT_EQ(event.mParam2, kModifierAlt | kModifierShift | kModifierExtended);
}

// Control with alt is not treated as a system key. The key-down carries only the control bit, with
// no alt, and the character typed with them still comes as a wide character.
TEST_F(EventPumpTest, ControlWithAltIsAnOrdinaryKeyWhoseCharacterComesAsText)
{
    sys::PushKeyEvent('Q', true, sys::kModControl | sys::kModAlt);
    sys::PushTextEvent("@", sys::kModControl | sys::kModAlt);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mType, kEventKeyDown);
    EXPECT_EQ(events[0].mParam, 'Q');
    EXPECT_EQ(events[0].mParam2, kModifierControl);
    EXPECT_EQ(events[1].mType, kEventWideChar);
    EXPECT_EQ(events[1].mParam, '@');
}

// F10 alone takes the system-key path, so its code is the raw VK_F10, as with alt keys, and it
// carries no modifier bits.
TEST_F(EventPumpTest, F10IsASystemKeyWithoutAltAndIsAnOrdinaryKeyDown)
{
    sys::PushKeyEvent(sys::VK_F10, true);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventKeyDown);
    EXPECT_EQ(event.mParam, sys::VK_F10);
    EXPECT_EQ(event.mParam2, 0);
}

// Alt+Return is consumed as a full-screen toggle. It is reported with mParam 1, and the recorded
// full-screen flag is set.
TEST_F(EventPumpTest, AltEnterTogglesFullScreenAndAltF1TheOverlay)
{
    sys::PushKeyEvent(sys::VK_RETURN, true, sys::kModAlt);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventFullScreenToggled);
    EXPECT_EQ(event.mParam, 1);
    EXPECT_TRUE(Recorded().mFullScreen);
    Drain();

    sys::PushKeyEvent(sys::VK_F1, true, sys::kModAlt);
    // Pre-filled with a left-down at 5,5 so the check can see that every field is overwritten.
    event = TPlatformEvent{kEventLeftDown, 0, 5, 5, 0};
    mApp->NextEvent(&event);
    // The record is written even here, so the caller never sees its last event again.
    EXPECT_EQ(event.mType, kEventNothing);
    EXPECT_EQ(event.mX, 0);
    // Alt+F1 toggled the overlay once, even though it produced no event of its own.
    EXPECT_EQ(Recorded().mStatsToggles, 1);
}

// When hosted, Alt+Return neither toggles full screen nor becomes a key event. The pre-filled
// key-down with code 7 is wiped to nothing.
TEST_F(HostedEventPumpTest, AltEnterInAHostWithoutItsPageChangesNothing)
{
    sys::PushKeyEvent(sys::VK_RETURN, true, sys::kModAlt);
    TPlatformEvent event{kEventKeyDown, 7, 0, 0, 0};
    mApp->NextEvent(&event);
    EXPECT_EQ(event.mType, kEventNothing);
    EXPECT_EQ(event.mParam, 0);
    EXPECT_FALSE(Recorded().mFullScreen);
}

// A move reports the cursor position. A left press captures the mouse to the main window, and the
// release gives the capture back.
TEST_F(EventPumpTest, ButtonsAndTheWheelAtTheCursorWithModifiers)
{
    sys::PushMouseMotion(30, 40);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventMouseMove);
    EXPECT_EQ(event.mX, 30);
    EXPECT_EQ(event.mY, 40);

    sys::PushMouseButton(1, true, 30, 40, sys::kModShift | sys::kModControl);
    event = Next();
    EXPECT_EQ(event.mType, kEventLeftDown);
    // Shift and control held at the press come through as the pump's modifier bits.
    EXPECT_EQ(event.mParam2, kModifierShift | kModifierControl);
    EXPECT_EQ(sys::GetCapture(), mWindow);
    sys::PushMouseButton(1, false, 30, 40);
    event = Next();
    EXPECT_EQ(event.mType, kEventLeftUp);
    EXPECT_EQ(event.mX, 30);
    // No modifiers were passed with the release, so its bits are zero.
    EXPECT_EQ(event.mParam2, 0);
    EXPECT_EQ(sys::GetCapture(), 0u);

    // Right, middle and the two extra buttons all come out as kEventButton, with the button and
    // direction in mParam.
    const struct
    {
        int button;
        bool down;
        int32_t code;
    } buttons[] = {{3, true, kButtonRightDown},  {3, false, kButtonRightUp},
                   {2, true, kButtonMiddleDown}, {2, false, kButtonMiddleUp},
                   {4, true, kButtonExtra1Down}, {5, true, kButtonExtra2Down}};
    for (const auto& b : buttons)
    {
        sys::PushMouseButton(b.button, b.down, 30, 40, sys::kModShift);
        event = Next();
        EXPECT_EQ(event.mType, kEventButton) << "button " << b.button;
        EXPECT_EQ(event.mParam, b.code) << "button " << b.button;
        // Only presses carry the shift bit; releases report zero even though shift was passed with
        // them.
        EXPECT_EQ(event.mParam2, b.down ? kModifierShift : 0) << "button " << b.button;
        Drain();
    }

    // The sign picks the direction: a positive step gives kButtonWheelAway, and a negative one
    // gives kButtonWheelToward, whatever its size (here -2).
    sys::PushMouseWheel(1);
    event = Next();
    EXPECT_EQ(event.mType, kEventButton);
    EXPECT_EQ(event.mParam, kButtonWheelAway);
    sys::PushMouseWheel(-2);
    event = Next();
    EXPECT_EQ(event.mParam, kButtonWheelToward);
}

// Messages that waited together (a quick hand's press with the pointer's arrival, and the next one)
// reach the pump after the pointer moved on: each press and release is where it was made, a move
// where the cursor is drawn.
TEST_F(EventPumpTest, PressesThatWaitedTogetherAreEachAtTheirOwnPoint)
{
    // The cursor is recorded as drawn at 200,100, so any move in the batch is expected there even
    // when it was made at 30,40.
    Recorded().mPointerPut = true;
    Recorded().mPointerX = 200;
    Recorded().mPointerY = 100;
    // Two rounds of move, press and release: the first at 30,40, away from the drawn cursor, and
    // the second at 200,100, on it.
    for (auto [x, y] : {std::pair{30, 40}, std::pair{200, 100}})
    {
        sys::PushMouseMotion(x, y);
        sys::PushMouseButton(1, true, x, y);
        sys::PushMouseButton(1, false, x, y);
    }
    // The right press and the wheel step that follow are both expected at 30,40, not at the drawn
    // cursor.
    sys::PushMouseButton(3, true, 30, 40);
    sys::PushMouseWheel(1);
    std::vector<std::string> seen;
    for (const TPlatformEvent& event : DrainEvents())
        seen.push_back(std::to_string(event.mType) + "@" + std::to_string(event.mX) + "," +
                       std::to_string(event.mY));
    // Each event is turned into "type@x,y" so the whole sequence is compared at once and a failure
    // prints all of it.
    const auto at = [](int32_t type, const char* point) { return std::to_string(type) + point; };
    EXPECT_EQ(seen, (std::vector<std::string>{
                        at(kEventMouseMove, "@200,100"), at(kEventLeftDown, "@30,40"),
                        at(kEventLeftUp, "@30,40"), at(kEventMouseMove, "@200,100"),
                        at(kEventLeftDown, "@200,100"), at(kEventLeftUp, "@200,100"),
                        at(kEventButton, "@30,40"), at(kEventButton, "@30,40")}));
}

// An extra-button message with no button bit in wParam is dropped. The pre-filled left-down at 3,4
// with a modifier is reset, down to mX and mParam2.
TEST_F(EventPumpTest, AnExtraButtonWithoutItsBitWritesNothing)
{
    sys::PostMessage(mWindow, sys::WM_XBUTTONDOWN, 0, sys::MakePointParam(3, 4));
    TPlatformEvent event{kEventLeftDown, 0, 3, 4, 1};
    mApp->NextEvent(&event);
    EXPECT_EQ(event.mType, kEventNothing);
    EXPECT_EQ(event.mX, 0);
    EXPECT_EQ(event.mParam2, 0);
}

// Losing capture to the main window itself gives nothing. Losing it to any other handle gives
// kEventMouseLost at 0,0, not at the last move's 50,60.
TEST_F(EventPumpTest, CaptureLostToAnotherWindowButNotToTheMainOne)
{
    sys::PostMessage(mWindow, sys::WM_CAPTURECHANGED, 0, static_cast<sys::LParam>(mWindow));
    TPlatformEvent event{kEventLeftUp, 0, 9, 9, 0};
    mApp->NextEvent(&event);
    EXPECT_EQ(event.mType, kEventNothing);

    sys::PushMouseMotion(50, 60);
    Drain();
    sys::PostMessage(mWindow, sys::WM_CAPTURECHANGED, 0, 0x777);
    event = Next();
    EXPECT_EQ(event.mType, kEventMouseLost);
    EXPECT_EQ(event.mX, 0);
    EXPECT_EQ(event.mY, 0);
}

// A click that arrives with the focus regained is swallowed along with its release. The release
// clears mActivationClick, so a click 300 ms later passes normally.
TEST_F(EventPumpTest, AnActivatingClickAndItsReleaseAreDropped)
{
    sys::PushWindowEvent(sys::WindowEventKind::FocusLost);
    Drain();
    // 5000 ms pass between losing and regaining focus, so the earlier state cannot account for the
    // filter.
    sys::AdvanceManualClock(5000);
    sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
    sys::PushMouseButton(1, true, 10, 10);
    sys::AdvanceManualClock(0);
    std::vector<TPlatformEvent> events = DrainEvents();
    // Only the activation changes come through, not the click.
    for (const TPlatformEvent& event : events)
        EXPECT_EQ(event.mType, kEventActivation);
    sys::AdvanceManualClock(150);
    sys::PushMouseButton(1, false, 10, 10);
    EXPECT_EQ(Next().mType, kEventNothing);
    // The swallowed release ends the filter, so later presses are no longer checked against it.
    EXPECT_FALSE(mImpl->mPump.mActivationClick);

    sys::AdvanceManualClock(300);
    sys::PushMouseButton(1, true, 12, 12);
    EXPECT_EQ(Next().mType, kEventLeftDown);
    sys::PushMouseButton(1, false, 12, 12);
    EXPECT_EQ(Next().mType, kEventLeftUp);
}

// The filter is armed by hand. A right press and a wheel step 399 ms after the activation are
// dropped, and a press at 400 ms is delivered.
TEST_F(EventPumpTest, ButtonsPastTheFilterTimeAreDelivered)
{
    mImpl->mPump.mActivationClick = true;
    mImpl->mPump.mActivationTime = GetPlatformTime();
    sys::AdvanceManualClock(399);
    sys::PushMouseButton(3, true, 1, 1);
    // The wheel is filtered like the buttons while the window is open.
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PushMouseWheel(1);
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::AdvanceManualClock(1);
    sys::PushMouseButton(3, true, 1, 1);
    EXPECT_EQ(Next().mType, kEventButton);
}

// An exemption from the window manager lets a left press through an armed filter. Blocked input
// drops the release and the wheel, but keys still arrive.
TEST_F(EventPumpTest, TheWindowManagerCanExemptFromTheFilterOrBlockInput)
{
    mImpl->mPump.mActivationClick = true;
    mImpl->mPump.mActivationTime = GetPlatformTime();
    Recorded().mFilterExempt = true;
    sys::PushMouseButton(1, true, 1, 1);
    EXPECT_EQ(Next().mType, kEventLeftDown);
    Drain();

    Recorded().mInputBlocked = true;
    sys::PushMouseButton(1, false, 1, 1);
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PushMouseWheel(-1);
    EXPECT_EQ(Next().mType, kEventNothing);
    sys::PushKeyEvent('K', true);
    EXPECT_EQ(Next().mType, kEventKeyDown);
}

// The same focus-regain click that the unhosted test drops arrives as the last event, and the
// filter flag is never set.
TEST_F(HostedEventPumpTest, ClicksAreNotFilteredInAHost)
{
    sys::PushWindowEvent(sys::WindowEventKind::FocusLost);
    Drain();
    sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
    sys::PushMouseButton(1, true, 10, 10);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().mType, kEventLeftDown);
    EXPECT_FALSE(mImpl->mPump.mActivationClick);
}

// Two opposite changes between two calls leave the state as it was, so only a tick comes out. A
// single change is reported, even one made with false as its second argument.
TEST_F(EventPumpTest, TwoActivationChangesBetweenCallsCancelOut)
{
    mImpl->SetWindowActive(false, true);
    mImpl->SetWindowActive(true, true);
    EXPECT_EQ(Next().mType, kEventTick);

    mImpl->SetWindowActive(false, true);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventActivation);
    EXPECT_EQ(event.mParam, 0);
    mImpl->SetWindowActive(true, false);
    event = Next();
    EXPECT_EQ(event.mType, kEventActivation);
    EXPECT_EQ(event.mParam, 1);
}

// Each of 20 calls on an empty queue gives a zero-parameter tick and advances the manual clock by
// exactly 1 ms. Each call also runs the pass-time task once and adds one notification.
TEST_F(EventPumpTest, AnEmptyQueueTicksEveryCallAndWaitsOneMillisecond)
{
    int runs = 0;
    struct CountingTask : TTask
    {
        int* mRuns;
        explicit CountingTask(int* runs) : mRuns(runs) {}
        // Ready only for kTaskPassTime, so runs counts exactly the idle passes that offer that
        // kind of work.
        bool Ready(int kind) override { return kind == kTaskPassTime; }
        bool Run() override
        {
            ++*mRuns;
            return true;
        }
    };
    mApp->AddTask(new CountingTask(&runs));
    // Taken as a baseline because set-up may already have counted some notifications.
    int notifications = Recorded().mNotifications;
    uint32_t start = sys::GetTimeMs();
    for (int i = 0; i < 20; ++i)
    {
        TPlatformEvent event = Next();
        EXPECT_EQ(event.mType, kEventTick);
        EXPECT_EQ(event.mParam, 0);
        EXPECT_EQ(event.mParam2, 0);
    }
    EXPECT_EQ(sys::GetTimeMs() - start, 20u);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(Recorded().mNotifications - notifications, 20);
}

// On the real clock, an empty queue waits until the window manager's next frame is due, not a
// millisecond: a still picture's 200 ms between frames leave the loop asleep. (Only the lower
// bound is measured: a busy machine makes the wait longer, never shorter.)
TEST_F(EventPumpTest, AnEmptyQueueSleepsUntilTheNextFrameIsDue)
{
    // The record says the next frame is 150 ms away.
    Recorded().mMsUntilNextFrame = 150;
    sys::SetManualClock(false);
    const uint32_t start = sys::GetTimeMs();
    EXPECT_EQ(Next().mType, kEventTick);
    const uint32_t slept = sys::GetTimeMs() - start;
    // The manual clock is put back before the check, so a failed expectation does not leave the
    // real clock running for later tests.
    sys::SetManualClock(true, 100000);
    // 140 rather than 150 leaves 10 ms for a clock that ticks coarsely.
    EXPECT_GE(slept, 140u);
}

// After ResetEventPumpState, the first call announces loadbroadcast and then sessionready, each
// with "0". It takes 501 ms, 500 more than an ordinary idle call, and a second call announces
// nothing again.
TEST_F(EventPumpTest, TheFirstCallAnnouncesToTheHostOnce)
{
    ResetEventPumpState();
    mServices.mStates.clear();
    uint32_t start = sys::GetTimeMs();
    EXPECT_EQ(Next().mType, kEventTick);
    EXPECT_EQ(sys::GetTimeMs() - start, 501u);
    ASSERT_EQ(mServices.mStates.size(), 2u);
    EXPECT_EQ(mServices.mStates[0], std::make_pair(std::string("loadbroadcast"), std::string("0")));
    EXPECT_EQ(mServices.mStates[1], std::make_pair(std::string("sessionready"), std::string("0")));
    Next();
    EXPECT_EQ(mServices.mStates.size(), 2u);
}

TEST_F(EventPumpTest, NothingComesWhileTheHostPausesTheGame)
{
    // The fake host pauses for five calls; the elapsed 5 + 1 ms counts those calls plus the idle
    // millisecond.
    mServices.mPauseCalls = 5;
    sys::PushKeyEvent('A', true);
    uint32_t start = sys::GetTimeMs();
    // The key is taken and dispatched during the pause; the call then goes on to the idle path.
    EXPECT_EQ(Next().mType, kEventTick);
    EXPECT_EQ(sys::GetTimeMs() - start, 5u + 1u);

    mServices.mPauseCalls = 3;
    // With a quit posted during a pause of three calls, the quit still comes out once the pause
    // ends.
    mApp->PostQuit(0);
    EXPECT_EQ(Next().mType, kEventQuit);
}

// While full screen and inactive, an idle call takes 51 ms on the manual clock instead of 1.
TEST_F(EventPumpTest, InactiveFullScreenSleepsInsteadOfKeepingTheWindowInFront)
{
    Recorded().mFullScreen = true;
    mImpl->mPump.mInactiveFullScreen = true;
    uint32_t start = sys::GetTimeMs();
    EXPECT_EQ(Next().mType, kEventTick);
    EXPECT_EQ(sys::GetTimeMs() - start, 51u);
    // Put back so the record does not carry full screen into anything that runs after this test.
    Recorded().mFullScreen = false;
}

// With a script present, a close request stops movies once and yields a single kEventClose. The
// window is left alive for the game to decide.
TEST_F(EventPumpTest, ACloseRequestStopsTheMovieAndGivesTheCloseEvent)
{
    Recorded().mHasScript = true;
    sys::PushWindowEvent(sys::WindowEventKind::Close);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, kEventClose);
    EXPECT_EQ(Recorded().mMoviesStopped, 1);
    EXPECT_TRUE(sys::IsWindow(mWindow));

    // The system asking the program to end is a close request too.
    sys::PushQuitEvent();
    events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, kEventClose);
}

// The quit code passed to PostQuit comes back in mParam.
TEST_F(EventPumpTest, AQuitGivesTheQuitEvent)
{
    mApp->PostQuit(0);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventQuit);
    EXPECT_EQ(event.mParam, 0);
}

// Exposing the window yields two repaints, and the recorded dirty count rises. A set
// mDisplayModeSet flag gives one event and is then spent, since the next call ticks.
TEST_F(EventPumpTest, RepaintsAndModeChangesAreReported)
{
    sys::PushWindowEvent(sys::WindowEventKind::Exposed);
    std::vector<TPlatformEvent> events = DrainEvents();
    // The paint message itself, then the condition the window procedure recorded.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mType, kEventRepaint);
    EXPECT_EQ(events[1].mType, kEventRepaint);
    EXPECT_GE(Recorded().mDirtyCount, 1);

    mImpl->mPump.mDisplayModeSet = true;
    EXPECT_EQ(Next().mType, kEventDisplayModeSet);
    EXPECT_EQ(Next().mType, kEventTick);
}

// A move is followed by a tick until kHoverTimeMs has passed; then the hover comes at the move's
// point. Leaving reports the mouse lost at that same point, unlike a lost capture.
TEST_F(EventPumpTest, HoverAfterTheHoverTimeAndLeaveAtTheCursor)
{
    sys::PushMouseMotion(70, 80);
    EXPECT_EQ(Next().mType, kEventMouseMove);
    EXPECT_EQ(Next().mType, kEventTick);
    sys::AdvanceManualClock(sys::kHoverTimeMs);
    TPlatformEvent event = Next();
    EXPECT_EQ(event.mType, kEventHover);
    EXPECT_EQ(event.mX, 70);
    EXPECT_EQ(event.mY, 80);

    sys::PushWindowEvent(sys::WindowEventKind::Leave);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mType, kEventMouseLost);
    EXPECT_EQ(events[0].mX, 70);
    EXPECT_EQ(events[0].mY, 80);
}

// Minimising gives two activation events with 0 and marks the pump as inactive full screen.
// Restoring gives two with 1 and clears the mark.
TEST_F(EventPumpTest, MinimisingAndRestoringChangeActivation)
{
    sys::PushWindowEvent(sys::WindowEventKind::Minimized);
    std::vector<TPlatformEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mType, kEventActivation);
    EXPECT_EQ(events[0].mParam, 0);
    EXPECT_EQ(events[1].mType, kEventActivation);
    EXPECT_EQ(events[1].mParam, 0);
    EXPECT_TRUE(mImpl->mPump.mInactiveFullScreen);

    sys::PushWindowEvent(sys::WindowEventKind::Restored);
    events = DrainEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].mParam, 1);
    EXPECT_EQ(events[1].mParam, 1);
    EXPECT_FALSE(mImpl->mPump.mInactiveFullScreen);
}

// Deleting the application destroys its main window and posts WM_QUIT to the thread's queue.
TEST_F(EventPumpTest, TheWindowIsDestroyedAtTeardown)
{
    sys::WindowHandle window = mWindow;
    delete mApp;
    // Cleared so that nothing later in the test or the fixture reaches the freed application
    // through mApp.
    mApp = nullptr;
    EXPECT_FALSE(sys::IsWindow(window));
    sys::Message message;
    ASSERT_TRUE(sys::PeekMessage(message, sys::WM_QUIT, sys::WM_QUIT));
    EXPECT_EQ(message.message, sys::WM_QUIT);
}

} // namespace

// Windows on SDL2: the handle table, window procedures, sent messages, capture, the clipboard, the
// system and colour cursors, styles, monitors, message boxes and window timers.
#include "sys/window/window.h"

#include "sys/clock.h"
#include "sys/window/host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace sys
{
namespace
{

// One window this module made. `focused` comes from NoteFocus and `exposed` from NoteExposed, and
// TakeExposed clears it. The style bits are only stored, for GetWindowStyle and GetWindowExStyle.
struct WindowRecord
{
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    void* userData = nullptr;
    WindowHandle parent = 0;
    bool unicode = false;
    bool focused = false;
    bool exposed = false;
    uint32_t style = 0;
    uint32_t exStyle = 0;
};

// A window timer: `due` is the GetTimeMs time at which TakeDueTimer next hands it out, and
// `period` is at least 1, since SetTimer raises 0.
struct Timer
{
    uint32_t period;
    uint32_t due;
};

struct WindowingState
{
    int initResult = -1; // -1 not tried, 0 failed, 1 running
    std::string driverNotice;
    // Handles only count up from here and are not reused, so a destroyed window's handle stays
    // unknown to Find.
    WindowHandle nextHandle = kFirstWindowHandle;
    // Ordered by handle, so the first entry, the oldest window still alive, is what GetMainWindow
    // answers.
    std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows;
    // The window SetCapture named, or 0. DestroyWindow clears it without sending
    // WM_CAPTURECHANGED.
    WindowHandle capture = 0;
    bool cursorShown = true;
    bool cursorHeldBack = false; // full screen: the display draws the pointer
    // Keyed by window and timer id: setting the same pair again replaces its period and restarts
    // its due time.
    std::map<std::pair<WindowHandle, uintptr_t>, Timer> timers;
    // Every MessageBox call, whether it was shown or only printed, kept until ClearMessageBoxes.
    std::vector<MessageBoxRecord> messageBoxes;
    // While set, cursorX and cursorY are the pointer: reads answer them, and SetCursorPos and
    // PlaceKeptPointer move them instead of warping the real pointer.
    bool cursorOverride = false;
    int cursorX = 0;
    int cursorY = 0;
    struct ColorCursor
    {
        SDL_Cursor* sdl = nullptr; // null headless: the pixels are only kept
        // The handle's own copy of kColorCursorSize by kColorCursorSize ARGB pixels, which
        // GetColorCursor gives back.
        std::vector<uint32_t> pixels;
        int hotX = 0;
        int hotY = 0;
    };
    std::map<CursorHandle, ColorCursor> cursors;
    // Starts at 1 because handle 0 means SDL's default cursor in SetCursor.
    CursorHandle nextCursor = 1;
    CursorHandle currentCursor = 0;
    // One entry per SetSystemCursor call made under no real video driver, bounded by
    // kCursorRecordLimit.
    std::vector<CursorHandle> cursorRecord;
    // When false, WindowToPicture and PictureToWindow leave points unchanged, and the pointer
    // calls skip the picture mapping.
    bool fitted = false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    ScreenRect shown; // where the picture lies in the window
    // Restore and Raise requests made under no real video driver, kept until
    // ClearWindowRequestRecord.
    std::vector<WindowRequest> requestRecord;
    // Frames shown in a row without change, from NoteFrameShown.
    uint32_t unchangedFrameRun = 0;
    // The picture point a switch of shape keeps the pointer on (see KeepPointerThroughReshape).
    struct KeptPointer
    {
        bool pending = false;
        int pictureX = 0;
        int pictureY = 0;
        // Presents left before a pending point is given up. PlaceKeptPointer counts it down.
        int framesLeft = 0;
        // Whether PlaceKeptPointer has put the pointer since the switch. From then on, a pointer
        // found anywhere but warpX and warpY means something else moved it.
        bool warped = false;
        int warpX = 0; // where it was last put on the desktop, and the window's place then
        int warpY = 0;
        ScreenRect windowThen;
    } kept;
    // One listener at a time. ShowWindow runs it when `window` goes from hidden to shown. `owner`
    // lets ClearShownListener remove only its own.
    struct ShownListener
    {
        SDL_Window* window = nullptr;
        const void* owner = nullptr;
        std::function<void()> listener;
    } shownListener;
};

// A function-local static built on first use. Every call in this file shares it, and no lock
// guards it.
WindowingState& State()
{
    static WindowingState state;
    return state;
}

// Null for a handle this module did not make or has destroyed. Callers that forward to the host
// channel use that null to pick its windows.
WindowRecord* Find(WindowHandle window)
{
    auto& windows = State().windows;
    auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second.get();
}

// SDL's x, y, width and height become edges: {10, 20, 30, 40} gives left 10, top 20, right 40 and
// bottom 60.
ScreenRect ToScreenRect(const SDL_Rect& r)
{
    return ScreenRect{r.x, r.y, r.x + r.w, r.y + r.h};
}

// A desktop point taken into the main window's client pixels, mapped, and put back on the desktop
// (the game counts its client area from where its window starts).
void MapThroughMainWindow(int& x, int& y, void (*map)(int&, int&))
{
    int left = 0;
    int top = 0;
    // With no main window, GetWindowPosition fails and leaves the offset at 0, so the point is
    // mapped as it is.
    GetWindowPosition(GetMainWindow(), left, top);
    x -= left;
    y -= top;
    map(x, y);
    x += left;
    y += top;
}

} // namespace

// True only when SDL video has started on a driver that shows something. The dummy and offscreen
// drivers count as none, which makes several calls here record instead of act.
bool HasRealVideoDriver()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
}

bool InitWindowing()
{
    WindowingState& state = State();
    // Only the first call tries. A failure leaves initResult at 0, and every later call returns
    // false without trying again.
    if (state.initResult < 0)
    {
        // The game answers a close request itself; SDL must not turn the last window's close
        // into a quit of its own.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Tells SDL not to put its poll sentinel event into the event queue.
        SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        state.initResult = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
        if (state.initResult == 0)
            std::fprintf(stderr, "Video start-up failed: %s\n", SDL_GetError());
        else
        {
            // Without a display SDL quietly falls back to a driver that draws nowhere; a player
            // would wait for a window that never comes.
            state.driverNotice =
                MakeVideoDriverNotice(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"));
            // Empty unless MakeVideoDriverNotice found a driver that draws nowhere and that nobody
            // asked for.
            if (!state.driverNotice.empty())
                std::fprintf(stderr, "%s\n", state.driverNotice.c_str());
        }
    }
    return state.initResult == 1;
}

// Empty before InitWindowing has run, after a failed start, or when a displaying driver or an
// asked-for driver runs.
const std::string& GetVideoDriverNotice()
{
    return State().driverNotice;
}

// For example, "dummy" with SDL_VIDEODRIVER unset or empty gives the notice. "dummy" with
// SDL_VIDEODRIVER set to anything, or any other driver, gives an empty string.
std::string MakeVideoDriverNotice(const char* driver, const char* asked)
{
    if (driver == nullptr ||
        (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0))
        return std::string();
    if (asked != nullptr && *asked != '\0')
        return std::string();
    return std::string("No display found: video runs on SDL's \"") + driver +
           "\" driver, so no window is shown. Set DISPLAY or WAYLAND_DISPLAY to play on a "
           "display, or SDL_VIDEODRIVER=dummy to run without one on purpose; the program then "
           "runs until it is interrupted (Ctrl+C) or terminated.";
}

// Returns 0 when video cannot start or SDL refuses the window. A made window starts hidden, with
// no style bits, focus or user data, until ShowWindow shows it.
WindowHandle CreateWindow(const WindowDesc& desc)
{
    if (!InitWindowing())
        return 0;
    SDL_Window* sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width, desc.height,
                                       SDL_WINDOW_HIDDEN);
    if (!sdl)
    {
        std::fprintf(stderr, "Window creation failed: %s\n", SDL_GetError());
        return 0;
    }
    auto record = std::make_unique<WindowRecord>();
    record->sdl = sdl;
    record->proc = desc.proc;
    record->parent = desc.parent;
    record->unicode = desc.unicode;
    WindowingState& state = State();
    WindowHandle handle = state.nextHandle++;
    state.windows[handle] = std::move(record);
    return handle;
}

// The capture is dropped quietly first. WM_DESTROY then reaches the procedure while the record
// still exists, so the procedure can still read its user data.
bool DestroyWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    WindowingState& state = State();
    if (state.capture == window)
        state.capture = 0;
    SendMessage(window, WM_DESTROY, 0, 0);
    // The window procedure may have destroyed it again.
    record = Find(window);
    // If the record is gone, the inner call has already removed the timers and the SDL window.
    if (!record)
        return true;
    // Only this window's timers go; every other window keeps its due times.
    for (auto it = state.timers.begin(); it != state.timers.end();)
        it = it->first.first == window ? state.timers.erase(it) : std::next(it);
    SDL_DestroyWindow(record->sdl);
    state.windows.erase(window);
    return true;
}

// Handle 0 is never a window. A handle not in the table may still be one of the host channel's
// windows.
bool IsWindow(WindowHandle window)
{
    if (window == 0)
        return false;
    return Find(window) != nullptr || GetHostChannel().IsWindow(window);
}

bool IsUnicodeWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && record->unicode;
}

WindowHandle GetParent(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->parent : 0;
}

// The oldest living window, by handle order, or 0 with none. Destroying it makes the next oldest
// the main window.
WindowHandle GetMainWindow()
{
    auto& windows = State().windows;
    return windows.empty() ? 0 : windows.begin()->first;
}

void SetWindowUserData(WindowHandle window, void* data)
{
    if (WindowRecord* record = Find(window))
        record->userData = data;
}

void* GetWindowUserData(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->userData : nullptr;
}

// The procedure runs at once, on the caller's stack, and its result is returned. A handle not in
// the table goes to the host channel; a window with no procedure gets DefWindowProc.
LParam SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    WindowRecord* record = Find(window);
    if (!record)
        return GetHostChannel().SendMessage(window, message, wParam, lParam);
    if (record->proc)
        return record->proc(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// Only WM_CLOSE, which destroys the window, and WM_NCHITTEST, where everything is client area, do
// anything. Every other message answers 0.
LParam DefWindowProc(WindowHandle window, uint32_t message, WParam, LParam)
{
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

// SW_HIDE and SW_MINIMIZE act directly, and any other command shows the window. Returns false only
// for an unknown handle.
bool ShowWindow(WindowHandle window, int command)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(record->sdl);
        break;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(record->sdl);
        break;
    default:
    {
        // Read before showing, so the listener runs only on a change from hidden to shown and not
        // on every repeated call.
        const bool wasShown = (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_SHOWN) != 0;
        SDL_ShowWindow(record->sdl);
        // Only a minimised or maximised window is restored: a restore can take a full-screen
        // window back to its first, windowed size.
        if ((SDL_GetWindowFlags(record->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0)
            SDL_RestoreWindow(record->sdl);
        const WindowingState::ShownListener& shown = State().shownListener;
        if (!wasShown && shown.window == record->sdl && shown.listener)
            shown.listener();
        break;
    }
    }
    return true;
}

bool IsWindowVisible(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_SHOWN) != 0;
}

bool IsWindowMinimized(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record && (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

// Size is set before position. A zero or negative size changes nothing and returns false.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height)
{
    WindowRecord* record = Find(window);
    if (!record || width <= 0 || height <= 0)
        return false;
    SDL_SetWindowSize(record->sdl, width, height);
    SDL_SetWindowPosition(record->sdl, x, y);
    return true;
}

// SDL's window size serves as the client area. A handle not in the table is asked of the host
// channel.
bool GetClientSize(WindowHandle window, int& width, int& height)
{
    WindowRecord* record = Find(window);
    if (!record)
        return GetHostChannel().GetClientSize(window, width, height);
    SDL_GetWindowSize(record->sdl, &width, &height);
    return true;
}

// There is no host fallback: an unknown handle returns false and leaves x and y untouched.
bool GetWindowPosition(WindowHandle window, int& x, int& y)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    SDL_GetWindowPosition(record->sdl, &x, &y);
    return true;
}

bool SetWindowTitle(WindowHandle window, const std::string& utf8)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    SDL_SetWindowTitle(record->sdl, utf8.c_str());
    return true;
}

std::string GetWindowTitle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? std::string(SDL_GetWindowTitle(record->sdl)) : std::string();
}

// Focus noted from events through NoteFocus, or SDL's own input-focus flag: either one is enough.
bool IsForegroundWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return GetHostChannel().IsForeground(window);
    return record->focused || (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

namespace
{
// Under no real video driver the request is also recorded for GetWindowRequestRecord. The SDL call
// is made either way.
bool RequestWindow(WindowHandle window, WindowRequest request, void (*act)(SDL_Window*))
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    if (!HasRealVideoDriver())
        State().requestRecord.push_back(request);
    act(record->sdl);
    return true;
}
} // namespace

bool RestoreWindow(WindowHandle window)
{
    return RequestWindow(window, WindowRequest::Restore, &SDL_RestoreWindow);
}

bool RaiseWindow(WindowHandle window)
{
    return RequestWindow(window, WindowRequest::Raise, &SDL_RaiseWindow);
}

const std::vector<WindowRequest>& GetWindowRequestRecord()
{
    return State().requestRecord;
}

void ClearWindowRequestRecord()
{
    State().requestRecord.clear();
}

// Raises the window whether or not it is shown, unlike SetActiveWindow.
bool SetForegroundWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    SDL_RaiseWindow(record->sdl);
    return true;
}

void SetActiveWindow(WindowHandle window)
{
    // Activation follows input focus here; raising is all a window can ask for.
    if (WindowRecord* record = Find(window))
    {
        // Only a shown window is raised.
        if (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_SHOWN)
            SDL_RaiseWindow(record->sdl);
    }
}

void SetFocus(WindowHandle window)
{
    SetActiveWindow(window);
}

// Answers 800 by 600 when video cannot start or display 0's desktop mode is unknown or empty. Only
// display 0 is asked.
void GetDesktopSize(int& width, int& height)
{
    width = 800;
    height = 600;
    if (!InitWindowing())
        return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
    {
        width = mode.w;
        height = mode.h;
    }
}

// The screen size comes from display 0's desktop. Frame, edge and caption sizes are fixed
// constants, the same on both axes. Every other index answers 0.
int GetSystemMetrics(int index)
{
    int width = 0;
    int height = 0;
    switch (index)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        GetDesktopSize(width, height);
        return index == SM_CXSCREEN ? width : height;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrameWidth;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kEdgeWidth;
    case SM_CYCAPTION:
        return kCaptionHeight;
    default:
        return 0;
    }
}

bool SetWindowPosition(WindowHandle window, int x, int y)
{
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    SDL_SetWindowPosition(record->sdl, x, y);
    return true;
}

// Client size placed at the window's position, with no frame added. A host-channel window fails
// here, because GetWindowPosition knows only this module's windows.
bool GetWindowScreenRect(WindowHandle window, ScreenRect& rect)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!GetWindowPosition(window, x, y) || !GetClientSize(window, width, height))
        return false;
    rect = ScreenRect{x, y, x + width, y + height};
    return true;
}

// Both rectangles stay 800 by 600 when video cannot start or the display's bounds are unusable. An
// unknown window, or one SDL cannot place, uses display 0. The work area falls back to the whole
// monitor.
void GetMonitorRects(WindowHandle window, ScreenRect& monitor, ScreenRect& workArea)
{
    monitor = ScreenRect{0, 0, 800, 600};
    workArea = monitor;
    if (!InitWindowing())
        return;
    WindowRecord* record = Find(window);
    int index = record ? SDL_GetWindowDisplayIndex(record->sdl) : 0;
    if (index < 0)
        index = 0;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return;
    monitor = ToScreenRect(bounds);
    SDL_Rect usable;
    workArea = SDL_GetDisplayUsableBounds(index, &usable) == 0 && usable.w > 0 && usable.h > 0
                   ? ToScreenRect(usable)
                   : monitor;
}

void SetWindowStyles(WindowHandle window, uint32_t style, uint32_t exStyle)
{
    if (WindowRecord* record = Find(window))
    {
        record->style = style;
        record->exStyle = exStyle;
    }
}

uint32_t GetWindowStyle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->style : 0;
}

uint32_t GetWindowExStyle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->exStyle : 0;
}

// Returns the old parent. That is 0 both for a window with no parent and for an unknown window.
WindowHandle SetParent(WindowHandle window, WindowHandle parent)
{
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    WindowHandle previous = record->parent;
    record->parent = parent;
    return previous;
}

// The box is recorded first, so even one that was only printed appears in GetMessageBoxes. Without
// a display, or when SDL cannot show it, the text goes to standard error. The answer is IDOK in
// every case.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               uint32_t flags)
{
    State().messageBoxes.push_back(MessageBoxRecord{owner, text, caption, flags});
    if (!HasRealVideoDriver())
    {
        std::fprintf(stderr, "Message box \"%s\": %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    // Bits 0xF0 hold the icon kind: stop gives an error box, exclamation a warning, and anything
    // else an information box.
    if ((flags & 0xF0) == MB_ICONSTOP)
        kind = SDL_MESSAGEBOX_ERROR;
    else if ((flags & 0xF0) == MB_ICONEXCLAMATION)
        kind = SDL_MESSAGEBOX_WARNING;
    WindowRecord* record = Find(owner);
    if (SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(),
                                 record ? record->sdl : nullptr) != 0)
        std::fprintf(stderr, "Message box \"%s\": %s\n", caption.c_str(), text.c_str());
    return IDOK;
}

const std::vector<MessageBoxRecord>& GetMessageBoxes()
{
    return State().messageBoxes;
}

void ClearMessageBoxes()
{
    State().messageBoxes.clear();
}

// A non-positive size on either side turns the mapping off instead of storing a degenerate
// rectangle.
void SetPictureFit(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight)
{
    WindowingState& state = State();
    if (pictureWidth <= 0 || pictureHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
    {
        state.fitted = false;
        return;
    }
    state.fitted = true;
    state.pictureWidth = pictureWidth;
    state.pictureHeight = pictureHeight;
    state.shown = FitPicture(pictureWidth, pictureHeight, screenWidth, screenHeight);
}

void ClearPictureFit()
{
    State().fitted = false;
}

// Example: a 320 by 200 picture on a 1920 by 1080 screen gives across 384000 and down 345600. The
// width becomes (345600 + 100) / 200 = 1728, the height stays 1080, and the result is {96, 0,
// 1824, 1080}.
ScreenRect FitPicture(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return ScreenRect{0, 0, screenWidth, screenHeight};
    // The larger side that fits, in whole pixels: width over height compared without rounding.
    int width = screenWidth;
    int height = screenHeight;
    const int64_t across = int64_t(screenWidth) * pictureHeight;
    const int64_t down = int64_t(screenHeight) * pictureWidth;
    // across greater than down means the screen is wider than the picture's shape, so the height
    // fills and the width is rounded to the nearest pixel. Equal shapes fill both sides.
    if (across > down)
        width = static_cast<int>((down + pictureHeight / 2) / pictureHeight);
    else if (across < down)
        height = static_cast<int>((across + pictureWidth / 2) / pictureWidth);
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    return ScreenRect{left, top, left + width, top + height};
}

namespace
{
// Pixel `v` of an axis `from` pixels long, taken at its middle onto an axis `to` pixels long
// (floor division, so a point before the axis stays before it). Both directions use it, so the
// way back from a picture pixel's screen point finds the same picture pixel.
int64_t MapMiddle(int64_t v, int64_t from, int64_t to)
{
    // Uses the pixel's middle, v + 1/2, times to/from, floored, in integers. Picture pixel 0 of
    // 320 onto 1728 gives 1728 / 640, so 2. Screen 2 back onto 320 gives 1600 / 3456, so 0.
    // Negatives floor too: -1 from 10 onto 5 gives -1, not 0.
    const int64_t scaled = (2 * v + 1) * to;
    return scaled >= 0 ? scaled / (2 * from) : -((-scaled + 2 * from - 1) / (2 * from));
}
} // namespace

void WindowToPicture(int& x, int& y)
{
    const WindowingState& state = State();
    if (!state.fitted)
        return;
    const ScreenRect& shown = state.shown;
    // Points in the bars beside the shown picture map past its edges and are clamped onto the
    // nearest edge pixel.
    const int64_t px = MapMiddle(x - shown.left, shown.right - shown.left, state.pictureWidth);
    const int64_t py = MapMiddle(y - shown.top, shown.bottom - shown.top, state.pictureHeight);
    x = static_cast<int>(std::clamp<int64_t>(px, 0, state.pictureWidth - 1));
    y = static_cast<int>(std::clamp<int64_t>(py, 0, state.pictureHeight - 1));
}

void PictureToWindow(int& x, int& y)
{
    const WindowingState& state = State();
    if (!state.fitted)
        return;
    const ScreenRect& shown = state.shown;
    // There is no clamp this way: a point off the picture lands off the shown rectangle.
    x = static_cast<int>(shown.left + MapMiddle(x, state.pictureWidth, shown.right - shown.left));
    y = static_cast<int>(shown.top + MapMiddle(y, state.pictureHeight, shown.bottom - shown.top));
}

namespace
{
// The pointer on the desktop as the game reads it: a position a script holds, else the real one.
void DesktopPointer(int& x, int& y)
{
    const WindowingState& state = State();
    x = state.cursorX;
    y = state.cursorY;
    // Without SDL video, the stored position is the answer: what SetCursorPos or an override left,
    // or 0, 0.
    if (state.cursorOverride || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // Over one of our windows the position its events last reported is the pointer's: X keeps the
    // desktop position for SDL's global query only from raw device moves, so after a warp (another
    // program moving the pointer) that query answers where the pointer was before.
    SDL_Window* over = SDL_GetMouseFocus();
    if (over != nullptr)
    {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(over, &left, &top);
        SDL_GetMouseState(&x, &y);
        x += left;
        y += top;
        return;
    }
    // Over none of this module's windows, SDL's global query is the only source.
    SDL_GetGlobalMouseState(&x, &y);
}

// The main window's client rectangle on the desktop; false without one.
bool MainWindowRect(ScreenRect& rect)
{
    return GetWindowScreenRect(GetMainWindow(), rect);
}

// Frames presented after a switch during which the pointer follows a window that the window
// manager is still placing (about a second).
constexpr int kKeptPointerFrames = 60;
} // namespace

// Reads the desktop point. With a picture fitted, it becomes picture coordinates offset by the
// main window's position, so a pointer over the left bar reads as that position plus column 0.
void GetCursorPos(int& x, int& y)
{
    DesktopPointer(x, y);
    if (State().fitted)
        MapThroughMainWindow(x, y, &WindowToPicture);
}

// Call before the window changes shape. It stores the picture pixel under the pointer, for
// PlaceKeptPointer to put back over kKeptPointerFrames presents. A pointer outside the main
// window's client area, or no main window, keeps nothing.
void KeepPointerThroughReshape()
{
    WindowingState& state = State();
    ScreenRect window;
    if (!MainWindowRect(window))
        return;
    if (state.kept.pending)
    {
        // A switch again before the pointer was put back for the last one: the point is the same
        // (the player has not moved the pointer since), and where the pointer rests may be no
        // picture point of this shape yet.
        state.kept.framesLeft = kKeptPointerFrames;
        // Cleared so that the next PlaceKeptPointer puts the pointer for the new shape instead of
        // judging it against the last warp.
        state.kept.warped = false;
        return;
    }
    int x = 0;
    int y = 0;
    DesktopPointer(x, y);
    // The right and bottom edges lie outside: a window spanning 0 to 640 holds x from 0 to 639.
    if (x < window.left || x >= window.right || y < window.top || y >= window.bottom)
        return;
    x -= window.left;
    y -= window.top;
    WindowToPicture(x, y);
    // Reset whole, so no warp position or window place from an earlier switch carries over.
    state.kept = WindowingState::KeptPointer{};
    state.kept.pending = true;
    state.kept.pictureX = x;
    state.kept.pictureY = y;
    state.kept.framesLeft = kKeptPointerFrames;
}

// Call once per presented frame while a point is kept. With framesLeft at 1, the count drops to 0
// and the keep ends, but this call still puts the pointer once more.
void PlaceKeptPointer()
{
    WindowingState& state = State();
    WindowingState::KeptPointer& kept = state.kept;
    ScreenRect window;
    if (!kept.pending || !MainWindowRect(window))
        return;
    if (--kept.framesLeft <= 0)
        kept.pending = false;
    int x = kept.pictureX;
    int y = kept.pictureY;
    // The picture point goes to the window's client area as the window is now, then onto the
    // desktop.
    PictureToWindow(x, y);
    x += window.left;
    y += window.top;
    if (!HasRealVideoDriver())
    {
        // No window manager moves a headless window: the point is put once.
        if (state.cursorOverride)
        {
            state.cursorX = x;
            state.cursorY = y;
        }
        kept.pending = false;
        return;
    }
    // A script's pointer is no device, but it rests on the desktop as the real one does: both
    // follow a window the window manager moves after the switch, until something else moves them.
    if (kept.warped)
    {
        int nowX = state.cursorX;
        int nowY = state.cursorY;
        if (!state.cursorOverride)
            SDL_GetGlobalMouseState(&nowX, &nowY);
        if (nowX != kept.warpX || nowY != kept.warpY)
        {
            kept.pending = false; // the player (or the script) moved it since
            return;
        }
        // The window is where it was at the last warp, so the pointer is already right and is not
        // moved again.
        if (window == kept.windowThen)
            return;
    }
    if (state.cursorOverride)
    {
        state.cursorX = x;
        state.cursorY = y;
    }
    else
    {
        SDL_WarpMouseGlobal(x, y);
    }
    kept.warped = true;
    kept.warpX = x;
    kept.warpY = y;
    kept.windowThen = window;
}

bool IsPointerKept()
{
    return State().kept.pending;
}

// Turning the override off also zeroes the stored position, so a read without video then answers
// 0, 0.
void SetCursorPosOverride(bool enabled, int x, int y)
{
    WindowingState& state = State();
    state.cursorOverride = enabled;
    state.cursorX = enabled ? x : 0;
    state.cursorY = enabled ? y : 0;
}

bool HasCursorPosOverride()
{
    return State().cursorOverride;
}

// The input is in the game's coordinates: with a picture fitted, it is mapped to the desktop
// first. The real pointer is warped only under a real driver with no override; otherwise the point
// is stored for DesktopPointer.
void SetCursorPos(int x, int y)
{
    WindowingState& state = State();
    if (state.fitted)
        MapThroughMainWindow(x, y, &PictureToWindow);
    if (!state.cursorOverride && HasRealVideoDriver())
    {
        SDL_WarpMouseGlobal(x, y);
        return;
    }
    state.cursorX = x;
    state.cursorY = y;
}

// Client area and window share an origin here, so the conversion is a plain offset by the window's
// position.
bool ScreenToClient(WindowHandle window, int& x, int& y)
{
    int left = 0;
    int top = 0;
    if (!GetWindowPosition(window, left, top))
        return false;
    x -= left;
    y -= top;
    return true;
}

bool ClientToScreen(WindowHandle window, int& x, int& y)
{
    int left = 0;
    int top = 0;
    if (!GetWindowPosition(window, left, top))
        return false;
    x += left;
    y += top;
    return true;
}

// Reads kColorCursorSize squared ARGB pixels from `argb`. A handle is returned even when no SDL
// cursor could be made, and GetColorCursor can still give the pixels back.
CursorHandle CreateColorCursor(const uint32_t* argb, int hotX, int hotY)
{
    if (argb == nullptr)
        return 0;
    WindowingState::ColorCursor cursor;
    cursor.pixels.assign(argb, argb + kColorCursorSize * kColorCursorSize);
    cursor.hotX = hotX;
    cursor.hotY = hotY;
    if (InitWindowing())
    {
        // SDL copies the pixels into its cursor; drivers without cursors (the dummy one) make
        // none, and the cursor is then only kept.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            cursor.pixels.data(), kColorCursorSize, kColorCursorSize, 32, kColorCursorSize * 4,
            SDL_PIXELFORMAT_ARGB8888);
        if (surface)
        {
            cursor.sdl = SDL_CreateColorCursor(surface, hotX, hotY);
            SDL_FreeSurface(surface);
        }
    }
    WindowingState& state = State();
    CursorHandle handle = state.nextCursor++;
    state.cursors[handle] = std::move(cursor);
    return handle;
}

bool GetColorCursor(CursorHandle cursor, std::vector<uint32_t>& argb, int& hotX, int& hotY)
{
    WindowingState& state = State();
    auto found = state.cursors.find(cursor);
    if (found == state.cursors.end())
        return false;
    argb = found->second.pixels;
    hotX = found->second.hotX;
    hotY = found->second.hotY;
    return true;
}

// Handle 0 returns to SDL's default cursor. A known handle with no SDL cursor becomes current
// without changing what is drawn. An unknown handle returns false and changes nothing.
bool SetCursor(CursorHandle cursor)
{
    WindowingState& state = State();
    if (cursor == 0)
    {
        state.currentCursor = 0;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetCursor(SDL_GetDefaultCursor());
        return true;
    }
    auto found = state.cursors.find(cursor);
    if (found == state.cursors.end())
        return false;
    state.currentCursor = cursor;
    if (found->second.sdl)
        SDL_SetCursor(found->second.sdl);
    return true;
}

// A current cursor is first reset to the default, so SDL is not left drawing the cursor freed
// next.
void DestroyCursor(CursorHandle cursor)
{
    WindowingState& state = State();
    auto found = state.cursors.find(cursor);
    if (found == state.cursors.end())
        return;
    if (state.currentCursor == cursor)
        SetCursor(0);
    if (found->second.sdl)
        SDL_FreeCursor(found->second.sdl);
    state.cursors.erase(found);
}

CursorHandle GetCurrentCursor()
{
    return State().currentCursor;
}

// Ignored for a window not in the table.
void SetCapture(WindowHandle window)
{
    if (!Find(window))
        return;
    State().capture = window;
    // Without a real display there is no pointer to grab; the capture is still recorded.
    SDL_CaptureMouse(SDL_TRUE);
}

// WM_CAPTURECHANGED goes to the former holder only after the capture is cleared, so GetCapture
// inside its procedure answers 0. Returns true even when nothing held the capture.
bool ReleaseCapture()
{
    WindowingState& state = State();
    WindowHandle had = state.capture;
    state.capture = 0;
    SDL_CaptureMouse(SDL_FALSE);
    if (had != 0)
        SendMessage(had, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle GetCapture()
{
    return State().capture;
}

// The pointer is drawn only when shown and not held back. The wish to show is kept either way, so
// ending the hold brings the pointer back.
void ShowSystemCursor(bool show)
{
    WindowingState& state = State();
    state.cursorShown = show;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show && !state.cursorHeldBack ? SDL_ENABLE : SDL_DISABLE);
}

void HoldBackSystemCursor(bool heldBack)
{
    WindowingState& state = State();
    state.cursorHeldBack = heldBack;
    ShowSystemCursor(state.cursorShown);
}

bool IsSystemCursorHeldBack()
{
    return State().cursorHeldBack;
}

bool IsSystemCursorShown()
{
    return State().cursorShown;
}

CursorHandle LoadArrowCursor()
{
    return kArrowCursor;
}

// Answers 0 while the pointer is hidden. The arrow stands for SDL's default cursor, which
// SetSystemCursor maps back.
CursorHandle GetSystemCursor()
{
    WindowingState& state = State();
    if (!state.cursorShown)
        return 0;
    return state.currentCursor != 0 ? state.currentCursor : kArrowCursor;
}

// Returns the previous cursor as GetSystemCursor saw it. 0 hides the pointer and the arrow
// restores the default cursor. Any other handle is shown only if it is known; an unknown one
// changes nothing.
CursorHandle SetSystemCursor(CursorHandle cursor)
{
    WindowingState& state = State();
    CursorHandle previous = GetSystemCursor();
    if (!HasRealVideoDriver())
    {
        // Half the record goes at once, so a long headless run costs one move per many calls.
        if (state.cursorRecord.size() >= kCursorRecordLimit)
            state.cursorRecord.erase(state.cursorRecord.begin(),
                                     state.cursorRecord.begin() + kCursorRecordLimit / 2);
        // After a trim the record holds half the limit plus this entry, and it stays at or below
        // the limit.
        state.cursorRecord.push_back(cursor);
    }
    if (cursor == 0)
        ShowSystemCursor(false);
    else if (SetCursor(cursor == kArrowCursor ? 0 : cursor))
        ShowSystemCursor(true);
    return previous;
}

const std::vector<CursorHandle>& GetSystemCursorRecord()
{
    return State().cursorRecord;
}

void ClearSystemCursorRecord()
{
    State().cursorRecord.clear();
}

// Starts video if needed. Returns false when video cannot start or SDL refuses the text.
bool SetClipboardText(const std::string& utf8)
{
    if (!InitWindowing())
        return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool HasClipboardText()
{
    return InitWindowing() && SDL_HasClipboardText() == SDL_TRUE;
}

std::string GetClipboardText()
{
    if (!InitWindowing())
        return std::string();
    // SDL allocates the text, which is freed after the copy. A null answer reads as empty.
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

uint32_t GetUnchangedFrameRun()
{
    return State().unchangedFrameRun;
}

// A period of 0 runs as 1 ms. The first due time is one period from now, and setting an existing
// window and id again restarts it.
bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs)
{
    if (!Find(window))
        return false;
    if (periodMs == 0)
        periodMs = 1;
    State().timers[{window, id}] = Timer{periodMs, GetTimeMs() + periodMs};
    return true;
}

bool KillTimer(WindowHandle window, uintptr_t id)
{
    return State().timers.erase({window, id}) != 0;
}

namespace detail
{

// An SDL id that matches no window answers the main window, or 0 when there is none.
WindowHandle WindowFromSdlId(uint32_t sdlId)
{
    for (auto& [handle, record] : State().windows)
    {
        if (SDL_GetWindowID(record->sdl) == sdlId)
            return handle;
    }
    return GetMainWindow();
}

SDL_Window* SdlWindowFromHandle(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? record->sdl : nullptr;
}

// Replaces any listener set before, whatever its owner.
void SetShownListener(SDL_Window* window, const void* owner, std::function<void()> listener)
{
    State().shownListener = WindowingState::ShownListener{window, owner, std::move(listener)};
}

// Only the owner that set the listener can clear it, so a listener set later by another owner
// stays.
void ClearShownListener(const void* owner)
{
    WindowingState::ShownListener& shown = State().shownListener;
    if (shown.owner == owner)
        shown = WindowingState::ShownListener{};
}

uint32_t SdlIdFromWindow(WindowHandle window)
{
    WindowRecord* record = Find(window);
    return record ? SDL_GetWindowID(record->sdl) : 0;
}

void NoteFrameShown(bool changed)
{
    uint32_t& run = State().unchangedFrameRun;
    // Saturates: at UINT32_MAX the count stays there instead of wrapping to 0.
    run = changed ? 0 : run + (run < UINT32_MAX ? 1 : 0);
}

void NoteExposed(WindowHandle window)
{
    if (WindowRecord* record = Find(window))
        record->exposed = true;
}

// Finds the window by its SDL window and clears the flag while reading it, so each exposure is
// taken once. An unknown window answers false.
bool TakeExposed(SDL_Window* window)
{
    for (auto& [handle, record] : State().windows)
    {
        if (record->sdl == window)
            return std::exchange(record->exposed, false);
    }
    return false;
}

void NoteFocus(WindowHandle window, bool focused)
{
    if (WindowRecord* record = Find(window))
        record->focused = focused;
}

// Hands out at most one due timer per call, the first in window and id order, so callers loop
// until false. A due timer is rescheduled from `now`, so a late check skips missed periods instead
// of firing each one.
bool TakeDueTimer(uint32_t now, WindowHandle& window, uintptr_t& id)
{
    for (auto& [key, timer] : State().timers)
    {
        // A signed difference keeps the test right across the 32-bit clock's wrap: now 5 against a
        // due time of 0xFFFFFFF0 is 21 past due.
        if (static_cast<int32_t>(now - timer.due) >= 0)
        {
            timer.due = now + timer.period;
            window = key.first;
            id = key.second;
            return true;
        }
    }
    return false;
}

} // namespace detail

} // namespace sys

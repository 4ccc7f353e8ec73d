// What the display's own files share: the re-entry guard of the platform's display calls and
// their sleeps, and the repaint mark of the window manager.
#pragma once

#include <cstdint>

namespace render_display
{

// A display call that finds itself already running sleeps this long and returns.
constexpr uint32_t kReentrySleepMs = 50;
// A display call made while the window is minimised sleeps this long and returns.
constexpr uint32_t kMinimisedSleepMs = 100;

// Clears the re-entry byte on every way out.
struct TReentryGuard
{
    bool& mFlag;
    ~TReentryGuard() { mFlag = false; }
};

// Asks the window manager, when there is one, to paint the whole frame again.
void MarkWindowsDirty();

} // namespace render_display

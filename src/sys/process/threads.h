// The threads the program starts, and its end when the system has no room left for what it cannot
// do without: an allocation nothing catches, or a thread's stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace sys
{
// The exit status of a run that ran out of memory (an allocation failed where nothing could do
// without it, or a thread could not be made): the log and standard error say so.
constexpr int kOutOfMemoryStatus = 3;

// Sets how the out-of-memory end logs its lines; they go to standard error as well. Memory freed
// once it ran out goes to whichever thread asks first (a location's load goes on beside the end):
// `logLine` uses no heap. The first call also makes an allocation that fails where nothing catches
// it, on any thread, end the program so (a terminate handler), instead of an abort.
void PrepareOutOfMemoryEnd(void (*logLine)(const char* line));

// Ends the program with kOutOfMemoryStatus after saying `cause` (when given) and that memory ran
// out. Memory runs out for every thread at once: the first to get here ends the program and any
// other waits for that end, so the lines are said once. The end comes within
// kOutOfMemoryEndBoundMs, whatever the log waits for. Nothing is unwound: what was saved before
// stays as it was, each file written whole under a temporary name.
constexpr uint32_t kOutOfMemoryEndBoundMs = 3000;
[[noreturn]] void EndOutOfMemory(const char* cause = nullptr);

// Writes `size` bytes at `offset` of the regular file at `path` (never through a link, never made
// new), using no heap: the out-of-memory end's log. False when a step fails.
bool WriteAtWithoutHeap(const char* path, uint64_t offset, const char* data, size_t size);

// Starts a thread running `body`. One the system cannot make (no room for its stack in the address
// space, or no thread left to have) ends the program as EndOutOfMemory does, after a line naming
// the thread's `role`, where it would otherwise abort, which tells the player nothing.
//
// Tests: a thread whose role is listed in MURKWELL_NO_ROOM_FOR_THREADS (comma-separated) is not
// made, as when its stack finds no room; the end it leads to then finds the heap full.
std::thread StartThread(const char* role, std::function<void()> body);
} // namespace sys

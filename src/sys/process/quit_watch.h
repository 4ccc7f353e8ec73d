// Requests from the system to end the program (SIGTERM, SIGINT, and SIGHUP when its terminal
// closes, unless it was started with hangups ignored): caught here, handed to the message queue as
// a quit at its next poll, and watched. A request the main loop has not answered (handed to the
// game as a close) within the grace time (a script that never returns holds the loop, a loop that
// polls but never hands the close on holds it as well) ends the program after one log line, with
// kUnansweredQuitStatus; what the program saves is written to a temporary name and renamed, so a
// hard end damages nothing saved. The close, once it begins, has one deadline, which the watch
// keeps too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sys
{

constexpr uint32_t kQuitGraceMs = 5000;
constexpr int kUnansweredQuitStatus = 2;

// The close's one deadline, from the close request: every wait inside the close (for another
// copy's lock, the open of a lock file, a flush, a rename, of every file, a second try) counts
// against it, so that a hung disk or a stopped copy costs the player this at most, and the saves
// left unmade are said. Longer than another copy's ordinary save on a slow disk (its two flushes)
// and this one's own after it.
constexpr uint32_t kCloseDeadlineMs = 8000;
// A close whose saves still run this long past its deadline (a wait no bound reaches, as a hung
// open on the close's own thread) is ended by the watch, with status 0: the end was asked for,
// and what the close could not save is said (the last words). A quit request that arrives once the
// close has begun (the player insists) ends the program so at once.
constexpr uint32_t kCloseOverdueMs = 1000;

// Installs the handlers and starts the watch; later calls do nothing. Costs nothing per frame: the
// watch sleeps until a request arrives. A reader of the program's output that goes away (the trace
// piped into `head`) never ends the program: SIGPIPE is ignored, so such a write fails with EPIPE,
// which its writer handles; a write past the file-size limit fails with EFBIG the same way (SIGXFSZ
// ignored). Programs started from here get both back at their defaults.
void StartQuitWatch();
// The message queue's check: true once for the requests that arrived since the last call.
bool TakeQuitRequest();
// Whether a request arrived that the main loop has not answered yet: whatever holds the loop (a
// wait) gives way, or the watch ends the program.
bool QuitRequestPending();
// How many requests arrived in the run so far: a wait beside the main loop (a save's, on its own
// thread) gives way to one that arrived since it began, though the loop has answered it.
uint32_t QuitRequestCount();
// The pump handed a close or a quit to the game: the requests taken so far are answered.
void AnswerQuitRequests();
// The close begins (calls until EndDone do nothing more): its deadline counts from the
// first quit request since the last close when one came (a signal, as it arrived: the main loop
// takes it at its next poll), else from now (the window's close, the game's own quit, as the game
// takes them). The watch, when started, ends the program past the deadline (kCloseOverdueMs), or at
// a quit request that arrives after this call, saying what the close could not save (the last
// words).
void BeginClose();
// When the close must have ended; before it began, when one that began now would.
std::chrono::steady_clock::time_point CloseDeadline();
// Whether a close has begun and its end is not done: what it does then waits on no data folder.
bool CloseBegun();
// The close's saves are done (made, or said lost). The end after them (the teardown, the
// single-instance lock's release, the log's last lines) is held to the same deadline: a data
// folder that stops answering keeps the program no longer, and a quit request ends it at once.
void CloseSavesDone();
// The program's end is done: the watch holds nothing to the deadline any more, and a later close
// (tests close several games in one process) has one of its own.
void EndDone();
// Tests: the close's length (kCloseDeadlineMs), for the closes that begin from now on.
void SetCloseDeadlineMs(uint32_t ms);

// Where the watch's line goes (the platform's log); standard error while empty.
void SetQuitWatchLogSink(std::function<void(const std::string&)> sink);
// What the watch runs, on its own thread, before it ends the program: the platform says there what
// the end loses (the saves not yet written). Nothing while empty.
void SetQuitWatchLastWords(std::function<void()> say);

} // namespace sys

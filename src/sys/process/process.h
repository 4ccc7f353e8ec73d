// Processes: the single-instance lock, opening documents and programs the way the shell does,
// starting and waiting for child processes, and ending the process with an exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys
{

enum class InstanceLockResult
{
    Acquired,    // this process now holds the name
    AlreadyHeld, // another process holds it
    Failed,      // the lock file could not be made; treated by callers as no other instance
    Stopped      // the wait for a holder that took no notice was asked to end
};

// A start's wait for a holder that takes no notice.
struct InstanceLockWait
{
    // Asked as the wait goes on: true ends it at once (a quit request).
    std::function<bool()> mStop;
    // Out: the holder's notice channel is there but takes none, as a closing holder's: it has no
    // window left to reach.
    bool mHolderClosing = false;
};

// Takes the single-instance lock: an exclusive flock on the lock file at `path` (LockFile: made
// when missing, never through a link, and only as a regular file of this process's own user, so
// that a file someone else made there is never taken for a running copy). It belongs in a folder
// only the player writes to, the data folder. `handle` receives what ReleaseInstanceLock frees
// (-1 when nothing is held). The lock also ends with the process; its file stays.
//
// The holder also listens on a notice channel, a UNIX-domain socket beside the lock file
// (InstanceNoticePath), made by the holder alone (a stale one left by a killed holder is removed
// first). A start that finds the lock held sends one byte there, so that the holder brings its
// window forward. A send that fails (no holder listening: one that is closing, or that has no
// channel) waits for the lock instead, at most `unnoticedWaitMs`, and takes it when the holder
// lets go. While it waits it sends the notice again now and then: a copy that came up meanwhile
// (another start took the lock) takes it, and this start ends AlreadyHeld, noticed. `wait`, when
// given, may end the wait (Stopped) and tells whether the holder was closing. `noticed`, when
// given, tells whether a holder took that notice; `reason`, when given, why the lock Failed, or,
// when Acquired without a notice channel, why the channel could not be made (empty when it was).
InstanceLockResult AcquireInstanceLock(const std::string& path, int& handle,
                                       bool* noticed = nullptr, std::string* reason = nullptr,
                                       uint32_t unnoticedWaitMs = 0,
                                       InstanceLockWait* wait = nullptr);
// Closes and removes the holder's notice channel, then releases the lock. Both touch the lock's
// folder, which may not answer (a hung network or user-space mount): with a bound they run on a
// thread of their own, waited for `boundMs` at most. False when they did not answer in time
// (ThreadLeftBehind while they have not): a lock not yet let go is then left to the process's end,
// even when the folder answers later, since the program may still be ending beside a new start.
constexpr uint32_t kUnboundedRelease = UINT32_MAX;
bool ReleaseInstanceLock(int handle, uint32_t boundMs = kUnboundedRelease);
// The holder's close has begun: its window is gone and comes back for no notice. Its channels take
// none from now on, so that a start sent one waits for the lock instead.
void StopInstanceNotices();
// The notice channel's socket file: the lock file's path + ".raise"; where the lock's file name is
// longer than a socket's address can take beside the folder that reaches it (about 80 bytes),
// sixteen hexadecimal digits (a digest of that name) + ".raise" in the same folder.
std::string InstanceNoticePath(const std::string& lockPath);
// True when another start has sent a notice to a lock this process holds since the last call;
// takes every waiting notice. Never blocks.
bool TakeInstanceNotice();

// The shell's "open": with no parameters `file` is a document or address handed to the desktop's
// opener ("xdg-open"); with parameters `file` is the program to start with them. Answers a value
// above 32 when the program started, 2 when it could not be started (the shell's "file not found"),
// and then, in `why` when given, what was tried and why it failed.
// The program's output goes to the game, not to the terminal: see TakeFailedOpens.
int ShellOpen(const std::string& file, const std::string& parameters, std::string* why = nullptr);
// A program that ShellOpen started and that ended with a status other than 0: what it was to
// open, its name, its status (128 + signal when a signal ended it) and the last line it wrote
// (control characters escaped, cut to about 200 bytes; empty when it wrote nothing).
struct FailedOpen
{
    std::string mOpened;
    std::string mProgram;
    int mStatus = 0;
    std::string mLastLine;
};
// Reaps the programs ShellOpen started that have ended since the last call, so that none is left
// a zombie, and answers those that failed, each once; reads what they wrote meanwhile. Never
// blocks: the game calls it as it idles.
std::vector<FailedOpen> TakeFailedOpens();

// Starts a program (looked up on PATH) with these arguments (argv[0] first) and extra "NAME=value"
// environment entries; -1 on failure.
int SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);
// Starts a program (looked up on PATH) with these arguments (argv[0] first), inheriting the
// environment and folder, and does not wait for it: children that have ended since the previous
// call are reaped here, so none is left a zombie. Answers 0, or the errno of the failed start.
int StartDetachedProcess(const std::vector<std::string>& argv);
// Waits for the child; true with its exit code (128 + signal when a signal ended it) when it ended
// within the time.
bool WaitProcess(int pid, uint32_t timeoutMs, int& exitCode);
// Asks the child to end (SIGTERM), or with `kill` ends it (SIGKILL).
void SignalProcess(int pid, bool kill);
// Whether a process of that id runs (of any user); false when none does.
bool ProcessRunning(int pid);

// A thread was left to a call that does not answer (a hung disk's flush or open): the program
// must end without tearing down what it may still use (ExitProcess). Any thread. A thread noted
// here counts for good. A call its caller stopped waiting for, which may still answer (RunWithin's
// and RunWhile's, a log write), counts from NoteCallAway until its NoteCallBack: one that answered
// since (a slow spell of the folder, over) holds nothing any more.
void NoteThreadLeftBehind();
bool ThreadLeftBehind();
void NoteCallAway();
void NoteCallBack();
// The calls away now (NoteCallAway's not yet answered), without the threads noted for good.
int CallsAway();
// Runs `work` on a thread of its own and waits for it at most `boundMs`, for a call that must not
// hold its caller (a look at a hung disk): true when it ended in time. Otherwise it is left to its
// thread (ThreadLeftBehind until it ends), so it may touch only what it owns (what it captured).
bool RunWithin(uint32_t boundMs, std::function<void()> work);
// RunWithin for a wait the caller follows: `keepWaiting` is asked with the milliseconds waited so
// far about every `stepMs` (on the caller's thread, which it may end), and the wait stops when it
// answers false. True when the work ended in time.
bool RunWhile(std::function<void()> work, uint32_t stepMs,
              const std::function<bool(uint32_t waitedMs)>& keepWaiting);

// Ends the process at once with the code (-1 shows as 255), without running exit handlers: like
// the platform's process exit, nothing of the half-built program is torn down. The streams'
// buffers are flushed first, for kExitFlushBoundMs at most: a write stuck in the kernel never
// holds the end.
constexpr uint32_t kExitFlushBoundMs = 500;
[[noreturn]] void ExitProcess(int exitCode);

// The value of an environment variable, empty when unset.
std::string GetEnvironmentVariable(const char* name);
// One line on standard error, for what the player must read in the terminal.
void PrintNotice(const std::string& line);

} // namespace sys

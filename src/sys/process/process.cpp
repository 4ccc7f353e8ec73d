// Processes on POSIX: the single-instance lock (a lock file) with its notice socket, posix_spawnp
// for the shell's "open" and child processes, waitpid with a time limit.
#include "sys/process/process.h"

#include "sys/clock.h"
#include "sys/process/ignored_signals.h"
#include "sys/process/threads.h"
#include "sys/files/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sys
{

namespace
{
// The longest socket file name that still fits a socket's address after "/proc/self/fd/<n>/", the
// road MakeSocketAddress takes for a long folder.
constexpr size_t kMaxNoticeNameBytes = 64;
} // namespace

std::string InstanceNoticePath(const std::string& lockPath)
{
    const size_t slash = lockPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = lockPath.substr(nameStart) + ".raise";
    if (name.size() <= kMaxNoticeNameBytes)
        return lockPath + ".raise";
    // A program installed deep gets a lock name too long for an address: a digest of it stays
    // apart from other programs' sockets in the same folder (FNV-1a, 64 bits).
    uint64_t digest = 0xcbf29ce484222325ull;
    for (size_t i = nameStart; i < lockPath.size(); ++i)
    {
        digest ^= static_cast<unsigned char>(lockPath[i]);
        digest *= 0x100000001b3ull;
    }
    char shortName[32];
    std::snprintf(shortName, sizeof shortName, "%016llx.raise",
                  static_cast<unsigned long long>(digest));
    return lockPath.substr(0, nameStart) + shortName;
}

namespace
{
// The notice sockets of the locks this process holds, by lock handle.
struct NoticeChannel
{
    int mSocket = -1;
    std::string mPath;
};

std::map<int, NoticeChannel>& NoticeChannels()
{
    static std::map<int, NoticeChannel> channels;
    return channels;
}

// A socket's address holds about a hundred bytes of path, less than a data folder's path may take:
// a longer path is reached through the folder opened by this process (`folder` keeps it open while
// the address is used; InstanceNoticePath keeps the name short enough for that). False with errno
// set when the folder cannot be opened or the address still does not fit.
bool MakeSocketAddress(const std::string& path, sockaddr_un& address, int& folder)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    folder = -1;
    std::string reachable = path;
    const size_t slash = path.rfind('/');
    if (path.size() >= sizeof(address.sun_path) && slash != std::string::npos)
    {
        const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        folder = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        reachable = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    }
    if (reachable.size() >= sizeof(address.sun_path))
    {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, reachable.c_str(), reachable.size() + 1);
    return true;
}

void CloseFolder(int folder)
{
    if (folder >= 0)
        close(folder);
}

// Only the lock's holder calls this, so whatever lies under the name is a leftover of an earlier
// holder (killed before it could remove it) and goes first. -1 with the reason when it cannot be
// made.
int OpenNoticeChannel(const std::string& path, std::string& reason)
{
    sockaddr_un address;
    int folder = -1;
    if (!MakeSocketAddress(path, address, folder))
    {
        reason = std::strerror(errno);
        CloseFolder(folder);
        return -1;
    }
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        reason = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    CloseFolder(folder);
    if (fd >= 0)
        chmod(path.c_str(), 0600);
    return fd;
}

// True when the holder's channel took the notice. `closed` tells that the channel's file is there
// but takes none: its holder stopped taking notices (its close began).
bool SendNotice(const std::string& path, bool& closed)
{
    closed = false;
    sockaddr_un address;
    int folder = -1;
    const bool addressed = MakeSocketAddress(path, address, folder);
    int fd = addressed ? socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    bool sent = false;
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        const char notice = 1;
        sent = send(fd, &notice, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1;
    }
    else if (fd >= 0)
        closed = errno == ECONNREFUSED;
    if (fd >= 0)
        close(fd);
    CloseFolder(folder);
    return sent;
}

// How often a start waiting for a closing holder looks again: at its lock, at a notice channel
// (another start may have taken the lock meanwhile and come up), at a quit request.
constexpr uint32_t kUnnoticedWaitStepMs = 100;
} // namespace

InstanceLockResult AcquireInstanceLock(const std::string& path, int& handle, bool* noticed,
                                       std::string* reason, uint32_t unnoticedWaitMs,
                                       InstanceLockWait* wait)
{
    handle = -1;
    if (noticed != nullptr)
        *noticed = false;
    if (wait != nullptr)
        wait->mHolderClosing = false;
    std::string why;
    bool busy = false;
    int fd = LockFile(path, 0, why, &busy);
    // No holder took the notice: one that is closing (it takes none from then on) lets go within
    // its close's bound. Meanwhile another start may take the lock as it goes and come up: its
    // window takes the notice then. The time is the wall clock's: a run on the fixed-step clock
    // waits for a real process too.
    const auto started = std::chrono::steady_clock::now();
    while (fd < 0 && busy)
    {
        bool closed = false;
        if (SendNotice(InstanceNoticePath(path), closed))
        {
            if (noticed != nullptr)
                *noticed = true;
            return InstanceLockResult::AlreadyHeld;
        }
        if (wait != nullptr)
            wait->mHolderClosing = closed;
        if (wait != nullptr && wait->mStop && wait->mStop())
            return InstanceLockResult::Stopped;
        const auto spent =
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count());
        if (spent >= unnoticedWaitMs)
            break;
        fd = LockFile(path, std::min(kUnnoticedWaitStepMs, unnoticedWaitMs - spent), why, &busy);
    }
    if (fd < 0)
    {
        if (reason != nullptr)
            *reason = why;
        return busy ? InstanceLockResult::AlreadyHeld : InstanceLockResult::Failed;
    }
    handle = fd;
    NoticeChannel channel;
    channel.mPath = InstanceNoticePath(path);
    channel.mSocket = OpenNoticeChannel(channel.mPath, why);
    if (channel.mSocket >= 0)
        NoticeChannels()[fd] = channel;
    else if (reason != nullptr)
        *reason = "the notice socket '" + channel.mPath + "' could not be made (" + why + ")";
    return InstanceLockResult::Acquired;
}

bool ReleaseInstanceLock(int handle, uint32_t boundMs)
{
    if (handle < 0)
        return true;
    std::string socketPath;
    auto found = NoticeChannels().find(handle);
    if (found != NoticeChannels().end())
    {
        socketPath = found->second.mPath;
        if (found->second.mSocket >= 0)
            close(found->second.mSocket);
        NoticeChannels().erase(found);
    }
    // Shared with the thread, which a folder that does not answer keeps past the call: the release
    // is the thread's only while the caller still waits for it.
    enum : int
    {
        kPending,
        kReleasing,
        kLeftToTheEnd
    };
    auto state = std::make_shared<std::atomic<int>>(kPending);
    auto release = [state, socketPath, handle]
    {
        // The socket goes while the lock is still held, so it never outlives its holder's lock.
        if (!socketPath.empty())
        {
            WaitAsAHungMountWould(socketPath);
            RemoveFile(socketPath);
        }
        int pending = kPending;
        if (state->compare_exchange_strong(pending, kReleasing))
            UnlockFile(handle);
    };
    if (boundMs == kUnboundedRelease)
    {
        release();
        return true;
    }
    if (RunWithin(boundMs, release))
        return true;
    // Unless the thread has let the lock go already (its descriptor's close is what waits).
    int pending = kPending;
    state->compare_exchange_strong(pending, kLeftToTheEnd);
    return false;
}

void StopInstanceNotices()
{
    // Closed, not removed: a send to the name is refused at once, and nothing here touches the
    // folder, which may no longer answer.
    for (auto& [handle, channel] : NoticeChannels())
    {
        if (channel.mSocket >= 0)
            close(channel.mSocket);
        channel.mSocket = -1;
    }
}

bool TakeInstanceNotice()
{
    bool taken = false;
    for (const auto& [handle, channel] : NoticeChannels())
    {
        char notice[16];
        while (channel.mSocket >= 0 &&
               recv(channel.mSocket, notice, sizeof(notice), MSG_DONTWAIT) >= 0)
            taken = true;
    }
    return taken;
}

namespace
{
// posix_spawnp, the child's ignored write signals back at their defaults: an ignored signal stays
// ignored across exec, and a tool whose reader goes away expects to end by it. `output`, when not
// negative, becomes the child's standard output and error.
int SpawnWithDefaultSignals(pid_t* pid, char* const* args, char** env, int output = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_t* redirect = nullptr;
    if (output >= 0 && posix_spawn_file_actions_init(&actions) == 0)
    {
        redirect = &actions;
        posix_spawn_file_actions_adddup2(redirect, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(redirect, output, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        const int error = posix_spawnp(pid, args[0], redirect, nullptr, args, env);
        if (redirect != nullptr)
            posix_spawn_file_actions_destroy(redirect);
        return error;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : kIgnoredWriteSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int error = posix_spawnp(pid, args[0], redirect, &attributes, args, env);
    posix_spawnattr_destroy(&attributes);
    if (redirect != nullptr)
        posix_spawn_file_actions_destroy(redirect);
    return error;
}

// The child's id, or -1 with the reason in `error` when given.
int Spawn(const std::vector<std::string>& argv, char** env, int* error = nullptr, int output = -1)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = SpawnWithDefaultSignals(&pid, args.data(), env, output);
    if (error != nullptr)
        *error = failed;
    if (failed != 0)
        return -1;
    return static_cast<int>(pid);
}
} // namespace

namespace
{
// The output an opener leaves for its failure line: the end of it, at most this many bytes.
constexpr size_t kOpenerOutputKept = 4096;
constexpr size_t kOpenerLineLimit = 200;

// An opener started and not yet done with: its process until it is reaped, its output (the read
// end of a pipe that it and whatever it starts write to) until the last of them closes it.
struct Opener
{
    int mPid = -1;
    int mOutput = -1;
    std::string mProgram;
    std::string mOpened;
    std::string mKept;
};

std::vector<Opener>& Openers()
{
    static std::vector<Opener> openers;
    return openers;
}

// Takes what the opener wrote since the last call, keeping the end; true at the end of its
// output (every writer gone).
bool DrainOpener(Opener& opener)
{
    char buffer[1024];
    for (;;)
    {
        const ssize_t got = read(opener.mOutput, buffer, sizeof(buffer));
        if (got > 0)
        {
            opener.mKept.append(buffer, static_cast<size_t>(got));
            if (opener.mKept.size() > kOpenerOutputKept)
                opener.mKept.erase(0, opener.mKept.size() - kOpenerOutputKept);
            continue;
        }
        return got == 0 || (errno != EAGAIN && errno != EINTR);
    }
}

// The last line the opener wrote, its control characters shown as escapes (it goes to the
// terminal) and cut to a line's length.
std::string LastLine(const std::string& output)
{
    size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return std::string();
    const size_t start = output.find_last_of('\n', end);
    const std::string line = output.substr(start == std::string::npos ? 0 : start + 1,
                                           end + 1 - (start == std::string::npos ? 0 : start + 1));
    std::string shown;
    for (unsigned char c : line)
    {
        if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            shown += escaped;
        }
        else
            shown += static_cast<char>(c);
        if (shown.size() >= kOpenerLineLimit)
        {
            shown += "...";
            break;
        }
    }
    return shown;
}
} // namespace

std::vector<FailedOpen> TakeFailedOpens()
{
    std::vector<FailedOpen> failed;
    std::vector<Opener>& openers = Openers();
    for (auto it = openers.begin(); it != openers.end();)
    {
        const bool ended = it->mOutput < 0 || DrainOpener(*it);
        int status = 0;
        if (it->mPid > 0 && waitpid(it->mPid, &status, WNOHANG) == it->mPid)
        {
            it->mPid = -1;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (code != 0)
                failed.push_back(FailedOpen{it->mOpened, it->mProgram, code, LastLine(it->mKept)});
        }
        // A program the opener started (a browser) may write on long after the opener ended:
        // the pipe is read until it closes, so that no writer of it ever meets a closed end.
        if (ended && it->mOutput >= 0)
        {
            close(it->mOutput);
            it->mOutput = -1;
        }
        it = it->mPid < 0 && it->mOutput < 0 ? openers.erase(it) : std::next(it);
    }
    return failed;
}

int ShellOpen(const std::string& file, const std::string& parameters, std::string* why)
{
    if (file.empty())
    {
        if (why != nullptr)
            *why = "nothing to open";
        return 2;
    }
    std::vector<std::string> argv;
    if (parameters.empty())
        argv = {"xdg-open", file};
    else
        argv = {file, parameters};
    // The opener's own lines (a failing one writes a line for every browser it looked for) go to
    // a pipe of the game's rather than the player's terminal: its end says why in one line.
    int pipeEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        pipeEnds[0] = pipeEnds[1] = -1;
    else
        fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    int error = 0;
    int pid = Spawn(argv, environ, &error, pipeEnds[1]);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (pid < 0 && pipeEnds[0] >= 0)
        close(pipeEnds[0]);
    if (pid < 0)
    {
        if (why != nullptr)
        {
            // What is missing, in a few words the player can act on: the whole PATH would bury
            // them. The desktop's opener comes with Debian's xdg-utils.
            if (error == ENOENT && argv[0].find('/') == std::string::npos)
                *why = "no program \"" + argv[0] + "\" is installed (none on PATH)" +
                       (parameters.empty() ? "; the desktop's opener comes with xdg-utils" : "");
            else
                *why = "\"" + argv[0] + "\" could not be started (" + std::strerror(error) + ")";
        }
        return 2;
    }
    Openers().push_back(
        Opener{pid, pipeEnds[0], argv[0], parameters.empty() ? file : parameters, std::string()});
    return 42;
}

int SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        entries.emplace_back(*e);
    for (const std::string& extra : extraEnv)
    {
        size_t eq = extra.find('=');
        std::string key = extra.substr(0, eq + 1);
        for (auto it = entries.begin(); it != entries.end();)
            it = it->compare(0, key.size(), key) == 0 ? entries.erase(it) : std::next(it);
        entries.push_back(extra);
    }
    std::vector<char*> env;
    for (std::string& entry : entries)
        env.push_back(entry.data());
    env.push_back(nullptr);
    return Spawn(argv, env.data());
}

int StartDetachedProcess(const std::vector<std::string>& argv)
{
    static std::vector<int> started;
    for (auto it = started.begin(); it != started.end();)
    {
        int status = 0;
        it = waitpid(*it, &status, WNOHANG) != 0 ? started.erase(it) : std::next(it);
    }
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int error = SpawnWithDefaultSignals(&pid, args.data(), environ);
    if (error != 0)
        return error;
    started.push_back(static_cast<int>(pid));
    return 0;
}

bool WaitProcess(int pid, uint32_t timeoutMs, int& exitCode)
{
    uint32_t start = GetTimeMs();
    for (;;)
    {
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
        {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (got < 0 || GetTimeMs() - start >= timeoutMs)
            return false;
        usleep(5000);
    }
}

void SignalProcess(int pid, bool kill)
{
    if (pid > 0)
        ::kill(pid, kill ? SIGKILL : SIGTERM);
}

bool ProcessRunning(int pid)
{
    // Another user's process cannot be signalled, and runs all the same.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

namespace
{
std::atomic<bool> gThreadLeftBehind{false};
// The calls left to their threads that have not answered yet (NoteCallAway). One that answers
// later (a slow spell of the folder, over) holds nothing any more, so it no longer counts.
std::atomic<int> gBoundedCallsAway{0};
} // namespace

void NoteThreadLeftBehind()
{
    gThreadLeftBehind = true;
}

bool ThreadLeftBehind()
{
    return gThreadLeftBehind || gBoundedCallsAway.load() > 0;
}

void NoteCallAway()
{
    ++gBoundedCallsAway;
}

void NoteCallBack()
{
    --gBoundedCallsAway;
}

int CallsAway()
{
    return gBoundedCallsAway.load();
}

bool RunWithin(uint32_t boundMs, std::function<void()> work)
{
    return RunWhile(std::move(work), boundMs,
                    [boundMs](uint32_t waited) { return waited < boundMs; });
}

bool RunWhile(std::function<void()> work, uint32_t stepMs,
              const std::function<bool(uint32_t waitedMs)>& keepWaiting)
{
    // Shared with the thread, which may outlive the call.
    struct Run
    {
        std::mutex mMutex;
        std::condition_variable mDone;
        bool mEnded = false;
        // The caller stopped waiting: the call counts as away until it ends.
        bool mLeft = false;
    };
    auto run = std::make_shared<Run>();
    auto runs = [run, work = std::move(work)]() mutable
    {
        {
            // What the work holds goes with it, before the call stops counting as away.
            auto task = std::move(work);
            task();
        }
        std::lock_guard<std::mutex> guard(run->mMutex);
        run->mEnded = true;
        if (run->mLeft)
            NoteCallBack();
        run->mDone.notify_all();
    };
    std::thread worker = StartThread("bounded call", std::move(runs));
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(run->mMutex);
    const auto waiting = [&]
    {
        if (run->mDone.wait_for(guard, std::chrono::milliseconds(stepMs),
                                [&] { return run->mEnded; }))
            return false;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        guard.unlock();
        const bool more = keepWaiting(static_cast<uint32_t>(waited.count()));
        guard.lock();
        return more && !run->mEnded;
    };
    while (waiting())
    {
    }
    if (!run->mEnded)
    {
        run->mLeft = true;
        NoteCallAway();
        guard.unlock();
        worker.detach();
        return false;
    }
    guard.unlock();
    worker.join();
    return true;
}

void ExitProcess(int exitCode)
{
    // Flushing every stream waits for each one's lock, and a thread whose write stopped in the
    // kernel (a hung mount) holds its stream's for good: the flush gets a bound of its own and the
    // end comes after it all the same. The standard streams go first, each unless a stuck thread
    // holds it, since the whole flush may stop at a stuck stream before reaching them; what else
    // it leaves unwritten is a temporary never renamed or a log line: nothing saved.
    for (std::FILE* standard : {stdout, stderr})
    {
        if (ftrylockfile(standard) != 0)
            continue;
        fflush_unlocked(standard);
        funlockfile(standard);
    }
    struct Flush
    {
        std::mutex mMutex;
        std::condition_variable mDone;
        bool mEnded = false;
    };
    try
    {
        // Made here, inside the try: the end of a program out of memory comes through here too.
        static Flush* flush = new Flush;
        // Not StartThread: a thread the system cannot make here ends nothing but the flush.
        std::thread(
            []
            {
                std::fflush(nullptr);
                std::lock_guard<std::mutex> guard(flush->mMutex);
                flush->mEnded = true;
                flush->mDone.notify_all();
            })
            .detach();
        std::unique_lock<std::mutex> guard(flush->mMutex);
        flush->mDone.wait_for(guard, std::chrono::milliseconds(kExitFlushBoundMs),
                              [] { return flush->mEnded; });
    }
    catch (...)
    {
        // No thread to flush on: standard error is unbuffered, and the rest is no save.
    }
    std::_Exit(exitCode & 0xFF);
}

std::string GetEnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void PrintNotice(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace sys

// The system's quit requests: the signal handlers, the pump's check and the watch thread.
#include "sys/process/quit_watch.h"

#include "sys/process/ignored_signals.h"
#include "sys/process/process.h"
#include "sys/process/threads.h"
#include "sys/stand_in_log.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdarg>
#include <mutex>
#include <optional>
#include <semaphore.h>
#include <thread>

namespace sys
{
namespace
{
// Requests counted by the handler and by the pump: only lock-free atomics and sem_post are safe in
// a signal handler.
std::atomic<uint32_t> gRequested{0};
std::atomic<uint32_t> gTaken{0};
std::atomic<uint32_t> gAnswered{0};
sem_t gWake;

// A closed terminal (SIGHUP) asks as the others do: the game ends and saves what it keeps.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

StandInLog& Channel()
{
    static StandInLog channel("quit");
    return channel;
}

// The first request's arrival on the monotonic clock, in ns (0: none yet), taken in the handler:
// the close's deadline counts from it.
std::atomic<int64_t> gFirstRequestNs{0};

int64_t MonotonicNs()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnQuitSignal(int)
{
    const int saved = errno;
    int64_t none = 0;
    gFirstRequestNs.compare_exchange_strong(none, MonotonicNs());
    gRequested.fetch_add(1);
    sem_post(&gWake);
    errno = saved;
}

std::mutex& LastWordsMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::function<void()>& LastWords()
{
    static auto* say = new std::function<void()>;
    return *say;
}

using Clock = std::chrono::steady_clock;

// The close's deadline, as steady-clock ticks (0: none yet).
std::atomic<int64_t> gCloseDeadline{0};
// The requests counted when the close began: one more is a request to end at once.
std::atomic<uint32_t> gRequestedAtClose{0};
std::atomic<uint32_t> gCloseMs{kCloseDeadlineMs};
// The close's saves are done: what the watch meets past the deadline is the end after them.
std::atomic<bool> gSavesDone{false};
std::atomic<bool> gWatching{false};

Clock::time_point FromTicks(int64_t ticks)
{
    return Clock::time_point(Clock::duration(ticks));
}

// Said on standard error first: the log may be on a data folder that no longer answers.
void SayLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Channel().SayV(format, args);
    va_end(args);
}

[[noreturn]] void EndNow(int status, const std::string& line)
{
    SayLine("%s", line.c_str());
    std::function<void()> say;
    {
        std::lock_guard<std::mutex> guard(LastWordsMutex());
        say = LastWords();
    }
    if (say)
        say();
    ExitProcess(status);
}

// Sleeps until a request arrives or the close begins; then gives the main loop the grace time to
// answer each request, and the close its deadline.
void Watch()
{
    uint32_t graced = 0;
    std::optional<Clock::time_point> graceEnds;
    for (;;)
    {
        const auto now = Clock::now();
        const uint32_t requested = gRequested.load();
        if (requested > graced && !graceEnds)
        {
            graced = requested;
            graceEnds = now + std::chrono::milliseconds(kQuitGraceMs);
        }
        if (graceEnds && gAnswered.load() >= graced)
        {
            graceEnds.reset();
            continue;
        }
        if (graceEnds && now >= *graceEnds)
            EndNow(kUnansweredQuitStatus, "quit request not answered in " +
                                              std::to_string(kQuitGraceMs / 1000) + " s: ending");
        const int64_t deadline = gCloseDeadline.load();
        // The end was asked for, and comes as asked, with what the close could not save said:
        // once more when the player insists, or past the close's bound.
        if (deadline != 0 && requested > gRequestedAtClose.load())
            EndNow(0, "another quit request came during the close: ending at once");
        if (deadline != 0 &&
            now >= FromTicks(deadline) + std::chrono::milliseconds(kCloseOverdueMs))
            EndNow(0, gSavesDone ? "the end after the close's saves did not finish within " +
                                       std::to_string(gCloseMs.load() / 1000) +
                                       " s of the close's request: ending"
                                 : "the close did not end within " +
                                       std::to_string(gCloseMs.load() / 1000) +
                                       " s of its request: ending");
        if (!graceEnds && deadline == 0)
        {
            while (sem_wait(&gWake) != 0)
            {
            }
            continue;
        }
        // A request or the close's start posts once each: taken, not to wake the wait again.
        while (sem_trywait(&gWake) == 0)
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
} // namespace

void StartQuitWatch()
{
    static std::once_flag started;
    std::call_once(started,
                   []
                   {
                       // SDL's own handlers would turn the signal into an event only a running
                       // pump sees; these do that and also wake the watch.
                       SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
                       sem_init(&gWake, 0, 0);
                       gWatching = true;
                       StartThread("quit watch", Watch).detach();
                       struct sigaction action = {};
                       action.sa_handler = OnQuitSignal;
                       sigemptyset(&action.sa_mask);
                       action.sa_flags = SA_RESTART;
                       for (int signal : kQuitSignals)
                       {
                           // Hangups ignored by whoever started the program (nohup) stay
                           // ignored: the game is to outlive its terminal.
                           struct sigaction old = {};
                           if (signal == SIGHUP && sigaction(signal, nullptr, &old) == 0 &&
                               old.sa_handler == SIG_IGN)
                               continue;
                           sigaction(signal, &action, nullptr);
                       }
                       struct sigaction ignore = {};
                       ignore.sa_handler = SIG_IGN;
                       sigemptyset(&ignore.sa_mask);
                       for (int signal : kIgnoredWriteSignals)
                           sigaction(signal, &ignore, nullptr);
                   });
}

bool TakeQuitRequest()
{
    const uint32_t requested = gRequested.load();
    if (gTaken.load() >= requested)
        return false;
    gTaken.store(requested);
    return true;
}

bool QuitRequestPending()
{
    return gAnswered.load() < gRequested.load();
}

uint32_t QuitRequestCount()
{
    return gRequested.load();
}

void AnswerQuitRequests()
{
    gAnswered.store(gTaken.load());
}

void BeginClose()
{
    Clock::time_point from = Clock::now();
    // The signal's arrival, as long before now as it was on the clock the handler could read.
    const int64_t first = gFirstRequestNs.load();
    if (first != 0)
        from -= std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(std::max<int64_t>(0, MonotonicNs() - first)));
    const int64_t deadline =
        (from + std::chrono::milliseconds(gCloseMs.load())).time_since_epoch().count();
    // Counted before the deadline shows the close begun to the watch.
    if (gCloseDeadline.load() != 0)
        return;
    gRequestedAtClose = gRequested.load();
    int64_t none = 0;
    if (gCloseDeadline.compare_exchange_strong(none, deadline) && gWatching)
        sem_post(&gWake);
}

Clock::time_point CloseDeadline()
{
    const int64_t deadline = gCloseDeadline.load();
    return deadline != 0 ? FromTicks(deadline)
                         : Clock::now() + std::chrono::milliseconds(gCloseMs.load());
}

bool CloseBegun()
{
    return gCloseDeadline.load() != 0;
}

void CloseSavesDone()
{
    gSavesDone = true;
}

void EndDone()
{
    gCloseDeadline = 0;
    gFirstRequestNs = 0;
    gSavesDone = false;
}

void SetCloseDeadlineMs(uint32_t ms)
{
    gCloseMs = ms;
}

void SetQuitWatchLogSink(std::function<void(const std::string&)> sink)
{
    Channel().SetSink(std::move(sink));
}

void SetQuitWatchLastWords(std::function<void()> say)
{
    std::lock_guard<std::mutex> guard(LastWordsMutex());
    LastWords() = std::move(say);
}

} // namespace sys

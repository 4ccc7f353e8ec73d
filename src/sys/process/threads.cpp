// Thread starts and the out-of-memory end, on POSIX threads, signals and file calls.
#include "sys/process/threads.h"

#include "sys/files/folder_faults.h"
#include "sys/process/process.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sys
{
namespace
{
constexpr const char* kOutOfMemoryLine =
    "ERROR: Out of memory: the game cannot go on, and ends (what was saved before is kept).";

std::atomic<void (*)(const char*)> gLogLine{nullptr};
std::atomic<bool> gEnding{false};
// The ending thread may run out again while it says so: that ends the program at once.
thread_local bool tEnding = false;

void WriteToStandardError(const char* line)
{
    for (const char* text : {line, "\n"})
    {
        size_t left = std::strlen(text);
        while (left > 0)
        {
            const ssize_t written = write(STDERR_FILENO, text, left);
            if (written <= 0)
                return;
            text += written;
            left -= static_cast<size_t>(written);
        }
    }
}

void Say(const char* line)
{
    WriteToStandardError(line);
    if (void (*log)(const char*) = gLogLine.load())
    {
        try
        {
            log(line);
        }
        catch (...)
        {
        }
    }
}

void EndAtOnce(int)
{
    std::_Exit(kOutOfMemoryStatus);
}

bool NoRoomForThread(const char* role)
{
    static const std::string roles = GetEnvironmentVariable("MURKWELL_NO_ROOM_FOR_THREADS");
    return !roles.empty() && NameListed(roles, role);
}

// Left out under the sanitizers, whose allocators end the program on a refusal.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space in use now, in bytes; 0 when it cannot be read.
rlim_t MappedBytes()
{
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[64] = {};
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    return got > 0 ? static_cast<rlim_t>(std::strtoull(text, nullptr, 10)) *
                         static_cast<rlim_t>(sysconf(_SC_PAGESIZE))
                   : 0;
}

// The test seam's heap as the address space's end leaves it: no room to map more, and every free
// block taken. Never given back: the program ends.
void FillTheHeap()
{
    rlimit limit = {};
    const rlim_t mapped = MappedBytes();
    if (mapped == 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    limit.rlim_cur = mapped;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return;
    for (size_t size = size_t(1) << 20; size >= 16; size /= 2)
    {
        // Each kept through a volatile, so that the calls are made.
        for (;;)
        {
            void* volatile taken = std::malloc(size);
            if (taken == nullptr)
                break;
        }
    }
}
#else
void FillTheHeap() {}
#endif

std::atomic<bool> gFillAtEnd{false};
std::terminate_handler gDefaultTerminate = nullptr;

// An allocation that fails where nothing catches it, on any thread (loading a location under a
// lowered address space, say), ends the program as out of memory rather than by an abort that says
// nothing to the player. No handler was found, so nothing was unwound: no file half written is
// closed and renamed over the one saved before. A thread the system could not make belongs to the
// place that started it (StartThread): one that gets here was started past it, which is said.
[[noreturn]] void EndOnUncaughtException()
{
    bool outOfMemory = false;
    bool threadNotMade = false;
    if (const std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
        }
        catch (const std::system_error& error)
        {
            threadNotMade = error.code() == std::errc::resource_unavailable_try_again;
        }
        catch (...)
        {
        }
    }
    if (outOfMemory)
        EndOutOfMemory();
    if (threadNotMade)
        EndOutOfMemory("ERROR: A thread the system could not make was not handled where it was "
                       "started.");
    if (gDefaultTerminate != nullptr)
        gDefaultTerminate();
    std::abort();
}
} // namespace

void PrepareOutOfMemoryEnd(void (*logLine)(const char* line))
{
    gLogLine = logLine;
    static const std::terminate_handler installed = []
    {
        gDefaultTerminate = std::set_terminate(&EndOnUncaughtException);
        return gDefaultTerminate;
    }();
    (void)installed;
}

void EndOutOfMemory(const char* cause)
{
    if (tEnding)
        std::_Exit(kOutOfMemoryStatus);
    tEnding = true;
    if (gEnding.exchange(true))
    {
        for (;;)
            pause();
    }
    // The log may wait on a folder that stopped answering, or on a lock the thread that ran out
    // held when nothing unwound: the end keeps its bound whatever it waits for.
    struct sigaction action = {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm((kOutOfMemoryEndBoundMs + 999) / 1000);
    if (gFillAtEnd)
        FillTheHeap();
    if (cause != nullptr)
        Say(cause);
    Say(kOutOfMemoryLine);
    ExitProcess(kOutOfMemoryStatus);
}

bool WriteAtWithoutHeap(const char* path, uint64_t offset, const char* data, size_t size)
{
    const int file = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat status = {};
    bool written = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    while (written && size > 0)
    {
        const ssize_t put = pwrite(file, data, size, static_cast<off_t>(offset));
        written = put > 0;
        if (written)
        {
            data += put;
            size -= static_cast<size_t>(put);
            offset += static_cast<uint64_t>(put);
        }
    }
    return close(file) == 0 && written;
}

std::thread StartThread(const char* role, std::function<void()> body)
{
    try
    {
        if (NoRoomForThread(role))
        {
            gFillAtEnd = true;
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    }
    catch (const std::system_error& error)
    {
        // Built where memory may have run out: on the stack.
        char reason[128];
        char line[256];
        std::snprintf(line, sizeof line, "ERROR: The %s thread could not be started (%s).", role,
                      strerror_r(error.code().value(), reason, sizeof reason));
        EndOutOfMemory(line);
    }
}
} // namespace sys

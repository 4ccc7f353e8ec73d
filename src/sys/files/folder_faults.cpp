// The refused opens and the slow folder the tests set, read from the environment at the first ask.
#include "sys/files/folder_faults.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace sys
{
namespace
{
// Holds every seam's settings behind one mutex, except the request count, which is atomic. Each
// entry point locks the mutex and calls ReadEnvironment first, so a value set by a setter replaces
// the environment's and is never overwritten by it later.
struct Faults
{
    std::mutex mMutex;
    bool mRead = false;
    std::string mRefused;
    int mRefusedError = 0;
    std::string mFailedReads;
    uint32_t mSlowMs = 0;
    std::string mSlowFolder;
    std::atomic<uint64_t> mSlowRequests{0};

    // The environment's, once, before anything set overrides it.
    void ReadEnvironment()
    {
        // Callers hold mMutex; mRead makes every call after the first return at once.
        if (mRead)
            return;
        mRead = true;
        if (const char* names = std::getenv("MURKWELL_REFUSED_OPEN"))
        {
            mRefused = names;
            mRefusedError = EACCES;
        }
        if (const char* names = std::getenv("MURKWELL_FAILED_READ"))
            mFailedReads = names;
        if (const char* slow = std::getenv("MURKWELL_SLOW_FOLDER"))
        {
            char* end = nullptr;
            const unsigned long ms = std::strtoul(slow, &end, 10);
            // The value must be digits, a colon and a non-empty folder, with at most 60000 ms:
            // "250:/srv/data" waits 250 ms under "/srv/data", while "250" or "250:" leaves the
            // seam off.
            if (end != slow && *end == ':' && end[1] != 0 && ms <= 60000)
            {
                mSlowMs = static_cast<uint32_t>(ms);
                mSlowFolder = end + 1;
            }
        }
    }
};

Faults& TheFaults()
{
    // Never torn down: a thread left on a file call may ask as the program ends.
    static auto* faults = new Faults;
    return *faults;
}

bool Under(const std::string& path, const std::string& folder)
{
    // An empty folder matches nothing. With folder "/data", both "/data" and "/data/a" match but
    // "/database" does not; a folder ending in '/' matches any path it prefixes.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}
} // namespace

bool NameListed(const std::string& names, const std::string& name)
{
    // The bound includes names.size() so the last item is checked. Empty items are skipped, so
    // ",a,,b," lists a and b, and an empty name never matches.
    for (size_t from = 0; from <= names.size();)
    {
        size_t end = names.find(',', from);
        if (end == std::string::npos)
            end = names.size();
        if (end > from && names.compare(from, end - from, name) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

void SetRefusedOpens(const std::string& names, int errorNumber)
{
    Faults& faults = TheFaults();
    std::lock_guard<std::mutex> guard(faults.mMutex);
    faults.ReadEnvironment();
    faults.mRefused = names;
    faults.mRefusedError = errorNumber;
}

int RefusedOpenError(const std::string& path)
{
    Faults& faults = TheFaults();
    std::lock_guard<std::mutex> guard(faults.mMutex);
    faults.ReadEnvironment();
    // An error number of 0, even with names set, refuses nothing.
    if (faults.mRefused.empty() || faults.mRefusedError == 0)
        return 0;
    // Only the last path component is compared; for a path without a slash, npos plus one wraps to
    // 0 and the whole path is taken.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return NameListed(faults.mRefused, name) ? faults.mRefusedError : 0;
}

void SetFailedReads(const std::string& names)
{
    Faults& faults = TheFaults();
    std::lock_guard<std::mutex> guard(faults.mMutex);
    faults.ReadEnvironment();
    faults.mFailedReads = names;
}

int FailedReadError(const std::string& path, long offset)
{
    Faults& faults = TheFaults();
    std::lock_guard<std::mutex> guard(faults.mMutex);
    faults.ReadEnvironment();
    // Reads at offsets below the first block succeed, so a listed file first fails at offset 4096.
    if (faults.mFailedReads.empty() || offset < kFailedReadFirstBlock)
        return 0;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return NameListed(faults.mFailedReads, name) ? EIO : 0;
}

void SetSlowFolder(uint32_t ms, const std::string& folder)
{
    Faults& faults = TheFaults();
    std::lock_guard<std::mutex> guard(faults.mMutex);
    faults.ReadEnvironment();
    faults.mSlowMs = ms;
    faults.mSlowFolder = folder;
}

void WaitAsASlowFolderWould(const std::string& path)
{
    Faults& faults = TheFaults();
    uint32_t ms = 0;
    {
        std::lock_guard<std::mutex> guard(faults.mMutex);
        faults.ReadEnvironment();
        if (faults.mSlowMs == 0 || !Under(path, faults.mSlowFolder))
            return;
        ms = faults.mSlowMs;
    }
    // The mutex is released before the sleep, so a slow request holds back no other caller's
    // check.
    ++faults.mSlowRequests;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t GetSlowFolderRequests()
{
    return TheFaults().mSlowRequests.load();
}

} // namespace sys

// Stand-in log channels: formatting and the replaceable sink.
#include "sys/stand_in_log.h"

#include <cstdio>

namespace sys
{
// Formats into a fixed buffer, so a longer line is cut at 1023 characters, then, under the lock,
// hands it only to the sink when one is set, else to standard error.
void StandInLog::WriteV(const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSink)
        mSink(line);
    else
        std::fprintf(stderr, "%s: %s\n", mPrefix, line);
}

// Standard error is written before the lock is taken, so the line appears even while another
// thread's slow sink holds the mutex.
void StandInLog::SayV(const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    std::fprintf(stderr, "%s: %s\n", mPrefix, line);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSink)
        mSink(line);
}

void StandInLog::SetSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSink = std::move(sink);
}
} // namespace sys

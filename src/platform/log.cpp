// The log file: one line per call, written by the log's writer thread (the lines waiting, in one
// write), wrapping back to 50 kB past 100 kB; a log of its own for each copy of the game on one
// data folder.
#include "platform/log.h"

#include "sys/files/paths.h"
#include "sys/process/process.h"
#include "sys/process/threads.h"
#include "sys/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kWrapLimit = 102400;
constexpr uint32_t kWrapOffset = 51200;
const char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

// The file's side of the log, of the writer thread (and of SetLogFolder while no line is on its
// way), under its lock. Nothing done under it may log: no TString is made or grown there (a text
// past the string's limit is refused with a log line, which would wait on this lock for ever on
// the same thread), so the path is kept as a standard string and lines are built before. Never
// torn down: a writer left to a folder that does not answer may use it as the program ends.
struct TLogFile
{
    std::mutex mMutex;
    std::string mPath;
    uint32_t mWriteOffset = 0;
    // Whether standard error was told that the log cannot be written, once per log.
    bool mFailureSaid = false;
    // The lock file handle of the claimed log; -1 when none is held.
    int mSlotLock = -1;
    // The log kept open between lines: on a data folder over a slow network each open and close
    // costs the folder's lookups and attribute requests, which the player's saves wait behind.
    // Every line is flushed, so a crash loses no line all the same.
    std::FILE* mOpen = nullptr;
    // Set when every log of the folder is another running copy's: this copy then has none.
    std::string mNoLogReason;
};

TLogFile& LogFile()
{
    static auto* file = new TLogFile;
    return *file;
}

// The runtime's ctime form ("Www Mmm dd hh:mm:ss yyyy", 24 characters) of the local time, spelled
// out here so that the locale never changes it.
void StampInto(char (&stamp)[64])
{
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    std::snprintf(stamp, sizeof stamp, "%s %s %2d %02d:%02d:%02d %d", kDays[parts.tm_wday % 7],
                  kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min,
                  parts.tm_sec, parts.tm_year + 1900);
}

std::string TimeStamp()
{
    char stamp[64];
    StampInto(stamp);
    return stamp;
}

// A message as the log shows it. Messages carry names and texts that files supply (a pack's entry
// names, a script's source, a document's values, a profile's name): a line break among them would
// start a line that reads as the log's own, and control characters would move a terminal's cursor.
// So each is written as an escape: C0 controls and DEL as "\n", "\r" or "\x1b" and the like; C1
// controls and the line and paragraph separators, which many readers take as line breaks (U+0085)
// or terminals as the start of a sequence (U+009B), as "\u{85}"; and bytes that are no UTF-8 as
// "\xNN", so no reader takes one for a C1 control either. A tab stays, and so does a line break
// that ends the message; the program's own continuation lines are written by LogLines.
void AppendEscaped(std::string& shown, const char* message)
{
    const size_t length = std::strlen(message);
    size_t i = 0;
    while (i < length)
    {
        // The run of characters shown as they are, appended whole.
        size_t run = i;
        int used = 1;
        uint32_t code = 0;
        for (; run < length; run += static_cast<size_t>(used))
        {
            const unsigned char c = static_cast<unsigned char>(message[run]);
            used = 1;
            if (c >= 0x20 && c < 0x7F)
                continue;
            if (c == '\t' || (c == '\n' && run + 1 == length))
                continue;
            if (c < 0x80)
                break;
            code = sys::ReadUtf8(message + run, length - run, used);
            if (code == sys::kBrokenUtf8 || (code >= 0x80 && code <= 0x9F) || code == 0x2028 ||
                code == 0x2029)
                break;
        }
        shown.append(message + i, run - i);
        if (run == length)
            break;
        const unsigned char c = static_cast<unsigned char>(message[run]);
        char escape[16];
        if (c == '\n')
            std::snprintf(escape, sizeof escape, "\\n");
        else if (c == '\r')
            std::snprintf(escape, sizeof escape, "\\r");
        else if (c < 0x80 || code == sys::kBrokenUtf8)
        {
            // One byte at a time: the next may begin a sequence of its own.
            used = 1;
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
        }
        else
            std::snprintf(escape, sizeof escape, "\\u{%x}", code);
        shown += escape;
        i = run + static_cast<size_t>(used);
    }
}

std::string Escaped(const char* message)
{
    std::string shown;
    AppendEscaped(shown, message);
    return shown;
}

// Copies of the game on one data folder ("--multiple") each keep a log of their own, the first free
// of "logfile.txt", "logfile2.txt" .. "logfile9.txt": each is claimed by its lock file
// ("<name>.lock") for as long as the copy runs, so no start removes a running copy's log and no two
// copies write over each other's lines. A copy alone writes "logfile.txt".
constexpr int kLogSlots = 9;

std::string LogSlotPath(const std::string& folder, int slot)
{
    return folder + (slot == 1 ? "/logfile.txt" : "/logfile" + std::to_string(slot) + ".txt");
}

// Claims the first free log of the folder (under the log's lock). When the first log's lock file
// cannot be made at all (a folder that cannot be written), that log is written unclaimed, as a
// single copy's.
void ClaimLog(TLogFile& log, const std::string& folder)
{
    bool firstBusy = false;
    for (int slot = 1; slot <= kLogSlots; ++slot)
    {
        const std::string path = LogSlotPath(folder, slot);
        std::string reason;
        bool busy = false;
        log.mSlotLock = sys::LockFile(path + ".lock", 0, reason, &busy);
        if (log.mSlotLock >= 0)
        {
            log.mPath = path;
            return;
        }
        firstBusy = firstBusy || (slot == 1 && busy);
    }
    if (!firstBusy)
    {
        log.mPath = LogSlotPath(folder, 1);
        return;
    }
    log.mNoLogReason = "No log of its own can be had in '" + Escaped(folder.c_str()) +
                       "' (other copies of the game hold logfile.txt to logfile" +
                       std::to_string(kLogSlots) + ".txt)";
}

// How long a line waits for the writer, counted from the start of the write in hand: a data folder
// that does not answer sooner is taken as hung (as the start's look at a lock takes it), and no
// caller waits on it again.
constexpr auto kLogAnswerTime = std::chrono::milliseconds(1000);

// A line on its way to the file. `mSaid`: on standard error already (whoever says it first).
struct TLogLine
{
    std::string mText;
    std::string mLine;
    bool mDone = false;
    bool mWritten = false;
    std::atomic<bool> mSaid{false};
};

// The lines on their way to the writer thread, which alone opens and writes the file: a data
// folder that stops answering (a hung network or user-space mount) holds that thread, never the
// threads that log, the close and the quit watch among them. Its lock is never held for the disk.
// Never torn down, as the file's side.
struct TLogQueue
{
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::shared_ptr<TLogLine>> mLines;
    bool mWriterStarted = false;
    // The lines in the writer's hands, and since when.
    bool mWriting = false;
    std::vector<std::shared_ptr<TLogLine>> mInHand;
    std::chrono::steady_clock::time_point mWriteStarted;
    // Whether lines go anywhere (a log or standard error): none before SetLogFolder.
    bool mLogging = false;
    std::string mPath;
    bool mUnansweredSaid = false;
    // A write has waited past the answer time: no line goes to the writer until that write ends
    // (their error lines go to standard error), so a folder that answers slowly is not kept busy
    // with lines its saves would wait behind.
    bool mUnanswered = false;
    // The write in hand has waited past the answer time and counts as a call left to the disk
    // until it ends (sys::NoteCallAway).
    bool mAway = false;
    // Whether the program's end has begun (SetLogClosing).
    std::function<bool()> mClosing;
};

TLogQueue& Queue()
{
    static auto* queue = new TLogQueue;
    return *queue;
}

bool WriteToFile(TLogFile& log, const std::vector<std::shared_ptr<TLogLine>>& lines);

void WriterLoop()
{
    TLogQueue& queue = Queue();
    std::unique_lock<std::mutex> guard(queue.mMutex);
    for (;;)
    {
        queue.mChanged.wait(guard, [&] { return !queue.mLines.empty(); });
        // Every line waiting, in one write: on a folder over a slow network each write is a
        // request the player's saves wait behind, however short the line.
        std::vector<std::shared_ptr<TLogLine>> lines(queue.mLines.begin(), queue.mLines.end());
        queue.mLines.clear();
        queue.mInHand = lines;
        queue.mWriting = true;
        queue.mWriteStarted = std::chrono::steady_clock::now();
        guard.unlock();
        bool written = false;
        {
            TLogFile& log = LogFile();
            std::lock_guard<std::mutex> file(log.mMutex);
            written = WriteToFile(log, lines);
        }
        guard.lock();
        queue.mInHand.clear();
        queue.mWriting = false;
        queue.mUnanswered = false;
        if (queue.mAway)
            sys::NoteCallBack();
        queue.mAway = false;
        for (const std::shared_ptr<TLogLine>& line : lines)
        {
            line->mDone = true;
            line->mWritten = written;
        }
        queue.mChanged.notify_all();
    }
}

// Until no line is on its way: the file's side is then SetLogFolder's.
void WaitForWriter()
{
    TLogQueue& queue = Queue();
    std::unique_lock<std::mutex> guard(queue.mMutex);
    queue.mChanged.wait(guard, [&] { return queue.mLines.empty() && !queue.mWriting; });
}
} // namespace

void SetLogFolder(const char* folder)
{
    // The set-up touches the folder (its making, the logs' locks, the last run's log), which may
    // not answer (a hung mount): it runs on a thread of its own, and a start it holds past the
    // answer time goes on, its error lines said on standard error while the set-up waits.
    auto path = std::make_shared<std::string>();
    const bool given = folder != nullptr;
    const std::string named = given ? folder : "";
    const bool answered = sys::RunWithin(static_cast<uint32_t>(kLogAnswerTime.count()),
                                         [path, given, named]
                                         {
                                             WaitForWriter();
                                             TLogFile& log = LogFile();
                                             std::lock_guard<std::mutex> lock(log.mMutex);
                                             if (log.mOpen != nullptr)
                                                 std::fclose(log.mOpen);
                                             log.mOpen = nullptr;
                                             sys::UnlockFile(log.mSlotLock);
                                             log.mSlotLock = -1;
                                             log.mPath.clear();
                                             log.mNoLogReason.clear();
                                             log.mWriteOffset = 0;
                                             log.mFailureSaid = false;
                                             if (given)
                                             {
                                                 sys::MakeFolder(named);
                                                 ClaimLog(log, named);
                                                 if (!log.mPath.empty())
                                                     sys::RemoveFile(log.mPath);
                                             }
                                             *path = log.mPath;
                                         });
    if (!answered && given)
    {
        sys::PrintNotice("ERROR: The log's folder '" + Escaped(named.c_str()) +
                         "' is not answering (its set-up waited " +
                         std::to_string(kLogAnswerTime.count()) +
                         " ms): its error lines go to standard error.");
    }
    TLogQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.mMutex);
    queue.mLogging = given;
    queue.mUnanswered = false;
    queue.mPath = answered ? *path : LogSlotPath(named, 1);
    // Said already: the lines that wait on the set-up go to standard error without another word.
    queue.mUnansweredSaid = !answered && given;
}

TString GetLogPath()
{
    std::string path;
    {
        TLogQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.mMutex);
        path = queue.mPath;
    }
    // A private copy, made outside the lock: the caller may hand it to another thread.
    return TString(path.c_str());
}

void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

namespace
{
// A log that cannot be written (a full disk, a data folder gone read-only, a link put in its
// place, no log free for this copy) must not leave a failure said nowhere: its error lines go to
// standard error, after one line that says why.
void SayUnwritten(bool& failureSaid, TLogLine& line, const std::string& why)
{
    if (!failureSaid)
    {
        failureSaid = true;
        sys::PrintNotice("ERROR: " + why + ": its error lines go to standard error.");
    }
    if (line.mText.starts_with("ERROR") && !line.mSaid.exchange(true))
        sys::PrintNotice(line.mText);
}

// Writes one line to the log file; false with the reason when it did not reach the file whole.
// The file at the log's name is written, never one a link planted there points to, and never a
// FIFO or a device.
bool WriteLine(TLogFile& log, const std::string& line, std::string& reason)
{
    uint32_t& offset = log.mWriteOffset;
    // The file kept open is written while the name is still its own alone: one removed since, or
    // given another name (a hard-link copy of the folder), is let go and the name opened again.
    if (log.mOpen != nullptr && sys::OpenFileNames(log.mOpen, log.mPath) != 1)
    {
        std::fclose(log.mOpen);
        log.mOpen = nullptr;
    }
    if (log.mOpen == nullptr)
    {
        bool refused = false;
        log.mOpen = sys::OpenRegularFileAtName(log.mPath, true, reason, refused);
        if (log.mOpen == nullptr)
        {
            // A folder in the log's place is said in the system's words, as any failed open is.
            if (errno == EISDIR)
                reason = std::strerror(EISDIR);
            return false;
        }
    }
    std::FILE* file = log.mOpen;
    if (offset <= kWrapLimit)
    {
        std::fseek(file, static_cast<long>(offset), SEEK_SET);
    }
    else
    {
        std::fseek(file, static_cast<long>(kWrapOffset), SEEK_SET);
        offset = kWrapOffset;
        std::fputs(kWrapBanner, file);
    }
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    long position = std::ftell(file);
    if (position >= 0)
        offset = static_cast<uint32_t>(position);
    int error = written ? 0 : errno;
    if (!sys::FlushStream(file) && error == 0)
        error = errno;
    if (error == 0 && !written)
        error = EIO;
    if (error != 0)
    {
        // Opened again for the next line: what failed may have been this open file's alone.
        reason = std::strerror(error);
        std::fclose(file);
        log.mOpen = nullptr;
    }
    return error == 0;
}

bool WriteToFile(TLogFile& log, const std::vector<std::shared_ptr<TLogLine>>& lines)
{
    if (!log.mNoLogReason.empty())
    {
        for (const std::shared_ptr<TLogLine>& line : lines)
            SayUnwritten(log.mFailureSaid, *line, log.mNoLogReason);
        return false;
    }
    if (log.mPath.empty())
        return true;
    std::string text;
    for (const std::shared_ptr<TLogLine>& line : lines)
        text += line->mLine;
    std::string reason;
    if (WriteLine(log, text, reason))
        return true;
    const std::string why =
        "The log '" + Escaped(log.mPath.c_str()) + "' cannot be written (" + reason + ")";
    for (const std::shared_ptr<TLogLine>& line : lines)
        SayUnwritten(log.mFailureSaid, *line, why);
    return false;
}

// The writer has held one line past the answer time: the caller goes on, and its error line is
// said on standard error now (after one line that says why, once per log). The writer is a thread
// left to the disk until its write ends.
void SayUnanswered(TLogQueue& queue, TLogLine& line)
{
    if (!queue.mUnansweredSaid)
    {
        queue.mUnansweredSaid = true;
        sys::PrintNotice("ERROR: The log '" + Escaped(queue.mPath.c_str()) +
                         "' is not answering (a write waited " +
                         std::to_string(kLogAnswerTime.count()) +
                         " ms): its error lines go to standard error.");
    }
    if (line.mText.starts_with("ERROR") && !line.mSaid.exchange(true))
        sys::PrintNotice(line.mText);
    // A write in hand that waited so long is the folder's: the lines behind it are not written
    // either, nor any line until it ends. (A writer yet to take a line is only late, on a loaded
    // machine: its lines stay.)
    if (queue.mWriting)
    {
        queue.mUnanswered = true;
        for (const std::shared_ptr<TLogLine>& waiting : queue.mLines)
        {
            waiting->mDone = true;
            if (waiting->mText.starts_with("ERROR") && !waiting->mSaid.exchange(true))
                sys::PrintNotice(waiting->mText);
        }
        queue.mLines.clear();
        queue.mChanged.notify_all();
        if (!queue.mAway)
            sys::NoteCallAway();
        queue.mAway = true;
    }
}

// Logs a text as the log shows it (escaped, with its continuation lines); false when the line did
// not reach the log (its error lines then went to standard error, unless `said`: the caller says
// the line there itself).
bool LogShown(const std::string& text, bool said = false)
{
    auto line = std::make_shared<TLogLine>();
    line->mText = text;
    line->mSaid = said;
    // Built whole here: the time stamp's own text must not meet the string's limit under a lock.
    line->mLine = TimeStamp() + ": " + text + "\n";
    TLogQueue& queue = Queue();
    std::unique_lock<std::mutex> guard(queue.mMutex);
    if (!queue.mLogging)
        return true;
    if (queue.mUnanswered)
    {
        if (line->mText.starts_with("ERROR") && !said)
            sys::PrintNotice(line->mText);
        return false;
    }
    if (!queue.mWriterStarted)
    {
        queue.mWriterStarted = true;
        sys::StartThread("log writer", WriterLoop).detach();
    }
    queue.mLines.push_back(line);
    queue.mChanged.notify_all();
    // Nothing that ends the program waits on the data folder: the close's lines are waited for
    // only at its end, within its deadline (FinishLog), and those left unwritten said then.
    if (queue.mClosing && queue.mClosing())
        return true;
    for (;;)
    {
        if (line->mDone)
            return line->mWritten;
        // From the write in hand's start, or from now while the writer has yet to take a line.
        const auto until =
            (queue.mWriting ? queue.mWriteStarted : std::chrono::steady_clock::now()) +
            kLogAnswerTime;
        if (queue.mChanged.wait_until(guard, until) == std::cv_status::timeout && !line->mDone &&
            (!queue.mWriting ||
             std::chrono::steady_clock::now() >= queue.mWriteStarted + kLogAnswerTime))
        {
            SayUnanswered(queue, *line);
            return false;
        }
    }
}
} // namespace

void LogV(const char* format, va_list args)
{
    LogShown(Escaped(TString::FormatV(format, args).c_str()));
}

void LogLines(const char* message, const std::vector<TString>& continuations)
{
    std::string text = Escaped(message);
    for (const TString& continuation : continuations)
    {
        // Indented, so that no continuation reads as a line of the log's own.
        text += '\n';
        if (continuation.c_str()[0] != ' ' && continuation.c_str()[0] != '\t')
            text += '\t';
        AppendEscaped(text, continuation.c_str());
    }
    LogShown(text);
}

void LogAndSay(const char* line)
{
    const std::string shown = Escaped(line);
    LogShown(shown, true);
    sys::PrintNotice(shown);
}

void SetLogClosing(std::function<bool()> closing)
{
    TLogQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.mMutex);
    queue.mClosing = std::move(closing);
}

bool FinishLog(std::chrono::steady_clock::time_point until)
{
    TLogQueue& queue = Queue();
    std::unique_lock<std::mutex> guard(queue.mMutex);
    if (queue.mChanged.wait_until(guard, until,
                                  [&] { return queue.mLines.empty() && !queue.mWriting; }))
        return true;
    bool first = !queue.mUnansweredSaid;
    queue.mUnansweredSaid = true;
    std::vector<std::shared_ptr<TLogLine>> left = queue.mInHand;
    left.insert(left.end(), queue.mLines.begin(), queue.mLines.end());
    for (const std::shared_ptr<TLogLine>& line : left)
    {
        if (!line->mText.starts_with("ERROR") || line->mSaid.exchange(true))
            continue;
        if (first)
            sys::PrintNotice("ERROR: The log '" + Escaped(queue.mPath.c_str()) +
                             "' did not answer by the end's deadline: its error lines go to "
                             "standard error.");
        first = false;
        sys::PrintNotice(line->mText);
    }
    // The writer is a thread left to the disk: the program's statics stay for it.
    if (queue.mWriting)
        sys::NoteThreadLeftBehind();
    return false;
}

void LogLastLine(const char* line)
{
    char stamp[64];
    StampInto(stamp);
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%s: %s\n", stamp, line);
    if (length <= 0)
        return;
    const size_t size = std::min(static_cast<size_t>(length), sizeof text - 1);
    TLogFile& log = LogFile();
    std::unique_lock<std::mutex> file(log.mMutex, std::defer_lock);
    const auto until = std::chrono::steady_clock::now() + kLogAnswerTime;
    while (!file.try_lock())
    {
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (log.mPath.empty() || !log.mNoLogReason.empty())
        return;
    if (sys::WriteAtWithoutHeap(log.mPath.c_str(), log.mWriteOffset, text, size))
        log.mWriteOffset += static_cast<uint32_t>(size);
}

uint32_t GetMemoryAllocated()
{
    return 0;
}

uint32_t GetMaxMemoryAllocated()
{
    return 0;
}

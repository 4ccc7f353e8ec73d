// The save steps shared by every data file copies of the game share, on the owner's thread or on a
// saver beside it.
#include "platform/files/shared_save.h"

#include "platform/files/file.h"
#include "platform/files/file_layer.h"
#include "platform/log.h"
#include "sys/files/folder_faults.h"
#include "sys/files/paths.h"
#include "sys/files/save_waits.h"
#include "sys/input_script/input_script.h"
#include "sys/process/process.h"
#include "sys/process/threads.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

struct TSharedSave::TCore
{
    TCore(const TString& name, int maxBytes, const TWords& words)
        : mName(name), mMaxBytes(maxBytes), mWords(words)
    {
    }
    ~TCore() { sys::CloseKeptLockFile(mKeptLock); }

    void Remember(const std::vector<uint8_t>& bytes, bool exists)
    {
        mFileBytes = bytes;
        mFileExisted = exists;
        mFileIdentity = sys::FileIdentity{};
    }
    bool KeepDamagedAt(const TJob& job);
    // The save's steps. `inlineStore`: the owner's store, when this runs on the owner's thread
    // (another copy's save is then taken in under the same lock).
    TResult Run(TJob& job, TStore* inlineStore);
    TResult Read(TJob& job);
    void SaverLoop();

    const TString mName;
    const int mMaxBytes;
    const TWords mWords;
    // The saver's while a job runs; the owner's while none is on its way.
    std::vector<uint8_t> mFileBytes;
    bool mFileExisted = false;
    // The file that held mFileBytes when this copy last wrote or read it under the lock; unknown
    // otherwise. While the file at the name is still that one, its bytes are known.
    sys::FileIdentity mFileIdentity;
    // The file the start's read found, and its bytes, until the store remembers what it took of
    // them: the same bytes are that file's, and the first save need not read it again.
    sys::FileIdentity mStartIdentity;
    std::vector<uint8_t> mStartBytes;
    // The lock file, kept open between saves: on a folder over a slow network its open and close
    // are requests each save would wait for.
    sys::KeptLockFile mKeptLock;
    bool mDamaged = false;
    bool mKeepFailureSaid = false;
    // A save that could not write was said: the saves tried again while it lasts are not, and
    // the first that writes says so.
    bool mWriteFailureSaid = false;
    // Between the two threads, under mMutex (never held for the disk or the lock).
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::unique_ptr<TJob> mJob;
    std::unique_ptr<TResult> mResult;
    bool mStop = false;
    TCounts mCounts;
};

namespace
{
// A refused open or a read failing midway that a test makes leaves no mark on the file's identity:
// a file it touches is read again, as it would be from a disk that refuses or fails.
bool FaultMadeByATest(const TString& location)
{
    return sys::RefusedOpenError(location.c_str()) != 0 ||
           sys::FailedReadError(location.c_str(), LONG_MAX) != 0;
}

// The "lost" line of each file whose changes wait to be written, for the quit watch.
struct TUnsavedLines
{
    std::mutex mMutex;
    std::map<const void*, std::string> mLines;
};

TUnsavedLines& UnsavedLines()
{
    // Never torn down: the quit watch may read it as the program ends.
    static TUnsavedLines* lines = new TUnsavedLines;
    return *lines;
}

void ForgetUnsaved(const void* owner)
{
    TUnsavedLines& unsaved = UnsavedLines();
    std::lock_guard<std::mutex> guard(unsaved.mMutex);
    unsaved.mLines.erase(owner);
}
} // namespace

TSharedSave::TSharedSave(const TString& name, int maxBytes, const TWords& words)
    : mCore(std::make_shared<TCore>(name, maxBytes, words))
{
}

TSharedSave::~TSharedSave()
{
    ForgetUnsaved(this);
    if (!mSaver.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(mCore->mMutex);
        mCore->mStop = true;
    }
    mCore->mChanged.notify_all();
    if (!mLeft)
    {
        mSaver.join();
        return;
    }
    // A hung disk holds it: it ends with its write, holding the core it shares.
    sys::NoteThreadLeftBehind();
    mSaver.detach();
}

// Shared with the reading thread, which a disk that does not answer keeps past the start.
struct TSharedSave::TStartRead
{
    std::vector<uint8_t> mBytes;
    sys::FileIdentity mIdentity;
    TRead mRead = TRead::kMissing;
    // Set by the reading thread once the two above are its answer.
    std::atomic<bool> mAnswered{false};
};

bool TSharedSave::ReadAtStart(TReader reader, std::vector<uint8_t>& bytes, TRead& read)
{
    auto start = std::make_shared<TStartRead>();
    const TString location = ResolvePath(mCore->mName, false);
    const TString shown = ShownPath(mCore->mName);
    const bool answered =
        sys::RunWithin(kStartReadMs,
                       [start, reader, location, shown]
                       {
                           start->mRead = reader(location, shown, start->mBytes, start->mIdentity);
                           start->mAnswered.store(true);
                       });
    bytes.clear();
    mCore->Remember(bytes, false);
    if (answered && start->mRead != TRead::kUnreadable)
    {
        bytes = std::move(start->mBytes);
        read = start->mRead;
        if (read == TRead::kRead && start->mIdentity.exists)
        {
            mCore->mStartIdentity = start->mIdentity;
            mCore->mStartBytes = bytes;
        }
        return true;
    }
    mUnread = true;
    if (answered)
    {
        LogAndSay(TString::Format("ERROR: '%s' is there but could not be read: the game starts "
                                  "without what it holds and reads it again as it saves; no save "
                                  "writes it until it is read whole.",
                                  shown.c_str())
                      .c_str());
        return false;
    }
    mLateRead = std::move(start);
    LogAndSay(TString::Format("ERROR: '%s' did not answer a read in %u ms: the game starts without "
                              "what it holds, and takes it in if it answers; until then no save "
                              "of this run writes it.",
                              shown.c_str(), static_cast<unsigned>(kStartReadMs))
                  .c_str());
    return false;
}

void TSharedSave::AdoptLateRead(TStore& store)
{
    const std::shared_ptr<TStartRead> late = std::move(mLateRead);
    const TString shown = ShownPath(mCore->mName);
    // No save was handed over while the file was unread: the core is the owner's here.
    switch (late->mRead)
    {
    case TRead::kUnreadable:
        LogAndSay(TString::Format("ERROR: '%s' answered its read late, but could not be read: it "
                                  "is read again as the game saves; no save writes it until it "
                                  "is read whole.",
                                  shown.c_str())
                      .c_str());
        return;
    case TRead::kMissing:
        ReadAtLast("answered its read late", true);
        return;
    case TRead::kRefused:
        // Kept aside by the next save, as a damaged file found at the start is.
        mCore->mDamaged = true;
        break;
    case TRead::kRead:
    {
        std::unique_ptr<TTaken> taken = store.Snapshot()->Parse(late->mBytes);
        if (taken)
        {
            mCore->Remember(late->mBytes, true);
            mCore->mFileIdentity = late->mIdentity;
            store.TakeIn(*taken);
            ReadAtLast("answered its read late", false);
            return;
        }
        mCore->mDamaged = true;
        break;
    }
    }
    ReadAtLast(nullptr, false);
}

void TSharedSave::ReadAtLast(const char* how, bool missing)
{
    if (how != nullptr)
        LogAndSay(TString::Format("'%s' %s: %s, and saves write it from now on.",
                                  ShownPath(mCore->mName).c_str(), how,
                                  missing ? "there is no such file" : "what it holds is taken in")
                      .c_str());
    mUnread = false;
    if (mUnsaved)
        mWanted = true;
}

bool TSharedSave::PutOffUnread(TStore& store)
{
    if (!mUnread)
        return false;
    // Said once when the read failed; each put-off save only keeps the changes waiting, which
    // the close says lost if no read of the file ever reads it whole.
    mWanted = false;
    mUnsaved = true;
    mShutOut = false;
    // The start's read still on its way is waited for; one read at a time loads no sick folder.
    if (!mLateRead && !mInFlight)
        ReadAgain(store);
    NoteUnsaved();
    return mUnread;
}

void TSharedSave::ReadAgain(TStore& store)
{
    auto job = std::make_unique<TJob>(MakeJob(store));
    job->readOnly = true;
    job->unread = true;
    if (mBackground)
    {
        HandOver(std::move(job));
        return;
    }
    TResult result = mCore->Read(*job);
    Adopt(store, result);
    // Read whole on this thread: the save that asked goes on at once, and is not asked again.
    mWanted = false;
}

void TSharedSave::Remember(const std::vector<uint8_t>& bytes, bool exists)
{
    TCore& core = *mCore;
    core.Remember(bytes, exists);
    if (exists && core.mStartIdentity.exists && bytes == core.mStartBytes)
        core.mFileIdentity = core.mStartIdentity;
    core.mStartIdentity = sys::FileIdentity{};
    core.mStartBytes.clear();
    core.mStartBytes.shrink_to_fit();
}

const std::vector<uint8_t>& TSharedSave::GetFileBytes() const
{
    return mCore->mFileBytes;
}

bool TSharedSave::FileExisted() const
{
    return mCore->mFileExisted;
}

void TSharedSave::MarkDamaged()
{
    mCore->mDamaged = true;
}

bool TSharedSave::IsDamaged() const
{
    return mCore->mDamaged;
}

bool TSharedSave::KeepDamaged()
{
    TJob job;
    job.location = ResolvePath(mCore->mName, false);
    job.shown = ShownPath(mCore->mName);
    return mCore->KeepDamagedAt(job);
}

bool TSharedSave::TCore::KeepDamagedAt(const TJob& job)
{
    if (!mDamaged)
        return true;
    TString keptAs;
    TString reason = "it is not a file on the disk";
    const bool onDisk =
        job.location.Length() > 0 && job.location.CharAt(0) != '@' && job.location.CharAt(0) != '&';
    if (!onDisk || !::KeepDamagedFileAt(mName, job.location, mMaxBytes, keptAs, reason))
    {
        if (!mKeepFailureSaid)
            Log(mWords.keepFailed, job.shown.c_str(), reason.c_str());
        mKeepFailureSaid = true;
        return false;
    }
    mDamaged = false;
    if (keptAs.Length() == 0)
        Log(mWords.gone, job.shown.c_str());
    else
        Log(mWords.kept, keptAs.c_str());
    return true;
}

void TSharedSave::SetBackground(bool background)
{
    mBackground = background && !sys::FrameThreadSavesAsked();
}

TSharedSave::TJob TSharedSave::MakeJob(TStore& store)
{
    TJob job;
    job.version = store.Snapshot();
    job.line = sys::InputScriptLineDone();
    job.deadline = mDeadline;
    // Names are looked up here, on the owner's thread: the saver opens locations.
    job.location = ResolvePath(mCore->mName, false);
    job.shown = ShownPath(mCore->mName);
    return job;
}

TSharedSave::TResult TSharedSave::TCore::Run(TJob& job, TStore* inlineStore)
{
    TResult result;
    // Another copy's read-and-replace of the file waits for this one, and this one for it; without
    // the lock the file is not replaced (the lock says why, once). A saver waits the whole bound
    // each time: it holds no frame, and another copy's ordinary save is worth its wait; the close's
    // saves wait no longer than its deadline.
    uint32_t waitBound = UINT32_MAX;
    if (job.deadline != TClock::time_point::max())
        waitBound = static_cast<uint32_t>(std::clamp<int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - TClock::now())
                .count(),
            0, UINT32_MAX));
    TFileLock lock(mName, job.location, inlineStore == nullptr, waitBound, &mKeptLock);
    if (!lock.Held())
    {
        result.shutOut = true;
        return result;
    }
    lock.NoteFile();
    // A damaged file that could not be kept is still the only copy of what it held.
    if (mDamaged)
    {
        if (!KeepDamagedAt(job))
            return result;
        lock.NoteFile();
    }
    std::vector<uint8_t> bytes;
    // The file this copy last wrote or read under the lock, unchanged since (every other copy
    // replaces it under the lock): not read again, which on a folder over a slow network is an
    // open, reads and a close the save waits for.
    const bool known = mFileExisted && mFileIdentity.exists && lock.Noted() == mFileIdentity &&
                       !FaultMadeByATest(job.location);
    sys::FileIdentity opened;
    const TRead read = known ? TRead::kRead : job.version->ReadFile(job.location, bytes, opened);
    if (known)
        bytes = mFileBytes;
    else
        mFileIdentity = read == TRead::kRead && mFileExisted && bytes == mFileBytes
                            ? lock.Noted()
                            : sys::FileIdentity{};
    if (read == TRead::kUnreadable)
    {
        // What it holds is not known: written over, it would be lost.
        if (!mWriteFailureSaid)
            Log(mWords.failed, job.shown.c_str(),
                "the file there could not be read, and is not written over unread");
        mWriteFailureSaid = true;
        return result;
    }
    // Nothing written since (or the file removed): this copy's values are the whole file.
    if (!(read == TRead::kMissing || (read == TRead::kRead && mFileExisted && bytes == mFileBytes)))
    {
        std::unique_ptr<TTaken> taken = read == TRead::kRead ? job.version->Parse(bytes) : nullptr;
        if (taken)
        {
            // From here this copy's values stand on the file as it is now: its owner takes it in
            // before it makes the next version.
            Remember(bytes, true);
            mFileIdentity = lock.Noted();
            if (inlineStore == nullptr)
            {
                result.outcome = TOutcome::kTaken;
                result.taken = std::move(taken);
                return result;
            }
            inlineStore->TakeIn(*taken);
            job.version = inlineStore->Snapshot();
        }
        else
        {
            // Damaged since it was read, or no longer a file a reader takes (logged): kept aside,
            // as a damaged file found at the start is, and never taken in (an empty file would
            // count every record as deleted there).
            mDamaged = true;
            if (!KeepDamagedAt(job))
                return result;
            // Moved away or copied: what is at the name now is what the write may replace.
            lock.NoteFile();
        }
    }
    TString reason = "nothing to write";
    bytes.clear();
    if (job.version->Build(bytes, reason, lock.HeldByStandIn()) &&
        bytes.size() > static_cast<size_t>(mMaxBytes))
    {
        // The next start would refuse it, and lose everything in it.
        reason = TString::Format("%u bytes, more than the %d a reader takes",
                                 static_cast<unsigned>(bytes.size()), mMaxBytes);
        bytes.clear();
    }
    // The file layer writes a temporary file and renames it over the old one when it is closed,
    // so a crash mid-write leaves the old file whole; the rename goes only while the lock is held
    // and the file is the one taken in.
    bool replaced = true;
    const auto check = [&](TString& why)
    {
        replaced = lock.MayReplace(why);
        return replaced;
    };
    sys::FileIdentity written;
    if (bytes.empty() || !WriteWholeFileAt(job.location, bytes.data(),
                                           static_cast<int>(bytes.size()), reason, check, &written))
    {
        if (!mWriteFailureSaid)
            Log(replaced ? mWords.failed : mWords.putOff, job.shown.c_str(), reason.c_str());
        mWriteFailureSaid = true;
        result.shutOut = !replaced;
        return result;
    }
    if (mWriteFailureSaid)
        Log(mWords.savedAgain, job.shown.c_str());
    mWriteFailureSaid = false;
    // The whole-program tests' seam (MURKWELL_SAVE_VERSIONS): each version put in place, copied
    // with the input line done when it was taken.
    sys::KeepSavedVersion(mName.c_str(), bytes.data(), bytes.size(), job.line);
    Remember(bytes, true);
    // Still under the lock: no other copy has replaced it since. The file put in place is known
    // through its writer's descriptor; a look at the name is the way left when it is not.
    mFileIdentity = written.exists ? written : sys::IdentifyFile(job.location.c_str());
    result.outcome = TOutcome::kWritten;
    result.version = std::move(job.version);
    return result;
}

TSharedSave::TResult TSharedSave::TCore::Read(TJob& job)
{
    TResult result;
    result.readOnly = true;
    result.unread = job.unread;
    // Still the file this copy last wrote or read under the lock: nothing to take in, and nothing
    // asked of the folder but a look at the name.
    if (mFileExisted && mFileIdentity.exists &&
        sys::IdentifyFile(job.location.c_str()) == mFileIdentity && !FaultMadeByATest(job.location))
    {
        result.outcome = TOutcome::kUnchanged;
        return result;
    }
    std::vector<uint8_t> bytes;
    sys::FileIdentity opened;
    switch (job.version->ReadFile(job.location, bytes, opened))
    {
    case TRead::kMissing:
        // Nothing to take in: the next save writes this copy's values as the whole file.
        result.outcome = TOutcome::kUnchanged;
        return result;
    case TRead::kRefused:
        // Known at last, and damaged: kept aside by the next save, as one found at the start is.
        mDamaged = mDamaged || job.unread;
        return result;
    case TRead::kUnreadable:
        result.unreadable = true;
        return result;
    case TRead::kRead:
        break;
    }
    // The file read is known from here (its identity taken as it was opened, before its bytes):
    // the next save need not read it again while it is still the file at the name.
    if (mFileExisted && bytes == mFileBytes)
    {
        mFileIdentity = opened;
        result.outcome = TOutcome::kUnchanged;
        return result;
    }
    // A damaged file (logged) is left at its name for the next save, which keeps it aside under
    // the lock before anything replaces it.
    result.taken = job.version->Parse(bytes);
    if (!result.taken)
    {
        mDamaged = mDamaged || job.unread;
        return result;
    }
    Remember(bytes, true);
    mFileIdentity = opened;
    result.outcome = TOutcome::kTaken;
    return result;
}

void TSharedSave::Adopt(TStore& store, TResult& result)
{
    // A read owes no save: this copy's changes wait as they did, now over the file taken in.
    if (result.readOnly)
    {
        if (result.outcome == TOutcome::kTaken)
            store.TakeIn(*result.taken);
        // A file not read whole before is known now (taken in, missing or damaged), unless the
        // system failed this read too: then the next save tries again, unsaid.
        if (result.unread && !result.unreadable && mUnread)
        {
            // A damaged file is said by its reader, and kept aside by the next save.
            if (result.outcome == TOutcome::kFailed)
                ReadAtLast(nullptr, false);
            else
                ReadAtLast("was read again", result.outcome == TOutcome::kUnchanged);
        }
        return;
    }
    switch (result.outcome)
    {
    case TOutcome::kWritten:
        store.Written(*result.version);
        mUnsaved = false;
        mShutOut = false;
        break;
    case TOutcome::kTaken:
        store.TakeIn(*result.taken);
        // What was to be written is not yet: once more, over what was taken in.
        mWanted = true;
        break;
    case TOutcome::kUnchanged:
        break;
    case TOutcome::kFailed:
        // What it was to write stays in memory for the next one.
        mUnsaved = true;
        mShutOut = result.shutOut;
        break;
    }
}

bool TSharedSave::Save(TStore& store)
{
    if (PutOffUnread(store))
        return false;
    if (mBackground)
    {
        mWanted = true;
        Poll(store);
        return true;
    }
    // The caller waits for the lock, the write and the flushes.
    const sys::SaveWait wait(TString::Format("a save of '%s'", mCore->mName.c_str()).c_str());
    TJob job = MakeJob(store);
    TResult result = mCore->Run(job, &store);
    {
        std::lock_guard<std::mutex> guard(mCore->mMutex);
        ++(result.outcome == TOutcome::kWritten ? mCore->mCounts.written
                                                : mCore->mCounts.notWritten);
    }
    Adopt(store, result);
    NoteUnsaved();
    return result.outcome == TOutcome::kWritten;
}

void TSharedSave::Poll(TStore& store)
{
    // The close has left the file to its saver: nothing more is handed to it.
    if (mLeft)
        return;
    if (mLateRead && mLateRead->mAnswered.load())
        AdoptLateRead(store);
    std::unique_ptr<TResult> result;
    if (mInFlight)
    {
        std::lock_guard<std::mutex> guard(mCore->mMutex);
        result = std::move(mCore->mResult);
    }
    if (result)
    {
        mInFlight = false;
        mReading = false;
        Adopt(store, *result);
    }
    if (!mWanted || mInFlight || PutOffUnread(store))
    {
        NoteUnsaved();
        return;
    }
    if (!mBackground)
    {
        mWanted = false;
        Save(store);
        return;
    }
    mWanted = false;
    HandOver(std::make_unique<TJob>(MakeJob(store)));
    NoteUnsaved();
}

void TSharedSave::HandOver(std::unique_ptr<TJob> job)
{
    mInFlight = true;
    mReading = job->readOnly;
    {
        std::lock_guard<std::mutex> guard(mCore->mMutex);
        mCore->mJob = std::move(job);
        if (!mSaver.joinable())
            mSaver = sys::StartThread("saver", [core = mCore] { core->SaverLoop(); });
    }
    mCore->mChanged.notify_all();
}

bool TSharedSave::TakeInNow(TStore& store, uint32_t waitMs)
{
    if (mLeft)
        return false;
    Poll(store);
    // The start's read still on its way is taken in when it answers; a file no read has read
    // whole yet is read again here (and taken in as that read would have been).
    if (mLateRead)
        return false;
    // Waiting for that save would hold the frame for another copy's lock or the disk.
    if (mInFlight)
    {
        Log("'%s' is not read again now: a save of it is on its way, and takes in what another "
            "copy saved as it writes",
            mCore->mName.c_str());
        return false;
    }
    // A file found damaged waits for the next save to keep it aside: read again, it would only
    // be refused again, and said twice.
    if (mCore->mDamaged)
        return false;
    auto job = std::make_unique<TJob>(MakeJob(store));
    job->readOnly = true;
    job->unread = mUnread;
    if (!mBackground)
    {
        TResult result = mCore->Read(*job);
        Adopt(store, result);
        return result.outcome != TOutcome::kFailed;
    }
    HandOver(std::move(job));
    std::unique_ptr<TResult> result;
    {
        std::unique_lock<std::mutex> guard(mCore->mMutex);
        mCore->mChanged.wait_for(guard, std::chrono::milliseconds(waitMs),
                                 [&] { return mCore->mResult != nullptr; });
        result = std::move(mCore->mResult);
    }
    if (!result)
    {
        Log("'%s' did not answer a read within %u ms: what another copy saved is taken in later",
            mCore->mName.c_str(), static_cast<unsigned>(waitMs));
        return false;
    }
    mInFlight = false;
    mReading = false;
    Adopt(store, *result);
    return result->outcome != TOutcome::kFailed;
}

void TSharedSave::Wait(TStore& store)
{
    std::optional<sys::SaveWait> wait;
    for (;;)
    {
        Poll(store);
        if (!mInFlight || mLeft)
            return;
        if (!wait)
            wait.emplace(
                TString::Format("the save of '%s' on its way", mCore->mName.c_str()).c_str());
        std::unique_lock<std::mutex> guard(mCore->mMutex);
        mCore->mChanged.wait(guard, [&] { return mCore->mResult != nullptr; });
    }
}

bool TSharedSave::WaitAtMost(TStore& store, TClock::time_point deadline)
{
    std::optional<sys::SaveWait> wait;
    for (;;)
    {
        Poll(store);
        if (!mInFlight)
            return true;
        if (!wait)
            wait.emplace(
                TString::Format("the save of '%s' on its way", mCore->mName.c_str()).c_str());
        // The lock's wait (its open too, which may hang), the write and the flushes alike: the
        // close has one deadline for them all.
        TCore& core = *mCore;
        std::unique_lock<std::mutex> guard(core.mMutex);
        if (!core.mChanged.wait_until(guard, deadline, [&] { return core.mResult != nullptr; }))
            return false;
    }
}

void TSharedSave::TCore::SaverLoop()
{
    std::unique_lock<std::mutex> guard(mMutex);
    for (;;)
    {
        mChanged.wait(guard, [&] { return mStop || mJob != nullptr; });
        if (mJob == nullptr)
            return;
        std::unique_ptr<TJob> job = std::move(mJob);
        guard.unlock();
        auto result = std::make_unique<TResult>(job->readOnly ? Read(*job) : Run(*job, nullptr));
        guard.lock();
        if (!result->readOnly)
            ++(result->outcome == TOutcome::kWritten ? mCounts.written : mCounts.notWritten);
        mResult = std::move(result);
        mChanged.notify_all();
    }
}

bool TSharedSave::SavePending(TStore& store, TClock::time_point deadline)
{
    mDeadline = deadline;
    bool waited = !mLeft && WaitAtMost(store, deadline);
    // Another copy's ordinary save may hold the lock longer than one wait where the disk is slow;
    // a holder that outlasts two is taken for a copy stopped in its save.
    for (int tries = 0;
         waited && mUnsaved && tries < 2 && (tries == 0 || mShutOut) && TClock::now() < deadline;
         ++tries)
    {
        Save(store);
        waited = WaitAtMost(store, deadline);
    }
    mDeadline = TClock::time_point::max();
    if (waited && !mUnsaved)
        return true;
    if (!waited && !mLeft)
    {
        Log("A %s of '%s' was still on its way at the close's deadline: the close does not "
            "wait for it",
            mReading ? "read" : "save", mCore->mName.c_str());
        mLeft = true;
    }
    // A read of the start that answers after this is the next start's to take in: the close
    // has said what it lost, and writes nothing more.
    mLateRead.reset();
    // Said here, not again by the quit watch.
    mNotedUnsaved = false;
    ForgetUnsaved(this);
    // The player must hear of it where the program was started, not only in a log few open.
    LogAndSay(TString::Format(mCore->mWords.lost, ShownPath(mCore->mName).c_str()).c_str());
    return false;
}

void TSharedSave::NoteUnsaved()
{
    const bool unsaved = mUnsaved || mWanted || (mInFlight && !mReading);
    if (unsaved == mNotedUnsaved)
        return;
    mNotedUnsaved = unsaved;
    TUnsavedLines& lines = UnsavedLines();
    std::lock_guard<std::mutex> guard(lines.mMutex);
    if (unsaved)
        lines.mLines[this] =
            TString::Format(mCore->mWords.lost, ShownPath(mCore->mName).c_str()).c_str();
    else
        lines.mLines.erase(this);
}

void TSharedSave::SayWhatIsLost()
{
    std::map<const void*, std::string> said;
    {
        TUnsavedLines& lines = UnsavedLines();
        std::lock_guard<std::mutex> guard(lines.mMutex);
        said.swap(lines.mLines);
    }
    for (const auto& [owner, line] : said)
        LogAndSay(line.c_str());
}

TSharedSave::TCounts TSharedSave::GetCounts() const
{
    std::lock_guard<std::mutex> guard(mCore->mMutex);
    return mCore->mCounts;
}

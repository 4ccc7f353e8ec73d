// Test support: a folder served through the kernel's user-space file system device, a pass-through
// of another folder answering one request at a time, as late as a test asks, or not at all.
// A slow or dropped network home folder costs the program several requests per call (a lookup of
// each part of a path, attribute requests, open, read or write, release), and meets every call,
// the log's among them: what a seam inside the program cannot show. Needs root (tests run as root).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

// Answers kernel requests on its own thread: each request is read from the device, carried out
// with plain system calls on the source folder, and replied to in arrival order. Held opens are
// the exception and wait in mHeldOpens. Node ids map to paths relative to the source, in both
// directions. The test's thread only sets the delay, the failing and held names and the stop and
// ending flags under mMutex, and reads the counts.
class FuseMount
{
public:
    // Mounts `mountPoint` (made if missing) as a pass-through of `source`. Ok() says whether it
    // is mounted; Error() says why not (no device, not root).
    FuseMount(const std::filesystem::path& source, const std::filesystem::path& mountPoint)
        : mSource(source), mMountPoint(mountPoint)
    {
        // An error here is ignored: a mount point that is still missing makes the mount call below
        // fail and report it.
        std::error_code ignored;
        std::filesystem::create_directories(mountPoint, ignored);
        // O_CLOEXEC keeps the device out of any program this process starts with exec.
        mFd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (mFd < 0)
        {
            mError = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
            return;
        }
        // The fd option hands the open device to the kernel as this mount's channel. allow_other
        // lets processes other than the mounting user use the folder.
        const std::string options =
            "fd=" + std::to_string(mFd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        // MS_NOSUID and MS_NODEV stop set-user-id bits and device files on the mount from being
        // honoured. On failure the device is closed, so the destructor finds nothing to undo.
        if (::mount("murkwell-test", mountPoint.c_str(), "fuse", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0)
        {
            mError = std::string("cannot mount the test folder: ") + std::strerror(errno);
            ::close(mFd);
            mFd = -1;
            return;
        }
        // The root's relative path is empty, so Real(FUSE_ROOT_ID) is the source folder itself;
        // mNodes starts with the matching reverse entry.
        mPaths[FUSE_ROOT_ID] = "";
        // The server starts only after a successful mount, so mServer is joinable whenever
        // mMounted is true.
        mServer = std::thread([this] { Serve(); });
        mMounted = true;
    }

    ~FuseMount()
    {
        // A failed construction left no thread and no device behind.
        if (!mMounted)
            return;
        // Detached first, so that nothing new reaches a server that is going; the device's close
        // then fails whatever still waits (a program left blocked on it ends its call).
        ::umount2(mMountPoint.c_str(), MNT_DETACH);
        // After Die, EndServer returns at once because mFd is already -1.
        EndServer();
    }

    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Stays true after Die: the mount is still in place even though no server answers it.
    bool Ok() const { return mMounted; }
    const std::string& Error() const { return mError; }
    const std::filesystem::path& Path() const { return mMountPoint; }

    // Every request is answered this late (0: at once).
    void SetDelayMs(int ms) { mDelayMs = ms; }
    // Opens of the files of this name fail with EIO, as on a folder whose server fails a request
    // now and then; an empty name ends it.
    void FailOpens(const std::string& name)
    {
        // Checked when an OPEN is answered, not when it arrives, so a held open that is let go
        // after this is set fails too.
        std::lock_guard<std::mutex> lock(mMutex);
        mFailedName = name;
    }
    // Opens of the files of this name wait unanswered, the other requests answered meanwhile,
    // until an empty name lets them go: each is then answered as the folder answers it then.
    void HoldOpens(const std::string& name)
    {
        // Checked as each OPEN is read from the device; only opens that arrive afterwards are
        // held.
        std::lock_guard<std::mutex> lock(mMutex);
        mHeldName = name;
    }
    // Requests wait unanswered until Resume (the server stopped, the network dropped).
    void Stop()
    {
        // A request already read keeps waiting after its delay; the ones not yet read stay queued
        // in the kernel.
        std::lock_guard<std::mutex> lock(mMutex);
        mStopped = true;
    }
    void Resume()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopped = false;
        }
        // Wakes the server wherever it waits on mChanged, at the top of its loop or after a delay.
        mChanged.notify_all();
    }
    // The server ends and leaves the mount in place, as a killed one does: what waits fails, and
    // every later request on the mount fails with ENOTCONN until the mount goes.
    void Die()
    {
        // Guarded so that Die on a failed mount does nothing.
        if (mMounted)
            EndServer();
    }
    // Requests answered so far: all of them, or those of one kind ("LOOKUP", "WRITE"...).
    size_t Requests(const std::string& kind = "") const
    {
        // Only requests that got a reply through Serve's count are included: FORGET, BATCH_FORGET
        // and INTERRUPT are never counted, and neither are opens answered after being held.
        std::lock_guard<std::mutex> lock(mMutex);
        if (kind.empty())
            return mAnswered;
        // Kinds come from KindName, so RENAME2 counts under "RENAME" and unlisted opcodes under
        // "OTHER".
        const auto found = mByKind.find(kind);
        return found == mByKind.end() ? 0 : found->second;
    }

private:
    void EndServer()
    {
        // mFd below zero means the server has already ended or never started, so a second call
        // (Die, then the destructor) is harmless.
        if (mFd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // mEnding ends every wait in Serve. A server blocked in poll sees it within one 50 ms
            // interval.
            mEnding = true;
        }
        mChanged.notify_all();
        // The thread is joined before the files are closed, because mFiles belongs to the server
        // thread and may only be touched once it is gone.
        mServer.join();
        // Closes the files whose RELEASE never arrived.
        for (const auto& [handle, fd] : mFiles)
            ::close(fd);
        mFiles.clear();
        ::close(mFd);
        mFd = -1;
    }

    // Gives the keys that Requests counts by; any opcode not listed here is "OTHER".
    static const char* KindName(uint32_t opcode)
    {
        switch (opcode)
        {
        case FUSE_LOOKUP:
            return "LOOKUP";
        case FUSE_GETATTR:
            return "GETATTR";
        case FUSE_SETATTR:
            return "SETATTR";
        case FUSE_MKDIR:
            return "MKDIR";
        case FUSE_UNLINK:
            return "UNLINK";
        case FUSE_RMDIR:
            return "RMDIR";
        case FUSE_RENAME:
            return "RENAME";
        case FUSE_RENAME2:
            return "RENAME";
        case FUSE_OPEN:
            return "OPEN";
        case FUSE_CREATE:
            return "CREATE";
        case FUSE_READ:
            return "READ";
        case FUSE_WRITE:
            return "WRITE";
        case FUSE_RELEASE:
            return "RELEASE";
        case FUSE_FLUSH:
            return "FLUSH";
        case FUSE_FSYNC:
            return "FSYNC";
        case FUSE_OPENDIR:
            return "OPENDIR";
        case FUSE_READDIR:
            return "READDIR";
        case FUSE_RELEASEDIR:
            return "RELEASEDIR";
        case FUSE_STATFS:
            return "STATFS";
        case FUSE_ACCESS:
            return "ACCESS";
        default:
            return "OTHER";
        }
    }

    // Returns a copy under the lock, because the test's thread may change the name at any time.
    std::string FailedName() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFailedName;
    }
    std::string HeldName() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHeldName;
    }
    // Compares only the last part of the node's path. For "/logs/app.txt", find_last_of gives 5
    // and substr(6) gives "app.txt". The root's "" gives npos + 1 = 0 and so "". An empty name
    // matches nothing, which is how clearing FailOpens or HoldOpens ends them.
    bool IsNamed(uint64_t node, const std::string& name) const
    {
        const auto found = mPaths.find(node);
        return !name.empty() && found != mPaths.end() &&
               found->second.substr(found->second.find_last_of('/') + 1) == name;
    }
    // The opens held, once their name is let go.
    void AnswerOpensLetGo()
    {
        // While the name is still held nothing is done. Once it is empty, each stored request is
        // replayed through Answer in arrival order, so it sees the folder as it is now.
        if (mHeldOpens.empty() || !HeldName().empty())
            return;
        for (const std::vector<char>& request : mHeldOpens)
        {
            // Each stored request starts with its header, copied whole from the device read.
            const auto& in = *reinterpret_cast<const fuse_in_header*>(request.data());
            Answer(in, request.data() + sizeof(fuse_in_header),
                   request.size() - sizeof(fuse_in_header));
        }
        mHeldOpens.clear();
    }

    void Serve()
    {
        // 1 MiB is more than max_write (128 KiB, set at INIT) plus a header, so one read takes a
        // whole write request.
        std::vector<char> buffer(1 << 20);
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                // While stopped, nothing more is read from the device.
                mChanged.wait(lock, [this] { return mEnding || !mStopped; });
                if (mEnding)
                    return;
            }
            // Checked on every pass, so letting held opens go takes effect within one poll
            // interval.
            AnswerOpensLetGo();
            pollfd ready{mFd, POLLIN, 0};
            // The 50 ms timeout lets the loop see stop, ending and let-go changes even when no
            // request comes.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(mFd, buffer.data(), buffer.size());
            if (got < 0)
            {
                // These errors leave the channel usable, so the server reads again; any other
                // error ends the server.
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                return; // ENODEV: unmounted
            }
            // Anything shorter than a header cannot be parsed, so it is skipped unanswered.
            if (static_cast<size_t>(got) < sizeof(fuse_in_header))
                continue;
            const auto& in = *reinterpret_cast<const fuse_in_header*>(buffer.data());
            // The request is copied out because the buffer is reused by the next read.
            if (in.opcode == FUSE_OPEN && IsNamed(in.nodeid, HeldName()))
            {
                mHeldOpens.emplace_back(buffer.data(), buffer.data() + got);
                continue;
            }
            // These three kinds take no reply, so they are neither delayed nor counted.
            const bool answered = in.opcode != FUSE_FORGET && in.opcode != FUSE_BATCH_FORGET &&
                                  in.opcode != FUSE_INTERRUPT;
            // INIT is never delayed or stopped, so the kernel can start sending other requests
            // whatever the test has set.
            if (in.opcode != FUSE_INIT && answered)
            {
                // Late by the delay, in slices, so that an unmount does not wait for it.
                const auto due =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(mDelayMs.load());
                // Waiting on the condition variable rather than sleeping lets EndServer cut the
                // delay short. With a 200 ms delay, due is now + 200 ms; wait_until returns at due
                // or on a notify, and the loop checks again.
                std::unique_lock<std::mutex> lock(mMutex);
                while (!mEnding && std::chrono::steady_clock::now() < due)
                    mChanged.wait_until(lock, due);
                // Stopped while it waited: it waits on, as on a dropped network.
                mChanged.wait(lock, [this] { return mEnding || !mStopped; });
                if (mEnding)
                    return;
            }
            // The reply is written only after the waits, so the caller's system call stays blocked
            // for all of them.
            Answer(in, buffer.data() + sizeof(fuse_in_header), got - sizeof(fuse_in_header));
            if (!answered)
                continue;
            // The counts are taken after the reply is written.
            std::lock_guard<std::mutex> lock(mMutex);
            ++mAnswered;
            ++mByKind[KindName(in.opcode)];
        }
    }

    // A nonzero error is sent as the header alone with the negated errno; a body goes only with
    // success. Reply(u, EIO) writes 16 bytes with error -EIO.
    void Reply(uint64_t unique, int error, const void* body = nullptr, size_t size = 0)
    {
        fuse_out_header out{};
        out.len = static_cast<uint32_t>(sizeof out + (error == 0 ? size : 0));
        out.error = -error;
        out.unique = unique;
        std::vector<char> bytes(out.len);
        std::memcpy(bytes.data(), &out, sizeof out);
        if (error == 0 && size > 0)
            std::memcpy(bytes.data() + sizeof out, body, size);
        // A request its caller gave up on (interrupted, killed) answers ENOENT here: nothing lost.
        [[maybe_unused]] const ssize_t written = ::write(mFd, bytes.data(), bytes.size());
    }

    // Relative paths are empty or start with "/". With source "/tmp/src", node path "/a" and name
    // "b", this gives "/tmp/src/a/b". An unknown node maps to the source folder itself.
    std::string Real(uint64_t node, const char* name = nullptr) const
    {
        const auto found = mPaths.find(node);
        std::string relative = found == mPaths.end() ? std::string() : found->second;
        if (name != nullptr)
            relative += std::string("/") + name;
        return mSource.string() + relative;
    }

    // Only whole seconds and nanoseconds are copied; the validity fields the callers leave zero.
    static void FillAttr(fuse_attr& attr, const struct stat& st)
    {
        attr.ino = st.st_ino;
        attr.size = static_cast<uint64_t>(st.st_size);
        attr.blocks = static_cast<uint64_t>(st.st_blocks);
        attr.atime = static_cast<uint64_t>(st.st_atim.tv_sec);
        attr.mtime = static_cast<uint64_t>(st.st_mtim.tv_sec);
        attr.ctime = static_cast<uint64_t>(st.st_ctim.tv_sec);
        attr.atimensec = static_cast<uint32_t>(st.st_atim.tv_nsec);
        attr.mtimensec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
        attr.ctimensec = static_cast<uint32_t>(st.st_ctim.tv_nsec);
        attr.mode = st.st_mode;
        attr.nlink = static_cast<uint32_t>(st.st_nlink);
        attr.uid = st.st_uid;
        attr.gid = st.st_gid;
        attr.rdev = static_cast<uint32_t>(st.st_rdev);
        attr.blksize = static_cast<uint32_t>(st.st_blksize);
    }

    // A name's node: one per path, kept for the mount's life (a test's folder is small). No
    // entry or attribute is cached by the kernel, as on a folder another machine may change.
    void ReplyEntry(uint64_t unique, uint64_t parent, const char* name)
    {
        struct stat st
        {
        };
        // lstat reports a symbolic link as itself rather than following it.
        const std::string real = Real(parent, name);
        if (::lstat(real.c_str(), &st) != 0)
            return Reply(unique, errno);
        fuse_entry_out entry{};
        // Nodes are keyed by the path relative to the source, so the source's prefix is stripped.
        entry.nodeid = NodeOf(real.substr(mSource.string().size()));
        FillAttr(entry.attr, st);
        Reply(unique, 0, &entry, sizeof entry);
    }

    void ReplyAttr(uint64_t unique, const std::string& real)
    {
        struct stat st
        {
        };
        if (::lstat(real.c_str(), &st) != 0)
            return Reply(unique, errno);
        fuse_attr_out out{};
        FillAttr(out.attr, st);
        Reply(unique, 0, &out, sizeof out);
    }

    void ReplyOpen(uint64_t unique, int fd)
    {
        // errno is still the one the failed open set, because open is called as this method's
        // argument with nothing in between.
        if (fd < 0)
            return Reply(unique, errno);
        // Files and listings draw handles from one counter, so no handle names both.
        const uint64_t handle = ++mLastHandle;
        mFiles[handle] = fd;
        fuse_open_out out{};
        out.fh = handle;
        Reply(unique, 0, &out, sizeof out);
    }

    int FileOf(uint64_t handle) const
    {
        // An unknown handle gives -1, so a read, write or fsync on it fails with EBADF, which is
        // sent back.
        const auto found = mFiles.find(handle);
        return found == mFiles.end() ? -1 : found->second;
    }

    // A path's node; a path met for the first time gets a new one.
    uint64_t NodeOf(const std::string& relative)
    {
        const auto found = mNodes.find(relative);
        if (found != mNodes.end())
            return found->second;
        // Ids are never reused. mLastNode starts at the root id, so the first new node is the
        // root's id plus one.
        const uint64_t node = ++mLastNode;
        mPaths[node] = relative;
        mNodes[relative] = node;
        return node;
    }

    // A removed name's next file is another node, as on any file system.
    void Removed(const std::string& real) { mNodes.erase(real.substr(mSource.string().size())); }

    // The node at the target is dropped because it has been replaced. Every node at `from` or
    // beneath it keeps its id, so the kernel's nodes stay valid, but its path is rewritten: from
    // "/a" to "/b", "/a/x" becomes "/b/x". The prefix test adds "/", so "/ab" is not moved.
    void Renamed(const std::string& from, const std::string& to)
    {
        mNodes.erase(to);
        // The new paths are inserted only after every moved node's old path has been erased.
        std::map<std::string, uint64_t> moved;
        for (auto& [id, path] : mPaths)
            if (path == from || path.rfind(from + "/", 0) == 0)
            {
                mNodes.erase(path);
                path = to + path.substr(from.size());
                moved[path] = id;
            }
        mNodes.insert(moved.begin(), moved.end());
    }

    // body points just past the header and size is its length; a name follows any fixed structure
    // and ends with a NUL.
    void Answer(const fuse_in_header& in, const char* body, size_t size)
    {
        const uint64_t unique = in.unique;
        const auto name = [&](size_t offset) { return body + offset; };
        switch (in.opcode)
        {
        case FUSE_INIT:
        {
            const auto& init = *reinterpret_cast<const fuse_init_in*>(body);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Answers with this header's major version and the lower of the two minor versions.
            out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            // max_background and congestion_threshold of 1 keep the kernel's background requests
            // to one at a time.
            out.flags = FUSE_BIG_WRITES;
            out.max_write = 128 * 1024;
            out.max_background = 1;
            out.congestion_threshold = 1;
            out.time_gran = 1;
            return Reply(unique, 0, &out, sizeof out);
        }
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return; // no answer is awaited
        case FUSE_LOOKUP:
            // A LOOKUP body is the name alone.
            return ReplyEntry(unique, in.nodeid, name(0));
        case FUSE_GETATTR:
            return ReplyAttr(unique, Real(in.nodeid));
        case FUSE_SETATTR:
        {
            const auto& set = *reinterpret_cast<const fuse_setattr_in*>(body);
            const std::string real = Real(in.nodeid);
            // The mode is masked to the bits chmod takes.
            if ((set.valid & FATTR_MODE) && ::chmod(real.c_str(), set.mode & 07777) != 0)
                return Reply(unique, errno);
            // -1 for the owner or the group leaves it unchanged, as lchown defines.
            if ((set.valid & (FATTR_UID | FATTR_GID)) &&
                ::lchown(real.c_str(), (set.valid & FATTR_UID) ? set.uid : static_cast<uid_t>(-1),
                         (set.valid & FATTR_GID) ? set.gid : static_cast<gid_t>(-1)) != 0)
                return Reply(unique, errno);
            if (set.valid & FATTR_SIZE)
            {
                // An open file's handle is used when the kernel gives one; otherwise the file is
                // truncated by path.
                const int fd = (set.valid & FATTR_FH) ? FileOf(set.fh) : -1;
                const int done = fd >= 0 ? ::ftruncate(fd, static_cast<off_t>(set.size))
                                         : ::truncate(real.c_str(), static_cast<off_t>(set.size));
                if (done != 0)
                    return Reply(unique, errno);
            }
            if (set.valid & (FATTR_ATIME | FATTR_MTIME | FATTR_ATIME_NOW | FATTR_MTIME_NOW))
            {
                // UTIME_OMIT leaves a time as it is. Each time is set only when its bit is
                // present, and a NOW bit wins over an explicit time.
                timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
                if (set.valid & FATTR_ATIME_NOW)
                    times[0].tv_nsec = UTIME_NOW;
                else if (set.valid & FATTR_ATIME)
                    times[0] = {static_cast<time_t>(set.atime), static_cast<long>(set.atimensec)};
                if (set.valid & FATTR_MTIME_NOW)
                    times[1].tv_nsec = UTIME_NOW;
                else if (set.valid & FATTR_MTIME)
                    times[1] = {static_cast<time_t>(set.mtime), static_cast<long>(set.mtimensec)};
                if (::utimensat(AT_FDCWD, real.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
                    return Reply(unique, errno);
            }
            // SETATTR is answered with the attributes as they now are.
            return ReplyAttr(unique, real);
        }
        case FUSE_MKDIR:
        {
            const auto& make = *reinterpret_cast<const fuse_mkdir_in*>(body);
            // The name follows fuse_mkdir_in.
            if (::mkdir(Real(in.nodeid, name(sizeof make)).c_str(), make.mode) != 0)
                return Reply(unique, errno);
            return ReplyEntry(unique, in.nodeid, name(sizeof make));
        }
        case FUSE_UNLINK:
        case FUSE_RMDIR:
        {
            const std::string real = Real(in.nodeid, name(0));
            if ((in.opcode == FUSE_UNLINK ? ::unlink(real.c_str()) : ::rmdir(real.c_str())) != 0)
                return Reply(unique, errno);
            // A later file of the same name gets a new node.
            Removed(real);
            return Reply(unique, 0);
        }
        case FUSE_RENAME:
        case FUSE_RENAME2:
        {
            // Only RENAME2 carries flags, which go to renameat2 unchanged; a plain RENAME passes
            // 0.
            const bool two = in.opcode == FUSE_RENAME2;
            const uint64_t newDir = two ? reinterpret_cast<const fuse_rename2_in*>(body)->newdir
                                        : reinterpret_cast<const fuse_rename_in*>(body)->newdir;
            const uint32_t flags = two ? reinterpret_cast<const fuse_rename2_in*>(body)->flags : 0;
            const size_t skip = two ? sizeof(fuse_rename2_in) : sizeof(fuse_rename_in);
            const char* from = name(skip);
            // The two names lie back to back, each ending with a NUL.
            const char* to = from + std::strlen(from) + 1;
            const std::string realFrom = Real(in.nodeid, from);
            const std::string realTo = Real(newDir, to);
            if (::renameat2(AT_FDCWD, realFrom.c_str(), AT_FDCWD, realTo.c_str(), flags) != 0)
                return Reply(unique, errno);
            Renamed(realFrom.substr(mSource.string().size()),
                    realTo.substr(mSource.string().size()));
            return Reply(unique, 0);
        }
        case FUSE_OPEN:
        {
            const auto& open = *reinterpret_cast<const fuse_open_in*>(body);
            // A failing name gets EIO without the file being touched.
            if (IsNamed(in.nodeid, FailedName()))
                return Reply(unique, EIO);
            return ReplyOpen(unique,
                             ::open(Real(in.nodeid).c_str(),
                                    (static_cast<int>(open.flags) & ~O_NOCTTY) | O_CLOEXEC));
        }
        case FUSE_CREATE:
        {
            const auto& create = *reinterpret_cast<const fuse_create_in*>(body);
            const char* file = name(sizeof create);
            // O_CREAT is added to the kernel's flags; the mode is the kernel's.
            const int fd =
                ::open(Real(in.nodeid, file).c_str(),
                       static_cast<int>(create.flags) | O_CREAT | O_CLOEXEC, create.mode);
            if (fd < 0)
                return Reply(unique, errno);
            struct stat st
            {
            };
            ::fstat(fd, &st);
            // The node and the handle go back in a single reply.
            const uint64_t node = NodeOf(Real(in.nodeid, file).substr(mSource.string().size()));
            const uint64_t handle = ++mLastHandle;
            mFiles[handle] = fd;
            // The kernel expects a CREATE reply as an entry followed directly by an open reply.
            struct
            {
                fuse_entry_out entry;
                fuse_open_out open;
            } out{};
            out.entry.nodeid = node;
            FillAttr(out.entry.attr, st);
            out.open.fh = handle;
            return Reply(unique, 0, &out, sizeof out);
        }
        case FUSE_READ:
        {
            const auto& read = *reinterpret_cast<const fuse_read_in*>(body);
            // A read near the end of the file returns fewer bytes, and 0 at the end, which are
            // sent as they are.
            std::vector<char> data(read.size);
            const ssize_t got =
                ::pread(FileOf(read.fh), data.data(), data.size(), static_cast<off_t>(read.offset));
            if (got < 0)
                return Reply(unique, errno);
            return Reply(unique, 0, data.data(), static_cast<size_t>(got));
        }
        case FUSE_WRITE:
        {
            const auto& write = *reinterpret_cast<const fuse_write_in*>(body);
            // The data follows fuse_write_in; a body shorter than the size it declares is refused.
            if (size < sizeof write + write.size)
                return Reply(unique, EINVAL);
            const ssize_t put = ::pwrite(FileOf(write.fh), body + sizeof write, write.size,
                                         static_cast<off_t>(write.offset));
            if (put < 0)
                return Reply(unique, errno);
            fuse_write_out out{};
            // Reports how many bytes pwrite put, which may be fewer than were asked for.
            out.size = static_cast<uint32_t>(put);
            return Reply(unique, 0, &out, sizeof out);
        }
        case FUSE_RELEASE:
        {
            const auto& release = *reinterpret_cast<const fuse_release_in*>(body);
            const int fd = FileOf(release.fh);
            if (fd >= 0)
                ::close(fd);
            // Erasing an unknown handle does nothing.
            mFiles.erase(release.fh);
            return Reply(unique, 0);
        }
        case FUSE_FLUSH:
            // Writes go straight through pwrite, so there is nothing to flush.
            return Reply(unique, 0);
        case FUSE_FSYNC:
        {
            const auto& sync = *reinterpret_cast<const fuse_fsync_in*>(body);
            return Reply(unique, ::fsync(FileOf(sync.fh)) == 0 ? 0 : errno);
        }
        case FUSE_OPENDIR:
        {
            // The whole listing is read at open time. Later READDIRs serve from that snapshot, so
            // changes to the folder show only on the next open.
            DIR* folder = ::opendir(Real(in.nodeid).c_str());
            if (folder == nullptr)
                return Reply(unique, errno);
            std::vector<std::pair<std::string, unsigned>> entries;
            while (const dirent* entry = ::readdir(folder))
                entries.emplace_back(entry->d_name, entry->d_type);
            ::closedir(folder);
            const uint64_t handle = ++mLastHandle;
            mListings[handle] = std::move(entries);
            fuse_open_out out{};
            out.fh = handle;
            return Reply(unique, 0, &out, sizeof out);
        }
        case FUSE_READDIR:
        {
            const auto& read = *reinterpret_cast<const fuse_read_in*>(body);
            // operator[] makes an empty listing for an unknown handle, which gives an empty reply.
            const auto& entries = mListings[read.fh];
            std::vector<char> data;
            // The offset is the index of the next entry, because each record's off is i + 1. With
            // a request size of 80, "." and ".." take 32 bytes each (24 + 1 and 24 + 2, aligned to
            // 8); a third 32-byte record would reach 96 and stop the loop.
            for (size_t i = read.offset; i < entries.size(); ++i)
            {
                const std::string& entryName = entries[i].first;
                const size_t record = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + entryName.size());
                if (data.size() + record > read.size)
                    break;
                const size_t at = data.size();
                data.resize(at + record, 0);
                fuse_dirent head{};
                // Inode numbers come from the entry's position, not from the source.
                head.ino = i + 2;
                head.off = i + 1;
                head.namelen = static_cast<uint32_t>(entryName.size());
                head.type = entries[i].second;
                // Only the header part is copied; the name follows it, and resize left the padding
                // zero.
                std::memcpy(data.data() + at, &head, FUSE_NAME_OFFSET);
                std::memcpy(data.data() + at + FUSE_NAME_OFFSET, entryName.data(),
                            entryName.size());
            }
            // An empty reply tells the kernel the listing has ended.
            return Reply(unique, 0, data.data(), data.size());
        }
        case FUSE_RELEASEDIR:
            mListings.erase(reinterpret_cast<const fuse_release_in*>(body)->fh);
            return Reply(unique, 0);
        case FUSE_FSYNCDIR:
            return Reply(unique, 0);
        case FUSE_STATFS:
        {
            struct statvfs st
            {
            };
            // Reports the file system that holds the source folder.
            if (::statvfs(mSource.c_str(), &st) != 0)
                return Reply(unique, errno);
            fuse_statfs_out out{};
            out.st.blocks = st.f_blocks;
            out.st.bfree = st.f_bfree;
            out.st.bavail = st.f_bavail;
            out.st.files = st.f_files;
            out.st.ffree = st.f_ffree;
            out.st.bsize = static_cast<uint32_t>(st.f_bsize);
            out.st.namelen = static_cast<uint32_t>(st.f_namemax);
            out.st.frsize = static_cast<uint32_t>(st.f_frsize);
            return Reply(unique, 0, &out, sizeof out);
        }
        case FUSE_ACCESS:
        {
            const auto& access = *reinterpret_cast<const fuse_access_in*>(body);
            // Checked against the source as the server's user sees it.
            return Reply(
                unique,
                ::access(Real(in.nodeid).c_str(), static_cast<int>(access.mask)) == 0 ? 0 : errno);
        }
        default:
            // Any other request is refused with ENOSYS.
            return Reply(unique, ENOSYS);
        }
    }

    std::filesystem::path mSource;
    std::filesystem::path mMountPoint;
    // -1 whenever no device is open: before mounting, after a failed mount and after EndServer.
    int mFd = -1;
    bool mMounted = false;
    std::string mError;
    std::thread mServer;
    // Atomic because Serve reads it without holding mMutex.
    std::atomic<int> mDelayMs{0};
    // mFailedName and mHeldName are guarded by mMutex and read through copies.
    std::string mFailedName;
    std::string mHeldName;

    // mutable so that the const getters can lock it.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopped = false;
    // Set once by EndServer; every wait in Serve ends on it.
    bool mEnding = false;
    // Both counts are guarded by mMutex, because Requests reads them from the test's thread.
    size_t mAnswered = 0;
    std::map<std::string, size_t> mByKind;

    // The server thread's own: nodes, open files and listings.
    std::map<uint64_t, std::string> mPaths;
    // Starts with the root's entry so that NodeOf never gives the root a second id.
    std::map<std::string, uint64_t> mNodes{{"", FUSE_ROOT_ID}};
    uint64_t mLastNode = FUSE_ROOT_ID;
    std::map<uint64_t, int> mFiles;
    std::map<uint64_t, std::vector<std::pair<std::string, unsigned>>> mListings;
    // The last handle given to an open file or a listing; 0 is never handed out.
    uint64_t mLastHandle = 0;
    // Opens waiting for their name to be let go (HoldOpens), as they came.
    std::vector<std::vector<char>> mHeldOpens;
};

} // namespace testsupport

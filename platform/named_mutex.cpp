// Named and unnamed mutexes over open-file-description locks
// (platform/named_mutex.h).  The lock file holds three one-byte ranges:
//   0  "open": a shared lock for every handle, so an exclusive probe of it
//      tells whether any live handle exists, in this process or another;
//   1  "owned": the owner's exclusive lock;
//   2  "guard": held for the few steps of a create or open, so that the
//      probe of byte 0 and the locks taken after it are one step for every
//      other process (two instances racing cannot both see "no mutex").
// Lock files stay in the run-time folder; an unused one is harmless, and
// removing it could split one name into two mutexes.
#include "platform/named_mutex.h"

#include "platform/last_error.h"
#include "platform/runtime_dir.h"
#include "platform/wait.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr off_t kOpenByte = 0;
constexpr off_t kOwnedByte = 1;
constexpr off_t kGuardByte = 2;
constexpr size_t kMaxName = 260;

int SetLock(int fd, short type, off_t at, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    int r;
    do {
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// Whether another open description holds a lock on the byte.
bool HeldElsewhere(int fd, off_t at)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // err towards "exists"
    return fl.l_type != F_UNLCK;
}

// The lock file's name: the mutex name with every byte outside a plain set
// written as %XX, so no name can leave the folder or clash with another.
std::string LockFileName(const char* name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "mutex.";
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// One mutex as this process sees it: every handle to one name shares it, as
// Windows' handles share one object, so ownership belongs to a thread
// whatever handle it waits on.  The descriptor holds the shared "open"
// lock for as long as any handle of this process is open.
class SharedMutex {
public:
    explicit SharedMutex(int fd) : fd_(fd) {}
    ~SharedMutex() { close(fd_); }

    void TakeInitialOwnership()
    {
        std::lock_guard<std::mutex> lock(m_);
        owner_ = std::this_thread::get_id();
        count_ = 1;
    }

    bool TryWait()
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto me = std::this_thread::get_id();
        if (owner_ == me) {
            ++count_;
            return true;
        }
        if (owner_ != std::thread::id() || acquiring_) return false;
        if (SetLock(fd_, F_WRLCK, kOwnedByte, false) != 0) return false;
        owner_ = me;
        count_ = 1;
        return true;
    }

    bool WaitUntil(WaitableObject::Clock::time_point deadline, bool forever)
    {
        using Clock = WaitableObject::Clock;
        std::unique_lock<std::mutex> lock(m_);
        const auto me = std::this_thread::get_id();
        if (owner_ == me) {
            ++count_;
            return true;
        }
        // Threads of this process queue here; one at a time goes on to the
        // lock that other processes see.
        auto busy = [&] { return owner_ != std::thread::id() || acquiring_; };
        if (forever) cv_.wait(lock, [&] { return !busy(); });
        else if (!cv_.wait_until(lock, deadline, [&] { return !busy(); })) return false;
        acquiring_ = true;
        lock.unlock();

        bool got = false;
        if (forever) {
            got = SetLock(fd_, F_WRLCK, kOwnedByte, true) == 0;
        } else {
            auto pause = std::chrono::microseconds(500);
            for (;;) {
                if (SetLock(fd_, F_WRLCK, kOwnedByte, false) == 0) {
                    got = true;
                    break;
                }
                const auto now = Clock::now();
                if (now >= deadline) break;
                std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
                pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
            }
        }

        lock.lock();
        acquiring_ = false;
        if (got) {
            owner_ = me;
            count_ = 1;
        }
        cv_.notify_all();
        return got;
    }

    BOOL Release()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (owner_ != std::this_thread::get_id()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--count_ == 0) {
            SetLock(fd_, F_UNLCK, kOwnedByte, false);
            owner_ = std::thread::id();
            cv_.notify_all();
        }
        return TRUE;
    }

private:
    int fd_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread::id owner_;
    unsigned count_ = 0;
    bool acquiring_ = false;
};

class MutexObject : public WaitableObject {
public:
    explicit MutexObject(std::shared_ptr<SharedMutex> shared) : shared_(std::move(shared)) {}
    bool TryWait() override { return shared_->TryWait(); }
    bool WaitUntil(Clock::time_point deadline, bool forever) override { return shared_->WaitUntil(deadline, forever); }
    BOOL Release() { return shared_->Release(); }

private:
    std::shared_ptr<SharedMutex> shared_;
};

// The named mutexes this process has open, by lock file.
std::mutex g_namedLock;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedMutex>>& Named()
{
    static auto* named = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedMutex>>();
    return *named;
}

enum class Mode { OpenOrCreate, CreateNew, OpenExisting };

HANDLE Fail(DWORD code)
{
    SetLastError(code);
    return nullptr;
}

HANDLE MakeMutex(const char* name, bool initialOwner, Mode mode)
{
    int fd;
    const bool named = name && *name;
    if (named) {
        if (std::strlen(name) > kMaxName) return Fail(ERROR_FILENAME_EXCED_RANGE);
        const std::string folder = GetRuntimeFolder();
        if (folder.empty()) return Fail(ERROR_PATH_NOT_FOUND);
        const std::string path = folder + "/" + LockFileName(name);
        int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mode == Mode::OpenExisting ? 0 : O_CREAT);
        fd = open(path.c_str(), flags, 0600);
        if (fd < 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : WinErrorFromErrno(errno));
    } else {
        if (mode == Mode::OpenExisting) return Fail(ERROR_INVALID_PARAMETER);
        fd = memfd_create("mutex", MFD_CLOEXEC);
        if (fd < 0) return Fail(WinErrorFromErrno(errno));
    }

    std::unique_lock<std::mutex> namedLock(g_namedLock, std::defer_lock);
    std::pair<dev_t, ino_t> key{};
    if (named) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            int err = errno;
            close(fd);
            return Fail(WinErrorFromErrno(err));
        }
        key = {st.st_dev, st.st_ino};
        namedLock.lock();
        // Already open in this process: another handle to the same mutex.
        if (auto shared = Named()[key].lock()) {
            close(fd);
            if (mode == Mode::CreateNew) return Fail(ERROR_ALREADY_EXISTS);
            HANDLE h = RegisterHandle(std::make_shared<MutexObject>(shared));
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }

    if (int err = SetLock(fd, F_WRLCK, kGuardByte, true)) {
        close(fd);
        return Fail(WinErrorFromErrno(err));
    }
    const bool exists = HeldElsewhere(fd, kOpenByte);
    DWORD refuse = 0;
    if (mode == Mode::OpenExisting && !exists) refuse = ERROR_FILE_NOT_FOUND;
    if (mode == Mode::CreateNew && exists) refuse = ERROR_ALREADY_EXISTS;
    int err = refuse ? 0 : SetLock(fd, F_RDLCK, kOpenByte, false);
    bool owned = false;
    if (!refuse && !err && !exists && (initialOwner || mode == Mode::CreateNew))
        owned = SetLock(fd, F_WRLCK, kOwnedByte, false) == 0;
    SetLock(fd, F_UNLCK, kGuardByte, false);
    if (refuse || err) {
        close(fd);
        return Fail(refuse ? refuse : WinErrorFromErrno(err));
    }

    auto shared = std::make_shared<SharedMutex>(fd);
    if (owned) shared->TakeInitialOwnership();
    if (named) Named()[key] = shared;
    HANDLE h = RegisterHandle(std::make_shared<MutexObject>(shared));
    SetLastError(exists ? ERROR_ALREADY_EXISTS : 0);
    return h;
}

} // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name)
{
    return MakeMutex(name, initialOwner != FALSE, Mode::OpenOrCreate);
}

HANDLE CreateOwnedMutex(const char* name)
{
    if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
    return MakeMutex(name, true, Mode::CreateNew);
}

HANDLE OpenMutexA(DWORD, BOOL, const char* name)
{
    if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
    return MakeMutex(name, false, Mode::OpenExisting);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = LookupHandleAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Release();
}

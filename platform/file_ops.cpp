// File operations over POSIX calls (platform/file_ops.h).  Copies never
// write into the target: the data goes to a ReplacementFile beside it
// (platform/replace_file.h), which takes the source's permissions and
// modification time before it is renamed over the target.
#include "platform/file_ops.h"

#include "platform/last_error.h"
#include "platform/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr long long kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
// One FILETIME tick is 100 nanoseconds.
constexpr long long kTicksPerSecond = 10000000LL;

// Returns FALSE so that a caller can set the error and leave in one statement. FailErrno takes
// errno as an argument, so its value is read before anything else can change it.
BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

BOOL FailErrno(int err) { return Fail(WinErrorFromErrno(err)); }

// Clears the last error as well, so that a code from an earlier call is not taken for this one's.
BOOL Succeed()
{
    SetLastError(0);
    return TRUE;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can always be
// opened as a folder name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks the system to write the folder's own entries to disk, so that a rename or removal lasts
// through a crash. It is an extra effort only: its failures are not reported, and the operation
// before it still counts as done.
void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Renames `from` to `to`; with noReplace an existing `to` stays and the
// answer is EEXIST.  0 or the errno value.
int RenameOver(const std::string& from, const std::string& to, bool noReplace)
{
    if (!noReplace) return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two codes lead to the fallback. Others go back unchanged, because MoveFileExA
    // acts on EXDEV and EEXIST itself.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: link, which never replaces, then drop
    // the old name.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

// The copy itself: 0 or the Windows code.  On failure nothing is left.
DWORD CopyInto(const std::string& src, const std::string& dst, bool failIfExists)
{
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return ERROR_ACCESS_DENIED;
    }
    struct stat existing {};
    // The order of the tests decides the error: a read-only target with failIfExists gives
    // ERROR_FILE_EXISTS, without it ERROR_ACCESS_DENIED. The write bit has to be tested here
    // because a rename over a file does not look at that file's permissions.
    if (stat(dst.c_str(), &existing) == 0) {
        DWORD refuse = S_ISDIR(existing.st_mode) ? ERROR_ACCESS_DENIED
                       : failIfExists            ? ERROR_FILE_EXISTS
                       : !(existing.st_mode & S_IWUSR) ? ERROR_ACCESS_DENIED
                                                       : 0;
        if (refuse) {
            close(in);
            return refuse;
        }
    } else if (errno != ENOENT) {
        // Saved first, since close may change errno.
        int err = errno;
        close(in);
        return WinErrorFromErrno(err);
    }

    ReplacementFile out(dst, int(st.st_mode & 07777), false);
    if (int err = out.Open()) {
        close(in);
        // The source is already open, so ENOENT here concerns the target's folder.
        return err == ENOENT ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(err);
    }
    // From here on, the first failure stays in err and every later step is skipped, while the
    // buffer and the source descriptor are released on one common path. A failed malloc also
    // passes through it: the loop does not start, and free accepts null.
    int err = 0;
    static constexpr size_t kBlock = 1 << 16;
    char* buffer = static_cast<char*>(std::malloc(kBlock));
    if (!buffer) err = ENOMEM;
    while (!err) {
        ssize_t n = read(in, buffer, kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
        } else if (n == 0) {
            break;
        } else {
            err = out.Write(buffer, size_t(n));
        }
    }
    std::free(buffer);
    close(in);
    // The times are set after the last write, which would otherwise move the modification time to
    // now, and before Commit, so that the target appears with its final times.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (!err && futimens(out.fd(), times) != 0) err = errno;
    // The target may have been created since the stat above; with failIfExists that shows up here
    // as EEXIST and gives the same error as the early test.
    if (!err) err = out.Commit(!failIfExists);
    if (err) return err == EEXIST ? ERROR_FILE_EXISTS : WinErrorFromErrno(err);
    return 0;
}

} // namespace

FILETIME FileTimeFromTimespec(const timespec& t)
{
    // Unix time 0 becomes 11644473600 * 10000000 = 116444736000000000 ticks. Nanoseconds below a
    // full tick are dropped: 199 ns count as 1 tick.
    long long ticks = (static_cast<long long>(t.tv_sec) + kEpochDifference) * kTicksPerSecond + t.tv_nsec / 100;
    // A time before 1601 would turn into a huge unsigned value, so it is held at 0.
    if (ticks < 0) ticks = 0;
    const auto u = static_cast<unsigned long long>(ticks);
    return {DWORD(u & 0xFFFFFFFFu), DWORD(u >> 32)};
}

timespec TimespecFromFileTime(const FILETIME& t)
{
    const unsigned long long ticks = (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    timespec out{};
    // The cast to signed comes before the subtraction because times before 1970 give negative
    // seconds: 0 ticks become -11644473600. The remainder is never negative, so tv_nsec stays
    // between 0 and 999999900 for those as well.
    out.tv_sec = time_t(static_cast<long long>(ticks / kTicksPerSecond) - kEpochDifference);
    out.tv_nsec = long(ticks % kTicksPerSecond) * 100;
    return out;
}

FILETIME FileTimeFromUnix(time_t t) { return FileTimeFromTimespec(timespec{t, 0}); }
time_t UnixFromFileTime(const FILETIME& t) { return TimespecFromFileTime(t).tv_sec; }

// stat follows symbolic links, so the attributes are those of the target, while the hidden mark
// comes from the name that was asked for. The mapping is the same as for search entries in
// file_find.cpp.
DWORD GetFileAttributesA(const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string path = NativeFileName(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : WinErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that the owner's write bit is off, whoever the calling user is.
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    const std::string base = BaseOf(path);
    if (base.size() > 1 && base[0] == '.' && base != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    SetLastError(0);
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* name, DWORD attributes)
{
    if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
    const std::string path = NativeFileName(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FailErrno(errno);
    mode_t mode = st.st_mode & 07777;
    // Of the attributes only read-only has an effect. Setting it takes the write bit from
    // everyone, clearing it gives the bit back to the owner alone: 0664 becomes 0444 and then
    // 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
    // chmod is left out when the mode would not change, so a user who does not own the file gets
    // no error for a request that is already met.
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return FailErrno(errno);
    return Succeed();
}

BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists)
{
    if (!existing || !*existing || !target || !*target) return Fail(ERROR_PATH_NOT_FOUND);
    if (DWORD rc = CopyInto(NativeFileName(existing), NativeFileName(target), failIfExists != FALSE)) return Fail(rc);
    return Succeed();
}

BOOL MoveFileExA(const char* existing, const char* target, DWORD flags)
{
    if (!existing || !*existing || !target || !*target) return Fail(ERROR_PATH_NOT_FOUND);
    const std::string src = NativeFileName(existing), dst = NativeFileName(target);
    struct stat st {};
    // lstat, because rename moves a symbolic link itself and not its target. The same result later
    // tells whether the source is a regular file that may be copied.
    if (lstat(src.c_str(), &st) != 0) return FailErrno(errno);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat there {};
    // rename would let a folder take the place of an empty one, so an existing folder as target is
    // refused beforehand.
    if (replace && stat(dst.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    int err = RenameOver(src, dst, !replace);
    // rename cannot cross file systems. The move then becomes a copy followed by a delete, for
    // regular files only and only if the caller allows it.
    if (err == EXDEV) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
        // A copy reports an existing target as ERROR_FILE_EXISTS, a move as ERROR_ALREADY_EXISTS,
        // so the code is translated.
        if (DWORD rc = CopyInto(src, dst, !replace)) return Fail(rc == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : rc);
        // The source goes only after the copy is complete. If it cannot be removed, the call fails
        // and both files remain.
        if (unlink(src.c_str()) != 0) return FailErrno(errno);
        SyncFolder(FolderOf(src));
        return Succeed();
    }
    if (err) return Fail(err == EEXIST || err == ENOTEMPTY ? ERROR_ALREADY_EXISTS : WinErrorFromErrno(err));
    SyncFolder(FolderOf(dst));
    return Succeed();
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail; a regular file may
// still go to another file system.
BOOL MoveFileA(const char* existing, const char* target)
{
    return MoveFileExA(existing, target, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileA(const char* name)
{
    if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
    const std::string path = NativeFileName(name);
    struct stat st {};
    // lstat, so that a symbolic link is deleted itself, even when it points to a folder or to
    // nothing.
    if (lstat(path.c_str(), &st) != 0) return FailErrno(errno);
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // unlink asks for write permission on the folder, not on the file, so the read-only attribute
    // has to be enforced here. A file that SetFileAttributesA turned from 0644 to 0444 is refused
    // until the attribute is cleared.
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(path.c_str()) != 0) return FailErrno(errno);
    return Succeed();
}

BOOL CreateDirectoryA(const char* name, void*)
{
    if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
    // The process's umask reduces 0777. Only the last element is created; its parents must exist.
    if (mkdir(NativeFileName(name).c_str(), 0777) != 0)
        return errno == EEXIST   ? Fail(ERROR_ALREADY_EXISTS)
               : errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND)  // a missing parent
                                 : FailErrno(errno);
    return Succeed();
}

BOOL RemoveDirectoryA(const char* name)
{
    if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
    // rmdir removes only an empty folder.
    if (rmdir(NativeFileName(name).c_str()) != 0) return FailErrno(errno);
    return Succeed();
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    const int fd = FileDescriptorOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer is right
    // even if the file was renamed after it was opened.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailErrno(errno);
    auto toTimespec = [](const statx_timestamp& t) { return timespec{time_t(t.tv_sec), long(t.tv_nsec)}; };
    if (creation) *creation = FileTimeFromTimespec(toTimespec((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
    if (lastAccess) *lastAccess = FileTimeFromTimespec(toTimespec(sx.stx_atime));
    if (lastWrite) *lastWrite = FileTimeFromTimespec(toTimespec(sx.stx_mtime));
    return Succeed();
}

// The creation time is accepted but not used, as futimens can set only the access and modification
// times.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    const int fd = FileDescriptorOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    timespec times[2];
    // UTIME_OMIT leaves a time as it is, so a null pointer means "do not change". The order is
    // fixed by futimens: access first, then modification.
    times[0] = lastAccess ? TimespecFromFileTime(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? TimespecFromFileTime(*lastWrite) : timespec{0, UTIME_OMIT};
    if (futimens(fd, times) != 0) return FailErrno(errno);
    return Succeed();
}

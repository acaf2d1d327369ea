// The Windows file calls over POSIX descriptors.
#include "platform/file_api.h"

#include "platform/codepage.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file behind a HANDLE. The object owns its descriptor: CreateFileA wraps it as soon as
// open succeeds, and the destructor closes it when the last shared_ptr goes, which also drops the
// flock lock unless a duplicate of the descriptor is still open. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a descriptor opened
// since.
class FileObject : public HandleObject {
public:
    explicit FileObject(int fd) : m_fd(fd) {}
    ~FileObject() override { ::close(m_fd); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Sets ERROR_INVALID_HANDLE when the handle gives no file, so a caller only returns its own
// failure value. Callers hold the returned shared_ptr to the end of their call, so the descriptor
// cannot be closed and its number reused while they work on it.
std::shared_ptr<FileObject> FileOf(HANDLE handle)
{
    auto file = LookupHandleAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

} // namespace

std::string NativeFileName(const char* name)
{
    // Converting before the separators change works because every byte of a multi-byte UTF-8
    // character is 0x80 or above: a byte equal to the backslash is a real backslash.
    std::string native = Utf8From1252(name ? name : "");
    for (char& ch : native)
        if (ch == '\\')
            ch = '/';
    return native;
}

std::string SystemTextFromNative(const char* native) { return Cp1252FromUtf8(native ? native : ""); }

std::string SystemTextFromEnvironment(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? SystemTextFromNative(value) : std::string();
}

int OpenNative(const char* name, int flags, unsigned mode)
{
    return ::open(NativeFileName(name).c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

int StatNative(const char* name, struct stat* info) { return ::stat(NativeFileName(name).c_str(), info); }

int AccessNative(const char* name, int mode) { return ::access(NativeFileName(name).c_str(), mode); }

int UnlinkNative(const char* name) { return ::unlink(NativeFileName(name).c_str()); }

int MkdirNative(const char* name, unsigned mode)
{
    return ::mkdir(NativeFileName(name).c_str(), static_cast<mode_t>(mode));
}

int MakeTemporaryNative(std::string* name)
{
    constexpr size_t kPlaces = 6;
    // The size test must come first: for a shorter name, size() - kPlaces would wrap around to a
    // huge position.
    if (!name || name->size() < kPlaces || name->compare(name->size() - kPlaces, kPlaces, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    // The six places are ASCII in both texts, so the ones mkostemp chose
    // are copied back without turning the native name into system text
    // (which would lose any character that has no Windows-1252 form).
    std::string native = NativeFileName(name->c_str());
    const int fd = ::mkostemp(native.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0600);
    // Both positions count back from the end because the two texts may differ in length. With one
    // accented letter before the places, name has 7 bytes and native 8, so the places start at 1
    // and at 2.
    name->replace(name->size() - kPlaces, kPlaces, native, native.size() - kPlaces, kPlaces);
    return fd;
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = NativeFileName(name);

    int oflags = O_CLOEXEC;
    const bool reading = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    const bool writing = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // GENERIC_ALL counts as both reading and writing. An access value with none of the three bits,
    // such as 0, opens the file for reading.
    oflags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;

    // Truncation is only noted here. Putting O_TRUNC into oflags would empty the file inside open,
    // before the lock is held.
    bool truncate = false;
    switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!writing) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }

    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    // Tested before open, so that a folder gets the same error for every valid disposition and
    // access; open itself would answer EEXIST or EISDIR for some of them.
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    const int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) {
        // Windows answers "file exists" for CREATE_NEW on an existing file.
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else if (errno == ENOENT && (oflags & O_CREAT))
            SetLastError(ERROR_PATH_NOT_FOUND); // a file being created: its folder is missing
        else
            SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    // From here the object owns the descriptor, so each early return below closes it without
    // further code.
    auto file = std::make_shared<FileObject>(fd);

    struct stat opened {};
    // Asks again on the descriptor itself, since the name may have come to mean a folder after the
    // first stat, and a read-only open of a folder succeeds.
    if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The lock comes before the truncation, so that a file that another
    // holder does not share is never emptied under it.
    const int lockKind = (shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0 ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a conflict an immediate error instead of a wait. Only the read and write share
    // bits choose the kind: a shareMode of FILE_SHARE_DELETE alone (0x4 & 0x3 = 0) still takes the
    // exclusive lock.
    if (::flock(fd, lockKind | LOCK_NB) != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : WinErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    // The handle is registered last, so no failed open leaves an entry in the handle table.
    HANDLE handle = RegisterHandle(std::move(file));
    const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void* overlapped)
{
    if (read)
        *read = 0;
    if (overlapped != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    ssize_t got;
    // A read interrupted by a signal before any data arrived is started again. A short read is
    // passed on as it is, so callers must look at *read.
    do {
        got = ::read(file->fd(), buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (read)
        *read = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void* overlapped)
{
    if (written)
        *written = 0;
    if (overlapped != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    const char* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    // Each pass continues after the bytes already taken: of 100 bytes with 60 written, the next
    // call offers the 40 from offset 60. If a later pass fails, *written still tells how many
    // bytes reached the file.
    while (done < count) {
        const ssize_t put = ::write(file->fd(), bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (written)
        *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
    auto file = FileOf(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Without distanceHigh the distance is a signed 32-bit move. With it, the low half must be
    // taken as unsigned: high 0 and distance -1 mean 4294967295, whereas sign extension would set
    // the upper half and give -1.
    int64_t offset = distance;
    if (distanceHigh)
        offset = (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance);
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                       : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t result = ::lseek(file->fd(), static_cast<off_t>(offset), whence);
    if (result < 0) {
        // A position before the start is Windows' "negative seek" (131).
        SetLastError(errno == EINVAL ? 131 : WinErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
    // A valid position can have the low half 0xFFFFFFFF, the same value as
    // INVALID_SET_FILE_POINTER. Clearing the last error lets the caller tell the two apart;
    // GetFileSize does the same for its result.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(result) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE handle, DWORD* high)
{
    auto file = FileOf(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat info {};
    if (::fstat(file->fd(), &info) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// The descriptor is borrowed: it stays the file object's, so the caller must not close it and must
// keep the handle open while using it. Unlike FileOf, this leaves the last error alone.
int FileDescriptorOf(HANDLE handle)
{
    auto file = LookupHandleAs<FileObject>(handle);
    return file ? file->fd() : -1;
}

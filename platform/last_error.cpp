// Thread-local last error and the one map from errno values to Windows codes.
#include "platform/last_error.h"

#include <cerrno>

namespace {
// Each thread has its own last error, so a failure in one thread cannot overwrite what another is
// about to read. The errno route searches kErrnoMap from the top, takes the first match and stores
// its code. Nothing here resets the value on reading; it stays until the same thread sets another.
thread_local DWORD t_lastError = 0;

// One row of the map. On Linux EAGAIN equals EWOULDBLOCK and EOPNOTSUPP equals ENOTSUP, so one row
// serves both names; a second row for the same number would never be reached.
struct ErrnoMapping {
    int err;
    DWORD code;
};

// Socket errors map to the Windows Sockets numbers, as the socket calls of
// the original platform reported them through the same last error.
constexpr ErrnoMapping kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ESRCH, ERROR_NOT_FOUND},
    {EINTR, ERROR_OPERATION_ABORTED},
    {EIO, ERROR_READ_FAULT},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {E2BIG, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
    {EAGAIN, ERROR_RETRY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EFAULT, ERROR_NOACCESS},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EXDEV, 17 /* ERROR_NOT_SAME_DEVICE */},
    {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EFBIG, ERROR_DISK_FULL},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, 25 /* ERROR_SEEK */},
    {EROFS, ERROR_WRITE_PROTECT},
    {EMLINK, ERROR_TOO_MANY_OPEN_FILES},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ERANGE, ERROR_ARITHMETIC_OVERFLOW},
    {EDEADLK, ERROR_LOCK_VIOLATION},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOLCK, ERROR_LOCK_VIOLATION},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ELOOP, ERROR_INVALID_NAME},
    {ENODATA, ERROR_NO_DATA},
    {ETIME, ERROR_TIMEOUT},
    {EOVERFLOW, ERROR_ARITHMETIC_OVERFLOW},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {EALREADY, WSAEALREADY},
    {EINPROGRESS, WSAEINPROGRESS},
    {ECANCELED, ERROR_OPERATION_ABORTED},
};
} // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

// ENOTDIR gives ERROR_PATH_NOT_FOUND and 0 gives ERROR_SUCCESS, while EPROTO has no row and gives
// 31.
DWORD WinErrorFromErrno(int err)
{
    for (const ErrnoMapping& m : kErrnoMap)
        if (m.err == err)
            return m.code;
    // The fallback is not zero, so an unlisted failure cannot read as success.
    return 31; // ERROR_GEN_FAILURE: a device attached to the system is not functioning.
}

// An err of 0 clears the last error.
DWORD SetLastErrorFromErrno(int err)
{
    DWORD code = WinErrorFromErrno(err);
    t_lastError = code;
    return code;
}

// Call this straight after the failing call, since a clean-up call in between may change errno;
// otherwise save the value and use the overload that takes it.
DWORD SetLastErrorFromErrno() { return SetLastErrorFromErrno(errno); }

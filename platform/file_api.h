// Files as the Windows file calls offer them, over POSIX descriptors: open
// with access, share mode and creation disposition, read, write, move the
// file pointer, ask the size, close with CloseHandle.  Share modes become
// advisory flock locks: an open that shares nothing holds an exclusive lock,
// any other open a shared one, and an open that meets a conflicting lock
// fails with ERROR_SHARING_VIOLATION.  Descriptors are close-on-exec.
#pragma once

#include "platform/export.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

#include <string>

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// The name as the file system takes it: '\' separates path elements like
// '/', and the Windows-1252 text becomes UTF-8.
ZAV_API std::string NativeFileName(const char* name);
// The other way: a name or an environment value as the system has it from
// Linux (UTF-8) becomes the system's 8-bit text, once, where it is read.
ZAV_API std::string SystemTextFromNative(const char* native);
// The environment variable's value as the system's text (empty when unset).
ZAV_API std::string SystemTextFromEnvironment(const char* name);

// The POSIX file calls on a name in the system's text: the name goes through
// NativeFileName once, and each answers as the POSIX call does (-1 with errno
// set; a null name is the empty name; descriptors are close-on-exec).  A name
// that the code has from Linux itself (realpath, readlink, a directory entry)
// is native already and goes to the POSIX call directly, never through these.
struct stat;
ZAV_API int OpenNative(const char* name, int flags, unsigned mode = 0600);
ZAV_API int StatNative(const char* name, struct stat* info);
ZAV_API int AccessNative(const char* name, int mode);
ZAV_API int UnlinkNative(const char* name);
ZAV_API int MkdirNative(const char* name, unsigned mode);
// mkostemp on a name in the system's text that ends in "XXXXXX": the
// descriptor (close-on-exec, mode 0600), the six characters filled in in
// *name; -1 with errno and *name as it was on failure.
ZAV_API int MakeTemporaryNative(std::string* name);

// Opens or creates a file; INVALID_HANDLE_VALUE and the last error on
// failure.  CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// the last error ERROR_ALREADY_EXISTS; a folder cannot be opened
// (ERROR_ACCESS_DENIED).  The security and template arguments are ignored.
ZAV_API HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* security,
                           DWORD disposition, DWORD flags, HANDLE templateFile);
inline HANDLE CreateFile(const char* name, DWORD access, DWORD shareMode, void* security,
                         DWORD disposition, DWORD flags, HANDLE templateFile)
{
    return CreateFileA(name, access, shareMode, security, disposition, flags, templateFile);
}

// Reads up to `count` bytes at the file pointer; TRUE with *read 0 at the
// end of the file.  The overlapped argument must be null.
ZAV_API BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
// Writes all `count` bytes at the file pointer (retrying short writes).
ZAV_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
// Moves the file pointer; the result is its new low 32 bits, or
// INVALID_SET_FILE_POINTER with the last error set.
ZAV_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The size's low 32 bits (high bits in *high when given), or
// INVALID_FILE_SIZE with the last error set.
ZAV_API DWORD GetFileSize(HANDLE file, DWORD* high);

// The descriptor behind a file handle, or -1; for our own layers that need
// a POSIX call the Windows calls do not offer.
ZAV_API int FileDescriptorOf(HANDLE file);

// The file operations that the Windows code assumes beside CreateFile
// (platform/file_api.h): copy, move, delete, attributes, folders and file
// times.  Names are the system's Windows-1252 texts, '\' or '/' between
// elements (NativeFileName).  A copy is written to a hidden part file
// beside the target, synced and renamed over it, so after a kill -9 the
// target is the old file or the new one, never a torn one, and a program
// that is running from the target keeps its own file.
#pragma once

#include "platform/export.h"
#include "platform/file_api.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

#include <time.h>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;

// 100-nanosecond intervals since 1 January 1601 (UTC), as Windows counts.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

ZAV_API FILETIME FileTimeFromTimespec(const timespec& t);
ZAV_API timespec TimespecFromFileTime(const FILETIME& t);
ZAV_API FILETIME FileTimeFromUnix(time_t t);
ZAV_API time_t UnixFromFileTime(const FILETIME& t);

// Attributes: FILE_ATTRIBUTE_DIRECTORY for a folder, READONLY when the
// owner may not write it, HIDDEN for a name that begins with '.', NORMAL
// for a file with none of these.  INVALID_FILE_ATTRIBUTES with the last
// error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND) when it does not exist.
ZAV_API DWORD GetFileAttributesA(const char* name);
inline DWORD GetFileAttributes(const char* name) { return GetFileAttributesA(name); }
// READONLY takes every write permission away; without it the owner may
// write again ("clearing the attributes" with FILE_ATTRIBUTE_NORMAL).  The
// other attributes have no counterpart here and are ignored.
ZAV_API BOOL SetFileAttributesA(const char* name, DWORD attributes);
inline BOOL SetFileAttributes(const char* name, DWORD attributes) { return SetFileAttributesA(name, attributes); }

// Copies a file with its permissions and modification time.  With
// failIfExists an existing target is kept (ERROR_FILE_EXISTS); a read-only
// target is refused (ERROR_ACCESS_DENIED) as Windows refuses it.  On
// failure the target is unchanged and no part file is left.
ZAV_API BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists);
// Renames a file or folder; an existing target is refused
// (ERROR_ALREADY_EXISTS) unless MOVEFILE_REPLACE_EXISTING, and a file goes
// to another file system only with MOVEFILE_COPY_ALLOWED (copied as above,
// then the source deleted).  MoveFileA is MoveFileExA with COPY_ALLOWED.
ZAV_API BOOL MoveFileExA(const char* existing, const char* target, DWORD flags);
ZAV_API BOOL MoveFileA(const char* existing, const char* target);
// Deletes a file; a folder or a read-only file is refused (ERROR_ACCESS_DENIED).
ZAV_API BOOL DeleteFileA(const char* name);

// Creates one folder (its parent must exist; ERROR_ALREADY_EXISTS when it
// does); the security argument is ignored.  RemoveDirectoryA removes an
// empty one.
ZAV_API BOOL CreateDirectoryA(const char* name, void* security);
inline BOOL CreateDirectory(const char* name, void* security) { return CreateDirectoryA(name, security); }
ZAV_API BOOL RemoveDirectoryA(const char* name);

// A file's times through its handle.  Linux keeps a birth time that cannot
// be set: the creation time reads as the birth time where the file system
// has one (else the modification time) and is ignored when set.  A null
// pointer leaves that time as it is.
ZAV_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
ZAV_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                         const FILETIME* lastWrite);

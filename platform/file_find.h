// Finding files as Windows does: FindFirstFile with a pattern of '*' and
// '?' matched without regard to case, and the one look-up that finds a
// file whatever the case of its name, for the code that relied on Windows'
// case-insensitive file names.  Names are Windows-1252 texts
// (NativeFileName); found names come back in Windows-1252, a character
// without a Windows-1252 form as '?'.
#pragma once

#include "platform/export.h"
#include "platform/file_ops.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

#include <string>

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

// The folder's entries whose names match the pattern's last element, in
// name order (a snapshot taken now); the first in *data.  The pattern
// "folder\*.EX_" finds "quillet.ex_" as well.  INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the
// folder does not exist.  A name too long for cFileName is passed over.
ZAV_API HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
ZAV_API BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
ZAV_API BOOL FindClose(HANDLE find);

// Whether a name matches a pattern of '*' (any run) and '?' (one
// character), without regard to case.
ZAV_API bool MatchesFilePattern(const char* name, const char* pattern);

// The native path of the file or folder `name` names, each element found
// whatever its case (an exact match first, else the first in name order);
// "" when some element has no match.
ZAV_API std::string FindFileNoCase(const char* name);

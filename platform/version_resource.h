// Version data of program files.  Every binary of the system carries a
// version record in its ELF section ".zav_version", put there by the build
// (platform/version_data.cpp.in); these calls find and read it as the
// Windows version-resource calls did.
//
// Record in the section: the 8 bytes "ZAVVERS1", then pairs of zero-ended
// texts (key, value), ended by an empty key.  Keys are the Windows query
// paths, such as "\StringFileInfo\040904b0\FileVersion".
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr const char* ZAV_VERSION_SECTION = ".zav_version";
constexpr char ZAV_VERSION_MAGIC[] = "ZAVVERS1";

// The file names these calls take are native (the callers have them from
// Linux: the running program, the upgrade's own folder walk).
// The size of the file's version block, or 0 with the last error set
// (ERROR_FILE_NOT_FOUND, ERROR_RESOURCE_TYPE_NOT_FOUND for a file without
// version data, or the file's read error).  handle is set to 0.
ZAV_API DWORD GetFileVersionInfoSize(const char* file, DWORD* handle);
// Reads the version block into data (size bytes, as the size call gave).
ZAV_API BOOL GetFileVersionInfo(const char* file, DWORD handle, DWORD size, void* data);
// Finds a value of a version block by its key (without regard to case);
// buffer points into the block, length is the value's length with its zero.
ZAV_API BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length);

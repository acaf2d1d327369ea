// Version information of program files and of version texts: the numbers
// and copyright a file carries, and their comparison.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>

// Callers allocate the record and set it to zero.
struct _KPXFileVersionInfoRecord {
    int32_t major;
    int32_t minor;
    int32_t third;
    char copyright[101];
    char version[103];
};
static_assert(sizeof(_KPXFileVersionInfoRecord) == 216);
static_assert(offsetof(_KPXFileVersionInfoRecord, copyright) == 12);
static_assert(offsetof(_KPXFileVersionInfoRecord, version) == 113);

// Reads the copyright and file version of a file into the record.  Answers
// 0, or -222 for every failure; error holds the system's code when the
// version data could not be found or read, else 0.
ZAV_API int GetKPXFileVersionInfo(const char* file, _KPXFileVersionInfoRecord* record, int* error);
// What a box of -222 puts after its "Error is ": the system's code and its
// text, or, when the code is 0, that the version data lacks a usable
// copyright or version.
ZAV_API CString VersionErrorText(int error);
// The file version text of a file: 0, or the system's code when the file
// has no version data (version is then unchanged).
ZAV_API long GetUnparsedFileVersionInfo(const char* file, CString& version);
// Copies up to 100 characters of text into the record's version text and
// reads its three numbers; 1 when all three were found.
ZAV_API int StringToKPXVersion(const char* text, _KPXFileVersionInfoRecord* record);
// -1, 0 or 1 as a is lower than, equal to or higher than b.
ZAV_API int CompareVersionNumbers(_KPXFileVersionInfoRecord* a, _KPXFileVersionInfoRecord* b);

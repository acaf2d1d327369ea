// The calling thread's last error, as Windows keeps it.  Our wrappers over
// POSIX calls set it; errno values go through one map to the Windows codes.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

ZAV_API DWORD GetLastError();
ZAV_API void SetLastError(DWORD code);

// The Windows code for an errno value (ERROR_GEN_FAILURE-like 31 when the
// value has no closer code).
ZAV_API DWORD WinErrorFromErrno(int err);
// Sets the last error from errno and returns the code it set.
ZAV_API DWORD SetLastErrorFromErrno();
ZAV_API DWORD SetLastErrorFromErrno(int err);

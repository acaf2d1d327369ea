// A description of the operating system for the log and for the upgrade
// step's question whether the run-time library package is needed too.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

// Filled by the caller from the system's version information
// (FillOSDataBlock does it from this system's own).
struct OSDataBlock {
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    DWORD platformId = 0; // 1: the Windows 95 family, 2: the NT family
    CString servicePack;
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
};

// Fills the block from the running system; 1 on success.
ZAV_API int FillOSDataBlock(OSDataBlock& block);
// "System OS: name (Version: major.minor - Build n)" and the service pack;
// answers 1 when the system needs the run-time library package, else 0.
ZAV_API int GetInternalOSBlock(OSDataBlock& block, CString& text);
ZAV_API void GetOSString(OSDataBlock& block, CString& text);
ZAV_API int DoesOSRequireVCRedist(OSDataBlock& block);

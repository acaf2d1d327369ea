// A description of the operating system.
#include "common/system_info.h"

#include "platform/system_info.h"

// Reads the operating system's version numbers into an OSDataBlock and turns such a block into one
// line of text. GetInternalOSBlock works from the block alone, so the block has to be filled
// first, by FillOSDataBlock or by the caller for some other system. GetOSString runs the same
// routine for its text and drops the answer. DoesOSRequireVCRedist is independent of them and
// answers 0 for any block.
int FillOSDataBlock(OSDataBlock& block)
{
    OSVERSIONINFOEX info{};
    // The size has to be set before the call: GetVersionEx tells from it which form of the
    // structure it was given.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionEx(&info))
        return 0;
    block.majorVersion = info.dwMajorVersion;
    block.minorVersion = info.dwMinorVersion;
    block.buildNumber = info.dwBuildNumber;
    block.platformId = info.dwPlatformId;
    block.servicePack = info.szCSDVersion;
    block.servicePackMajor = info.wServicePackMajor;
    block.servicePackMinor = info.wServicePackMinor;
    return 1;
}

int GetInternalOSBlock(OSDataBlock& block, CString& text)
{
    const int major = static_cast<int>(block.majorVersion);
    const int minor = static_cast<int>(block.minorVersion);
    const int platform = static_cast<int>(block.platformId);
    CString version;
    version.Format("%d.%d - Build %d", major, minor, static_cast<int>(block.buildNumber));
    CString servicePack = block.servicePack;
    // The two numbers replace a missing service pack text, except on platform 1: 2 and 0 give
    // "Service Pack v2.0".
    if (servicePack.IsEmpty() && (block.servicePackMajor != 0 || block.servicePackMinor != 0) &&
        block.platformId != 1)
        servicePack.Format("Service Pack v%d.%d", block.servicePackMajor, block.servicePackMinor);

    CString name = "<Unknown>";
    int result = 1;
    if (block.majorVersion < 3) {
        result = 1;
    } else if (block.majorVersion <= 4) {
        if (block.platformId == 2) {
            name = "Windows NT";
        } else if (block.platformId == 1) {
            // Minor 0 is 95, 10 falls below 90 and is 98, and 90 is Me, the one name here that
            // answers 0.
            if (block.minorVersion == 0) {
                name = "Windows 95";
            } else if (block.minorVersion < 90) {
                name = "Windows 98";
            } else {
                name = "Windows Me";
                result = 0;
            }
        } else {
            name.Format("Unknown platform (%d)", platform);
            result = 0;
        }
    } else if (block.majorVersion == 5) {
        // Major version 5 answers 0 on any platform, but the name stays "<Unknown>" unless the
        // platform is 2. Minor 2 gives "Windows XP (nt v5.2)".
        result = 0;
        if (block.platformId == 2) {
            if (block.minorVersion == 0)
                name = "Windows 2000";
            else if (block.minorVersion == 1)
                name = "Windows XP";
            else
                name.Format("Windows XP (nt v%d.%d)", major, minor);
        }
    } else {
        result = 1;
    }

    text.Format("System OS: %s (Version: %s)", name.GetString(), version.GetString());
    if (!servicePack.IsEmpty()) {
        text += ' ';
        text += servicePack;
    }
    return result;
}

void GetOSString(OSDataBlock& block, CString& text) { GetInternalOSBlock(block, text); }

// The compiler's run-time package is a Windows installation step: on Linux
// the run time comes with the system's packages, so no system needs it.
int DoesOSRequireVCRedist(OSDataBlock&) { return 0; }

// What the system tells about itself: the operating system's version and
// the free space of a file system, in the shapes the Windows calls gave them.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

// Platform ids of the version record.  This system reports itself as its own
// platform, which no Windows family shares.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 10;

struct OSVERSIONINFOEX {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;     // kernel release, first number
    DWORD dwMinorVersion;     // kernel release, second number
    DWORD dwBuildNumber;      // kernel release, third number
    DWORD dwPlatformId;
    char szCSDVersion[128];   // the distribution's name ("" when unknown)
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// Fills the record from the kernel (uname) and /etc/os-release.
ZAV_API BOOL GetVersionEx(OSVERSIONINFOEX* info);

// The figures of the file system that holds path ('\' or '/' separators):
// one "sector" per cluster of the file system's fragment size; the free
// clusters are those an ordinary user may fill.  FALSE with the last error
// set when the path cannot be asked.
ZAV_API BOOL GetDiskFreeSpace(const char* path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                              DWORD* freeClusters, DWORD* totalClusters);

// The operating system's version and file-system figures, from uname,
// /etc/os-release and statvfs.
#include "platform/system_info.h"

#include "platform/file_api.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace {

// PRETTY_NAME of an os-release file, without its quotes; "" when missing.
std::string DistributionName(const char* file)
{
    FILE* f = std::fopen(file, "re");
    if (!f)
        return {};
    std::string name;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "PRETTY_NAME=", 12) != 0)
            continue;
        name = line + 12;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        // Only a matching pair of quotes is taken off; the size test keeps a lone quote from being
        // taken for both ends.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
            name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        break;
    }
    std::fclose(f);
    return name;
}

// Values too large for 32 bits become 0xFFFFFFFF instead of losing their high bits, so a huge
// count does not read as a small one.
DWORD ClampToDword(unsigned long long value)
{
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

} // namespace

BOOL GetVersionEx(OSVERSIONINFOEX* info)
{
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    utsname u{};
    if (uname(&u) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // The caller's size field is kept because the next line clears the whole record, which leaves
    // the fields not set below at 0.
    const DWORD size = info->dwOSVersionInfoSize;
    *info = OSVERSIONINFOEX{};
    info->dwOSVersionInfoSize = size;
    unsigned long numbers[3] = {0, 0, 0};
    const char* p = u.release;
    // Takes up to three numbers parted by dots and stops at the first other character: "6.8.0-45"
    // gives 6, 8 and 0, and "6.1-rc2" gives 6 and 1 with the build number left at 0.
    for (int i = 0; i < 3 && *p; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtoul(p, &end, 10);
        if (end == p || *end != '.') {
            p = end;
            break;
        }
        p = end + 1;
    }
    info->dwMajorVersion = ClampToDword(numbers[0]);
    info->dwMinorVersion = ClampToDword(numbers[1]);
    info->dwBuildNumber = ClampToDword(numbers[2]);
    info->dwPlatformId = VER_PLATFORM_LINUX;
    std::string name = DistributionName("/etc/os-release");
    if (name.empty())
        name = DistributionName("/usr/lib/os-release");
    // snprintf cuts a name longer than 127 characters and still ends it with a zero.
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", name.c_str());
    return TRUE;
}

BOOL GetDiskFreeSpace(const char* path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters)
{
    // A null or empty path asks about the current folder.
    const std::string native = NativeFileName(path && *path ? path : ".");
    struct statvfs st{};
    if (statvfs(native.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // Large file systems are reported in bigger clusters so that the counts
    // fit 32 bits, as the product of the figures must stay right.
    unsigned long long bytes = st.f_frsize ? st.f_frsize : st.f_bsize;
    unsigned long long total = st.f_blocks;
    unsigned long long avail = st.f_bavail;
    DWORD sectors = 1;
    // Each round doubles the cluster and halves both counts: 6442450944 blocks become 3221225472
    // clusters of 2 sectors. Halving an odd count drops one block. The bound on sectors keeps the
    // doubling from overflowing to 0.
    while (total > 0xFFFFFFFFull && sectors < 0x80000000u) {
        sectors *= 2;
        total /= 2;
        avail /= 2;
    }
    if (sectorsPerCluster)
        *sectorsPerCluster = sectors;
    if (bytesPerSector)
        *bytesPerSector = ClampToDword(bytes);
    if (freeClusters)
        *freeClusters = ClampToDword(avail);
    if (totalClusters)
        *totalClusters = ClampToDword(total);
    SetLastError(0);
    return TRUE;
}

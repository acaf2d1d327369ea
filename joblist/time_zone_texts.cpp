// The time zone texts and the offset of each mode.
#include "joblist/time_zone_texts.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Works out the local zone's bias and name, formats zone texts and picks the offset for a display
// mode. A bias is what must be added to local time to get GMT, so it has the opposite sign of
// tm_gmtoff: two hours east, 7200 seconds, gives -120 minutes.
long LocalZoneBiasMinutes(time_t when)
{
    struct tm local;
    if (!localtime_r(&when, &local)) return 0;
    return -long(local.tm_gmtoff) / 60;
}

CString LocalZoneName(time_t when)
{
    const char* tz = std::getenv("TZ");
    if (tz && *tz) {
        // POSIX allows a leading colon in TZ; it is not part of the name.
        const char* name = tz[0] == ':' ? tz + 1 : tz;
        // An IANA name holds a "/" ("America/New_York") or names a file
        // of the zone database.
        if (std::strchr(name, '/') && name[0] != '/') return name;
        std::string path = std::string("/usr/share/zoneinfo/") + name;
        // A name with digits, such as "EST5EDT", is not returned here even if a zone file has that
        // name. It falls through to the abbreviation, without looking at /etc/localtime.
        if (std::strchr(name, '/') == nullptr && access(path.c_str(), R_OK) == 0 && std::strpbrk(name, "0123456789") == nullptr)
            return name;
    } else {
        char target[PATH_MAX];
        // readlink writes no terminator, so one byte is kept free for it.
        const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            if (const char* z = std::strstr(target, "zoneinfo/")) return z + std::strlen("zoneinfo/");
        }
    }
    struct tm local;
    if (localtime_r(&when, &local) && local.tm_zone) return local.tm_zone;
    return "";
}

CString LocalZoneText(long bias, const CString& name)
{
    char text[256];
    // The sign is turned for display: a bias of -330 gives "(GMT+05:30)".
    std::snprintf(text, sizeof text, "(%s%+03ld:%02ld) %s", "GMT", -(bias / 60), std::labs(bias % 60),
                  name.GetString());
    return text;
}

CString ServerZoneText(const CTimeSpan& serverBias)
{
    const long minutes = long(serverBias.GetTotalMinutes());
    char text[64];
    // Hours are padded with blanks and carry no plus sign: a bias of 300 minutes gives "(GMT
    // -5:00)".
    std::snprintf(text, sizeof text, "(%s%3ld:%02ld)", "GMT", -(minutes / 60), std::labs(minutes % 60));
    return text;
}

CTimeSpan TimeZoneResult(int mode, const CTimeSpan& server, const CTimeSpan& local)
{
    switch (mode) {
    case TZM_SERVER:
        return server;
    case TZM_LOCAL:
        return local;
    default:
        return CTimeSpan(0);
    }
}

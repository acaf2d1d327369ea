// The time zone dialog's decisions as plain C++: the local zone's bias in
// force now (minutes, GMT = local time + bias) from the C library's
// tm_gmtoff, the zone's name (the IANA name of TZ or of /etc/localtime,
// else the zone's abbreviation), the local and server zone texts, and the
// offset that each display mode gives.
#pragma once

#include "platform/cstring.h"
#include "platform/ctimespan.h"

#include <ctime>

// Display modes of the job list's times.
enum TimeZoneMode : int {
    TZM_GMT = 0,
    TZM_SERVER = 1,
    TZM_LOCAL = 2,
    TZM_RELATIVE = 3,
    TZM_OTHER = 4,
};

// The local bias in minutes at `when` (daylight saving included).
long LocalZoneBiasMinutes(time_t when);
// The zone's name: TZ's IANA name, the target of /etc/localtime below
// "zoneinfo/", or the abbreviation in force at `when`.
CString LocalZoneName(time_t when);
// "(GMT+hh:mm) name": the offset in force and the zone's name.
CString LocalZoneText(long biasMinutes, const CString& name);
// "(GMT hh:mm)" of the server's bias (seconds), hours in three places.
CString ServerZoneText(const CTimeSpan& serverBias);
// The offset a mode gives: 0 for GMT, relative and other.
CTimeSpan TimeZoneResult(int mode, const CTimeSpan& server, const CTimeSpan& local);

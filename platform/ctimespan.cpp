// CTimeSpan formatting.
#include "platform/ctimespan.h"

// Copies the format and expands the span codes, where hours, minutes and seconds are what remains
// below the next larger unit: "%D:%H" for 90000 seconds gives "1:01". A null format gives an empty
// text, and unknown codes stay as written.
CString CTimeSpan::Format(const char* format) const
{
    CString out;
    if (!format)
        return out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'D': out.AppendFormat("%lld", static_cast<long long>(GetDays())); break;
        case 'H': out.AppendFormat("%02d", GetHours()); break;
        case 'M': out.AppendFormat("%02d", GetMinutes()); break;
        case 'S': out.AppendFormat("%02d", GetSeconds()); break;
        case '%': out += '%'; break;
        default: out += '%'; out += *p; break;
        }
    }
    return out;
}

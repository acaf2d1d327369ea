// strftime-like formatting of broken-down time fields in the "C" locale.
// Our own formatter, so that formats come from callers without ever acting
// as printf formats, and texts stay the same whatever locale the user has.
#include "platform/ctime.h"

namespace {
// Builds the text in one pass over the format: plain characters are copied, and a percent code
// appends a name from these tables or a number through Number. The composite codes c, x and X call
// FormatTimeFields again with a fixed format. The length limit is applied last, to the finished
// text.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// width is a minimum, so 5 at width 2 gives "05", or "5" with dropZeros, and a longer value is
// never cut.
void Number(CString& out, long value, int width, bool dropZeros)
{
    if (dropZeros)
        out.AppendFormat("%ld", value);
    else
        out.AppendFormat("%0*ld", width, value);
}

// Week of the year with weeks starting on `firstDay` (0 Sunday, 1 Monday).
int WeekOfYear(const struct tm& t, int firstDay)
{
    // Days since the current week began. For a Wednesday with tm_yday 9 and Monday weeks this is
    // 2, and (9 + 7 - 2) / 7 gives week 2. Days before the year's first firstDay come out as week
    // 0.
    const int wday = (t.tm_wday - firstDay + 7) % 7;
    return (t.tm_yday + 7 - wday) / 7;
}
} // namespace

CString FormatTimeFields(const char* format, const struct tm& t, int limit)
{
    CString out;
    if (!format)
        return out;
    // Out-of-range values fall back to the first entry so that the table lookups stay in bounds;
    // the numeric codes still print the raw field.
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    const int wday = t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0;
    for (const char* p = format; *p; ++p) {
        // A lone percent sign at the end of the format is copied, which also keeps the step below
        // from passing the terminator.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        bool alt = false;
        // '#' is a flag only when a code follows; at the very end it reaches the default case and
        // is printed as "%#".
        if (*p == '#' && p[1]) {
            alt = true;
            ++p;
        }
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (*p) {
        case 'a': out.Append(kDays[wday], 3); break;
        case 'A': out += kDays[wday]; break;
        case 'b':
        case 'h': out.Append(kMonths[month], 3); break;
        case 'B': out += kMonths[month]; break;
        case 'c':
            // The recursion is one level deep, since the inner formats contain no composite codes.
            out += FormatTimeFields(alt ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", t, limit);
            break;
        case 'd': Number(out, t.tm_mday, 2, alt); break;
        case 'e': out.AppendFormat("%2d", t.tm_mday); break;
        case 'H': Number(out, t.tm_hour, 2, alt); break;
        case 'I': Number(out, hour12, 2, alt); break;
        case 'j': Number(out, t.tm_yday + 1, 3, alt); break;
        case 'm': Number(out, t.tm_mon + 1, 2, alt); break;
        case 'M': Number(out, t.tm_min, 2, alt); break;
        case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
        case 'S': Number(out, t.tm_sec, 2, alt); break;
        case 'U': Number(out, WeekOfYear(t, 0), 2, alt); break;
        case 'w': out.AppendFormat("%d", t.tm_wday); break;
        case 'W': Number(out, WeekOfYear(t, 1), 2, alt); break;
        case 'x': out += FormatTimeFields(alt ? "%A, %B %#d, %Y" : "%m/%d/%y", t, limit); break;
        case 'X': out += FormatTimeFields("%H:%M:%S", t, limit); break;
        // The second modulo keeps the result in 0 to 99 for negative years too: -1 gives 99.
        case 'y': Number(out, ((t.tm_year + 1900) % 100 + 100) % 100, 2, alt); break;
        case 'Y': Number(out, t.tm_year + 1900L, 4, alt); break;
        case 'z': {
            // The sign is written apart from the magnitude, so an offset under one hour keeps it.
            // -12600 seconds is -210 minutes and prints as "-0330".
            const long off = t.tm_gmtoff / 60;
            out.AppendFormat("%c%02ld%02ld", off < 0 ? '-' : '+', (off < 0 ? -off : off) / 60,
                             (off < 0 ? -off : off) % 60);
            break;
        }
        case 'Z': out += t.tm_zone ? t.tm_zone : ""; break;
        case '%': out += '%'; break;
        default:
            // An unknown code is kept with its percent sign, though a '#' before it has already
            // been consumed.
            out += '%';
            out += *p;
            break;
        }
    }
    // A negative limit means no cut.
    if (limit >= 0 && out.GetLength() > limit)
        out.Truncate(limit);
    return out;
}

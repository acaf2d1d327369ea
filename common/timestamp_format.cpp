// The date-and-time text in the user's short-date order
// (InternationalFormatDateTimeString) and the format it is built from.
#include "common/registry.h"
#include "common/timestamp.h"
#include "platform/date_order.h"

#include <cctype>

CString BuildInternationalFormat(const char* shortDate)
{
    // Runs of letters; every other character ends a run, and the last such
    // character of the value is the separator.
    CString runs[3];
    int count = 0;
    char separator = 0;
    CString current;
    bool open = false;
    for (const char* p = shortDate; p && *p; ++p) {
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            current += *p;
            open = true;
            continue;
        }
        separator = *p;
        if (count < 3)
            runs[count] = current;
        ++count;
        current.Empty();
        open = false;
    }
    if (open || !current.IsEmpty()) {
        if (count < 3)
            runs[count] = current;
        ++count;
    }
    // Groups past the third are not shown.
    CString format;
    for (int i = 0; i < 3; ++i) {
        if (!runs[i].IsEmpty()) {
            switch (std::toupper(static_cast<unsigned char>(runs[i][0]))) {
            case 'D': format += "%d"; break;
            case 'M': format += "%m"; break;
            case 'Y': format += "%Y"; break;
            default: break;
            }
        }
        if (i < 2 && separator)
            format += separator;
    }
    format += " %H:%M";
    return format;
}

namespace {
CString ShortDateFormat()
{
    CRegistry key(SHORT_DATE_KEY, HKEY_CURRENT_USER, 1, 0);
    CString value;
    if (key.GetOpened() && key.GetValue(SHORT_DATE_VALUE, value) && !value.IsEmpty())
        return BuildInternationalFormat(value);
    // Without the setting, the user's locale gives the order.
    if (GetLocaleShortDatePattern(value))
        return BuildInternationalFormat(value);
    return CString("%m/%d/%Y %H:%M");
}
} // namespace

CString InternationalDateTimeFormat()
{
    // Built once, on first use, for the life of the process.
    static const CString format = ShortDateFormat();
    return format;
}

CString InternationalFormatDateTimeString(CTime& time)
{
    return time.Format(InternationalDateTimeFormat());
}

CString InternationalFormatDateTimeString(_qdTIMESTAMP_STRUCT& time)
{
    CTime converted;
    qdTIMESTAMP_STRUCTToCTime(&time, &converted);
    return InternationalFormatDateTimeString(converted);
}

// The user's short-date pattern: the registry setting, else the locale.
#include "platform/date_order.h"

#include "platform/registry_api.h"

#include <langinfo.h>
#include <locale.h>

namespace {
// Finds the user's short-date pattern and reduces it to an order of day, month and year.
// GetUserShortDatePattern tries this registry read first, then the locale's strftime format
// translated by ShortDatePatternFromStrftime, then a fixed default. DateOrderOfPattern looks only
// at where the letters first appear, so it serves all three sources alike. Nothing is cached
// between calls.
bool ReadSetting(CString& pattern)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SHORT_DATE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char buffer[256] = {};
    DWORD type = 0;
    // One byte is held back for the terminator, since registry text may be stored without one.
    DWORD size = sizeof buffer - 1;
    const LONG rc = RegQueryValueEx(key, SHORT_DATE_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before the result is examined, so the early return below does not leak the key.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
    pattern = buffer;
    // An empty setting counts as not set, which lets the locale decide.
    return !pattern.IsEmpty();
}
} // namespace

// Turns "%d.%m.%Y" into "dd.MM.yyyy" and leaves pattern untouched on failure. Month names also
// become "MM", because only the order and the separator matter here.
bool ShortDatePatternFromStrftime(const char* format, CString& pattern)
{
    if (!format)
        return false;
    CString out;
    bool day = false, month = false, year = false;
    char separator = 0;
    bool pendingSeparator = false;
    // A separator is written only when another field follows, so text after the last field is
    // dropped. In "%A %d %B %Y" the blank after the weekday vanishes too, because out is still
    // empty then.
    auto field = [&](const char* text) {
        if (pendingSeparator && !out.IsEmpty())
            out += separator;
        pendingSeparator = false;
        out += text;
    };
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            // The first separator after a field stands between all fields.
            if (!out.IsEmpty()) {
                if (!separator)
                    separator = *p;
                pendingSeparator = true;
            }
            continue;
        }
        ++p;
        // Skips the modifiers and padding flags that may stand between the percent sign and the
        // code, so "%-d" is read as "%d".
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#')
            ++p;
        switch (*p) {
        case 'd': field("dd"); day = true; break;
        case 'e': field("d"); day = true; break;
        case 'm':
        case 'b':
        case 'B':
        case 'h': field("MM"); month = true; break;
        case 'y': field("yy"); year = true; break;
        case 'Y':
        case 'C': field("yyyy"); year = true; break;
        // A composite code supplies all three fields at once and sets the separator for whatever
        // follows it.
        case 'D': field("MM/dd/yy"); day = month = year = true; separator = '/'; break;
        case 'F': field("yyyy-MM-dd"); day = month = year = true; separator = '-'; break;
        // Steps back so that the loop's increment lands on the terminator instead of passing it.
        case '\0': --p; break;
        default:
            // Week days and other words carry no date order.
            break;
        }
    }
    if (!(day && month && year))
        return false;
    pattern = out;
    return true;
}

bool GetLocaleShortDatePattern(CString& pattern)
{
    // A separate locale object is used, so the process's own locale stays as it is.
    locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
    if (!locale)
        return false;
    const char* format = nl_langinfo_l(D_FMT, locale);
    // format belongs to the locale object and must be parsed before freelocale.
    const bool ok = ShortDatePatternFromStrftime(format, pattern);
    freelocale(locale);
    return ok;
}

CString GetUserShortDatePattern()
{
    CString pattern;
    if (ReadSetting(pattern))
        return pattern;
    if (GetLocaleShortDatePattern(pattern))
        return pattern;
    return CString("M/d/yyyy");
}

// For "dd.MM.yyyy" the first positions are 0, 3 and 6, giving DayMonthYear. A null pattern skips
// the loop and gets the default order.
DateOrder DateOrderOfPattern(const char* pattern)
{
    int day = -1, month = -1, year = -1;
    for (int i = 0; pattern && pattern[i]; ++i) {
        const char c = pattern[i];
        if ((c == 'd' || c == 'D') && day < 0)
            day = i;
        else if ((c == 'M' || c == 'm') && month < 0)
            month = i;
        else if ((c == 'y' || c == 'Y') && year < 0)
            year = i;
    }
    if (day < 0 || month < 0 || year < 0)
        return DateOrder::MonthDayYear;
    // A leading year decides alone, so "yyyy/dd/MM" is also YearMonthDay; otherwise only day
    // against month counts, wherever the year stands.
    if (year < month && year < day)
        return DateOrder::YearMonthDay;
    if (day < month)
        return DateOrder::DayMonthYear;
    return DateOrder::MonthDayYear;
}

DateOrder GetUserDateOrder() { return DateOrderOfPattern(GetUserShortDatePattern()); }

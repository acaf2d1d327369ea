// Date criterion texts of the date and time selector dialogs.
#include "ui/date_criterion.h"

#include <cctype>
#include <ctime>

// Converts between criterion texts and date parts, in both directions. A text is split at its
// operator, each side is parsed on its own, and a side replaces the current time only if it is
// complete and passes the calendar check. The formatting functions do no such check and print the
// parts they are given.
DateTimeParts CurrentDateTime()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec};
}

bool IsValidDateTime(const DateTimeParts& v)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (v.year < 100 || v.year > 9999 || v.month < 1 || v.month > 12 || v.day < 1)
        return false;
    // 2000 is a leap year because 400 divides it and 1900 is not, so 2/29/1900 is refused.
    const bool leap = (v.year % 4 == 0 && v.year % 100 != 0) || v.year % 400 == 0;
    const int limit = days[v.month - 1] + (v.month == 2 && leap ? 1 : 0);
    return v.day <= limit && v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 &&
           v.second >= 0 && v.second < 60;
}

namespace {
// Reads an unsigned number of at most `maxDigits` digits.
bool ReadNumber(const char*& p, int maxDigits, int& value)
{
    int digits = 0;
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && digits < maxDigits) {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    // A digit left over after the limit fails the number: "123" with a limit of 2 stops before the
    // 3 and gives false.
    return digits > 0 && !std::isdigit(static_cast<unsigned char>(*p));
}

void SkipBlanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}
}

bool ParseCriterionDateTime(const CString& text, DateTimeParts& value)
{
    // Parsing fills a local copy, so `value` is untouched on failure; callers rely on this to keep
    // their default.
    DateTimeParts v;
    const char* p = text.GetString();
    SkipBlanks(p);
    // The tests run left to right and each moves p on, so their order is the text's order: month,
    // day, year. Blanks inside the date fail.
    if (!ReadNumber(p, 2, v.month) || *p++ != '/' || !ReadNumber(p, 2, v.day) || *p++ != '/' ||
        !ReadNumber(p, 4, v.year))
        return false;
    SkipBlanks(p);
    // The time may be missing, but once anything follows the date, hour and minute are both
    // required.
    if (*p) {
        if (!ReadNumber(p, 2, v.hour) || *p++ != ':' || !ReadNumber(p, 2, v.minute))
            return false;
        // Seconds are optional: the comma first steps over the colon, then the number must follow.
        if (*p == ':' && (++p, !ReadNumber(p, 2, v.second)))
            return false;
        SkipBlanks(p);
        if (*p)
            return false;
    }
    if (!IsValidDateTime(v))
        return false;
    value = v;
    return true;
}

DateCriterion ParseDateCriterion(const CString& text, const DateTimeParts& now)
{
    DateCriterion c;
    // Both ends start as `now`, and a side that fails to parse stays so: "1/2/2024-" runs from
    // that day to now.
    c.first = c.second = now;
    if (text.IsEmpty()) {
        c.selection = DATE_RANGE_BETWEEN;
        return c;
    }
    // The operators are tried in the order >, <, - and the first kind found decides, so a dash in
    // a text with > is never taken as a range.
    int at = text.Find('>');
    if (at >= 0) {
        c.selection = DATE_RANGE_AFTER;
        ParseCriterionDateTime(text.Mid(at + 1), c.first);
        return c;
    }
    at = text.Find('<');
    if (at >= 0) {
        c.selection = DATE_RANGE_BEFORE;
        ParseCriterionDateTime(text.Mid(at + 1), c.first);
        return c;
    }
    at = text.Find('-');
    if (at >= 0) {
        c.selection = DATE_RANGE_BETWEEN;
        ParseCriterionDateTime(text.Left(at), c.first);
        ParseCriterionDateTime(text.Mid(at + 1), c.second);
    }
    return c;
}

CString FormatDateCriterion(DateRangeSelection selection, const DateTimeParts& d1,
                            const DateTimeParts& t1, const DateTimeParts& d2,
                            const DateTimeParts& t2)
{
    CString text;
    // After and before use only d1 and t1. March 5, 2024 at 9:07 gives ">3/5/2024 09:07:00", which
    // ParseDateCriterion reads back; a selection outside the three gives an empty text.
    switch (selection) {
    case DATE_RANGE_AFTER:
        text.Format(">%d/%d/%d %02d:%02d:%02d", d1.month, d1.day, d1.year, t1.hour, t1.minute,
                    t1.second);
        break;
    case DATE_RANGE_BEFORE:
        text.Format("<%d/%d/%d %02d:%02d:%02d", d1.month, d1.day, d1.year, t1.hour, t1.minute,
                    t1.second);
        break;
    case DATE_RANGE_BETWEEN:
        text.Format("%d/%d/%d %02d:%02d:%02d-%d/%d/%d %02d:%02d:%02d", d1.month, d1.day, d1.year,
                    t1.hour, t1.minute, t1.second, d2.month, d2.day, d2.year, t2.hour, t2.minute,
                    t2.second);
        break;
    default:
        break;
    }
    return text;
}

CString FormatSelectorResult(const DateTimeParts& date, const DateTimeParts& time)
{
    CString text;
    // Date and time may come from different parts. Here month and day are padded and seconds
    // dropped: "03/05/2024 09:07".
    text.Format("%02d/%02d/%04d %02d:%02d", date.month, date.day, date.year, time.hour,
                time.minute);
    return text;
}

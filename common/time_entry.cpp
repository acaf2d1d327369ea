// Typed dates and times: the checks, in the order in which their refusals
// are reported.
#include "common/time_entry.h"

#include <cstdint>

// Checks typed dates and times and loads them into 16-bit parts. Each check goes from the length
// to the separators, then to the digits and last to the values, and returns at the first refusal,
// so the order of the tests decides which message the user sees. CheckDateTimeText splits its text
// at the first blank and hands the halves to the date check and to one of the two time checks.
// Outputs are written after the last test has passed.
extern "C" const int DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {
// An empty text passes, and Number makes 0 of it, so a caller that must refuse an empty part has
// to test the separator positions itself.
bool AllDigits(const CString& text)
{
    for (char c : text.view())
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The number of a run of digits (at most 10 characters reach here).
long long Number(const CString& text)
{
    long long value = 0;
    for (char c : text.view())
        value = value * 10 + (c - '0');
    return value;
}

void Put(short* out, long long value)
{
    // The cast loses nothing, because callers have checked the range of the value before.
    if (out)
        *out = static_cast<short>(value);
}
} // namespace

// 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
int IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0; }

int DaysOfMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : DaysInMonth[month - 1];
}

int CheckDateText(const CString& text, DateTextForm form, short* year, short* month, short* day)
{
    const int length = text.GetLength();
    // Eight characters are the least that hold a four-digit year, as in "1/1/2024"; the upper
    // limit of 10 fits "12/31/2024".
    const int shortest = form == DateTextForm::Search ? 6 : 8;
    if (length < shortest)
        return IDS_DATE_TOO_FEW;
    if (length > 10)
        return IDS_DATE_TOO_MANY;
    const int first = text.Find('/');
    if (first < 0)
        return IDS_DATE_NO_MONTH_SEPARATOR;
    if (first == 0)
        return IDS_DATE_NO_MONTH;
    const int second = text.Find('/', first + 1);
    if (second < 0)
        return IDS_DATE_NO_YEAR_SEPARATOR;
    if (second == first + 1)
        return IDS_DATE_NO_DAY;
    if (second + 1 >= length)
        return IDS_DATE_NO_YEAR;
    const CString monthText = text.Left(first);
    const CString dayText = text.Mid(first + 1, second - first - 1);
    // Takes all that follows the second slash, so a third slash lands in the year and is refused
    // as not numeric.
    const CString yearText = text.Mid(second + 1);
    if (!AllDigits(monthText) || !AllDigits(dayText) || !AllDigits(yearText))
        return IDS_DATE_NOT_NUMERIC;
    const long long m = Number(monthText);
    const long long d = Number(dayText);
    if (m < 1 || m > 12)
        return IDS_DATE_BAD_MONTH;
    // The year is held in a signed 16-bit part: a longer number wraps as it
    // does there, and a wrapped negative year is refused.
    const int y = static_cast<int16_t>(static_cast<uint16_t>(Number(yearText) & 0xFFFF));
    // 40000 becomes -25536 in 16 bits and is refused here.
    if (y < 0)
        return IDS_DATE_NEGATIVE_YEAR;
    const bool inRange = y >= DATE_ENTRY_FIRST_YEAR && y <= DATE_ENTRY_LAST_YEAR;
    // The two forms differ when both day and year are bad: for "2/30/2050" a search reports the
    // range, an entry the day.
    if (form == DateTextForm::Search && !inRange)
        return IDS_DATE_OUT_OF_RANGE;
    if (d < 1 || d > DaysOfMonth(y, static_cast<int>(m)))
        return IDS_DATE_BAD_DAY;
    if (!inRange)
        return IDS_DATE_OUT_OF_RANGE;
    Put(year, y);
    Put(month, m);
    Put(day, d);
    return 0;
}

int CheckTimeText(const CString& text, short* hour, short* minute)
{
    const int length = text.GetLength();
    if (length < 4)
        return IDS_TIME_TOO_FEW;
    if (length > 5)
        return IDS_TIME_TOO_MANY;
    const int colon = text.Find(':');
    if (colon < 0)
        return IDS_TIME_NO_COLON;
    // With four or five characters this leaves a colon at 1 or 2, that is, an hour of one or two
    // digits.
    if (colon == 0 || colon == 3 || colon == 4)
        return IDS_TIME_BAD_FORMAT;
    CString hourText, minuteText;
    if (colon == 1) {
        // Of a five-character text the middle character is not read.
        hourText = text.Left(1);
        minuteText = text.Right(2);
    } else {
        // "12:5" has a single minute digit, and Right(2) would pick up the colon.
        if (length == 4)
            return IDS_TIME_BAD_FORMAT;
        hourText = text.Left(2);
        minuteText = text.Right(2);
    }
    if (!AllDigits(hourText) || !AllDigits(minuteText))
        return IDS_TIME_BAD_FORMAT;
    const long long h = Number(hourText);
    const long long m = Number(minuteText);
    // No lower bound is needed: a sign is not a digit and was refused above.
    if (h > 23)
        return IDS_TIME_BAD_HOUR;
    if (m > 59)
        return IDS_TIME_BAD_MINUTE;
    Put(hour, h);
    Put(minute, m);
    return 0;
}

int CheckTimeTextWithSeconds(const CString& text, short* hour, short* minute, short* second)
{
    const int length = text.GetLength();
    if (length < 4)
        return IDS_TIMES_TOO_FEW;
    if (length > 8)
        return IDS_TIMES_TOO_MANY;
    const int first = text.Find(':');
    if (first < 0)
        return IDS_TIMES_NO_COLON;
    if (first == 0)
        return IDS_TIME_BAD_HOUR;
    const int last = text.ReverseFind(':');
    // A single colon is found from both ends, so the seconds are missing.
    if (last == first)
        return IDS_TIMES_NO_COLON;
    const CString hourText = text.Left(first);
    // With more than two colons the extra ones fall into this middle part, and the digit check
    // refuses them. Parts may be short: "7:5:9" is accepted as 7, 5 and 9.
    const CString minuteText = text.Mid(first + 1, last - first - 1);
    const CString secondText = text.Mid(last + 1);
    if (!AllDigits(hourText) || !AllDigits(minuteText) || !AllDigits(secondText))
        return IDS_TIMES_BAD_FORMAT;
    const long long h = Number(hourText);
    const long long m = Number(minuteText);
    const long long s = Number(secondText);
    if (h > 23)
        return IDS_TIME_BAD_HOUR;
    if (m > 59)
        return IDS_TIME_BAD_MINUTE;
    if (s > 59)
        return IDS_TIME_BAD_SECOND;
    Put(hour, h);
    Put(minute, m);
    Put(second, s);
    return 0;
}

int CheckDateTimeText(const CString& text, short* year, short* month, short* day, short* hour, short* minute,
                      short* second)
{
    const int blank = text.Find(' ');
    if (blank < 0)
        return IDS_DATETIME_NO_BLANK;
    // The parts are collected in locals so that a good date followed by a bad time leaves the
    // caller's outputs untouched.
    short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (const int rc = CheckDateText(text.Left(blank), DateTextForm::Entry, &y, &mo, &d))
        return rc;
    // A second blank stays at the front of the time text and is refused there.
    const CString time = text.Mid(blank + 1);
    if (const int rc = second ? CheckTimeTextWithSeconds(time, &h, &mi, &s) : CheckTimeText(time, &h, &mi))
        return rc;
    Put(year, y);
    Put(month, mo);
    Put(day, d);
    Put(hour, h);
    Put(minute, mi);
    Put(second, s);
    return 0;
}

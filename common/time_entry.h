// The checks of typed dates (M/D/YYYY) and 24-hour times (HH:MM, HH:MM:SS)
// that load them into 16-bit parts.  They show nothing: each answers 0 when
// the text is accepted, else the string id of the message that explains the
// refusal.  The validators of the dialogs show that message; readers of
// stored texts use the answer alone.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

// Days of January to December in a non-leap year.
extern "C" ZAV_API const int DaysInMonth[12];

// The years that typed dates may carry, entry and search dates alike: the
// range of the system's time stamps (message 26087 names it).
constexpr int DATE_ENTRY_FIRST_YEAR = 1970;
constexpr int DATE_ENTRY_LAST_YEAR = 2036;

// String ids of the refusals.
enum DateEntryMessage : int {
    IDS_DATETIME_NO_BLANK = 25648,
    IDS_DATE_TOO_FEW = 25649,
    IDS_DATE_TOO_MANY = 25650,
    IDS_DATE_NO_MONTH_SEPARATOR = 25651,
    IDS_DATE_NO_MONTH = 25652,
    IDS_DATE_NO_YEAR_SEPARATOR = 25653,
    IDS_DATE_NO_DAY = 25654,
    IDS_DATE_NO_YEAR = 25655,
    IDS_DATE_NOT_NUMERIC = 25656,
    IDS_DATE_BAD_MONTH = 25657,
    IDS_DATE_NEGATIVE_YEAR = 25658,
    IDS_DATE_BAD_DAY = 25659,
    IDS_TIME_TOO_FEW = 25660,
    IDS_TIME_TOO_MANY = 25661,
    IDS_TIME_NO_COLON = 25662,
    IDS_TIME_BAD_FORMAT = 25663,
    IDS_TIME_BAD_HOUR = 25664,
    IDS_TIME_BAD_MINUTE = 25665,
    IDS_TIMES_TOO_FEW = 25666,
    IDS_TIMES_TOO_MANY = 25667,
    IDS_TIMES_NO_COLON = 25668,
    IDS_TIMES_BAD_FORMAT = 25669,
    IDS_TIME_BAD_SECOND = 25670,
    IDS_DATE_OUT_OF_RANGE = 26087,
};

ZAV_API int IsLeapYear(int year);
// Days of the month in the year (February 29 in leap years); 0 for a month
// outside 1-12.
ZAV_API int DaysOfMonth(int year, int month);

enum class DateTextForm {
    Entry,  // 8-10 characters; the day is checked before the year's range
    Search, // 6-10 characters; the year's range is checked before the day
};

// The outputs are written only when the text is accepted; null outputs are
// allowed.
ZAV_API int CheckDateText(const CString& text, DateTextForm form, short* year, short* month, short* day);
ZAV_API int CheckTimeText(const CString& text, short* hour, short* minute);
ZAV_API int CheckTimeTextWithSeconds(const CString& text, short* hour, short* minute, short* second);
// A date, a blank and a time (HH:MM:SS when `second` is given, else HH:MM).
ZAV_API int CheckDateTimeText(const CString& text, short* year, short* month, short* day, short* hour,
                              short* minute, short* second);

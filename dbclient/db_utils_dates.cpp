// The date utilities of the database library: timestamps, CTime and text,
// time spans by unit and the month abbreviations.
#include "common/timestamp.h"
#include "dbclient/db_utils.h"

#include <cstdio>
#include <cstring>

namespace {

// Moves dates between the database's timestamp fields, CTime and SYSTEMTIME, and renders them as
// text. A year of 0 means no date: the formatters then write "null" or an empty text and return
// -1. Fields become a CTime through ToCTime, which turns the constructor's exception into false,
// so the text functions can fall back to the raw fields and ConvertDateTime to the zero time. Both
// difference functions rest on that conversion.
constexpr const char* kDateFormat = "%m/%d/%Y %H:%M:%S";
constexpr int IDS_MONTH_JAN = 25502;

bool HasDate(const _qdTIMESTAMP_STRUCT* v) { return v && v->year != 0; }

// The local time of the fields, or false outside CTime's range.
bool ToCTime(const _qdTIMESTAMP_STRUCT& v, CTime& out)
{
    try {
        out = CTime(v.year, v.month, v.day, v.hour, v.minute, v.second);
        return true;
    } catch (const CInvalidArgException&) {
        return false;
    }
}

// The fields as "%m/%d/%Y %H:%M:%S", through CTime where it reaches.
CString DateText(const _qdTIMESTAMP_STRUCT& v)
{
    CTime t;
    if (ToCTime(v, t)) return t.Format(kDateFormat);
    CString text;
    // The remainders hold these fields to two digits whatever the record contains: a month of 113
    // prints as 13.
    text.Format("%02u/%02u/%04d %02u:%02u:%02u", unsigned(v.month % 100), unsigned(v.day % 100),
                int(v.year), unsigned(v.hour % 100), unsigned(v.minute % 100), unsigned(v.second % 100));
    return text;
}

}  // namespace

int GetFormattedDate(_qdTIMESTAMP_STRUCT* value, char* out)
{
    if (!out) return -1;
    if (!HasDate(value)) {
        std::snprintf(out, kFormattedDateSize, "null");
        return -1;
    }
    std::snprintf(out, kFormattedDateSize, "'%s'", DateText(*value).GetString());
    return 0;
}

int GetFormattedDateWithoutQuotes(_qdTIMESTAMP_STRUCT* value, CString& out)
{
    if (!HasDate(value)) {
        out = "null";
        return -1;
    }
    out = DateText(*value);
    return 0;
}

int GetDisplayDate(_qdTIMESTAMP_STRUCT* value, CString* out)
{
    if (!out) return -1;
    if (!HasDate(value)) {
        out->Empty();
        return -1;
    }
    *out = DateText(*value);
    return 0;
}

void CTimeToCString(CTime* time, CString* out)
{
    if (time && out) *out = time->Format(kDateFormat);
}

void SystemTimeToqdTIMESTAMP_STRUCT(SYSTEMTIME* time, _qdTIMESTAMP_STRUCT* value)
{
    if (!time || !value) return;
    value->year = int16_t(time->wYear);
    value->month = time->wMonth;
    value->day = time->wDay;
    value->hour = time->wHour;
    value->minute = time->wMinute;
    value->second = time->wSecond;
}

void ConvertDateTime(CTime* time, _qdTIMESTAMP_STRUCT* value)
{
    if (!time || !value) return;
    struct tm fields {};
    // On failure the target keeps its former contents.
    if (!time->GetLocalTm(&fields)) return;
    // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and is
    // stored as 2024 and 3.
    value->year = int16_t(fields.tm_year + 1900);
    value->month = uint16_t(fields.tm_mon + 1);
    value->day = uint16_t(fields.tm_mday);
    value->hour = uint16_t(fields.tm_hour);
    value->minute = uint16_t(fields.tm_min);
    value->second = uint16_t(fields.tm_sec);
}

void ConvertDateTime(_qdTIMESTAMP_STRUCT* value, CTime* time)
{
    if (!time) return;
    // A null or unrepresentable date becomes the zero time, so the differences below still yield a
    // number, measured from the epoch.
    if (!value || !ToCTime(*value, *time)) *time = CTime(0);
}

int SubtractTimes(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b)
{
    CTime ta, tb;
    ConvertDateTime(a, &ta);
    ConvertDateTime(b, &tb);
    // The sign is a minus b, the reverse of TimeDifference: with a at 10:00:00 and b at 10:01:30
    // this gives -90, the other 90.
    return int((ta - tb).GetTotalSeconds());
}

long TimeDifference(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b)
{
    CTime ta, tb;
    ConvertDateTime(a, &ta);
    ConvertDateTime(b, &tb);
    return long((tb - ta).GetTotalSeconds());
}

int Get_TT_TimeSpan(int unit, int count, CTimeSpan* out)
{
    if (!out) return 0;
    // Widened before multiplying: 1000 units of case 4 make 2,678,400,000 seconds, which overflows
    // a 32-bit int.
    const int64_t n = count;
    switch (unit) {
    case 0: *out = CTimeSpan(n * 60); return 1;
    case 1: *out = CTimeSpan(n * 3600); return 1;
    case 2: *out = CTimeSpan(n * 86400); return 1;
    case 3: *out = CTimeSpan(n * 7 * 86400); return 1;
    case 4: *out = CTimeSpan(n * 31 * 86400); return 1;
    default: *out = CTimeSpan(int64_t(0)); return 0;
    }
}

const char* Get3DigitMonth(int month)
{
    if (month < 1 || month > 12) return nullptr;
    // One text per thread, overwritten by the thread's next call.
    thread_local CString text;
    // The twelve string ids must stay consecutive: month 3 loads 25504.
    text.LoadString(UINT(IDS_MONTH_JAN + month - 1));
    return text;
}

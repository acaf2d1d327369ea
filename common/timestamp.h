// Time stamps: the SQL time-stamp record `_qdTIMESTAMP_STRUCT` that job
// records, server records and row buffers carry, the class CQDTimestamp that
// wraps it with conversions to the platform's time types, and the free
// conversion, shift and formatting functions.
//
// Times stored by the server are GMT; the bias is in minutes with
// GMT = local + bias (positive west of Greenwich).
#pragma once

#include "common/time_entry.h"
#include "platform/ctime.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/oledatetime.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

struct _qdTIMESTAMP_STRUCT {
    int16_t year; // 0: no date
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint32_t fraction; // milliseconds
};
static_assert(sizeof(_qdTIMESTAMP_STRUCT) == 16);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, year) == 0);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, month) == 2);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, day) == 4);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, hour) == 6);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, minute) == 8);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, second) == 10);
static_assert(offsetof(_qdTIMESTAMP_STRUCT, fraction) == 12);

class ZAV_API CQDTimestamp {
public:
    CQDTimestamp() = default;
    CQDTimestamp(const CQDTimestamp&) = default;
    CQDTimestamp(const CTime& time);
    CQDTimestamp(const _qdTIMESTAMP_STRUCT& time) : m_timestamp(time) {}
    ~CQDTimestamp() = default;

    // The current local time to the millisecond, with zone and daylight flag.
    void Now();
    void GetTimeAndBias(short* bias);

    CQDTimestamp& operator=(const double& oleDate);
    CQDTimestamp& operator=(const CTime& time);
    CQDTimestamp& operator=(const struct tm& fields);
    CQDTimestamp& operator=(const _timeb& time);
    CQDTimestamp& operator=(const CQDTimestamp& other) = default;

    operator SYSTEMTIME() const;
    operator struct tm() const;
    // The fields as local time; throws CInvalidArgException outside CTime's range.
    operator CTime() const;
    operator _qdTIMESTAMP_STRUCT&() { return m_timestamp; }
    operator _qdTIMESTAMP_STRUCT*() { return &m_timestamp; }

    int IsValidDate() const;
    // strftime codes plus "%t", three digits of the fraction; "" without a date.
    CString Format(const char* format) const;
    CString Format(unsigned long flags, unsigned long locale) const;
    int ParseDateTime(const char* text, unsigned long flags = 0, unsigned long locale = 0);
    // Moves the object's own time back by `bias` minutes (GMT to local) when
    // it holds a date; the struct argument is not used.
    void GetConvertedBiasedTime(_qdTIMESTAMP_STRUCT* unused, long bias);
    static long GetLocalTimeBias();

    _qdTIMESTAMP_STRUCT m_timestamp{};
    int16_t m_zoneMinutes = 0; // minutes west of GMT, as _timeb gives them
    int16_t m_daylight = 0;    // nonzero while daylight saving time is in force
};
static_assert(offsetof(CQDTimestamp, m_timestamp) == 0);
static_assert(offsetof(CQDTimestamp, m_zoneMinutes) == 16);
static_assert(offsetof(CQDTimestamp, m_daylight) == 18);
static_assert(sizeof(CQDTimestamp) == 20);

ZAV_API void GetTime(_qdTIMESTAMP_STRUCT* time);
ZAV_API void GetTime(CTime* time);
ZAV_API void GetTimeAndBias(_qdTIMESTAMP_STRUCT* time, short* bias);
ZAV_API void GetLocalBiasedTime(_qdTIMESTAMP_STRUCT* time);
// time - bias minutes (GMT to local) and time + bias minutes (local to GMT).
// A time with year 0 counts as 1980-01-01 00:00:00.  Throws
// CInvalidArgException when the time lies outside CTime's range.
ZAV_API _qdTIMESTAMP_STRUCT GetConvertedBiasedTime(_qdTIMESTAMP_STRUCT* time, long bias);
ZAV_API _qdTIMESTAMP_STRUCT UnBiasedToBiasedTime(_qdTIMESTAMP_STRUCT* time, long bias);
ZAV_API void GetNullTime(_qdTIMESTAMP_STRUCT* time);
ZAV_API short GetLocalTimeBias();
// The strftime format of InternationalFormatDateTimeString (the user's
// short-date order and " %H:%M").
ZAV_API CString InternationalDateTimeFormat();
ZAV_API CString InternationalFormatDateTimeString(_qdTIMESTAMP_STRUCT& time);
ZAV_API CString InternationalFormatDateTimeString(CTime& time);
ZAV_API CString ConvertDateToCString(_qdTIMESTAMP_STRUCT& time);
ZAV_API void tmStructToqdTIMESTAMP_STRUCT(struct tm* fields, _qdTIMESTAMP_STRUCT* time);
ZAV_API void CTimeToqdTIMESTAMP_STRUCT(CTime* source, _qdTIMESTAMP_STRUCT* time);
ZAV_API void qdTIMESTAMP_STRUCTToCTime(_qdTIMESTAMP_STRUCT* time, CTime* result);
ZAV_API unsigned long DiffqdTIMESTAMP_STRUCT(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b);
ZAV_API int ContainsDate(_qdTIMESTAMP_STRUCT* time);
ZAV_API int IsValidTime(_qdTIMESTAMP_STRUCT* time);
ZAV_API int ValidateDateTime(_qdTIMESTAMP_STRUCT* time);
ZAV_API int CStringDateTimeToqdTIMESTAMP_STRUCT(CString& text, _qdTIMESTAMP_STRUCT* time);

// The strftime format that InternationalFormatDateTimeString builds from a
// short-date setting ("M/d/yyyy" gives "%m/%d/%Y %H:%M").
CString BuildInternationalFormat(const char* shortDate);

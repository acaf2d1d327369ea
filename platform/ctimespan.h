// CTimeSpan: a signed number of seconds between two CTime values, with the
// day/hour/minute/second accessors and the arithmetic the code uses.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <cstdint>

// Stores a span as one signed 64-bit count of seconds, from which the accessors compute their
// parts on demand. The GetTotal functions and GetDays give whole units of the entire span, while
// GetHours, GetMinutes and GetSeconds give the remainder within the next larger unit. Comparison
// and arithmetic therefore work on the single count.
class ZAV_API CTimeSpan {
public:
    CTimeSpan() noexcept = default;
    CTimeSpan(int64_t seconds) noexcept : m_span(seconds) {}
    // The cast makes the whole sum 64-bit. 1 day, 2 hours, 3 minutes and 4 seconds give 93784.
    // Parts need not be normalised: 25 hours equals 1 day and 1 hour.
    CTimeSpan(long days, int hours, int minutes, int seconds) noexcept
        : m_span(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    // Division truncates toward zero, so each part of a negative span is negative or zero: -90000
    // seconds is -1 day and -1 hour.
    int64_t GetDays() const { return m_span / 86400; }
    int64_t GetTotalHours() const { return m_span / 3600; }
    int64_t GetTotalMinutes() const { return m_span / 60; }
    int64_t GetTotalSeconds() const { return m_span; }
    // For 93784 seconds, 26 total hours leave 2 after the whole day is taken out.
    int GetHours() const { return static_cast<int>(GetTotalHours() % 24); }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() % 60); }
    int GetSeconds() const { return static_cast<int>(m_span % 60); }
    int64_t GetTimeSpan() const { return m_span; }

    // %D days, %H hours, %M minutes, %S seconds, %% a percent sign; other
    // characters are copied.
    CString Format(const char* format) const;

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan& operator+=(CTimeSpan other) { m_span += other.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) { m_span -= other.m_span; return *this; }
    CTimeSpan operator-() const { return CTimeSpan(-m_span); }
    bool operator==(CTimeSpan other) const { return m_span == other.m_span; }
    bool operator!=(CTimeSpan other) const { return m_span != other.m_span; }
    bool operator<(CTimeSpan other) const { return m_span < other.m_span; }
    bool operator>(CTimeSpan other) const { return m_span > other.m_span; }
    bool operator<=(CTimeSpan other) const { return m_span <= other.m_span; }
    bool operator>=(CTimeSpan other) const { return m_span >= other.m_span; }

private:
    int64_t m_span = 0;
};

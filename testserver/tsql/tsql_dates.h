// Test equipment: date-times of the test server's SQL engine.  Values are
// held as DB-Library date-times (days since 1900-01-01, 1/300-second ticks
// since midnight) and stored in SQLite as "YYYY-MM-DD hh:mm:ss.mmm" texts,
// which sort and compare as the dates do and map back to the same ticks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsql {

struct DateTimeValue {
    int32_t days = 0;
    uint32_t ticks = 0;  // 0 .. 25,919,999
};

constexpr uint32_t kTicksPerDay = 25920000;

// Date literal texts the server accepts: "MM/DD/YYYY", "MM/DD/YYYY hh:mm",
// "MM/DD/YYYY hh:mm:ss[.mmm]" (one or two digits for month, day and time
// fields, an optional AM/PM), "YYYY-MM-DD[ hh:mm:ss[.mmm]]" and "YYYYMMDD";
// an empty (or blank) text is 1900-01-01.  When the text is no date,
// `outOfRange` (if given) tells whether it is written as one but falls
// outside the calendar: a year outside 1753-9999 or a day past its month's
// end.
std::optional<DateTimeValue> ParseDateLiteral(std::string_view text, bool* outOfRange = nullptr);

// SQL Server's error for a char value that is no date: 242 when it is out
// of range, else 241.
struct DateTextError {
    int32_t number;
    const char* message;
};
DateTextError DateTextErrorOf(bool outOfRange);

// The stored form and back (nullopt for a text that is not a stored date).
std::string StoredDateText(const DateTimeValue& v);
std::optional<DateTimeValue> FromStoredDateText(std::string_view text);

// Calendar fields of a value and back.
struct CalendarFields { int year, month, day, hour, minute, second, millisecond; };
CalendarFields ToCalendar(const DateTimeValue& v);
std::optional<DateTimeValue> FromCalendar(int year, int month, int day, int hour, int minute, int second, int millisecond);

// DateAdd and DateDiff by SQL Server's date part names (year, yy, month,
// mm, day, dd, hour, hh, minute, mi, n, second, ss, millisecond, ms, week,
// wk, quarter, qq, dayofyear, dy); nullopt for an unknown part or a result
// outside the years 1753-9999.
bool IsDatePart(std::string_view part);
std::optional<DateTimeValue> DateAdd(std::string_view part, int64_t amount, const DateTimeValue& v);
std::optional<int64_t> DateDiff(std::string_view part, const DateTimeValue& a, const DateTimeValue& b);

// The text a date-time converts to as a character value: "Jan  1 1900 12:00AM".
std::string DefaultDateCharText(const DateTimeValue& v);

// The local time now.
DateTimeValue Now();

}  // namespace tsql

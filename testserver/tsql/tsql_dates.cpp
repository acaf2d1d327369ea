// Test equipment: date-time parsing, storage and arithmetic of the test
// server's SQL engine (see the header).
#include "testserver/tsql/tsql_dates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace tsql {

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day comes last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May. With m unsigned, adding -3 wraps round to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01,
    // so 1970-01-01 itself gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking the leap days out of doe before dividing by 365 keeps the last day of a leap year or
    // of an era from running into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const int64_t kEpoch1900 = DaysFromCivil(1900, 1, 1);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table. FromCalendar tests it before calling, an order that
// must stay, and DateAdd derives it from a remainder.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads an unsigned number of 1..maxDigits digits at s[i].
bool ReadNumber(std::string_view s, size_t& i, int maxDigits, int& value) {
    size_t start = i;
    value = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && static_cast<int>(i - start) < maxDigits) {
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    return i > start;
}

void SkipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

// "hh:mm[:ss[.mmm]][ ]AM|PM" from s[i] to the end.
bool ParseTime(std::string_view s, size_t i, int& h, int& mi, int& sec, int& ms) {
    h = mi = sec = ms = 0;
    SkipBlanks(s, i);
    if (i == s.size()) return true;
    if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!ReadNumber(s, i, 2, mi)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!ReadNumber(s, i, 2, sec)) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            size_t start = i;
            int frac = 0;
            if (!ReadNumber(s, i, 3, frac)) return false;
            // The digits are a decimal fraction: .5 reads as 5 and becomes 500 ms, .05 becomes 50
            // ms.
            for (size_t k = i - start; k < 3; ++k) frac *= 10;
            ms = frac;
        }
    }
    SkipBlanks(s, i);
    if (i < s.size()) {
        std::string rest;
        for (; i < s.size(); ++i) rest += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (rest != "AM" && rest != "PM") return false;
        // With AM or PM the hour is on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12 and 1 PM
        // becomes 13.
        if (h < 1 || h > 12) return false;
        if (rest == "AM" && h == 12) h = 0;
        if (rest == "PM" && h != 12) h += 12;
    }
    return h < 24 && mi < 60 && sec < 60;
}

// In spite of the name, the unit is the tick of 1/300 second, counted from 1900-01-01.
int64_t TotalMilliTicks(const DateTimeValue& v) { return static_cast<int64_t>(v.days) * kTicksPerDay + v.ticks; }

std::optional<DateTimeValue> FromTotalTicks(int64_t total) {
    // Rounds toward minus infinity so that ticks is never negative: a total of -1 is day -1 with
    // the last tick of that day.
    int64_t days = total >= 0 ? total / kTicksPerDay : -((-total + kTicksPerDay - 1) / kTicksPerDay);
    int64_t ticks = total - days * kTicksPerDay;
    DateTimeValue v{static_cast<int32_t>(days), static_cast<uint32_t>(ticks)};
    int y = ToCalendar(v).year;
    if (y < 1753 || y > 9999) return std::nullopt;
    return v;
}

std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Hour, Minute, Second, Millisecond, Unknown };

// Short names are easy to confuse: y is the day of the year and not the year, m is month and n is
// minute. Case is ignored.
Part PartOf(std::string_view name) {
    std::string p = Lower(name);
    if (p == "year" || p == "yy" || p == "yyyy") return Part::Year;
    if (p == "quarter" || p == "qq" || p == "q") return Part::Quarter;
    if (p == "month" || p == "mm" || p == "m") return Part::Month;
    if (p == "dayofyear" || p == "dy" || p == "y") return Part::DayOfYear;
    if (p == "day" || p == "dd" || p == "d") return Part::Day;
    if (p == "week" || p == "wk" || p == "ww") return Part::Week;
    if (p == "hour" || p == "hh") return Part::Hour;
    if (p == "minute" || p == "mi" || p == "n") return Part::Minute;
    if (p == "second" || p == "ss" || p == "s") return Part::Second;
    if (p == "millisecond" || p == "ms") return Part::Millisecond;
    return Part::Unknown;
}

}  // namespace

CalendarFields ToCalendar(const DateTimeValue& v) {
    CalendarFields f{};
    CivilFromDays(kEpoch1900 + v.days, f.year, f.month, f.day);
    // One tick is 10/3 ms, so milliseconds end in 0, 3 or 7: 1 tick gives 3, 2 give 7 and 3 give
    // 10. The last tick of a day gives 23:59:59.997.
    uint32_t ms = static_cast<uint32_t>((static_cast<uint64_t>(v.ticks) * 10 + 1) / 3);  // ticks to ms, rounded
    f.hour = static_cast<int>(ms / 3600000);
    f.minute = static_cast<int>(ms / 60000 % 60);
    f.second = static_cast<int>(ms / 1000 % 60);
    f.millisecond = static_cast<int>(ms % 1000);
    return f;
}

std::optional<DateTimeValue> FromCalendar(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (year < 1753 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) return std::nullopt;
    DateTimeValue v;
    v.days = static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch1900);
    int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    int64_t ticks = (ms * 3 + 5) / 10;  // ms to 1/300 s, rounded
    // 23:59:59.999 rounds up to a full day; it is held at the last tick and does not move to the
    // next date.
    if (ticks >= kTicksPerDay) ticks = kTicksPerDay - 1;
    v.ticks = static_cast<uint32_t>(ticks);
    return v;
}

// The count of leading digits picks the form: eight for yyyymmdd, four for yyyy-mm-dd, one or two
// for m/d/y. Digits and separators are checked here, the time by ParseTime and the calendar by
// FromCalendar. An empty result means failure, and outOfRange, if given, tells DateTextErrorOf
// which kind.
std::optional<DateTimeValue> ParseDateLiteral(std::string_view text, bool* outOfRange) {
    if (outOfRange) *outOfRange = false;
    size_t i = 0;
    SkipBlanks(text, i);
    // An empty text is the base date, 1900-01-01 at midnight.
    if (i == text.size()) return DateTimeValue{};
    int a = 0, b = 0, c = 0;
    size_t start = i;
    if (!ReadNumber(text, i, 8, a)) return std::nullopt;
    size_t digits = i - start;
    int year, month, day;
    if (digits == 8 && (i == text.size() || text[i] == ' ')) {
        year = a / 10000; month = a / 100 % 100; day = a % 100;
    } else if (digits == 4 && i < text.size() && text[i] == '-') {
        ++i;
        if (!ReadNumber(text, i, 2, b) || i >= text.size() || text[i] != '-') return std::nullopt;
        ++i;
        if (!ReadNumber(text, i, 2, c)) return std::nullopt;
        year = a; month = b; day = c;
        if (i < text.size() && text[i] == 'T') ++i;  // ISO 8601 separator
    } else if (digits <= 2 && i < text.size() && text[i] == '/') {
        ++i;
        if (!ReadNumber(text, i, 2, b) || i >= text.size() || text[i] != '/') return std::nullopt;
        ++i;
        size_t yearStart = i;
        if (!ReadNumber(text, i, 4, c)) return std::nullopt;
        // Two-digit years turn at 50: 49 is 2049 and 50 is 1950. Years of one or three digits are
        // refused.
        if (i - yearStart == 2) c += c < 50 ? 2000 : 1900;
        else if (i - yearStart != 4) return std::nullopt;
        month = a; day = b; year = c;
    } else {
        return std::nullopt;
    }
    if (i < text.size() && text[i] != ' ') return std::nullopt;
    int h, mi, s, ms;
    if (!ParseTime(text, i, h, mi, s, ms)) return std::nullopt;
    // 02/30/2024 fails here and sets the flag, as does a year before 1753; month 13 fails with the
    // flag left false.
    auto v = FromCalendar(year, month, day, h, mi, s, ms);
    // Fields that can be a month and a day, outside the calendar.
    if (!v && outOfRange) *outOfRange = month >= 1 && month <= 12 && day >= 1 && day <= 31;
    return v;
}

DateTextError DateTextErrorOf(bool outOfRange) {
    if (outOfRange)
        return {242, "The conversion of a char data type to a datetime data type resulted in an out-of-range datetime value."};
    return {241, "Syntax error converting datetime from character string."};
}

// Fixed width with leading zeros makes the texts sort in time order. The milliseconds lead back to
// the same tick in FromCalendar: 3 gives 1 and 7 gives 2.
std::string StoredDateText(const DateTimeValue& v) {
    CalendarFields f = ToCalendar(v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.millisecond);
    return buf;
}

std::optional<DateTimeValue> FromStoredDateText(std::string_view text) {
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return std::nullopt;
    auto num = [&](size_t at, size_t len, int& out) {
        out = 0;
        for (size_t k = at; k < at + len; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s, ms;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s) ||
        !num(20, 3, ms))
        return std::nullopt;
    return FromCalendar(y, mo, d, h, mi, s, ms);
}

bool IsDatePart(std::string_view part) { return PartOf(part) != Part::Unknown; }

std::optional<DateTimeValue> DateAdd(std::string_view partName, int64_t amount, const DateTimeValue& v) {
    Part part = PartOf(partName);
    int64_t perUnit = 0;
    switch (part) {
    // Years and quarters become months and fall through to the month case; the test on part keeps
    // years from being multiplied by 3 as well.
    case Part::Year: amount *= 12; [[fallthrough]];
    case Part::Quarter: if (part == Part::Quarter) amount *= 3; [[fallthrough]];
    case Part::Month: {
        CalendarFields f = ToCalendar(v);
        // Counts months from year 0. 31 January 2024 plus one month is 24288 + 0 + 1 = 24289,
        // which is month 2 of 2024, and the day is cut to 29.
        int64_t months = static_cast<int64_t>(f.year) * 12 + (f.month - 1) + amount;
        if (months < 1753 * 12 || months >= 10000 * 12) return std::nullopt;
        int y = static_cast<int>(months / 12), m = static_cast<int>(months % 12) + 1;
        int d = f.day > DaysInMonth(y, m) ? DaysInMonth(y, m) : f.day;
        auto base = FromCalendar(y, m, d, 0, 0, 0, 0);
        if (!base) return std::nullopt;
        base->ticks = v.ticks;
        return base;
    }
    case Part::Week: perUnit = 7LL * kTicksPerDay; break;
    case Part::DayOfYear:
    case Part::Day: perUnit = kTicksPerDay; break;
    case Part::Hour: perUnit = 3600LL * 300; break;
    case Part::Minute: perUnit = 60LL * 300; break;
    case Part::Second: perUnit = 300; break;
    case Part::Millisecond: {
        CalendarFields f = ToCalendar(v);
        int64_t ms = (static_cast<int64_t>(v.days) * 86400000) +
                     ((static_cast<int64_t>(f.hour) * 60 + f.minute) * 60 + f.second) * 1000 + f.millisecond + amount;
        if (amount > 1000000000000LL || amount < -1000000000000LL) return std::nullopt;
        int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
        int64_t rest = ms - days * 86400000;
        // Rounding to ticks can reach a full day, which FromTotalTicks carries into the next date.
        // Adding 1 ms to midnight gives 8 / 10 = 0 ticks and changes nothing; 2 ms gives one tick.
        return FromTotalTicks(days * kTicksPerDay + (rest * 3 + 5) / 10);
    }
    case Part::Unknown: return std::nullopt;
    }
    // The limit is tested by division before the multiplication, so the product stays within
    // 4000000000000 ticks and cannot overflow.
    if (amount > 4000000000000LL / perUnit || amount < -4000000000000LL / perUnit) return std::nullopt;
    return FromTotalTicks(TotalMilliTicks(v) + amount * perUnit);
}

// The result is b minus a, negative when b is earlier. Crossed boundaries count, not elapsed time:
// 23:59 to 00:01 is one day, and 31 December to 1 January is one year.
std::optional<int64_t> DateDiff(std::string_view partName, const DateTimeValue& a, const DateTimeValue& b) {
    Part part = PartOf(partName);
    CalendarFields fa = ToCalendar(a), fb = ToCalendar(b);
    // Boundaries crossed, as the server counts them.
    auto floorDiv = [](int64_t x, int64_t y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    switch (part) {
    case Part::Year: return static_cast<int64_t>(fb.year) - fa.year;
    case Part::Quarter: return (static_cast<int64_t>(fb.year) * 4 + (fb.month - 1) / 3) - (static_cast<int64_t>(fa.year) * 4 + (fa.month - 1) / 3);
    case Part::Month: return (static_cast<int64_t>(fb.year) * 12 + fb.month) - (static_cast<int64_t>(fa.year) * 12 + fa.month);
    case Part::DayOfYear:
    case Part::Day: return static_cast<int64_t>(b.days) - a.days;
    // Day 0, 1 January 1900, was a Monday. Adding 1 makes Sunday, day 6, give 7 / 7 = 1, while
    // Saturday still gives 6 / 7 = 0.
    case Part::Week: return floorDiv(b.days + 1, 7) - floorDiv(a.days + 1, 7);  // weeks start on Sunday
    // Totals before 1900 are negative; plain division would round them toward zero and merge the
    // two hours on either side of the base date.
    case Part::Hour: return floorDiv(TotalMilliTicks(b), 3600LL * 300) - floorDiv(TotalMilliTicks(a), 3600LL * 300);
    case Part::Minute: return floorDiv(TotalMilliTicks(b), 60LL * 300) - floorDiv(TotalMilliTicks(a), 60LL * 300);
    case Part::Second: return floorDiv(TotalMilliTicks(b), 300) - floorDiv(TotalMilliTicks(a), 300);
    case Part::Millisecond: {
        auto msOf = [](const DateTimeValue& v, const CalendarFields& f) {
            return static_cast<int64_t>(v.days) * 86400000 +
                   ((static_cast<int64_t>(f.hour) * 60 + f.minute) * 60 + f.second) * 1000 + f.millisecond;
        };
        return msOf(b, fb) - msOf(a, fa);
    }
    case Part::Unknown: break;
    }
    return std::nullopt;
}

std::string DefaultDateCharText(const DateTimeValue& v) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CalendarFields f = ToCalendar(v);
    // Hours 0 and 12 both show as 12, told apart by AM and PM.
    int h12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    char buf[40];
    // Day and hour are padded with a blank, not a zero, as in "Jan  5 2024  3:07PM".
    std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", months[f.month - 1], f.day, f.year, h12, f.minute,
                  f.hour < 12 ? "AM" : "PM");
    return buf;
}

DateTimeValue Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    auto v = FromCalendar(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, 0);
    // FromCalendar refuses a second of 60, which a tm may hold for a leap second; the result is
    // then the default value.
    return v.value_or(DateTimeValue{});
}

}  // namespace tsql

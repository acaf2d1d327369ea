// COleDateTime::ParseDateTime: dates in the user's short-date order or with
// an English month name, two-digit years (00-29 are 2000-2029, 30-99 are
// 1930-1999), times with ':' and an optional AM/PM, and either alone.
#include "platform/oledatetime.h"

#include "platform/date_order.h"

#include <cctype>
#include <vector>

namespace {
// Reads a text in stages: Tokenize cuts it into numbers, lower-case words and separators, FindTime
// claims the tokens of the time by setting their used flag, and ParseDateTime makes a date of what
// is left. The number of remaining numbers, their digit counts and the user's date order decide
// which is day, month and year. SetDateTime has the last word on whether the date exists. FindTime
// must run before the date stage, or hours and minutes would be counted as date numbers.
struct Token {
    enum Kind { Number, Word, Separator };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    long value = 0;   // Number
    int digits = 0;   // Number
    CString text;     // Word (lower case)
    char sep = 0;     // Separator
    bool used = false;
};

const char* const kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
const char* const kDayNames[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// 1-12 for a month's name or its three-letter abbreviation ("sept" too).
int MonthOf(const CString& word)
{
    for (int i = 0; i < 12; ++i) {
        const CString full(kMonthNames[i]);
        // Index 8 is September, whose common four-letter short form is neither the full name nor
        // its first three letters.
        if (word == full || word == full.Left(3) || (i == 8 && word == "sept"))
            return i + 1;
    }
    return 0;
}

bool IsDayName(const CString& word)
{
    for (const char* name : kDayNames) {
        const CString full(name);
        if (word == full || word == full.Left(3))
            return true;
    }
    return false;
}

bool Tokenize(const char* text, std::vector<Token>& tokens)
{
    for (const char* p = text; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t') {
            ++p;
        } else if (std::isdigit(c)) {
            Token t(Token::Number);
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                // Accumulation stops at nine digits so the value cannot overflow, while the count
                // goes on and lets longer numbers be refused below.
                if (t.digits < 9)
                    t.value = t.value * 10 + (*p - '0');
                ++t.digits;
                ++p;
            }
            if (t.digits > 9)
                return false;
            tokens.push_back(t);
        } else if (std::isalpha(c)) {
            Token t(Token::Word);
            // A word ends at the first non-letter and a number at the first non-digit, so "5pm"
            // splits into 5 and "pm" without a space.
            while (std::isalpha(static_cast<unsigned char>(*p)))
                t.text += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
            tokens.push_back(t);
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ':') {
            Token t(Token::Separator);
            t.sep = static_cast<char>(c);
            tokens.push_back(t);
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

bool IsNumber(const std::vector<Token>& t, size_t i) { return i < t.size() && t[i].kind == Token::Number; }
bool IsSep(const std::vector<Token>& t, size_t i, char c)
{
    return i < t.size() && t[i].kind == Token::Separator && t[i].sep == c;
}
// Gives 1 for AM, 2 for PM and 0 for neither, also when the index is past the last token.
int AmPm(const std::vector<Token>& t, size_t i)
{
    if (i >= t.size() || t[i].kind != Token::Word)
        return 0;
    if (t[i].text == "am" || t[i].text == "a")
        return 1;
    if (t[i].text == "pm" || t[i].text == "p")
        return 2;
    return 0;
}

struct TimeOfDay {
    bool present = false;
    int hour = 0, minute = 0, second = 0;
};

// Finds and marks the one time of the text: h:m[:s] [AM|PM] or h AM|PM.
bool FindTime(std::vector<Token>& t, TimeOfDay& time)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsNumber(t, i))
            continue;
        size_t end = i + 1;
        long parts[3] = {t[i].value, 0, 0};
        int count = 1;
        if (IsSep(t, end, ':') && IsNumber(t, end + 1)) {
            parts[count++] = t[end + 1].value;
            end += 2;
            if (IsSep(t, end, ':') && IsNumber(t, end + 1)) {
                parts[count++] = t[end + 1].value;
                end += 2;
            }
        }
        const int ampm = AmPm(t, end);
        // A lone number without AM or PM is left unmarked for the date stage.
        if (count == 1 && !ampm)
            continue;
        // A second time makes the whole text invalid.
        if (time.present)
            return false;
        if (ampm)
            ++end;
        long hour = parts[0];
        if (ampm) {
            if (hour < 1 || hour > 12)
                return false;
            // The remainder turns 12 into 0 first: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
            hour = hour % 12 + (ampm == 2 ? 12 : 0);
        }
        if (hour > 23 || parts[1] > 59 || parts[2] > 59)
            return false;
        time.present = true;
        time.hour = static_cast<int>(hour);
        time.minute = static_cast<int>(parts[1]);
        time.second = static_cast<int>(parts[2]);
        for (size_t k = i; k < end; ++k)
            t[k].used = true;
        // The loop's increment then lands on the first token after the time.
        i = end - 1;
    }
    return true;
}

int CurrentYear()
{
    const time_t now = time(nullptr);
    struct tm t {};
    tzset();
    return localtime_r(&now, &t) ? t.tm_year + 1900 : 1970;
}

long WindowYear(const Token& t)
{
    // The digit count decides, not the value: "05" is 2005, but "005" stays year 5, which
    // SetDateTime refuses.
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}
} // namespace

bool COleDateTime::ParseDateTime(const char* text, DWORD flags, LCID /*locale*/)
{
    // The object is made invalid up front, so each early return leaves it with value 0 and a
    // failing status.
    m_dt = 0;
    m_status = invalid;
    if (!text)
        return false;
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens) || tokens.empty())
        return false;
    TimeOfDay time;
    if (!FindTime(tokens, time))
        return false;

    // These point into tokens, which must not grow or shrink from here on.
    std::vector<const Token*> numbers;
    int month = 0;
    for (const Token& t : tokens) {
        if (t.used)
            continue;
        switch (t.kind) {
        case Token::Number: numbers.push_back(&t); break;
        case Token::Word:
            if (const int m = MonthOf(t.text)) {
                if (month)
                    return false;
                month = m;
            } else if (!IsDayName(t.text)) {
                // A weekday name is accepted but not compared with the date; other unknown words
                // fail the parse.
                return false;
            }
            break;
        case Token::Separator:
            // A ':' belongs to a time; a stray one is no date.
            if (t.sep == ':')
                return false;
            break;
        }
    }

    const bool hasDate = month != 0 || !numbers.empty();
    if (!hasDate && !time.present)
        return false;
    // Day 0 stands in for a missing date, so "10:30" alone yields just the fraction of a day.
    long year = 1899, mon = 12, day = 30;
    if (hasDate) {
        if (month) {
            mon = month;
            if (numbers.size() == 1) {
                // A number with three or more digits, or above 31, cannot be a day: "March 2024"
                // is 1 March 2024 and "March 45" is 1 March 1945, while "March 5" is the 5th of
                // the current year.
                if (numbers[0]->digits >= 3 || numbers[0]->value > 31) {
                    year = WindowYear(*numbers[0]);
                    day = 1;
                } else {
                    day = numbers[0]->value;
                    year = CurrentYear();
                }
            } else if (numbers.size() == 2) {
                if (numbers[0]->digits >= 3 || numbers[0]->value > 31) {
                    year = WindowYear(*numbers[0]);
                    day = numbers[1]->value;
                } else {
                    day = numbers[0]->value;
                    year = WindowYear(*numbers[1]);
                }
            } else {
                return false;
            }
        } else if (numbers.size() == 3) {
            DateOrder order = GetUserDateOrder();
            // A long first number can only be a year, so "2024-03-05" reads as 5 March whatever
            // order the user has set.
            if (numbers[0]->digits >= 3)
                order = DateOrder::YearMonthDay;
            const Token *y = numbers[2], *m = numbers[0], *d = numbers[1];
            if (order == DateOrder::DayMonthYear) {
                d = numbers[0];
                m = numbers[1];
            } else if (order == DateOrder::YearMonthDay) {
                y = numbers[0];
                m = numbers[1];
                d = numbers[2];
            }
            year = WindowYear(*y);
            mon = m->value;
            day = d->value;
        } else if (numbers.size() == 2) {
            const DateOrder order = GetUserDateOrder();
            year = CurrentYear();
            if (order == DateOrder::DayMonthYear) {
                day = numbers[0]->value;
                mon = numbers[1]->value;
            } else {
                // With no year given, both other orders put the month before the day.
                mon = numbers[0]->value;
                day = numbers[1]->value;
            }
        } else {
            return false;
        }
    }
    // The flags act after parsing, so a malformed time still fails even when only the date is
    // wanted. With VAR_TIMEVALUEONLY the date is replaced before its calendar check, so 31
    // February with a good time passes.
    if ((flags & VAR_DATEVALUEONLY) != 0)
        time = TimeOfDay{};
    if ((flags & VAR_TIMEVALUEONLY) != 0) {
        year = 1899;
        mon = 12;
        day = 30;
    }
    // This is only a coarse bound; 31 April gets through here and is refused by SetDateTime.
    if (year > 9999 || mon > 12 || day > 31)
        return false;
    COleDateTime parsed;
    if (parsed.SetDateTime(static_cast<int>(year), static_cast<int>(mon), static_cast<int>(day), time.hour,
                           time.minute, time.second) != 0)
        return false;
    *this = parsed;
    return true;
}

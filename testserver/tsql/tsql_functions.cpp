// Test equipment: SQLite functions and the TSQLCHAR collation of the test
// server's SQL engine (see the header).
#include "testserver/tsql/tsql_functions.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "testserver/tsql/tsql_dates.h"

namespace tsql {

namespace {

// Gives an SQLite connection the text comparison, LIKE, date, arithmetic and conversion behaviour
// of T-SQL. RegisterFunctions binds the static callbacks to their tsql_ names; a callback reads
// its arguments, usually hands null back for null input, and leaves the work to the date helpers
// or to plain functions such as TextToNumber, LikeMatch and CompareChar. Those plain functions
// know nothing of SQLite and report failure as an optional SqlFailure, where an empty optional
// means success. Numbered failures cross SQLite as error text: RaisedText packs number and message
// into one string, and FromRaisedText takes them apart again. The session functions read a
// SessionVariables object that is handed over once at registration and shared by later calls.
int Collate(void*, int aLength, const void* a, int bLength, const void* b) { return CompareChar(a, aLength, b, bLength); }

// Null becomes an empty string here, so callers that must tell the two apart test the value type
// first.
std::string TextArg(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    // The byte count is asked for after sqlite3_value_text, because that call may convert the
    // value and change its length. Using the count also keeps text with embedded zero bytes whole.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// On false the error is already set on the context, so the caller must simply return without
// setting another result.
bool DateArg(sqlite3_context* ctx, sqlite3_value* v, DateTimeValue& out) {
    auto d = FromStoredDateText(TextArg(v));
    if (!d) {
        sqlite3_result_error(ctx, "Syntax error converting datetime from character string.", -1);
        return false;
    }
    out = *d;
    return true;
}

void ResultDate(sqlite3_context* ctx, const DateTimeValue& d) {
    std::string text = StoredDateText(d);
    // SQLITE_TRANSIENT makes SQLite take its own copy; the local string is gone once this function
    // returns.
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Serves both the two and the three argument form. The value comes first and the pattern second,
// the reverse of SQLite's built-in like(). A null in any position, the escape included, makes the
// result null.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string value = TextArg(argv[0]), pattern = TextArg(argv[1]);
    // Zero stands for "no escape character" all the way down to MatchFrom.
    char escape = 0;
    if (argc == 3) {
        std::string e = TextArg(argv[2]);
        // The matcher compares single bytes, so an escape text that is empty or longer than one
        // byte is refused here.
        if (e.size() != 1) {
            return sqlite3_result_error(
                ctx, RaisedText({506, "The invalid escape character \"" + e + "\" was specified in a LIKE predicate."}).c_str(), -1);
        }
        escape = e[0];
    }
    sqlite3_result_int(ctx, LikeMatch(value.data(), value.size(), pattern.data(), pattern.size(), escape) ? 1 : 0);
}

void DateAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Null must be caught before DateArg, which would otherwise try to read it as an empty date
    // text.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue d;
    if (!DateArg(ctx, argv[2], d)) return;
    // The result is empty when the sum can't be represented as a date-time, which becomes the
    // overflow error below.
    auto r = DateAdd(TextArg(argv[0]), sqlite3_value_int64(argv[1]), d);
    if (!r) return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused overflow.", -1);
    ResultDate(ctx, *r);
}

void DateDiffFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue a, b;
    // The short circuit matters: when the first date fails, its error stands and the second is not
    // even read.
    if (!DateArg(ctx, argv[1], a) || !DateArg(ctx, argv[2], b)) return;
    auto r = DateDiff(TextArg(argv[0]), a, b);
    // The count is an int.
    if (!r || *r < INT32_MIN || *r > INT32_MAX)
        return sqlite3_result_error(
            ctx, RaisedText({535, "Difference of two datetime columns caused overflow at runtime."}).c_str(), -1);
    sqlite3_result_int64(ctx, *r);
}

// The days since 1900-01-01 of a date-time, rounded to the nearest day.
void DateDaysFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue d;
    if (!DateArg(ctx, argv[0], d)) return;
    // The day count moves up by one from noon on: days 10 with ticks at exactly half a day gives
    // 11, one tick earlier gives 10.
    sqlite3_result_int64(ctx, static_cast<int64_t>(d.days) + (d.ticks >= kTicksPerDay / 2 ? 1 : 0));
}

void DatePartFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue d;
    if (!DateArg(ctx, argv[1], d)) return;
    CalendarFields f = ToCalendar(d);
    std::string part = TextArg(argv[0]);
    int64_t v = 0;
    if (part == "year" || part == "yy" || part == "yyyy") v = f.year;
    else if (part == "quarter" || part == "qq" || part == "q") v = (f.month - 1) / 3 + 1;
    else if (part == "month" || part == "mm" || part == "m") v = f.month;
    else if (part == "day" || part == "dd" || part == "d") v = f.day;
    else if (part == "hour" || part == "hh") v = f.hour;
    else if (part == "minute" || part == "mi" || part == "n") v = f.minute;
    else if (part == "second" || part == "ss" || part == "s") v = f.second;
    else if (part == "millisecond" || part == "ms") v = f.millisecond;
    else if (part == "dayofyear" || part == "dy" || part == "y") {
        auto jan1 = FromCalendar(f.year, 1, 1, 0, 0, 0, 0);
        // Both day numbers count from the same origin, so their difference is the distance from 1
        // January, and the + 1 makes that day number 1. For 1 February it is 31 + 1 = 32.
        v = d.days - (jan1 ? jan1->days : d.days) + 1;
    } else if (part == "week" || part == "wk" || part == "ww") {
        auto jan1 = FromCalendar(f.year, 1, 1, 0, 0, 0, 0);
        // The week number is the week difference from 1 January plus one, so it follows whatever
        // week boundary DateDiff uses.
        auto diff = jan1 ? DateDiff("week", *jan1, d) : std::nullopt;
        v = diff ? *diff + 1 : 0;
    }
    sqlite3_result_int64(ctx, v);
}

void GetDateFn(sqlite3_context* ctx, int, sqlite3_value**) { ResultDate(ctx, Now()); }

// The size comes from SQLite's storage class and not from a declared column type: integers count
// as 4 bytes, floats as 8, and text or blobs as their actual byte length.
void DataLengthFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, 4);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 8);
    default: return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    }
}

// One callback for both directions; a non-null user data pointer means upper case. Mapping goes
// byte by byte, so the length never changes.
void CaseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool upper = sqlite3_user_data(ctx) != nullptr;
    std::string s = TextArg(argv[0]);
    for (char& c : s) c = upper ? ToUpper1252(c) : ToLower1252(c);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Non-null user data selects the left side, null the right side. Only spaces are removed, not tabs
// or line breaks.
void TrimFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool left = sqlite3_user_data(ctx) != nullptr;
    std::string s = TextArg(argv[0]);
    // A text of spaces alone has no first other character, so npos is turned into the full size
    // and everything is erased. The right-hand branch does the same by erasing from position 0;
    // for "ab  " it finds index 1 and erases from 2.
    if (left) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    else s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Null until the session has an identity value to report.
void IdentityFn(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* vars = static_cast<SessionVariables*>(sqlite3_user_data(ctx));
    auto id = vars->identity();
    if (id) sqlite3_result_int64(ctx, *id);
    else sqlite3_result_null(ctx);
}
void RowCountFn(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, static_cast<SessionVariables*>(sqlite3_user_data(ctx))->rowCount());
}
void TranCountFn(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, static_cast<SessionVariables*>(sqlite3_user_data(ctx))->tranCount());
}

// Sends a numbered failure through SQLite's error text in the form FromRaisedText can read back.
void Raise(sqlite3_context* ctx, const SqlFailure& f) {
    std::string text = RaisedText(f);
    sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

// The real flag decides which of the two members holds the number; the other must not be read.
void ResultNumber(sqlite3_context* ctx, const NumberValue& v) {
    if (v.real) sqlite3_result_double(ctx, v.r);
    else sqlite3_result_int64(ctx, v.i);
}

// The value as a number of the type named by the first argument; the
// third names the value's own type, a fourth (a column) is only there to
// tie the call to the row.
void NumberFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string target = TextArg(argv[0]);
    const std::string source = TextArg(argv[2]);
    NumberValue v, out;
    switch (sqlite3_value_type(argv[1])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: v.i = sqlite3_value_int64(argv[1]); break;
    case SQLITE_FLOAT: v.real = true, v.r = sqlite3_value_double(argv[1]); break;
    default:
        // Text and blobs finish inside this branch, so the NumberToNumber call after the switch
        // sees only integers and floats.
        if (auto f = TextToNumber(TextArg(argv[1]), target, source, out)) return Raise(ctx, *f);
        return ResultNumber(ctx, out);
    }
    if (auto f = NumberToNumber(v, target, source, out)) return Raise(ctx, *f);
    ResultNumber(ctx, out);
}

// A char value stored in a column of the length the second argument gives.
void FitFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string value = TextArg(argv[0]);
    if (!CharFits(value, sqlite3_value_int64(argv[1]))) return Raise(ctx, {8152, "String or binary data would be truncated."});
    // The argument is passed on as it came, with its storage class; this function checks but never
    // shortens.
    sqlite3_result_value(ctx, argv[0]);
}

// A binary value stored in a column of the length the second argument gives.
void FitBinaryFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Every byte counts here, unlike CharFits, which leaves trailing spaces out of the length.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_value_int64(argv[1]))
        return Raise(ctx, {8152, "String or binary data would be truncated."});
    sqlite3_result_value(ctx, argv[0]);
}

// Whole-number arithmetic whose result must stay an int.
void IntFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Only integers are range checked; other storage classes go through untouched.
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    int64_t v = sqlite3_value_int64(argv[0]);
    // SQLite calculates whole numbers in 64 bits, so 2147483647 + 1 arrives here as 2147483648 and
    // is refused instead of wrapping.
    if (v < INT32_MIN || v > INT32_MAX) return Raise(ctx, {8115, "Arithmetic overflow error converting expression to data type int."});
    sqlite3_result_int64(ctx, v);
}

// A number as numeric(precision, scale): rounded to the scale, refused when
// its whole digits are more than the precision leaves; the fourth argument
// names the value's own type for the message.
void PrecisionFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const int64_t precision = sqlite3_value_int64(argv[1]), scale = sqlite3_value_int64(argv[2]);
    const double factor = std::pow(10.0, static_cast<double>(scale));
    // Halves round away from zero, as std::round does. With scale 2, 12.344 becomes 1234.4, then
    // 1234, then 12.34.
    const double rounded = std::round(sqlite3_value_double(argv[0]) * factor) / factor;
    // The test runs on the rounded value because rounding can add a digit. For precision 5 and
    // scale 2 the limit is 10^3: 999.999 rounds to 1000 and is refused. Writing it as a negated
    // "less than" also refuses NaN, which fails every comparison.
    if (!(std::fabs(rounded) < std::pow(10.0, static_cast<double>(precision - scale))))
        return Raise(ctx, {8115, "Arithmetic overflow error converting " + TextArg(argv[3]) + " to data type numeric."});
    // With no decimals the result is handed back as an SQLite integer, as long as it is small
    // enough for the cast to be exact; larger values stay floats.
    if (scale == 0 && std::fabs(rounded) < 9e15) return sqlite3_result_int64(ctx, static_cast<int64_t>(rounded));
    sqlite3_result_double(ctx, rounded);
}

// Float arithmetic whose result must stay finite.
void FloatFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && !std::isfinite(sqlite3_value_double(argv[0])))
        return Raise(ctx, {8115, "Arithmetic overflow error converting expression to data type float."});
    sqlite3_result_value(ctx, argv[0]);
}

// a / b and a % b (the user data tells which); a zero divisor is an error.
void DivideFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    // Null is settled before the zero test, so null divided by 0 is null and not an error.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
    const bool modulo = sqlite3_user_data(ctx) != nullptr;
    // Whole-number arithmetic applies only when both sides are integers; a single float operand
    // moves the whole operation to the floating branch. Integer results are cut toward zero: -7 /
    // 2 is -3 and -7 % 2 is -1.
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        if (b == 0) return Raise(ctx, {8134, "Divide by zero error encountered."});
        // INT64_MIN / -1 doesn't fit in 64 bits and is undefined in C++, for % as well, so the
        // divisor -1 never reaches the operators below.
        if (b == -1) return sqlite3_result_int64(ctx, modulo ? 0 : (a == INT64_MIN ? a : -a));
        return sqlite3_result_int64(ctx, modulo ? a % b : a / b);
    }
    double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    if (b == 0) return Raise(ctx, {8134, "Divide by zero error encountered."});
    sqlite3_result_double(ctx, modulo ? std::fmod(a, b) : a / b);
}

// A char value converted to a date-time, row by row.
void ToDateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string text = TextArg(argv[0]);
    // Text already in the stored form is returned as it is; only other spellings go through the
    // literal parser and are rewritten by ResultDate.
    if (FromStoredDateText(text)) return sqlite3_result_value(ctx, argv[0]);
    bool outOfRange = false;
    auto d = ParseDateLiteral(text, &outOfRange);
    if (!d) {
        // The flag filled by the parser separates a date that is out of range from text that is no
        // date, and so picks the error number and message.
        const DateTextError err = DateTextErrorOf(outOfRange);
        return Raise(ctx, {err.number, err.message});
    }
    ResultDate(ctx, *d);
}

// A date-time as the text CONVERT gives it in the style of the second
// argument.
void DateTextFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue d;
    if (!DateArg(ctx, argv[0], d)) return;
    const int64_t style = sqlite3_value_int64(argv[1]);
    CalendarFields f = ToCalendar(d);
    char buf[64];
    switch (style) {
    // Styles 0 and 100 are the same default form and return directly, without using buf.
    case 0:
    case 100: {
        std::string t = DefaultDateCharText(d);
        return sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    // Styles 101 and 103 differ only in the order of month and day: 9 March 2004 is 03/09/2004 in
    // 101 and 09/03/2004 in 103.
    case 101: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", f.month, f.day, f.year); break;
    case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", f.day, f.month, f.year); break;
    case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", f.year, f.month, f.day); break;
    case 120:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
        break;
    default:
        // An unknown style fails when a row is evaluated, and a null date has already returned
        // null by then, whatever the style.
        return Raise(ctx, {281, std::to_string(style) + " is not a valid style number when converting from datetime to a character string."});
    }
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

// The one case rule for both LIKE and the collation; changing it changes equality, ordering and
// pattern matching together.
char Fold(char c) { return ToUpper1252(c); }

// Walks value and pattern side by side, with i and j as the next unread positions. It recurses
// only for '%', handing over the remaining value and pattern, so depth counts the runs of '%'
// passed so far. The lengths are explicit and neither text needs a closing zero byte.
bool MatchFrom(const char* v, size_t vn, const char* p, size_t pn, char escape, int depth) {
    // Bounds the stack use: a pattern that nests deeper than this counts as no match.
    if (depth > 1000) return false;
    size_t i = 0, j = 0;
    while (j < pn) {
        char pc = p[j];
        // Checked before the wildcards, so an escaped one is an ordinary character: with '!' as
        // escape, "10!%" matches "10%". An escape character at the very end of the pattern has
        // nothing to protect and is matched as itself.
        if (escape && pc == escape && j + 1 < pn) {
            if (i >= vn || Fold(v[i]) != Fold(p[j + 1])) return false;
            ++i;
            j += 2;
            continue;
        }
        if (pc == '%') {
            while (j < pn && p[j] == '%') ++j;
            // A '%' at the end accepts whatever is left, including nothing, without trying
            // positions.
            if (j == pn) return true;
            // Tries the rest of the pattern at each later start, shortest skip first. For value
            // "abc" and pattern "%c" the tries at k = 0 and 1 fail and k = 2 matches.
            for (size_t k = i; k <= vn; ++k)
                if (MatchFrom(v + k, vn - k, p + j, pn - j, escape, depth + 1)) return true;
            // The recursive calls have covered the whole remaining pattern, so there is nothing
            // left to go on with in this loop.
            return false;
        }
        // From here on each pattern element uses up exactly one character of the value, so a
        // used-up value can't match.
        if (i >= vn) return false;
        if (pc == '_') {
            ++i;
            ++j;
            continue;
        }
        if (pc == '[') {
            // Looks for the closing bracket first. A ']' directly after "[" or "[^" is a member of
            // the set and not its end, so "[]a]" holds ']' and 'a'.
            size_t close = j + 1;
            if (close < pn && p[close] == '^') ++close;
            if (close < pn && p[close] == ']') ++close;
            while (close < pn && p[close] != ']') ++close;
            // Without a closing bracket the block is skipped and '[' is compared as a plain
            // character at the end of the loop.
            if (close < pn) {
                size_t k = j + 1;
                bool negate = false;
                if (p[k] == '^') negate = true, ++k;
                bool hit = false;
                char c = Fold(v[i]);
                for (; k < close; ++k) {
                    // A range needs a character on both sides of the dash inside the brackets, so
                    // in "[a-]" the dash is a plain member. Both ends are folded like the value,
                    // which makes "[a-f]" accept 'C'. The extra step of 2 plus the loop's own ++k
                    // passes the whole range.
                    if (k + 2 < close && p[k + 1] == '-') {
                        if (c >= Fold(p[k]) && c <= Fold(p[k + 2])) hit = true;
                        k += 2;
                    } else if (Fold(p[k]) == c) {
                        hit = true;
                    }
                }
                // Equal flags mean failure in both senses: a plain set that was not hit, or a
                // negated set that was.
                if (hit == negate) return false;
                ++i;
                j = close + 1;
                continue;
            }
        }
        if (Fold(v[i]) != Fold(pc)) return false;
        ++i;
        ++j;
    }
    // The pattern is used up; it is a match only if the value is as well.
    return i == vn;
}

}  // namespace

namespace {

// Types that take whole values only; both conversion functions branch on this, and other names are
// treated as types with decimals.
bool WholeType(std::string_view t) { return t == "int" || t == "smallint" || t == "tinyint" || t == "bit"; }

// An empty result means the value fits. Types other than bit, smallint and tinyint get the limits
// of int.
std::optional<SqlFailure> WholeRange(int64_t v, std::string_view target, std::string_view source) {
    // No value is out of range for bit, since the callers turn any non-zero number into 1.
    if (target == "bit") return std::nullopt;
    int64_t low = INT32_MIN, high = INT32_MAX;
    if (target == "smallint") low = INT16_MIN, high = INT16_MAX;
    if (target == "tinyint") low = 0, high = UINT8_MAX;
    if (v >= low && v <= high) return std::nullopt;
    // An int overflow has its own error and names the source, while the smaller types share error
    // 220, which quotes the value: 40000 into smallint ends in "value = 40000."
    if (target == "int")
        return SqlFailure{8115, "Arithmetic overflow error converting " +
                                    std::string(source == "numeric" || source == "decimal" ? "numeric" : "expression") +
                                    " to data type int."};
    return SqlFailure{220, "Arithmetic overflow error for data type " + std::string(target) + ", value = " + std::to_string(v) + "."};
}

}  // namespace

// Turns char text into a number of the target type. The result in out may be used only when no
// failure is returned; a failing call can leave it partly filled.
std::optional<SqlFailure> TextToNumber(std::string_view text, std::string_view target, std::string_view source,
                                       NumberValue& out) {
    out = NumberValue{};
    const std::string value(text);
    size_t b = 0, e = value.size();
    while (b < e && (value[b] == ' ' || value[b] == '\t')) ++b;
    while (e > b && (value[e - 1] == ' ' || value[e - 1] == '\t')) --e;
    // Parsing uses the text without blanks and tabs at its ends, but the messages quote the
    // original value.
    const std::string body = value.substr(b, e - b);
    if (WholeType(target)) {
        auto bad = [&] {
            return SqlFailure{245, "Syntax error converting the " + std::string(source) + " value '" + value +
                                       "' to a column of data type " + std::string(target) + "."};
        };
        if (body.empty()) return std::nullopt;  // '' is 0
        size_t i = 0;
        bool negative = false;
        if (body[i] == '+' || body[i] == '-') negative = body[i++] == '-';
        // A sign with no digits after it is a syntax error, not 0.
        if (i == body.size()) return bad();
        int64_t v = 0;
        bool over = false;
        for (; i < body.size(); ++i) {
            // Any other character fails, the decimal point too, so "1.5" can't become an int
            // through text.
            if (body[i] < '0' || body[i] > '9') return bad();
            // Stops adding digits before v * 10 + 9 could pass INT64_MAX. The loop still reads on,
            // so a stray letter after too many digits is reported as a syntax error and not as an
            // overflow.
            if (v > INT64_MAX / 10 - 10) over = true;
            else v = v * 10 + (body[i] - '0');
        }
        if (negative) v = -v;
        // Char text too large for int has its own error 248; this test comes first, so the int
        // message of WholeRange is not reached from here.
        if (target == "int" && (over || v < INT32_MIN || v > INT32_MAX))
            return SqlFailure{248, "The conversion of the " + std::string(source) + " value '" + value +
                                       "' overflowed an int column. Maximum integer value exceeded."};
        // For the remaining types the true value is lost, so the nearest 64-bit limit takes its
        // place: smallint and tinyint then fail in WholeRange, and bit becomes 1.
        if (over) v = negative ? INT64_MIN : INT64_MAX;
        if (auto f = WholeRange(v, target, source)) return f;
        out.i = target == "bit" ? (v != 0) : v;
        return std::nullopt;
    }
    // Types with decimals: digits, one point, an exponent for float and real.
    bool ok = !body.empty();
    // Set by a digit on either side of the point, so "5." and ".5" are accepted while "." and "+"
    // are not.
    bool digits = false;
    size_t i = 0;
    if (ok && (body[i] == '+' || body[i] == '-')) ++i;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) digits = true;
    if (i < body.size() && body[i] == '.')
        for (++i; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) digits = true;
    const bool floating = target == "float" || target == "real";
    // The exponent is taken only if at least one digit follows it. For "1e" the index stays on the
    // 'e', and the check that all text was used then refuses it. For targets other than float and
    // real, "1e5" fails the same way.
    if (digits && floating && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        size_t k = i + 1;
        if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
        size_t start = k;
        while (k < body.size() && body[k] >= '0' && body[k] <= '9') ++k;
        if (k > start) i = k;
    }
    if (body.empty()) {
        ok = true;  // '' is 0
    } else {
        ok = digits && i == body.size();
    }
    if (!ok) {
        if (target == "money" || target == "smallmoney")
            return SqlFailure{235, "Cannot convert a char value to money. The char value has incorrect syntax."};
        return SqlFailure{8114, "Error converting data type " + std::string(source) + " to " +
                                    std::string(target == "decimal" ? "numeric" : target) + "."};
    }
    out.real = true;
    // strtod sets errno on failure but never clears it, so an old ERANGE would otherwise look like
    // an overflow here.
    errno = 0;
    out.r = body.empty() ? 0.0 : std::strtod(body.c_str(), nullptr);
    if (!std::isfinite(out.r) || errno == ERANGE)
        return SqlFailure{8115, "Arithmetic overflow error converting " + std::string(source) + " to data type " +
                                    std::string(target) + "."};
    return std::nullopt;
}

// Converts a value that is already a number. For targets with decimals it is copied as it stands,
// an integer staying an integer; whole targets drop the fraction and check the range.
std::optional<SqlFailure> NumberToNumber(const NumberValue& v, std::string_view target, std::string_view source,
                                         NumberValue& out) {
    out = NumberValue{};
    if (!WholeType(target)) {
        out = v;
        return std::nullopt;
    }
    int64_t whole = v.i;
    if (v.real) {
        // Keeps the cast below inside the int64 range, outside of which it is undefined. NaN fails
        // both comparisons, so the negated test catches it too.
        if (!(v.r > -9.2e18 && v.r < 9.2e18)) return WholeRange(v.r < 0 ? INT64_MIN : INT64_MAX, target, source);
        // The fraction is cut, not rounded: 3.9 gives 3 and -3.9 gives -3.
        whole = static_cast<int64_t>(std::trunc(v.r));
    }
    if (auto f = WholeRange(whole, target, source)) return f;
    out.i = target == "bit" ? (whole != 0) : whole;
    return std::nullopt;
}

// The layout is a contract with FromRaisedText: prefix, decimal number, colon, message, as in
// "tsql:8134:Divide by zero error encountered."
std::string RaisedText(const SqlFailure& f) { return "tsql:" + std::to_string(f.number) + ":" + f.message; }

// The reverse of RaisedText. Text that lacks this form, such as SQLite's own errors, gives an
// empty result.
std::optional<SqlFailure> FromRaisedText(std::string_view text) {
    if (text.rfind("tsql:", 0) != 0) return std::nullopt;
    size_t colon = text.find(':', 5);
    // The number starts at index 5, so a colon at 5 means no digits, and a colon at 12 at the
    // latest limits it to seven digits.
    if (colon == std::string_view::npos || colon == 5 || colon > 12) return std::nullopt;
    SqlFailure f;
    for (size_t i = 5; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        f.number = f.number * 10 + (text[i] - '0');
    }
    // Only the first colon after the number is a separator; later ones stay part of the message.
    f.message = std::string(text.substr(colon + 1));
    return f;
}

// Trailing spaces don't count: "abc  " fits a length of 3, "abcd" does not.
bool CharFits(std::string_view value, int64_t length) {
    size_t n = value.size();
    while (n > 0 && value[n - 1] == ' ') --n;
    return static_cast<int64_t>(n) <= length;
}

bool LikeMatch(const char* value, size_t valueLength, const char* pattern, size_t patternLength, char escape) {
    return MatchFrom(value, valueLength, pattern, patternLength, escape, 0);
}

// Returns -1, 0 or 1. Trailing spaces are ignored on both sides, so "abc" equals "ABC  ". When the
// common part is equal, the shorter text sorts first.
int CompareChar(const void* a, int aLength, const void* b, int bLength) {
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    while (aLength > 0 && x[aLength - 1] == ' ') --aLength;
    while (bLength > 0 && y[bLength - 1] == ' ') --bLength;
    int n = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < n; ++i) {
        // The comparison is on unsigned bytes; with a signed char, codes above 127 would sort
        // before the letters.
        unsigned char cx = static_cast<unsigned char>(Fold(x[i]));
        unsigned char cy = static_cast<unsigned char>(Fold(y[i]));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

// Must run on a connection before any SQL uses these names. vars is stored as a bare pointer with
// no destructor, so it has to outlive the use of the session functions on that connection.
bool RegisterFunctions(sqlite3* db, SessionVariables* vars) {
    // Deterministic promises SQLite the same result for the same arguments, which lets it reuse a
    // value computed once.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Only its address matters: it serves as the non-null user data that selects upper case, left
    // trim and modulo. It is static so that the pointer stays valid after this function returns.
    static int marker = 1;
    // Once one registration fails, the && chain skips the rest, and those already made stay in
    // place.
    bool ok = sqlite3_create_collation(db, "TSQLCHAR", SQLITE_UTF8, nullptr, Collate) == SQLITE_OK;
    // SQLite keeps a separate entry for each argument count, so the form with an escape is
    // registered on its own.
    ok = ok && sqlite3_create_function(db, "tsql_like", 2, flags, nullptr, Like, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_like", 3, flags, nullptr, Like, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_dateadd", 3, flags, nullptr, DateAddFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datediff", 3, flags, nullptr, DateDiffFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datedays", 1, flags, nullptr, DateDaysFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datepart", 2, flags, nullptr, DatePartFn, nullptr, nullptr) == SQLITE_OK;
    // Without the deterministic flag, since the answer comes from Now() and changes between calls.
    ok = ok && sqlite3_create_function(db, "tsql_getdate", 0, SQLITE_UTF8, nullptr, GetDateFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datalength", 1, flags, nullptr, DataLengthFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_upper", 1, flags, &marker, CaseFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_lower", 1, flags, nullptr, CaseFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_ltrim", 1, flags, &marker, TrimFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_rtrim", 1, flags, nullptr, TrimFn, nullptr, nullptr) == SQLITE_OK;
    // These three read changing session state through vars, so they must not carry the
    // deterministic flag either.
    ok = ok && sqlite3_create_function(db, "tsql_identity", 0, SQLITE_UTF8, vars, IdentityFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_rowcount", 0, SQLITE_UTF8, vars, RowCountFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_trancount", 0, SQLITE_UTF8, vars, TranCountFn, nullptr, nullptr) == SQLITE_OK;
    // The conversions are not marked deterministic: SQLite would then
    // compute a constant argument once before any row, where the server
    // fails only when a row is compared or stored.
    const int perRow = SQLITE_UTF8;
    ok = ok && sqlite3_create_function(db, "tsql_num", 3, perRow, nullptr, NumberFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_num", 4, perRow, nullptr, NumberFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_fit", 2, perRow, nullptr, FitFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_fitbinary", 2, perRow, nullptr, FitBinaryFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_int", 1, perRow, nullptr, IntFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_precision", 4, perRow, nullptr, PrecisionFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_float", 1, perRow, nullptr, FloatFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_div", 2, perRow, nullptr, DivideFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_mod", 2, perRow, &marker, DivideFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_todate", 1, perRow, nullptr, ToDateFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datetext", 2, perRow, nullptr, DateTextFn, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

}  // namespace tsql

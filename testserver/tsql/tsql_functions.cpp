// Test equipment: SQLite functions and the TSQLCHAR collation of the test
// server's SQL engine (see the header).
#include "testserver/tsql/tsql_functions.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "testserver/tsql/tsql_dates.h"

namespace tsql {

namespace {

int Collate(void*, int aLength, const void* a, int bLength, const void* b) { return CompareChar(a, aLength, b, bLength); }

std::string TextArg(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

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
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string value = TextArg(argv[0]), pattern = TextArg(argv[1]);
    char escape = 0;
    if (argc == 3) {
        std::string e = TextArg(argv[2]);
        if (e.size() != 1) return sqlite3_result_error(ctx, "The escape character of LIKE must be one character.", -1);
        escape = e[0];
    }
    sqlite3_result_int(ctx, LikeMatch(value.data(), value.size(), pattern.data(), pattern.size(), escape) ? 1 : 0);
}

void DateAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue d;
    if (!DateArg(ctx, argv[2], d)) return;
    auto r = DateAdd(TextArg(argv[0]), sqlite3_value_int64(argv[1]), d);
    if (!r) return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused overflow.", -1);
    ResultDate(ctx, *r);
}

void DateDiffFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTimeValue a, b;
    if (!DateArg(ctx, argv[1], a) || !DateArg(ctx, argv[2], b)) return;
    auto r = DateDiff(TextArg(argv[0]), a, b);
    if (!r) return sqlite3_result_error(ctx, "Difference of two datetime columns caused overflow at runtime.", -1);
    sqlite3_result_int64(ctx, *r);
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
        v = d.days - (jan1 ? jan1->days : d.days) + 1;
    } else if (part == "week" || part == "wk" || part == "ww") {
        auto jan1 = FromCalendar(f.year, 1, 1, 0, 0, 0, 0);
        auto diff = jan1 ? DateDiff("week", *jan1, d) : std::nullopt;
        v = diff ? *diff + 1 : 0;
    }
    sqlite3_result_int64(ctx, v);
}

void GetDateFn(sqlite3_context* ctx, int, sqlite3_value**) { ResultDate(ctx, Now()); }

void DataLengthFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, 4);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 8);
    default: return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    }
}

void CaseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool upper = sqlite3_user_data(ctx) != nullptr;
    std::string s = TextArg(argv[0]);
    for (char& c : s) c = upper ? ToUpper1252(c) : ToLower1252(c);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void TrimFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool left = sqlite3_user_data(ctx) != nullptr;
    std::string s = TextArg(argv[0]);
    if (left) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    else s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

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

char Fold(char c) { return ToUpper1252(c); }

bool MatchFrom(const char* v, size_t vn, const char* p, size_t pn, char escape, int depth) {
    if (depth > 1000) return false;
    size_t i = 0, j = 0;
    while (j < pn) {
        char pc = p[j];
        if (escape && pc == escape && j + 1 < pn) {
            if (i >= vn || Fold(v[i]) != Fold(p[j + 1])) return false;
            ++i;
            j += 2;
            continue;
        }
        if (pc == '%') {
            while (j < pn && p[j] == '%') ++j;
            if (j == pn) return true;
            for (size_t k = i; k <= vn; ++k)
                if (MatchFrom(v + k, vn - k, p + j, pn - j, escape, depth + 1)) return true;
            return false;
        }
        if (i >= vn) return false;
        if (pc == '_') {
            ++i;
            ++j;
            continue;
        }
        if (pc == '[') {
            size_t close = j + 1;
            if (close < pn && p[close] == '^') ++close;
            if (close < pn && p[close] == ']') ++close;
            while (close < pn && p[close] != ']') ++close;
            if (close < pn) {
                size_t k = j + 1;
                bool negate = false;
                if (p[k] == '^') negate = true, ++k;
                bool hit = false;
                char c = Fold(v[i]);
                for (; k < close; ++k) {
                    if (k + 2 < close && p[k + 1] == '-') {
                        if (c >= Fold(p[k]) && c <= Fold(p[k + 2])) hit = true;
                        k += 2;
                    } else if (Fold(p[k]) == c) {
                        hit = true;
                    }
                }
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
    return i == vn;
}

}  // namespace

bool LikeMatch(const char* value, size_t valueLength, const char* pattern, size_t patternLength, char escape) {
    return MatchFrom(value, valueLength, pattern, patternLength, escape, 0);
}

int CompareChar(const void* a, int aLength, const void* b, int bLength) {
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    while (aLength > 0 && x[aLength - 1] == ' ') --aLength;
    while (bLength > 0 && y[bLength - 1] == ' ') --bLength;
    int n = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < n; ++i) {
        unsigned char cx = static_cast<unsigned char>(Fold(x[i]));
        unsigned char cy = static_cast<unsigned char>(Fold(y[i]));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

bool RegisterFunctions(sqlite3* db, SessionVariables* vars) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    static int marker = 1;
    bool ok = sqlite3_create_collation(db, "TSQLCHAR", SQLITE_UTF8, nullptr, Collate) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_like", 2, flags, nullptr, Like, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_like", 3, flags, nullptr, Like, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_dateadd", 3, flags, nullptr, DateAddFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datediff", 3, flags, nullptr, DateDiffFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datepart", 2, flags, nullptr, DatePartFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_getdate", 0, SQLITE_UTF8, nullptr, GetDateFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_datalength", 1, flags, nullptr, DataLengthFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_upper", 1, flags, &marker, CaseFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_lower", 1, flags, nullptr, CaseFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_ltrim", 1, flags, &marker, TrimFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_rtrim", 1, flags, nullptr, TrimFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_identity", 0, SQLITE_UTF8, vars, IdentityFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_rowcount", 0, SQLITE_UTF8, vars, RowCountFn, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "tsql_trancount", 0, SQLITE_UTF8, vars, TranCountFn, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

}  // namespace tsql

// Test equipment: the SQLite functions and collation that translated
// statements call: TSQLCHAR (case and trailing blanks ignored), tsql_like
// (the server's LIKE with [] classes), the date functions on stored dates,
// datalength, case mapping and trimming in Windows-1252, and the session's
// @@ variables through a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tsql {

struct SessionVariables {
    std::function<std::optional<int64_t>()> identity;
    std::function<int64_t()> rowCount;
    std::function<int64_t()> tranCount;
};

// Registers everything on db; vars must outlive the connection.
bool RegisterFunctions(sqlite3* db, SessionVariables* vars);

// The server's LIKE: % any run, _ one character, [abc] [a-z] [^a] classes,
// case ignored; escape (0 for none) makes the next character literal.
bool LikeMatch(const char* value, size_t valueLength, const char* pattern, size_t patternLength, char escape);

// SQL Server's conversions to numbers, shared by the translator (for
// constants) and the functions that convert row by row.
struct NumberValue {
    bool real = false;
    int64_t i = 0;
    double r = 0;
};
struct SqlFailure {
    int32_t number = 0;
    std::string message;
};
// Text of type `source` ("varchar", "char"...) as a number of type
// `target` ("int", "tinyint", "float"...): blanks around it, a sign, digits
// (and for the types with decimals a point and an exponent); empty is 0.
std::optional<SqlFailure> TextToNumber(std::string_view text, std::string_view target, std::string_view source,
                                       NumberValue& out);
// A number as a value of `target`: whole types truncate and check their
// range (220 for tinyint and smallint, 8115 for int).
std::optional<SqlFailure> NumberToNumber(const NumberValue& v, std::string_view target, std::string_view source,
                                         NumberValue& out);
// The error text a function raises for failure f, and back: SQLite carries
// only a message, so the number travels in front of it ("tsql:245:...").
std::string RaisedText(const SqlFailure& f);
std::optional<SqlFailure> FromRaisedText(std::string_view text);
// Whether a char value fits length bytes: trailing blanks may be cut.
bool CharFits(std::string_view value, int64_t length);

// TSQLCHAR's order: <0, 0, >0.
int CompareChar(const void* a, int aLength, const void* b, int bLength);

}  // namespace tsql

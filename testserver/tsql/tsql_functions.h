// Test equipment: the SQLite functions and collation that translated
// statements call: TSQLCHAR (case and trailing blanks ignored), tsql_like
// (the server's LIKE with [] classes), the date functions on stored dates,
// datalength, case mapping and trimming in Windows-1252, and the session's
// @@ variables through a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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

// TSQLCHAR's order: <0, 0, >0.
int CompareChar(const void* a, int aLength, const void* b, int bLength);

}  // namespace tsql

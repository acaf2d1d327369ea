// Test equipment: the reserved keywords of the SQL engine's dialect, a table
// kept as data (tsql_reserved_words.tsv).
#pragma once

#include <cstddef>

extern const char* const g_tsqlReservedWords[];
extern const std::size_t g_tsqlReservedWords_count;

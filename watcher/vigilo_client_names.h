// The client programs' short names by client type number, the watcher's own
// copy of the common table (common/vocab_app_names.tsv): the short name is
// the name of the client's single-instance mutex.
#pragma once

#include <cstddef>

extern const char* const g_vigiloClientNames[];
extern const std::size_t g_vigiloClientNames_count;

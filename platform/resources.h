// The process-wide resource chain for string tables.  Each module (a
// language pack, the program, Portico, ZAVDBClient, ZAVCommon) registers its
// table; a look-up by id asks them in that order and the first that holds the
// id answers.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <string>
#include <utility>
#include <vector>

struct ResourceString {
    UINT id;
    const char* text;
};

// Search order: lower values are asked first.
enum class ResourceLayer : int {
    LanguagePack = 0,
    Program = 1,
    Portico = 2,
    ZAVDBClient = 3,
    ZAVCommon = 4,
    Patchwell = 5,
};

// Registers a constant table sorted by id (as the table generator writes
// them); a later registration of the same layer replaces the earlier one.
ZAV_API void RegisterStringTable(ResourceLayer layer, const ResourceString* table, std::size_t count);
// Registers texts owned by the chain (a language pack read from its file).
ZAV_API void RegisterStringTable(ResourceLayer layer, std::vector<std::pair<UINT, std::string>> texts);
ZAV_API void UnregisterStringTable(ResourceLayer layer);

// The text of an id, or null when no table holds it.  The pointer stays
// valid while the table that holds it stays registered.
ZAV_API const char* FindResourceString(UINT id);

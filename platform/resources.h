// The process-wide resource chain for string tables.  Each module registers
// its table at its place in the chain; a look-up by id asks them in order and
// the first that holds the id answers.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct ResourceString {
    UINT id;
    const char* text;
};

// A place in the search order (lower values are asked first).  The system
// names its modules' places (common/resource_layers.h); the chain keeps
// kResourceLayerSlots of them.
enum class ResourceLayer : int;
constexpr std::size_t kResourceLayerSlots = 8;

// Registers a constant table sorted by id (as the table generator writes
// them); a later registration of the same layer replaces the earlier one.
ZAV_API void RegisterStringTable(ResourceLayer layer, const ResourceString* table, std::size_t count);
// Registers texts owned by the chain (a language pack read from its file).
ZAV_API void RegisterStringTable(ResourceLayer layer, std::vector<std::pair<UINT, std::string>> texts);
ZAV_API void UnregisterStringTable(ResourceLayer layer);

// The text of an id, or null when no table holds it.  The pointer stays
// valid while the table that holds it stays registered.
ZAV_API const char* FindResourceString(UINT id);

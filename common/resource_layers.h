// The places of the system's modules in the string-table chain
// (platform/resources.h): a look-up asks a language pack first, then the
// program, Portico, ZAVDBClient, ZAVCommon and the auto-upgrade client.
#pragma once

#include "platform/resources.h"
#include "common/resource_layers.h"

enum class ResourceLayer : int {
    LanguagePack = 0,
    Program = 1,
    Portico = 2,
    ZAVDBClient = 3,
    ZAVCommon = 4,
    Patchwell = 5,
};
static_assert(static_cast<std::size_t>(ResourceLayer::Patchwell) < kResourceLayerSlots);

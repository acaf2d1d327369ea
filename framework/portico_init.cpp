// Portico's start when the library loads: its string table joins the
// process's resource chain, after the program's and before ZAVCommon's.
#include <cstddef>

#include "platform/resources.h"
#include "common/resource_layers.h"

extern const ResourceString g_porticoStrings[];
extern const std::size_t g_porticoStrings_count;

namespace {

struct PorticoResources {
    PorticoResources() { RegisterStringTable(ResourceLayer::Portico, g_porticoStrings, g_porticoStrings_count); }
};
const PorticoResources g_porticoResources;

}  // namespace

// Start-up of the common library: its string table joins the resource chain
// when the library is loaded.
#include "platform/resources.h"
#include "common/resource_layers.h"

#include <cstddef>

extern const ResourceString g_zavCommonStrings[];
extern const std::size_t g_zavCommonStrings_count;

namespace {
[[maybe_unused]] const bool g_registered = [] {
    RegisterStringTable(ResourceLayer::ZAVCommon, g_zavCommonStrings, g_zavCommonStrings_count);
    return true;
}();
} // namespace

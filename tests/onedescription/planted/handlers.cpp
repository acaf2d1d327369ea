// A planted test server's handler family: it fills the slots of the planted
// interface's procedures by their numbers.
#include <cstdint>
#include <functional>
#include <vector>

#include "planted_opnums.h"

using Handler = std::function<uint32_t(void**)>;

void AddPlantedHandlers(std::vector<Handler>& h)
{
    h.resize(PLANTED_PROCEDURE_COUNT);
    h[kOpHello] = [](void**) { return 0u; };
    h[kOpCount] = [](void** args) {
        *static_cast<uint32_t*>(args[0]) = 3;
        return 0u;
    };
}

// The resource chain of string tables.
#include "platform/resources.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {
// At most one of `table` and `owned` is set: every registration clears the other, since the lookup
// tries `table` first. With both null the slot is skipped.
struct Layer {
    const ResourceString* table = nullptr;
    std::size_t count = 0;
    // Owned texts of a loaded language pack, sorted by id.
    std::unique_ptr<std::vector<std::pair<UINT, std::string>>> owned;
};

struct Chain {
    std::shared_mutex lock;
    std::array<Layer, kResourceLayerSlots> layers;
};

// Built on the first call, so a registration made during static initialisation still finds a
// constructed chain.
Chain& TheChain()
{
    static Chain chain;
    return chain;
}

size_t Index(ResourceLayer layer) { return static_cast<size_t>(layer); }
} // namespace

// The array is kept by pointer, neither copied nor sorted: it must be in ascending id order and
// outlive its registration.
void RegisterStringTable(ResourceLayer layer, const ResourceString* table, std::size_t count)
{
    Chain& c = TheChain();
    std::unique_lock guard(c.lock);
    Layer& l = c.layers.at(Index(layer));
    l.table = table;
    l.count = count;
    l.owned.reset();
}

void RegisterStringTable(ResourceLayer layer, std::vector<std::pair<UINT, std::string>> texts)
{
    // Sorting also brings equal ids together, which `unique` needs to drop repeats; both run
    // before the lock is taken, so lookups don't wait for them.
    std::sort(texts.begin(), texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    texts.erase(std::unique(texts.begin(), texts.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                texts.end());
    Chain& c = TheChain();
    std::unique_lock guard(c.lock);
    Layer& l = c.layers.at(Index(layer));
    l.table = nullptr;
    l.count = 0;
    l.owned = std::make_unique<std::vector<std::pair<UINT, std::string>>>(std::move(texts));
}

void UnregisterStringTable(ResourceLayer layer)
{
    Chain& c = TheChain();
    std::unique_lock guard(c.lock);
    Layer& l = c.layers.at(Index(layer));
    l.table = nullptr;
    l.count = 0;
    l.owned.reset();
}

// A text from an owned layer stays valid only until that layer is registered again or
// unregistered.
const char* FindResourceString(UINT id)
{
    Chain& c = TheChain();
    std::shared_lock guard(c.lock);
    // The lowest slot wins: an id in slot 0 hides the same id in slot 1.
    for (const Layer& l : c.layers) {
        if (l.table) {
            const ResourceString* end = l.table + l.count;
            const ResourceString* it = std::lower_bound(
                l.table, end, id, [](const ResourceString& r, UINT v) { return r.id < v; });
            // With ids 10, 20 and 30, a search for 25 stops at 30, so equality must be checked
            // before the next layer is tried.
            if (it != end && it->id == id)
                return it->text;
        } else if (l.owned) {
            auto it = std::lower_bound(l.owned->begin(), l.owned->end(), id,
                                       [](const auto& r, UINT v) { return r.first < v; });
            if (it != l.owned->end() && it->first == id)
                return it->second.c_str();
        }
    }
    return nullptr;
}

// Planted handlers: each reads its procedure's typed view.
#include <cstring>
#include <vector>

#include "planted_args.h"
#include "testserver/typed_handler.h"

namespace planted = zav_planted_args;

namespace {

// Needs zero-terminated text; the terminator is not counted.
uint32_t LengthOf(const char* text) { return uint32_t(std::strlen(text)); }
uint32_t PortOf(const _SQLLoginBlock& login) { return uint32_t(login.Value196); }

}  // namespace

// No number is given here: each handler's parameter type says which procedure it answers.
void AddPlantedHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    Handle(h, [](const planted::Greet& a) {
        // Kind 2 with the name "abc" answers 2 * 100 + 3 = 203.
        a.answer = uint32_t(a.kind) * 100 + LengthOf(a.name);
        return 0u;
    });
    // Writes room into every element, through references.
    Handle(h, [](const planted::Fill& a) {
        for (DWORD& v : a.values) v = a.room;
        return 0u;
    });
    Handle(h, [](const planted::Store& a) { return PortOf(a.login); });
}

// The main interface's procedure table: its rows, with their NDR parameters,
// tunnel forms and delivery, and the interface's record are generated from
// the interface's description (rpc/main_interface.idl); the rows' tunnel
// facts are gathered here, and their sizes checked against the delivery's
// room.
#include "rpc/server_main_procedures.h"

#include <array>
#include <cstring>

#include "rpc/main_interface_rows.h"

namespace {

using zav_main_rows::Row;
constexpr auto& kRows = zav_main_interface_rows::kRows;
constexpr size_t kRowCount = std::size(kRows);

constexpr auto kFacts = [] {
    std::array<ZavMainProcedure, kRowCount> a{};
    size_t i = 0;
    for (const Row& r : kRows) a[i++] = {r.opnum, r.hasToken, r.tunnelName, r.tunnel, r.tunnelCount, r.delivery};
    return a;
}();

// Every procedure's parameters and out copies fit the delivery's room (the
// generator has held each count to a scalar out and each room to a scalar).
constexpr bool kDeliveryFits = [] {
    for (const Row& r : kRows) {
        if (r.paramCount > ZAV_MAIN_MAX_PARAMS) return false;
        size_t copies = 0;
        for (uint16_t i = 0; i < r.paramCount; ++i) {
            const NdrParam& p = r.params[i];
            if (!(p.flags & NDR_OUT)) continue;
            if (p.kind == NDR_RECORD) copies += (p.size + 7) / 8 * 8;
            else if (p.kind == NDR_U8 || p.kind == NDR_U16 || p.kind == NDR_U32 || p.kind == NDR_U64) copies += 8;
        }
        if (copies > ZAV_MAIN_MAX_COPY_BYTES) return false;
    }
    return true;
}();
static_assert(kDeliveryFits, "a row of the main interface's table does not fit its delivery");

}  // namespace

const ZavMainProcedure* FindMainProcedure(uint16_t opnum)
{
    for (const ZavMainProcedure& p : kFacts)
        if (p.opnum == opnum) return &p;
    return nullptr;
}

const ZavMainProcedure* FindMainProcedureByTunnelName(const char* name)
{
    if (!name) return nullptr;
    for (const ZavMainProcedure& p : kFacts)
        if (p.tunnelName && std::strcmp(p.tunnelName, name) == 0) return &p;
    return nullptr;
}

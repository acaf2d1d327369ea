// The main interface's procedure table: its rows, with their NDR parameters,
// tunnel forms and delivery, are generated from the interface's description
// (rpc/main_interface.idl); the interface's opnum-indexed array is built
// from them at compile time and checked here.
#include "rpc/server_main_procedures.h"

#include <array>
#include <cstring>

#include "rpc/main_interface_rows.h"

namespace {

using zav_main_rows::Row;
constexpr auto& kRows = zav_main_interface_rows::kRows;
constexpr size_t kRowCount = std::size(kRows);

constexpr auto kProcedures = [] {
    std::array<NdrProcedure, ZAV_MAIN_PROCEDURE_COUNT> a{};
    for (uint16_t i = 0; i < ZAV_MAIN_PROCEDURE_COUNT; ++i) a[i] = {i, nullptr, nullptr, 0, true};
    for (const Row& r : kRows) a[r.opnum] = {r.opnum, r.name, r.params, r.paramCount, true};
    return a;
}();

constexpr auto kFacts = [] {
    std::array<ZavMainProcedure, kRowCount> a{};
    size_t i = 0;
    for (const Row& r : kRows) a[i++] = {r.opnum, r.hasToken, r.tunnelName, r.tunnel, r.tunnelCount, r.delivery};
    return a;
}();

// Every procedure's parameters and out copies fit the delivery's room, and
// a count names a scalar out and a room a scalar.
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
        const ZavDelivery& d = r.delivery;
        auto scalar = [&](int8_t i) {
            const uint8_t k = r.params[i].kind;
            return k == NDR_U8 || k == NDR_U16 || k == NDR_U32;
        };
        if (d.count >= 0 && (d.count >= r.paramCount || !(r.params[d.count].flags & NDR_OUT) || !scalar(d.count)))
            return false;
        if (d.room >= 0 && (d.room >= r.paramCount || !scalar(d.room))) return false;
    }
    return true;
}();
static_assert(kDeliveryFits, "a row of the main interface's table does not fit its delivery");

// A procedure number belongs to one row only.
constexpr bool kNumbersUnique = [] {
    std::array<bool, ZAV_MAIN_PROCEDURE_COUNT> seen{};
    for (const ZavMainProcedure& p : kFacts) {
        if (p.opnum >= ZAV_MAIN_PROCEDURE_COUNT || seen[p.opnum]) return false;
        seen[p.opnum] = true;
    }
    return true;
}();
static_assert(kNumbersUnique, "two rows of the main interface's table share a procedure number");

}  // namespace

const NdrInterface ServerMainRpcInterface = {
    "ServerMainRpcInterface",
    {{0x7b71cd10, 0x8e5d, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 95, 1},
    kProcedures.data(),
    ZAV_MAIN_PROCEDURE_COUNT,
};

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

// The commander interface's table: one row.
#include "rpc/commander_procedures.h"

#include "rpc/commander_interface_rows.h"

namespace {

using namespace zav_service_rows;

// The rows, generated from rpc/commander_interface.idl.
constexpr auto& kRows = zav_commander_interface_rows::kRows;

// The interface record takes its count from the constant and the service table from the rows, so a
// mismatch must stop the build before the two disagree.
static_assert(std::size(kRows) == ZAV_COMMANDER_PROCEDURE_COUNT, "every commander procedure has a row");

constexpr auto kProcedures = MakeProcedures<ZAV_COMMANDER_PROCEDURE_COUNT>(kRows);

}  // namespace

// The record keeps only a pointer into kProcedures, which stays valid because that array has
// static storage duration.
const NdrInterface CommanderRpcInterface = {
    "CommanderRpcInterface",
    {{0x5e3c8a71, 0x2d94, 0x4b6f, {0xa1, 0xc8, 0x39, 0xf0, 0xd7, 0xe2, 0xb6, 0x4a}}, 1, 0},
    kProcedures.data(),
    ZAV_COMMANDER_PROCEDURE_COUNT,
};

const ZavServiceTable CommanderServiceTable = {&CommanderRpcInterface, CClientRpcConnection::CLIENT_TYPE_COMMANDER,
                                               kRows, std::size(kRows)};

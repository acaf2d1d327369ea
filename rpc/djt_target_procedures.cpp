// The transfer-target interface's table: one row per procedure.
#include "rpc/djt_target_procedures.h"

#include "rpc/djt_target_interface_rows.h"

namespace {

using namespace zav_service_rows;

// The rows, generated from rpc/djt_target_interface.idl.
constexpr auto& kRows = zav_djt_target_interface_rows::kRows;

// Both the record's procedures and the service table's rows derive from kRows, so the two
// descriptions keep the same order.
constexpr auto kProcedures = MakeProcedures<ZAV_DJT_TARGET_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface DJTTargetRpcInterface = {
    "DJTTargetRpcInterface",
    {{0x93096610, 0xc6e0, 0x11d4, {0xa9, 0xa2, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0},
    kProcedures.data(),
    ZAV_DJT_TARGET_PROCEDURE_COUNT,
};

// The client type is 11, which is also the row in g_clientEndpoints: pipe \pipe\svsvrdjtif or port
// 4055.
const ZavServiceTable DJTTargetServiceTable = {&DJTTargetRpcInterface, CClientRpcConnection::CLIENT_TYPE_DJT_TARGET,
                                               kRows, std::size(kRows)};

// The voice-response interface's table: one row per procedure.
#include "rpc/vr_procedures.h"

#include "rpc/vr_interface_rows.h"

namespace {

using namespace zav_service_rows;

// The rows, generated from rpc/vr_interface.idl.
constexpr auto& kRows = zav_vr_interface_rows::kRows;

// A row missing or added without the count following it stops the build here.
static_assert(std::size(kRows) == ZAV_VR_PROCEDURE_COUNT, "every voice-response procedure has a row");

constexpr auto kProcedures = MakeProcedures<ZAV_VR_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface VRRpcInterface = {
    "VRRpcInterface",
    {{0x221f8f50, 0x8f17, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 3, 5},
    kProcedures.data(),
    ZAV_VR_PROCEDURE_COUNT,
};

// The tunnel selector is the proxy's own client type, where -1 would mean no tunnel path. The same
// kRows also feed kProcedures, so both ways of calling share one description.
const ZavServiceTable VRServiceTable = {&VRRpcInterface, CClientRpcConnection::CLIENT_TYPE_VR_SERVER, kRows,
                                        std::size(kRows)};

// The job-transfer interface's table: one row per procedure the proxy calls.
#include "rpc/djt_procedures.h"

#include "rpc/djt_interface_rows.h"

namespace {

using namespace zav_service_rows;

// The rows, generated from rpc/djt_interface.idl.
constexpr auto& kRows = zav_djt_interface_rows::kRows;

constexpr auto kProcedures = MakeProcedures<ZAV_DJT_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface DJTRpcInterface = {
    "DJTRpcInterface",
    {{0xfd432370, 0xbce0, 0x11d0, {0x81, 0xc2, 0x00, 0xa0, 0x24, 0x56, 0xc7, 0x9d}}, 2, 0},
    kProcedures.data(),
    ZAV_DJT_PROCEDURE_COUNT,
};

const ZavServiceTable DJTServiceTable = {&DJTRpcInterface, CClientRpcConnection::CLIENT_TYPE_DJT, kRows,
                                         std::size(kRows)};

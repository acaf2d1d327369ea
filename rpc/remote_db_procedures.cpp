// RemoteDBRpcInterface's procedure table: the 21 procedures of its
// description (rpc/remote_db_interface.idl) indexed by number.
#include "rpc/remote_db_procedures.h"

#include <array>

#include "rpc/remote_db_interface_rows.h"

namespace {

constexpr auto kProcedures = zav_service_rows::MakeProcedures<ZAV_REMOTE_DB_PROCEDURE_COUNT>(
    zav_remote_db_interface_rows::kRows);

constexpr bool kIndexedByNumber = [] {
    for (uint16_t i = 0; i < kProcedures.size(); ++i)
        if (kProcedures[i].opnum != i) return false;
    return true;
}();
static_assert(kIndexedByNumber, "RemoteDBRpcInterface's procedures must be indexed by number");

}  // namespace

const NdrInterface RemoteDBRpcInterface = {
    "RemoteDBRpcInterface",
    {{0x644912c7, 0x1d8e, 0x4880, {0x81, 0xb3, 0x7f, 0xa9, 0x9d, 0x67, 0x6a, 0xdf}}, 1, 0},
    kProcedures.data(),
    ZAV_REMOTE_DB_PROCEDURE_COUNT,
};

const ZavInterfaceEndpoint RemoteDBRpcEndpoints[3] = {
    {"ncacn_np", "\\pipe\\zavmediacomm"},
    {"ncacn_ip_tcp", "4060"},
    {"ncacn_spx", "4060"},
};

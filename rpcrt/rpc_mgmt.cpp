// The management interface's table.  Opnums 1, 3 and 4 (statistics, stop,
// principal name) are not offered: the server answers them as out of range.
#include "rpcrt/rpc_mgmt.h"

namespace {

// inq_if_ids([out] rpc_if_id_vector_p_t *vector, [out] error_status_t *status)
constexpr NdrParam kInqIfIdsParams[] = {
    {NDR_POINTER_VECTOR, NDR_OUT, 20, 4, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};
// boolean32 is_server_listening([out] error_status_t *status)
constexpr NdrParam kIsListeningParams[] = {
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};

constexpr NdrProcedure kMgmtProcedures[] = {
    {0, "inq_if_ids", kInqIfIdsParams, 2, false},
    {1, nullptr, nullptr, 0, false},
    {2, "is_server_listening", kIsListeningParams, 1, true},
};

}  // namespace

const NdrInterface kMgmtInterface = {
    "mgmt",
    {{0xafa8bd80, 0x7d8a, 0x11c9, {0xbe, 0xf4, 0x08, 0x00, 0x2b, 0x10, 0x29, 0x89}}, 1, 0},
    kMgmtProcedures,
    3,
};

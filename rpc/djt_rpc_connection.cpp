// The job-transfer proxy's methods: each hands its arguments to the
// services' call pattern with the job-transfer table.
#include "rpc/djt_rpc_connection.h"

#include "rpc/djt_procedures.h"
#include "rpc/service_call.h"

IMPLEMENT_DYNAMIC(CDJTRpcConnection, CClientRpcConnection)

CDJTRpcConnection::CDJTRpcConnection() : CClientRpcConnection(CLIENT_TYPE_DJT, nullptr, nullptr, nullptr) {}

CDJTRpcConnection::~CDJTRpcConnection() = default;


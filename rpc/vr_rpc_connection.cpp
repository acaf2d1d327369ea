// The voice-response proxy's methods: each hands its arguments to the
// services' call pattern with the voice-response table.
#include "rpc/vr_rpc_connection.h"

#include "common/records.h"
#include "rpc/service_call.h"
#include "rpc/vr_procedures.h"

IMPLEMENT_DYNAMIC(CVRRpcConnection, CClientRpcConnection)

CVRRpcConnection::CVRRpcConnection() : CClientRpcConnection(CLIENT_TYPE_VR_SERVER, nullptr, nullptr, nullptr) {}

CVRRpcConnection::~CVRRpcConnection() = default;


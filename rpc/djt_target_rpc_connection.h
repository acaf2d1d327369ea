// CDJTTargetServerRpcConnection: the client of the transfer-target server
// (client type 11).  It registers (the answer is the session token that
// every later call carries), takes job numbers, sends a transfer session's
// data block by block, asks whether a transferred job has been transcribed
// and reads the server's users.  Each method runs the services' call
// pattern (rpc/service_call.h), through the HTTP tunnel when the
// connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

#include "rpc/djt_target_interface_client_types.h"

class ZAV_API CDJTTargetServerRpcConnection : public CClientRpcConnection {
public:
    CDJTTargetServerRpcConnection();
    CDJTTargetServerRpcConnection(const CDJTTargetServerRpcConnection&) = delete;
    ~CDJTTargetServerRpcConnection() override;

    // One method per procedure, as the interface's description
    // (rpc/djt_target_interface.idl) states it.
#include "rpc/djt_target_interface_client_decls.inc"
};

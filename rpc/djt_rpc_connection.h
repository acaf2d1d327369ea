// CDJTRpcConnection: the client of the job-transfer service (client type 3).
// Its methods start a transfer, a validation or a user synchronisation that
// a control block describes, and steer the service's channels and trace;
// each runs the services' call pattern (rpc/service_call.h), through the
// HTTP tunnel when the connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

#include "rpc/djt_interface_client_types.h"

class ZAV_API CDJTRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CDJTRpcConnection)
public:
    CDJTRpcConnection();
    CDJTRpcConnection(const CDJTRpcConnection&) = delete;
    CDJTRpcConnection& operator=(const CDJTRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CDJTRpcConnection() override;

    // One method per procedure, as the interface's description
    // (rpc/djt_interface.idl) states it.
#include "rpc/djt_interface_client_decls.inc"
};

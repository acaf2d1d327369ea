// CVRRpcConnection: the client of the voice-response server (client type
// 2), which runs the telephone dictation channels: channel control, calls,
// prompts and remote dictation.  Each method runs the services' call
// pattern (rpc/service_call.h), through the HTTP tunnel when the
// connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

#include "rpc/vr_interface_client_types.h"

class ZAV_API CVRRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CVRRpcConnection)
public:
    CVRRpcConnection();
    CVRRpcConnection(const CVRRpcConnection&) = delete;
    CVRRpcConnection& operator=(const CVRRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CVRRpcConnection() override;

    // One method per procedure, as the interface's description
    // (rpc/vr_interface.idl) states it.
#include "rpc/vr_interface_client_decls.inc"
};

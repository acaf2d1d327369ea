// CTranscoderRpcConnection: the client of the transcoder service (client
// type 10), which transcodes, encrypts and decrypts files named by path.
// The service has no tunnel path: on a connection configured for HTTP or
// HTTPS every method answers -415 ("Unsupported operation.") without a
// call.  Otherwise each method runs the services' call pattern
// (rpc/service_call.h).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

class ZAV_API CTranscoderRpcConnection : public CClientRpcConnection {
public:
    // The endpoint comes from the endpoint table for type 10 and `protocol`.
    explicit CTranscoderRpcConnection(const char* networkAddress = nullptr, const char* protocol = nullptr);
    CTranscoderRpcConnection(const CTranscoderRpcConnection&) = delete;
    ~CTranscoderRpcConnection() override;

    // One method per procedure, as the interface's description
    // (rpc/transcoder_interface.idl) states it.
#include "rpc/transcoder_interface_client_decls.inc"
};

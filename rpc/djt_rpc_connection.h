// CDJTRpcConnection: the client of the job-transfer service (client type 3).
// Its methods start a transfer, a validation or a user synchronisation that
// a control block describes, and steer the service's channels and trace;
// each runs the services' call pattern (rpc/service_call.h), through the
// HTTP tunnel when the connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

struct _DJTControlBlock;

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

    // Procedures 3, 5 and 9: the block travels whole (632 bytes).
    long ExecuteDigitalJobTransfer(const _DJTControlBlock* block);
    long StartValidation(const _DJTControlBlock* block);
    long SynchronizeUsers(const _DJTControlBlock* block);
    // Procedure 8.
    long DisconnectChannel(DWORD channel);
    // Procedure 6: a kind and a text for the service's sink.
    long SendSinkInformation(short kind, const char* text);
    // Procedure 7.
    long ForceTraceDump();
};

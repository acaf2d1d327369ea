// CServerRpcConnection: the client of the server's main interface.  One
// method per procedure, declared from the interface's description; every
// method runs one call pattern: the HTTP tunnel when the connection uses it,
// otherwise the procedure's stub inside the retry loop that the
// connection's exception handler steers.  The class holds no state of its
// own beyond the base connection's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/call_args.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/server_main_procedures.h"

// The records the methods take (their fields belong to the records' users;
// the connection only carries their memory images).
#include "rpc/main_interface_client_types.h"

class ZAV_API CServerRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CServerRpcConnection)
public:
    CServerRpcConnection();
    CServerRpcConnection(const CServerRpcConnection&) = delete;
    CServerRpcConnection& operator=(const CServerRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CServerRpcConnection() override;

    // Point the connection at the server named under HKLM
    // "SOFTWARE\Orvanta\Sonvale\VR" (or "...\DJT"): 1 when both
    // "ZAVServerAddress" and "ZAVServerProtocol" were read and applied.
    int LoadVRRegistrySettings();
    int LoadDJTRegistrySettings();

    // One method per procedure of the main interface, as its description
    // (rpc/main_interface.idl) states it.
#include "rpc/main_interface_client_decls.inc"

protected:
    // The call pattern for procedure `opnum` with its NDR arguments (args[0]
    // is the token slot when the procedure takes one).  plainSleep: the
    // pause after the handler is a plain sleep rather than the interrupt
    // check.
    long CallMainProcedure(uint16_t opnum, void** args, bool plainSleep = false);

    // Procedure `opnum` with the method's own parameters in the order of its
    // row (the token is added where the row takes one): values are passed
    // by address, pointers as they are.  The row's parameters and delivery
    // say which are out, which holds each count and room, and what a
    // failure leaves (main_delivery.cpp).
    template <typename... A>
    long Call(uint16_t opnum, A... a)
    {
        void* const args[] = {ZavArgSlot(a)..., nullptr};
        return CallDelivering(opnum, args, sizeof...(A));
    }

private:
    long CallDelivering(uint16_t opnum, void* const* callerArgs, size_t count);

    // Calls a procedure whose text parameters 1..count are answers into the
    // caller's buffers: each answer is cut to the length of the text sent.
    long CallTextAnswers(uint16_t opnum, char** texts, size_t count);
    long CallThroughTunnel(const ZavMainProcedure& row, void** args);
    int LoadServiceRegistrySettings(const char* keyPath);
};

// The RPC run time's allocation hooks: blocks from the array allocator.
extern "C" ZAV_API void* MIDL_user_allocate(size_t size);
extern "C" ZAV_API void MIDL_user_free(void* block);

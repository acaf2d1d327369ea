// The three exchanges of a connection through the HTTP tunnel (binding,
// call, release) and the attempt loop they share.  One exchange at a time
// runs on a connection: a second thread waits for the first to end.
#pragma once

#include <cstdarg>
#include <mutex>
#include <vector>

#include "platform/export.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/tunnel_params.h"

class ZAV_API CHttpTunnelExchange {
public:
    // The binding exchange: with request null, the whole exchange with its
    // attempts; with an open request (CHttpTunnelRequest*), its body and
    // reply only.  0 = bound.
    static long Bind(CClientRpcConnection& c, void* request, const char* clientId, const char* sequence);
    // The release exchange of the binding id `binding`; 0 = released.
    // After an exchange of the connection that timed out it waits a second
    // at most, not the connection's whole deadline.
    static long Release(CClientRpcConnection& c, void* binding);
    // Holds the connection's exchange lock: the internet session changes
    // only between exchanges.
    static std::unique_lock<std::mutex> LockSession(CClientRpcConnection& c);
    // One call: the server's result, or a status code.
    static long Call(CClientRpcConnection& c, const char* procedure, int selector,
                     const std::vector<HttpTunnelParam>& params);
    // The same with triples (int direction, void* pointer, int size) as
    // variadic arguments.
    static long CallV(CClientRpcConnection& c, const char* procedure, int selector, int count, va_list args);
    // The same with the triples derived from the procedure's table.
    static long CallByTable(CClientRpcConnection& c, const char* procedure, int selector, const NdrProcedure& proc,
                            void* const* args);
    // How many times the last exchange's loop ran on this thread (tests).
    static int LastAttempts();

private:
    struct Hooks;  // the body and reply of one query
    static long Run(CClientRpcConnection& c, int query, const char* procedure, const Hooks& hooks);
    static long BindLocked(CClientRpcConnection& c, void* request, const char* clientId, const char* sequence);
    static long ReadBindReply(CClientRpcConnection& c, void* request);
};

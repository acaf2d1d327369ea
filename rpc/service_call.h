// The call pattern of the service proxies (job transfer, transfer target,
// transcoder, voice response): each service keeps one table of rows, its
// procedures' NDR parameters and tunnel forms, and every proxy method hands
// its arguments to CallServiceProcedure, which runs the HTTP tunnel when
// the connection uses it, else the stub inside the retry loop that the
// connection's exception handler steers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/export.h"
#include "rpc/call_args.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/ndr_atoms.h"
#include "rpc/server_main_procedures.h"

// One procedure of a service interface.  Parameter 0 is the token slot
// when hasToken is set (the proxies fill it with the connection's token).
// Tunnel descriptors name NDR parameters by index, in the order sent.
struct ZavServiceProcedure {
    uint16_t opnum;
    const char* name;
    const NdrParam* params;
    uint16_t paramCount;
    bool hasToken;
    const char* tunnelName;  // nullptr: the tunnel does not offer the procedure
    const ZavTunnelDescriptor* tunnel;
    uint8_t tunnelCount;
};

// A service interface: its NDR table, its tunnel selector (-1: the proxy
// has no tunnel path) and its rows.
struct ZavServiceTable {
    const NdrInterface* ndr;
    int selector;
    const ZavServiceProcedure* rows;
    size_t rowCount;
};

// A well-known endpoint that an interface's record names.
struct ZavInterfaceEndpoint {
    const char* protocol;
    const char* endpoint;
};

// Options of one call.
enum ZavServiceCallFlags : unsigned {
    // The pause after the handler is a plain sleep rather than the
    // interrupt check (the transfer target's registration).
    kServiceCallPlainSleep = 1,
};

// The call pattern for procedure `opnum` of `table` with its NDR arguments:
// the tunnel's result when the connection uses it (-415 when the service
// has no tunnel path), -9 without an exception handler or binding, else
// the stub's result or the last failed attempt's code.  Out-only values
// are zeroed before the call and again after a failed attempt, and every
// text answered into a caller's buffer ends within that buffer.
ZAV_API long CallServiceProcedure(CClientRpcConnection& c, const ZavServiceTable& table, uint16_t opnum,
                                  void** args, unsigned flags = 0);

ZAV_API const ZavServiceProcedure* FindServiceProcedure(const ZavServiceTable& table, uint16_t opnum);

// The call pattern with a method's own parameters in the order of the row;
// the token slot is added where the row takes one.
template <typename... A>
long CallService(CClientRpcConnection& c, const ZavServiceTable& table, uint16_t opnum, A... a)
{
    const ZavServiceProcedure* row = FindServiceProcedure(table, opnum);
    const bool token = row && row->hasToken;
    DWORD slot = 0;
    void* args[] = {&slot, ZavArgSlot(a)...};
    if (!token && sizeof...(A) == 0) return CallServiceProcedure(c, table, opnum, nullptr);
    return CallServiceProcedure(c, table, opnum, token ? args : args + 1);
}
// The row whose tunnel name is `name`, or nullptr.
ZAV_API const ZavServiceProcedure* FindServiceProcedureByTunnelName(const ZavServiceTable& table, const char* name);

// The services' rows and tables build from the shared atoms.
namespace zav_service_rows {

using namespace zav_ndr_atoms;

}  // namespace zav_service_rows

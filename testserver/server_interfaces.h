// The interfaces the test server offers.  Each interface is a table (its
// procedures) plus handlers; a new interface adds its registration here.
#pragma once

#include "rpcrt/dcerpc_server.h"

// The server's main interface (rpc/main_interface.idl).
// Its procedures are added as their handlers are written; until then every
// opnum answers "operation out of range".
extern const NdrInterface kServerMainInterface;

// Registers every interface, in the order the management interface lists them.
void RegisterServerInterfaces(dcerpc::RpcServer& server);

// The interfaces the test server offers.  Each interface is a table (its
// procedures) plus handlers; a new interface adds its registration here.
#pragma once

#include "rpcrt/dcerpc_server.h"

// The server's main interface (7b71cd10-8e5d-11cf-bece-0020afd01d51 95.1).
// Its procedures are added as their handlers are written; until then every
// opnum answers "operation out of range".
extern const NdrInterface kServerMainInterface;

// Registers every interface, in the order the management interface lists them.
void RegisterServerInterfaces(dcerpc::RpcServer& server);

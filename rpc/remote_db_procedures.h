// The remote database channel's procedure table: the server's remote
// database interface (RemoteDBRpcInterface, used by connections of client
// type 14), generated from its description (rpc/remote_db_interface.idl).
// The channel's client and the test server's handlers read it.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/server_main_procedures.h"

// The procedure numbers and their count, generated from
// rpc/remote_db_interface.idl.
#include "rpc/remote_db_interface_opnums.h"

// The interface 644912c7-1d8e-4880-81b3-7fa99d676adf 1.0.
ZAV_API extern const NdrInterface RemoteDBRpcInterface;

// The well-known endpoints that the interface's record names.
struct ZavInterfaceEndpoint {
    const char* protocol;
    const char* endpoint;
};
ZAV_API extern const ZavInterfaceEndpoint RemoteDBRpcEndpoints[3];

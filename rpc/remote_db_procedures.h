// The remote database channel's procedure table: the server's remote
// database interface (RemoteDBRpcInterface, on the endpoints of client type
// 14), generated from its description (rpc/remote_db_interface.idl).  The
// channel's client and the test server's handlers read it.
#pragma once

#include "rpc/server_main_procedures.h"

// The procedure numbers and their count, the interface's record and the
// well-known endpoints it names (RemoteDBRpcEndpoints), generated from
// rpc/remote_db_interface.idl.
#include "rpc/remote_db_interface_identity.h"

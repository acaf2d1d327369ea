// The test server's remote database interface (client type 14).
#pragma once

#include "rpcrt/dcerpc_server.h"

void RegisterRemoteDbInterface(dcerpc::RpcServer& server);

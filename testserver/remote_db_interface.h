// The test server's remote database interface (client type 14).
#pragma once

#include "platform/dcerpc_server.h"

void RegisterRemoteDbInterface(dcerpc::RpcServer& server);

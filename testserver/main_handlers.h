// The test server's handler families of the main interface.  Each family
// fills the slots of its procedures in the handler table (indexed by
// procedure number) and keeps its own sample state.
#pragma once

#include <vector>

#include "rpcrt/dcerpc_server.h"

void AddJobHandlers(std::vector<dcerpc::RpcHandler>& h);
void AddChannelHandlers(std::vector<dcerpc::RpcHandler>& h);
void AddTransferHandlers(std::vector<dcerpc::RpcHandler>& h);
void AddDatabaseHandlers(std::vector<dcerpc::RpcHandler>& h);

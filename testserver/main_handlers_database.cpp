// The test server's main-interface handlers for the remote database
// channel's statement operations.
#include "testserver/main_handlers.h"

void AddDatabaseHandlers(std::vector<dcerpc::RpcHandler>& /*h*/) {}

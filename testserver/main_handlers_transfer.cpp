// The test server's main-interface handlers for job transfer, library
// transfer, the sibling family, provider roles and profile items.
#include "testserver/main_handlers.h"

void AddTransferHandlers(std::vector<dcerpc::RpcHandler>& /*h*/) {}

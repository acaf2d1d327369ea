// The test server's main-interface handlers for jobs, audio download, locks
// and accession numbers.
#include "testserver/main_handlers.h"

void AddJobHandlers(std::vector<dcerpc::RpcHandler>& /*h*/) {}

// The test server's remote database interface: its statement operations
// run on the server's SQL sessions.
#include "testserver/remote_db_interface.h"

void RegisterRemoteDbInterface(dcerpc::RpcServer& /*server*/) {}

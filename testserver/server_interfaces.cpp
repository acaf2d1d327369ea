// Registration of the test server's interfaces.
#include "testserver/server_interfaces.h"

#include "testserver/main_interface.h"
#include "testserver/remote_db_interface.h"
#include "testserver/service_interfaces.h"
#include "testserver/test_interfaces.h"

// Holds the main interface's table and registers the main, RPC test, remote database and service
// interfaces on one server, in that order.
const NdrInterface kServerMainInterface = ServerMainTestInterface();

void RegisterServerInterfaces(dcerpc::RpcServer& server)
{
    RegisterMainInterface(server);
    RegisterRpcTestInterfaces(server);
    RegisterRemoteDbInterface(server);
    RegisterServiceInterfaces(server);
}

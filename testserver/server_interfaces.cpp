// Registration of the test server's interfaces.
#include "testserver/server_interfaces.h"

#include "testserver/main_interface.h"
#include "testserver/test_interfaces.h"

const NdrInterface kServerMainInterface = {
    "ServerMainRpcInterface",
    {{0x7b71cd10, 0x8e5d, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 95, 1},
    nullptr,
    0,
};

void RegisterServerInterfaces(dcerpc::RpcServer& server)
{
    RegisterMainInterface(server);
    RegisterRpcTestInterfaces(server);
}

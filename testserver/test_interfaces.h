// Test equipment of the bundled test server: two small interfaces of our
// own (not of the system's server) that exercise the RPC run time: scalars,
// strings, arrays in both directions, records, unique pointers, concurrent
// calls and raised failures.
#pragma once

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ndr_engine.h"

struct TestRecord {
    uint32_t id;
    uint16_t a;
    uint16_t b;
    double value;
    char name[16];
};
static_assert(sizeof(TestRecord) == 32);

// The procedure numbers and the records kRpcTestInterface and
// kRpcTestSecondInterface, generated from testserver/test_interface.idl and
// testserver/test_second_interface.idl.
#include "testserver/test_interface_identity.h"
#include "testserver/test_second_interface_identity.h"

// Registers both test interfaces with their handlers.
void RegisterRpcTestInterfaces(dcerpc::RpcServer& server);
// Ends the waits of the silent procedure at once (the server is stopping).
void StopRpcTestInterfaces();

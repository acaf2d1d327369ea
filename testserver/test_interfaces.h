// Test equipment of the bundled test server: two small interfaces of our
// own (not of the system's server) that exercise the RPC run time: scalars,
// strings, arrays in both directions, records, unique pointers, concurrent
// calls and raised failures.
#pragma once

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ndr_engine.h"

extern const NdrInterface kRpcTestInterface;        // 5c2e7a1e-3b6f-4d0a-9c1e-7e57ed000001 1.0
extern const NdrInterface kRpcTestSecondInterface;  // 5c2e7a1e-3b6f-4d0a-9c1e-7e57ed000002 1.0

enum RpcTestOpnum : uint16_t {
    kTestAdd = 0,         // (in u32 a, in u32 b, out u32 sum) -> 0
    kTestEchoBlock = 1,   // (in u32 n, in u8 data[n], out u8 echoed[n]) -> byte sum
    kTestFetchBlock = 2,  // (in u32 n, out u8 block[n]) -> 0; block[i] = (i * 7) & 0xff
    kTestEchoText = 3,    // (in string text, in u32 cap, out string upper[cap]) -> length
    kTestRecord = 4,      // (in-out TestRecord, in-out unique u32, in u64, out u64) -> 0
    kTestRendezvous = 5,  // (in u32 parties, out u32 met) -> 0; waits up to 10 s for the others
    kTestRaise = 6,       // (in u32 code) raises code
    kTestSilent = 7,      // (in u32 seconds) -> 0; answers only after that long (at most 60 s)
};

struct TestRecord {
    uint32_t id;
    uint16_t a;
    uint16_t b;
    double value;
    char name[16];
};
static_assert(sizeof(TestRecord) == 32);

// Registers both test interfaces with their handlers.
void RegisterRpcTestInterfaces(dcerpc::RpcServer& server);
// Ends the waits of the silent procedure at once (the server is stopping).
void StopRpcTestInterfaces();

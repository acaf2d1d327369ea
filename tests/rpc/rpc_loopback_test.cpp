// Calls through our client and server run times on loopback: round trips,
// fragments both ways, two interfaces on one association, two threads at
// once, faults mapped to codes, lost and refused connections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/rpc_mgmt.h"
#include "rpcrt/rpc_runtime.h"
#include "rpcrt/uuid_util.h"
#include "platform/seh.h"
#include "rpc/server_main_procedures.h"
#include "testserver/server_interfaces.h"
#include "testserver/test_interfaces.h"

namespace {

// A server on a free port of 127.0.0.1 with the test server's interfaces.
class LoopbackServer {
public:
    // With `maxFrag` 0 the server keeps its own fragment size. Interfaces, faults and fragment
    // size are all set before Start, so they already hold for the first connection.
    explicit LoopbackServer(const dcerpc::FaultInjection& faults = {}, uint16_t maxFrag = 0)
    {
        RegisterServerInterfaces(server);
        server.SetFaults(faults);
        if (maxFrag) server.SetMaxFragment(maxFrag);
        EXPECT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
        server.Start();
    }
    std::string Binding() const { return "ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]"; }
    dcerpc::RpcServer server;
    uint16_t port = 0;
};

// Owns one binding and frees it at the end of the scope; pass `h` on, not a copy of the Handle, or
// the binding would be freed twice. Creating it does not contact the server: the binding to a
// closed port below is made without error and fails only when called.
struct Handle {
    explicit Handle(const std::string& binding)
    {
        EXPECT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(binding.c_str()), &h), 0);
    }
    ~Handle()
    {
        if (h) RpcBindingFree(&h);
    }
    RPC_BINDING_HANDLE h = nullptr;
};

// Returns a failure as a value, where NdrClientCall raises it through the thread's translator, so
// tests that expect an error code use this one. The procedure's own return value goes to `ret`, or
// is dropped if that is null.
uint32_t CallStatus(RPC_BINDING_HANDLE h, const NdrInterface& iface, uint16_t opnum, void** args,
                    uint32_t* ret = nullptr)
{
    uint32_t r = 0;
    return NdrClientCallStatus(h, iface, opnum, args, ret ? ret : &r);
}

TEST(RpcLoopback, smallCallsRoundTrip)
{
    LoopbackServer s;
    Handle b(s.Binding());
    uint32_t x = 40, y = 2, sum = 0;
    void* add[] = {&x, &y, &sum};
    EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestAdd, add), 0u);
    EXPECT_EQ(sum, 42u);

    char text[] = "dictation";
    uint32_t cap = 5;
    char upper[5] = {};
    void* echo[] = {text, &cap, upper};
    // The return value is the full length of "dictation", 9, although only four letters and the
    // terminator fit in the five bytes offered.
    EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestEchoText, echo), 9u);
    EXPECT_STREQ(upper, "DICT");  // cut to the caller's buffer by the server

    TestRecord r{};
    r.id = 9;
    r.a = 1;
    r.b = 2;
    r.value = 2.25;
    std::strcpy(r.name, "job");
    uint32_t counter = 5;
    // 2 to the power of 40 does not fit in 32 bits, so a hyper cut to its lower half would show.
    uint64_t big = 1ull << 40, bigOut = 0;
    void* rec[] = {&r, &counter, &big, &bigOut};
    // The record is passed in and out through the same memory: the server adds one to the id,
    // swaps `a` and `b` and doubles the value. The second call below therefore starts from id 10
    // and ends at 11.
    EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestRecord, rec), 0u);
    EXPECT_EQ(r.id, 10u);
    EXPECT_EQ(r.a, 2);
    EXPECT_EQ(r.b, 1);
    EXPECT_EQ(r.value, 4.5);
    EXPECT_STREQ(r.name, "job");
    EXPECT_EQ(counter, 6u);
    EXPECT_EQ(bigOut, (1ull << 40) + 1);
    // The counter is a unique pointer and may be null, unlike a reference argument, whose null is
    // refused.
    void* recNull[] = {&r, nullptr, &big, &bigOut};
    EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestRecord, recNull), 0u);
    EXPECT_EQ(r.id, 11u);
}

// Fragment sizes: the default, and the smallest each side may ask for.
class RpcFragments : public ::testing::TestWithParam<std::pair<uint16_t, uint16_t>> {};

// The pair holds the server's fragment size, then the client's; 0 leaves that side's default.
TEST_P(RpcFragments, largeBlocksTravelBothWays)
{
    LoopbackServer s({}, GetParam().first);
    Handle b(s.Binding());
    if (GetParam().second) RpcBindingSetTransport(b.h, 0, GetParam().second);
    // Fragment sizes are 16-bit numbers, so 100000 bytes have to be split whatever the setting.
    for (uint32_t n : {0u, 1u, 5815u, 5816u, 20000u, 100000u}) {
        // The extra byte keeps data() non-null when n is 0 and, in `out`, serves as a guard: it
        // must still be 0xEE afterwards.
        std::vector<uint8_t> in(n + 1), out(n + 1, 0xEE);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) {
            in[i] = uint8_t(i * 31 + 7);
            sum += in[i];
        }
        void* args[] = {&n, in.data(), out.data()};
        // The server returns the sum of the bytes it received, which checks the request on its
        // own; comparing the arrays then checks the response.
        EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestEchoBlock, args), sum) << n;
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + n, out.begin())) << n;
        EXPECT_EQ(out[n], 0xEE) << "written past the buffer at " << n;
    }
    uint32_t n = 32768;
    std::vector<uint8_t> block(n);
    void* fetch[] = {&n, block.data()};
    EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestFetchBlock, fetch), 0u);
    // The last byte of the block is 32767 * 7 = 229369, which is 249 after the cut to eight bits.
    EXPECT_EQ(block[32767], uint8_t(32767 * 7));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RpcFragments,
                         ::testing::Values(std::make_pair(uint16_t(0), uint16_t(0)),
                                           std::make_pair(uint16_t(1432), uint16_t(0)),
                                           std::make_pair(uint16_t(0), uint16_t(1432))),
                         [](const auto& p) { return "server" + std::to_string(p.param.first) + "client" + std::to_string(p.param.second); });

TEST(RpcLoopback, twoInterfacesShareOneAssociation)
{
    LoopbackServer s;
    Handle b(s.Binding());
    uint32_t x = 21, y = 0, sum = 0;
    void* twice[] = {&x, &y};
    void* add[] = {&x, &x, &sum};
    // The first round introduces each interface to the association and the later rounds use them
    // again in turn; the count of one below shows that no switch opened another connection.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(NdrClientCall(b.h, kRpcTestInterface, kTestAdd, add), 0u);
        EXPECT_EQ(NdrClientCall(b.h, kRpcTestSecondInterface, 0, twice), 0u);
        EXPECT_EQ(RpcMgmtIsServerListening(b.h), 0);
    }
    EXPECT_EQ(sum, 42u);
    EXPECT_EQ(y, 42u);
    EXPECT_EQ(s.server.connectionCount(), 1u);
}

TEST(RpcLoopback, twoThreadsCallAtOnceOnOneBinding)
{
    LoopbackServer s;
    Handle b(s.Binding());
    uint32_t met[2] = {};
    auto meet = [&](int i) {
        // Each thread has its own argument array and its own slot in `met`, so only the binding is
        // shared.
        uint32_t parties = 2;
        void* args[] = {&parties, &met[i]};
        EXPECT_EQ(CallStatus(b.h, kRpcTestInterface, kTestRendezvous, args), 0u);
    };
    std::thread t1(meet, 0), t2(meet, 1);
    t1.join();
    t2.join();
    // Each call saw the other one inside the server.
    EXPECT_EQ(met[0], 2u);
    EXPECT_EQ(met[1], 2u);
    // The two overlapping calls on one binding took a connection each, in contrast to the calls
    // made in turn above.
    EXPECT_EQ(s.server.connectionCount(), 2u);
}

TEST(RpcLoopback, managementListsTheServersInterfaces)
{
    LoopbackServer s;
    Handle b(s.Binding());
    RPC_IF_ID_VECTOR* v = nullptr;
    // An ASSERT, because the vector is dereferenced right after.
    ASSERT_EQ(RpcMgmtInqIfIds(b.h, &v), 0);
    ASSERT_GE(v->Count, 3u);  // the main and test interfaces first, then the services
    EXPECT_EQ(FormatUuid(v->IfId[0]->Uuid), FormatUuid(ServerMainRpcInterface.syntax.uuid));
    EXPECT_EQ(v->IfId[0]->VersMajor, ServerMainRpcInterface.syntax.major);
    EXPECT_EQ(v->IfId[0]->VersMinor, ServerMainRpcInterface.syntax.minor);
    EXPECT_TRUE(v->IfId[1]->Uuid == kRpcTestInterface.syntax.uuid);
    RpcIfIdVectorFree(&v);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(RpcMgmtIsServerListening(b.h), 0);
}

struct FaultCase {
    const char* name;
    // The procedure that the server answers with `faultStatus`; -1 in the rows where the handler
    // itself raises the error.
    int faultOpnum;
    uint32_t faultStatus;
    uint16_t opnum;
    uint32_t raise;  // argument of TestRaise
    // What the client reports, which may differ from the status sent: 0x1C010002 arrives as
    // RPC_S_PROCNUM_OUT_OF_RANGE, while codes that are already Windows ones pass unchanged.
    uint32_t expected;
};

class RpcFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RpcFaults, mapToWindowsCodes)
{
    const FaultCase& c = GetParam();
    dcerpc::FaultInjection f;
    f.faultOpnum = c.faultOpnum;
    f.faultStatus = c.faultStatus;
    LoopbackServer s(f);
    Handle b(s.Binding());
    uint32_t code = c.raise, x = 1, sum = 0;
    void* raise[] = {&code};
    void* add[] = {&x, &x, &sum};
    // The argument array must fit the procedure, as its entries are read by position: TestRaise
    // takes one, TestAdd three.
    EXPECT_EQ(CallStatus(b.h, kRpcTestInterface, c.opnum, c.opnum == kTestRaise ? raise : add), c.expected);
    // The association survives a fault.
    f.faultOpnum = -1;
    EXPECT_EQ(RpcMgmtIsServerListening(b.h), 0);
    // Still one connection after a second call, so the fault did not make the client reconnect.
    EXPECT_EQ(s.server.connectionCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RpcFaults,
    ::testing::Values(FaultCase{"injected1726", kTestAdd, RPC_S_CALL_FAILED, kTestAdd, 0, RPC_S_CALL_FAILED},
                      FaultCase{"injectedTooBusy", kTestAdd, RPC_S_SERVER_TOO_BUSY, kTestAdd, 0, RPC_S_SERVER_TOO_BUSY},
                      FaultCase{"ncaOpRange", kTestAdd, 0x1C010002, kTestAdd, 0, RPC_S_PROCNUM_OUT_OF_RANGE},
                      FaultCase{"ncaUnknownInterface", kTestAdd, 0x1C010003, kTestAdd, 0, RPC_S_UNKNOWN_IF},
                      FaultCase{"raisedByHandler", -1, 0, kTestRaise, 1783, RPC_X_BAD_STUB_DATA},
                      FaultCase{"raisedAccessDenied", -1, 0, kTestRaise, 5, 5}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RpcLoopback, serverAnswersUnknownOpnumAndInterfaceAndBadStub)
{
    LoopbackServer s;
    Handle b(s.Binding());
    std::vector<uint8_t> response;
    // RpcRawCall sends the stub bytes as given, without the client's marshalling, so requests that
    // our own client would not build reach the server's checks.
    EXPECT_EQ(RpcRawCall(b.h, kRpcTestInterface.syntax, 99, {}, &response), RPC_S_PROCNUM_OUT_OF_RANGE);
    dcerpc::SyntaxId unknown = kRpcTestInterface.syntax;
    // Flipping one bit gives an id that differs from the registered one in nothing else.
    unknown.uuid.Data1 ^= 1;
    EXPECT_EQ(RpcRawCall(b.h, unknown, 0, {}, &response), RPC_S_UNKNOWN_IF);
    // EchoBlock claiming 1000 bytes with 4 on the wire.
    std::vector<uint8_t> stub = {0xe8, 3, 0, 0, 0xe8, 3, 0, 0, 1, 2, 3, 4};
    // Both the size argument and the array count read 0x3E8 = 1000, so they agree with each other;
    // the refusal comes from the 996 bytes that are not there.
    EXPECT_EQ(RpcRawCall(b.h, kRpcTestInterface.syntax, kTestEchoBlock, stub, &response), RPC_X_BAD_STUB_DATA);
    // The main interface has no procedures yet: every opnum is out of range.
    EXPECT_EQ(RpcRawCall(b.h, kServerMainInterface.syntax, 0, {}, &response), RPC_S_PROCNUM_OUT_OF_RANGE);
    EXPECT_EQ(RpcMgmtIsServerListening(b.h), 0);
}

TEST(RpcLoopback, lostAndRefusedConnections)
{
    // A port nobody listens on.
    uint16_t closedPort = 0;
    {
        dcerpc::Socket probe;
        ASSERT_EQ(dcerpc::ListenTcp("127.0.0.1", 0, &probe, &closedPort), 0u);
    }
    Handle refused("ncacn_ip_tcp:127.0.0.1[" + std::to_string(closedPort) + "]");
    // The closed port shows up only here, at the first call.
    EXPECT_EQ(RpcMgmtIsServerListening(refused.h), int32_t(RPC_S_SERVER_UNAVAILABLE));

    dcerpc::FaultInjection resetting;
    resetting.refuse = true;
    LoopbackServer reset(resetting);
    Handle r(reset.Binding());
    EXPECT_EQ(RpcMgmtIsServerListening(r.h), int32_t(RPC_S_SERVER_UNAVAILABLE));

    dcerpc::FaultInjection dropping;
    dropping.dropAfter = 1;
    LoopbackServer drop(dropping);
    Handle d(drop.Binding());
    EXPECT_EQ(RpcMgmtIsServerListening(d.h), 0);
    // The first call was answered before the connection dropped. This one may have reached the
    // server, so the code does not promise that it was not executed.
    EXPECT_EQ(RpcMgmtIsServerListening(d.h), int32_t(RPC_S_CALL_FAILED));

    dcerpc::FaultInjection alter;
    alter.dropAlterContext = true;
    LoopbackServer a(alter);
    Handle h(a.Binding());
    EXPECT_EQ(RpcMgmtIsServerListening(h.h), 0);
    uint32_t x = 1, y = 0;
    void* twice[] = {&x, &y};
    // Here the connection is lost while the second interface is being negotiated, before the
    // request itself could go out, so the code can say that the call did not execute.
    EXPECT_EQ(CallStatus(h.h, kRpcTestSecondInterface, 0, twice), RPC_S_CALL_FAILED_DNE);
}

struct TranslatedFault {
    unsigned code;
};
// Turns the raised code into a C++ exception, so that the test can catch it and read the number.
void ThrowTranslated(unsigned code, EXCEPTION_POINTERS*) { throw TranslatedFault{code}; }

TEST(RpcLoopback, failuresAreRaisedThroughTheThreadsTranslator)
{
    LoopbackServer s;
    Handle b(s.Binding());
    // The translator belongs to the thread and outlives this test, so the previous one is kept and
    // put back at the end.
    auto previous = _set_se_translator(ThrowTranslated);
    uint32_t code = RPC_S_SERVER_TOO_BUSY;
    void* raise[] = {&code};
    try {
        NdrClientCall(b.h, kRpcTestInterface, kTestRaise, raise);
        // Reached only if the call returned normally, which would mean that the failure was not
        // raised.
        ADD_FAILURE() << "no exception";
    } catch (const TranslatedFault& f) {
        EXPECT_EQ(f.code, RPC_S_SERVER_TOO_BUSY);
    }
    uint32_t x = 1;
    // This error arises on the client while marshalling, before anything is sent, yet must take
    // the same way through the translator as the server's fault above.
    void* nullRef[] = {&x, &x, nullptr};
    try {
        NdrClientCall(b.h, kRpcTestInterface, kTestAdd, nullRef);
        ADD_FAILURE() << "no exception";
    } catch (const TranslatedFault& f) {
        EXPECT_EQ(f.code, RPC_X_NULL_REF_POINTER);
    }
    _set_se_translator(previous);
}

TEST(RpcLoopback, localPipeStandsForNamedPipe)
{
    // The process id keeps test runs in parallel from using the same pipe name.
    std::string pipe = "\\pipe\\rpctest" + std::to_string(::getpid());
    dcerpc::RpcServer server;
    RegisterServerInterfaces(server);
    ASSERT_EQ(server.ListenPipe(pipe), 0u);
    server.Start();
    Handle b("ncacn_np:[" + pipe + "]");
    uint32_t x = 20, y = 22, sum = 0;
    void* add[] = {&x, &y, &sum};
    EXPECT_EQ(CallStatus(b.h, kRpcTestInterface, kTestAdd, add), 0u);
    EXPECT_EQ(sum, 42u);
    server.Stop();
    // After Stop the call has to fail, but the test leaves open with which code.
    EXPECT_NE(RpcMgmtIsServerListening(b.h), 0);
}

}  // namespace

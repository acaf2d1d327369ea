// Protocol checks against peers that break the rules: fragments of two
// calls mixed, a reassembled request over the cap, a response carrying
// another call's id.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <thread>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "testserver/server_interfaces.h"
#include "testserver/test_interfaces.h"

namespace {

using namespace dcerpc;

// A raw association with the test server: bound to the test interface.
class RawClient {
public:
    // EXPECT rather than ASSERT, since a fatal assertion returns from its function and does not
    // compile in a constructor. A failed connect or bind is recorded and the test body still runs.
    explicit RawClient(uint16_t port)
    {
        EXPECT_EQ(ConnectTcp("127.0.0.1", port, 5000, &sock), 0u);
        BindBody bind;
        bind.contexts.push_back({0, kRpcTestInterface.syntax, {kNdr20Syntax}});
        // The bind uses call id 1, so the tests number their requests from 2.
        EXPECT_TRUE(sock.SendAll(EncodeBind(kBind, 1, bind)));
        Header h;
        std::vector<uint8_t> pdu;
        EXPECT_EQ(ReadPdu(sock, 0xFFFF, &h, &pdu), ReadResult::kOk);
        EXPECT_EQ(h.type, kBindAck);
    }
    // The fault status of the next PDU, or 0 when it is not a fault.
    uint32_t NextFault()
    {
        Header h;
        std::vector<uint8_t> pdu;
        // A failed read gives 0 as well, so callers compare with the status they expect rather
        // than test for non-zero.
        if (ReadPdu(sock, 0xFFFF, &h, &pdu) != ReadResult::kOk || h.type != kFault) return 0;
        ResponseFields f;
        // The decoder takes the bytes after the common header, while the buffer holds the PDU from
        // its start.
        DecodeResponse(h, pdu.data() + kHeaderSize, pdu.size() - kHeaderSize, &f);
        return f.status;
    }
    Socket sock;
};

class ProtocolServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Interfaces are registered before the server starts, so a client's first bind already
        // finds them.
        RegisterServerInterfaces(server);
        // Port 0 lets the system pick a free port, which comes back in the fixture's field.
        ASSERT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
        server.Start();
    }
    RpcServer server;
    uint16_t port = 0;
};

TEST_F(ProtocolServer, fragmentOfAnotherCallIsAProtocolError)
{
    RawClient c(port);
    uint8_t stub[8] = {};
    // Call 2 is left open: its first fragment lacks the last-fragment flag, so the server must
    // expect more of the same call.
    ASSERT_TRUE(c.sock.SendAll(EncodeRequestFragment(2, kFlagFirstFrag, 16, 0, kTestEchoBlock, stub, 8)));
    ASSERT_TRUE(c.sock.SendAll(EncodeRequestFragment(3, kFlagLastFrag, 8, 0, kTestEchoBlock, stub, 8)));
    EXPECT_EQ(c.NextFault(), kNcaProtocolError);
    Header h;
    std::vector<uint8_t> pdu;
    EXPECT_EQ(ReadPdu(c.sock, 0xFFFF, &h, &pdu), ReadResult::kClosed);  // the server ends the association
}

TEST_F(ProtocolServer, requestOverTheReassemblyCapIsRefused)
{
    RawClient c(port);
    std::vector<uint8_t> stub(kDefaultMaxFrag - kRequestHeaderSize, 0);
    uint32_t fault = 0;
    size_t sent = 0;
    ASSERT_TRUE(c.sock.SendAll(EncodeRequestFragment(2, kFlagFirstFrag, 0, 0, kTestEchoBlock, stub.data(), stub.size())));
    sent += stub.size();
    // No fragment carries the last flag, so the refusal has to come from the accumulated size and
    // not from a finished request. The loop stops at the first total above the cap.
    while (sent <= kMaxStubSize) {
        // The server may close while fragments are still being sent. A failed send is therefore no
        // test failure, only the moment to read the fault.
        if (!c.sock.SendAll(EncodeRequestFragment(2, 0, 0, 0, kTestEchoBlock, stub.data(), stub.size()))) break;
        sent += stub.size();
    }
    fault = c.NextFault();
    EXPECT_EQ(fault, kNcaProtocolError);
}

TEST(RpcProtocol, responseWithAnotherCallIdFailsTheCall)
{
    Socket listener;
    uint16_t port = 0;
    ASSERT_EQ(ListenTcp("127.0.0.1", 0, &listener, &port), 0u);
    std::thread peer([&] {
        int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        Socket s(fd);
        Header h;
        std::vector<uint8_t> pdu;
        if (ReadPdu(s, 0xFFFF, &h, &pdu) != ReadResult::kOk) return;
        BindAckBody ack;
        ack.secondaryAddress = std::to_string(port);
        ack.results.push_back({0, 0, kNdr20Syntax});
        // The bind is answered under its own call id, so the association is good and only the
        // later response is wrong.
        s.SendAll(EncodeBindAck(kBindAck, h.callId, ack));
        if (ReadPdu(s, 0xFFFF, &h, &pdu) != ReadResult::kOk) return;
        // Little-endian 42 followed by a zero return value. A client that ignored the id would
        // store 42 in the sum, which the check for 0 would catch.
        uint8_t stub[8] = {0x2a, 0, 0, 0, 0, 0, 0, 0};
        // First and last flags together make a complete response, leaving the id as the only thing
        // wrong: a request with id 2 would be answered as 9.
        s.SendAll(EncodeResponseFragment(h.callId + 7, kFlagFirstFrag | kFlagLastFrag, 8, 0, stub, 8));
        ReadPdu(s, 0xFFFF, &h, &pdu);  // until the client closes
    });
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]";
    RPC_BINDING_HANDLE b = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &b), 0);
    uint32_t x = 1, y = 1, sum = 0, ret = 0;
    void* args[] = {&x, &y, &sum};
    EXPECT_EQ(NdrClientCallStatus(b, kRpcTestInterface, kTestAdd, args, &ret), RPC_S_PROTOCOL_ERROR);
    EXPECT_EQ(sum, 0u);
    RpcBindingFree(&b);  // closes the association, which ends the peer
    peer.join();
}

}  // namespace

// Answers held to their shape: a peer on loopback answers true answers
// bent one way each (an array count lowered or 0, bytes after the last
// value, a later fragment flagged first, on the copied and on the placed
// receiving path); each is refused with 1783 or 1728 and leaves every out
// value as the caller had it.  A count the server lowers within the
// caller's room (fewer voice paths than asked) is still a good answer.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rpc/server_main_procedures.h"
#include "rpc/server_rpc_connection.h"
#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "support/testserver_process.h"
#include "testserver/test_interfaces.h"

namespace {

using namespace dcerpc;

// A raw DCE/RPC responder: one association, every bind accepted, every
// request answered with the bytes `answer` makes of its call id and stub.
class CraftedPeer {
public:
    using Answer = std::function<std::vector<uint8_t>(uint32_t callId, const std::vector<uint8_t>& stub)>;
    explicit CraftedPeer(Answer answer) : answer_(std::move(answer))
    {
        EXPECT_EQ(ListenTcp("127.0.0.1", 0, &listener_, &port_), 0u);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CraftedPeer() { thread_.join(); }
    uint16_t port() const { return port_; }

private:
    void Serve()
    {
        pollfd p{listener_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return;  // no client came: the test fails on its own
        int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        Socket s(fd);
        s.SetTimeoutMs(20000);
        std::vector<uint8_t> stub;
        for (;;) {
            Header h;
            std::vector<uint8_t> pdu;
            if (ReadPdu(s, 0xFFFF, &h, &pdu) != ReadResult::kOk) return;  // the client closed
            if (h.type == kBind || h.type == kAlterContext) {
                BindAckBody ack;
                ack.secondaryAddress = h.type == kBind ? std::to_string(port_) : "";
                ack.results.push_back({0, 0, kNdr20Syntax});
                if (!s.SendAll(EncodeBindAck(h.type == kBind ? kBindAck : kAlterContextResp, h.callId, ack))) return;
                continue;
            }
            if (h.type != kRequest) return;
            if (h.flags & kFlagFirstFrag) stub.clear();
            stub.insert(stub.end(), pdu.begin() + kRequestHeaderSize, pdu.begin() + (h.fragLength - h.authLength));
            if (!(h.flags & kFlagLastFrag)) continue;
            if (!s.SendAll(answer_(h.callId, stub))) return;
        }
    }

    Answer answer_;
    Socket listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

void PutU32(std::vector<uint8_t>* v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}
void SetU32At(std::vector<uint8_t>* v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) (*v)[at + i] = uint8_t(x >> (8 * i));
}

// The test interface's FetchBlock(n) answered truly: the array of n bytes
// (i * 7), padded to 4, then the status 0.  Its count stands at 0.
std::vector<uint8_t> TrueFetchBlock(uint32_t n)
{
    std::vector<uint8_t> v;
    PutU32(&v, n);
    for (uint32_t i = 0; i < n; ++i) v.push_back(uint8_t(i * 7));
    while (v.size() % 4) v.push_back(0);
    PutU32(&v, 0);
    return v;
}

// The main interface's GetVoicePathCount asked with room 5, answered
// truly by a server of three paths: the count 3 (in/out), the array of 3
// ids, the status 0.  The array's count stands at 4.
std::vector<uint8_t> TrueVoicePaths()
{
    std::vector<uint8_t> v = {3, 0, 0, 0};
    PutU32(&v, 3);
    for (uint32_t id : {11u, 12u, 13u}) PutU32(&v, id);
    PutU32(&v, 0);
    return v;
}

enum class Call { kFetchSmall, kFetchLarge, kVoicePaths };
constexpr uint32_t kSmall = 8;
constexpr uint32_t kLarge = 16384;  // past the size that is received straight into place
// Stub bytes per fragment of the large answer: a full fragment of the
// peer's size (bind_ack's 5840) less its header, a multiple of 8, as the
// run time lays out a large answer it receives in place.
constexpr size_t kChunk = (kDefaultMaxFrag - kResponseHeaderSize) & ~size_t(7);

enum class Bend { kNone, kCountLowered, kCountZero, kTrailingBytes, kLaterFragmentFlaggedFirst };

struct ShapeCase {
    const char* name;
    Call call;
    Bend bend;
    uint32_t status;  // what the call gives
};

std::vector<uint8_t> TrueAnswer(Call call)
{
    switch (call) {
    case Call::kFetchSmall: return TrueFetchBlock(kSmall);
    case Call::kFetchLarge: return TrueFetchBlock(kLarge);
    case Call::kVoicePaths: return TrueVoicePaths();
    }
    return {};
}

// The answer's bytes on the wire: the stub bent as the case says, in
// fragments (two for the small answers, kChunk each for the large one).
std::vector<uint8_t> Wire(const ShapeCase& c, uint32_t callId)
{
    std::vector<uint8_t> stub = TrueAnswer(c.call);
    const size_t countAt = c.call == Call::kVoicePaths ? 4 : 0;
    const uint32_t count = c.call == Call::kVoicePaths ? 3 : c.call == Call::kFetchSmall ? kSmall : kLarge;
    if (c.bend == Bend::kCountLowered) SetU32At(&stub, countAt, count - 1);
    if (c.bend == Bend::kCountZero) SetU32At(&stub, countAt, 0);
    if (c.bend == Bend::kTrailingBytes) PutU32(&stub, 0);
    const size_t piece = c.call == Call::kFetchLarge ? kChunk : (stub.size() / 2 + 7) / 8 * 8;
    std::vector<uint8_t> wire;
    for (size_t at = 0; at < stub.size(); at += piece) {
        const size_t n = std::min(piece, stub.size() - at);
        uint8_t flags = at == 0 || c.bend == Bend::kLaterFragmentFlaggedFirst ? kFlagFirstFrag : 0;
        if (at + n == stub.size()) flags |= kFlagLastFrag;
        std::vector<uint8_t> f = EncodeResponseFragment(callId, flags, uint32_t(stub.size() - at), 0, stub.data() + at, n);
        wire.insert(wire.end(), f.begin(), f.end());
    }
    return wire;
}

class AnswerShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AnswerShape, isRefusedWithNothingDelivered)
{
    const ShapeCase& c = GetParam();
    CraftedPeer peer([&](uint32_t callId, const std::vector<uint8_t>&) { return Wire(c, callId); });
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(peer.port()) + "]";
    RPC_BINDING_HANDLE b = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &b), 0);
    constexpr uint32_t kUntouched = 0xEEEEEEEEu;
    uint32_t ret = kUntouched;
    if (c.call == Call::kVoicePaths) {
        uint32_t token = 1;
        uint8_t count = 5;
        uint32_t ids[5] = {};
        void* args[] = {&token, &count, ids};
        EXPECT_EQ(NdrClientCallStatus(b, ServerMainRpcInterface, kOpGetVoicePathCount, args, &ret), c.status);
        if (c.status == 0) {
            EXPECT_EQ(ret, 0u);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(std::vector<uint32_t>(ids, ids + 5), (std::vector<uint32_t>{11, 12, 13, 0, 0}));
        } else {
            EXPECT_EQ(ret, kUntouched);
            EXPECT_EQ(count, 5) << "the caller's count stays";
            EXPECT_EQ(std::vector<uint32_t>(ids, ids + 5), std::vector<uint32_t>(5, 0));
        }
    } else {
        uint32_t n = c.call == Call::kFetchSmall ? kSmall : kLarge;
        std::vector<uint8_t> block(n, 0);
        void* args[] = {&n, block.data()};
        EXPECT_EQ(NdrClientCallStatus(b, kRpcTestInterface, kTestFetchBlock, args, &ret), c.status);
        if (c.status == 0) {
            EXPECT_EQ(ret, 0u);
            size_t wrong = 0;
            for (uint32_t i = 0; i < n; ++i) wrong += block[i] != uint8_t(i * 7);
            EXPECT_EQ(wrong, 0u);
        } else {
            EXPECT_EQ(ret, kUntouched);
            EXPECT_EQ(std::count(block.begin(), block.end(), 0), std::ptrdiff_t(n)) << "no byte of the answer stays";
        }
    }
    RpcBindingFree(&b);  // closes the association, which ends the peer
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerShape,
    ::testing::Values(
        // The true answers, to show that the bends alone are refused.
        ShapeCase{"fetchTrue", Call::kFetchSmall, Bend::kNone, 0},
        ShapeCase{"placedTrue", Call::kFetchLarge, Bend::kNone, 0},
        ShapeCase{"voicePathsTrue", Call::kVoicePaths, Bend::kNone, 0},
        ShapeCase{"fetchCountLowered", Call::kFetchSmall, Bend::kCountLowered, RPC_X_BAD_STUB_DATA},
        ShapeCase{"fetchCountZero", Call::kFetchSmall, Bend::kCountZero, RPC_X_BAD_STUB_DATA},
        ShapeCase{"fetchTrailingBytes", Call::kFetchSmall, Bend::kTrailingBytes, RPC_X_BAD_STUB_DATA},
        ShapeCase{"fetchLaterFragmentFlaggedFirst", Call::kFetchSmall, Bend::kLaterFragmentFlaggedFirst,
                  RPC_S_PROTOCOL_ERROR},
        ShapeCase{"placedCountLowered", Call::kFetchLarge, Bend::kCountLowered, RPC_X_BAD_STUB_DATA},
        ShapeCase{"placedCountZero", Call::kFetchLarge, Bend::kCountZero, RPC_X_BAD_STUB_DATA},
        ShapeCase{"placedTrailingBytes", Call::kFetchLarge, Bend::kTrailingBytes, RPC_X_BAD_STUB_DATA},
        ShapeCase{"placedLaterFragmentFlaggedFirst", Call::kFetchLarge, Bend::kLaterFragmentFlaggedFirst,
                  RPC_S_PROTOCOL_ERROR},
        // The in/out count says 3: an array of 2 or 0 ids is not its answer.
        ShapeCase{"voicePathsCountLowered", Call::kVoicePaths, Bend::kCountLowered, RPC_X_BAD_STUB_DATA},
        ShapeCase{"voicePathsCountZero", Call::kVoicePaths, Bend::kCountZero, RPC_X_BAD_STUB_DATA},
        ShapeCase{"voicePathsTrailingBytes", Call::kVoicePaths, Bend::kTrailingBytes, RPC_X_BAD_STUB_DATA},
        ShapeCase{"voicePathsLaterFragmentFlaggedFirst", Call::kVoicePaths, Bend::kLaterFragmentFlaggedFirst,
                  RPC_S_PROTOCOL_ERROR}),
    [](const auto& p) { return std::string(p.param.name); });

// The bundled test server (three voice paths) asked through the server
// connection with more room and with less: the count it answers within
// the room is a good answer, with the ids filled and nothing past them.
TEST(AnswerShapeServer, voicePathCountBelowTheRoomIsAnswered)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("answer_shape_"));
    TestServerProcess server;
    ASSERT_TRUE(server.Start());
    CServerRpcConnection c;
    ASSERT_EQ(ConnectToTestServer(c, server, false), 0);
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-shape", "HOST", "jdoe", 3, 1, &token), 0);
    struct {
        unsigned char room;
        unsigned char count;
    } cases[] = {{5, 3}, {8, 3}, {3, 3}, {2, 2}};
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.room));
        std::vector<DWORD> ids(t.room + 1u, 0x6B6B6B6Bu);
        unsigned char count = t.room;
        ASSERT_EQ(c.GetVoicePathCount(&count, ids.data()), 0);
        EXPECT_EQ(count, t.count);
        for (unsigned i = 0; i < t.count; ++i) EXPECT_EQ(ids[i], 11 + i);
        EXPECT_EQ(ids[t.room], 0x6B6B6B6Bu);
    }
    c.FreeBinding();
}

}  // namespace

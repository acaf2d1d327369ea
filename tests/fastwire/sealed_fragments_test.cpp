// Sealed calls whose request and answer span many fragments: each fragment
// is sealed on its own just before it is sent and unsealed where it
// arrived, and the caller still gets every byte, in order, whether the
// answer lands in its own buffer or in the response; on the wire every
// fragment carries its own trailer at packet privacy, none of the clear
// bytes shows, and a byte changed in one late fragment fails the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ndr_engine.h"
#include "rpcrt/ntlm_rpc.h"
#include "rpcrt/rpc_runtime.h"
#include "support/testserver_process.h"
#include "testserver/test_interfaces.h"
#include "wiresafety/wire_support.h"

namespace {

// The smallest fragment a peer may ask for: a sealed fragment then holds
// 1,376 stub bytes, and a 300 KB answer takes over two hundred of them.
constexpr uint16_t kFragment = dcerpc::kMinMaxFrag;
constexpr size_t kSealedStub = (kFragment - dcerpc::kResponseHeaderSize - dcerpc::kAuthTrailerSize - 16) & ~size_t(15);
static_assert(kSealedStub == 1376);
constexpr size_t kSealedFragment = dcerpc::SealedFragmentLength(dcerpc::kResponseHeaderSize, kSealedStub);

// The test interfaces at packet privacy (nothing in clear text), behind a
// relay that records both directions.
class SealedFragments : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRpcTestInterfaces(server_);
        ASSERT_TRUE(AcceptTestIdentity(server_));
        server_.SetMaxFragment(kFragment);
        uint16_t port = 0;
        ASSERT_EQ(server_.ListenTcp("127.0.0.1", 0, &port), 0u);
        server_.Start();
        relay_ = std::make_unique<RecordingRelay>(port);
        ASSERT_TRUE(relay_->Start());
        const std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(relay_->port()) + "]";
        ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &binding_), 0);
        ASSERT_EQ(RpcBindingSetAuthInfoA(binding_, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr,
                                         RPC_C_AUTHZ_NONE),
                  0);
    }
    void TearDown() override
    {
        if (binding_) RpcBindingFree(&binding_);
        relay_.reset();
        server_.Stop();
    }

    dcerpc::RpcServer server_;
    std::unique_ptr<RecordingRelay> relay_;
    RPC_BINDING_HANDLE binding_ = nullptr;
};

// Bytes that differ from block to block and never repeat within one.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 23);
    }
    return b;
}

// The PDUs of one direction of the stream, as they came.
struct Pdu {
    dcerpc::Header h;
    int authLevel = 0;  // of the trailer, 0 without one
};
std::vector<Pdu> Pdus(const std::string& stream)
{
    std::vector<Pdu> out;
    const auto* p = reinterpret_cast<const uint8_t*>(stream.data());
    for (size_t at = 0; at + dcerpc::kHeaderSize <= stream.size();) {
        Pdu pdu;
        if (!dcerpc::DecodeHeader(p + at, &pdu.h) || at + pdu.h.fragLength > stream.size()) break;
        if (pdu.h.authLength) pdu.authLevel = p[at + pdu.h.fragLength - pdu.h.authLength - 8 + 1];
        out.push_back(pdu);
        at += pdu.h.fragLength;
    }
    return out;
}

// The fragments of type `type` of the call with the highest call id.
std::vector<Pdu> LastCall(const std::vector<Pdu>& pdus, uint8_t type)
{
    uint32_t last = 0;
    for (const Pdu& p : pdus)
        if (p.h.type == type) last = std::max(last, p.h.callId);
    std::vector<Pdu> call;
    for (const Pdu& p : pdus)
        if (p.h.type == type && p.h.callId == last) call.push_back(p);
    return call;
}

// Every fragment sealed on its own: its trailer at packet privacy, within
// the fragment size, the first and the last flagged as such.
void ExpectSealedFragments(const std::vector<Pdu>& call, size_t atLeast, const char* what)
{
    ASSERT_GE(call.size(), atLeast) << what;
    for (size_t i = 0; i < call.size(); ++i) {
        const dcerpc::Header& h = call[i].h;
        EXPECT_EQ(h.authLength, 16) << what << " fragment " << i;
        EXPECT_EQ(call[i].authLevel, 6) << what << " fragment " << i;
        EXPECT_LE(h.fragLength, kFragment) << what << " fragment " << i;
        EXPECT_EQ((h.flags & dcerpc::kFlagFirstFrag) != 0, i == 0) << what << " fragment " << i;
        EXPECT_EQ((h.flags & dcerpc::kFlagLastFrag) != 0, i + 1 == call.size()) << what << " fragment " << i;
    }
}

bool Contains(const std::string& haystack, const uint8_t* needle, size_t n)
{
    return haystack.find(std::string(reinterpret_cast<const char*>(needle), n)) != std::string::npos;
}

}  // namespace

TEST_F(SealedFragments, everyByteComesBackInOrderAcrossManyFragmentsEachSealedOnItsOwn)
{
    // Sizes about one fragment's stub (1,376 bytes, less the count and the
    // return value around it), a few fragments, many, and more than the
    // read-ahead buffer and the server's batches of fragments.
    const uint32_t sizes[] = {1, 1364, 1372, 1373, 1380, 9000, 65536, 300001};
    uint32_t seed = 1;
    for (uint32_t n : sizes) {
        const std::vector<uint8_t> in = Pattern(n, seed++);
        uint32_t sum = 0;
        for (uint8_t b : in) sum += b;
        // Into the caller's buffer as it arrives (large arrays are placed
        // there straight from each fragment), with a guard byte after it.
        std::vector<uint8_t> out(n + 1, 0xEE);
        uint32_t length = n, ret = 0;
        void* args[] = {&length, const_cast<uint8_t*>(in.data()), out.data()};
        ASSERT_EQ(NdrClientCallStatus(binding_, kRpcTestInterface, kTestEchoBlock, args, &ret), 0u) << n;
        EXPECT_EQ(ret, sum) << n;
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin())) << n;
        EXPECT_EQ(out[n], 0xEE) << "written past the buffer at " << n;

        // The same answer through the response's own buffer.
        std::vector<uint8_t> request, response;
        ASSERT_EQ(NdrMarshalRequest(kRpcTestInterface.procedures[kTestEchoBlock], args, &request), 0u);
        ASSERT_EQ(RpcRawCall(binding_, kRpcTestInterface.syntax, kTestEchoBlock, request, &response), 0u) << n;
        std::vector<uint8_t> again(n);
        void* back[] = {&length, const_cast<uint8_t*>(in.data()), again.data()};
        uint32_t ret2 = 0;
        ASSERT_EQ(NdrUnmarshalResponse(kRpcTestInterface.procedures[kTestEchoBlock], back, response.data(),
                                       response.size(), &ret2),
                  0u)
            << n;
        EXPECT_EQ(ret2, sum) << n;
        EXPECT_EQ(again, in) << n;

        const size_t fragments = n / kSealedStub + 1;
        ExpectSealedFragments(LastCall(Pdus(relay_->FromClient()), dcerpc::kRequest), fragments, "request");
        ExpectSealedFragments(LastCall(Pdus(relay_->FromServer()), dcerpc::kResponse), fragments, "answer");
        for (size_t at = 0; n >= 64 && at + 64 <= n; at += n / 4 + 1)
            EXPECT_FALSE(Contains(relay_->Recorded(), in.data() + at, 64)) << n << " at " << at;
    }
    EXPECT_EQ(relay_->connections(), 1) << "every call on the one association";
}

TEST_F(SealedFragments, aByteChangedInALateFragmentFailsTheCallAndTheNextCallWorksAgain)
{
    uint32_t n = 20000;
    const std::vector<uint8_t> in = Pattern(n, 7);
    std::vector<uint8_t> out(n);
    uint32_t length = n, ret = 0;
    void* args[] = {&length, const_cast<uint8_t*>(in.data()), out.data()};
    ASSERT_EQ(NdrClientCallStatus(binding_, kRpcTestInterface, kTestEchoBlock, args, &ret), 0u);
    // In the next answer, a byte of the stub in its tenth fragment.
    const size_t sent = relay_->FromServer().size();
    relay_->ChangeFromServer(sent + 9 * kSealedFragment + 100);
    EXPECT_EQ(NdrClientCallStatus(binding_, kRpcTestInterface, kTestEchoBlock, args, &ret), uint32_t(RPC_S_CALL_FAILED));
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(NdrClientCallStatus(binding_, kRpcTestInterface, kTestEchoBlock, args, &ret), 0u);
    EXPECT_EQ(out, in);
    EXPECT_EQ(relay_->connections(), 2) << "the changed answer's association is not used again";
}

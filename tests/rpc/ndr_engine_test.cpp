// NDR engine: wire layouts of each kind, and refusal of counts that do not
// fit their buffer or the bytes that arrived.
#include <gtest/gtest.h>

#include <cstring>

#include "rpcrt/ndr_engine.h"
#include "rpcrt/rpc_mgmt.h"
#include "testserver/test_interfaces.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
}

const NdrProcedure& Proc(uint16_t opnum) { return kRpcTestInterface.procedures[opnum]; }

TEST(NdrEngine, marshalsStringThenScalarWithAlignment)
{
    char text[] = "ab";
    uint32_t cap = 8;
    char out[8];
    void* args[] = {text, &cap, out};
    std::vector<uint8_t> stub;
    ASSERT_EQ(NdrMarshalRequest(Proc(kTestEchoText), args, &stub), 0u);
    // max 3, offset 0, actual 3, "ab\0", pad to 4, then the u32 8.
    EXPECT_EQ(stub, Bytes({3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 0, 8, 0, 0, 0}));
}

TEST(NdrEngine, marshalsUniquePointerRecordAndHyper)
{
    TestRecord r{};
    r.id = 1;
    r.value = 1.5;
    uint64_t big = 0x1122334455667788ull, bigOut = 0;
    void* withNull[] = {&r, nullptr, &big, &bigOut};
    std::vector<uint8_t> stub;
    ASSERT_EQ(NdrMarshalRequest(Proc(kTestRecord), withNull, &stub), 0u);
    // record (32, aligned 8) at 0, null referent at 32, pad to 40, hyper.
    ASSERT_EQ(stub.size(), 48u);
    EXPECT_EQ(stub[32] | stub[33] | stub[34] | stub[35], 0);
    EXPECT_EQ(stub[40], 0x88);

    uint32_t counter = 7;
    void* withPointer[] = {&r, &counter, &big, &bigOut};
    ASSERT_EQ(NdrMarshalRequest(Proc(kTestRecord), withPointer, &stub), 0u);
    ASSERT_EQ(stub.size(), 48u);  // referent, then the pointee, then the hyper at 40
    EXPECT_NE(stub[32] | stub[33] | stub[34] | stub[35], 0);
    EXPECT_EQ(stub[36], 7);
}

TEST(NdrEngine, nullReferenceIsRefused)
{
    uint32_t a = 1;
    void* args[] = {&a, &a, nullptr};
    std::vector<uint8_t> stub;
    EXPECT_EQ(NdrMarshalRequest(Proc(kTestAdd), args, &stub), RPC_X_NULL_REF_POINTER);
}

struct BadResponse {
    const char* name;
    uint16_t opnum;
    uint32_t bufferCount;  // the caller's size parameter
    std::vector<uint8_t> stub;
};

class NdrBadResponse : public ::testing::TestWithParam<BadResponse> {};

TEST_P(NdrBadResponse, isBadStubData)
{
    const BadResponse& c = GetParam();
    uint32_t n = c.bufferCount;
    std::vector<uint8_t> buffer(64, 0);
    char text[] = "x";
    void* fetch[] = {&n, buffer.data()};
    void* echo[] = {text, &n, buffer.data()};
    uint32_t ret = 0;
    EXPECT_EQ(NdrUnmarshalResponse(Proc(c.opnum), c.opnum == kTestFetchBlock ? fetch : echo, c.stub.data(),
                                   c.stub.size(), &ret),
              RPC_X_BAD_STUB_DATA);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, NdrBadResponse,
    ::testing::Values(
        BadResponse{"arrayLargerThanBuffer", kTestFetchBlock, 4, Bytes({8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0})},
        BadResponse{"arrayLongerThanData", kTestFetchBlock, 16, Bytes({16, 0, 0, 0, 1, 2, 3, 4})},
        BadResponse{"hugeArrayCount", kTestFetchBlock, 16, Bytes({0xff, 0xff, 0xff, 0xff, 1, 2})},
        BadResponse{"missingReturnValue", kTestFetchBlock, 2, Bytes({2, 0, 0, 0, 1, 2})},
        BadResponse{"stringLargerThanBuffer", kTestEchoText, 2,
                    Bytes({4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0})},
        BadResponse{"stringActualAboveMax", kTestEchoText, 8,
                    Bytes({2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0})},
        BadResponse{"stringWithoutTerminator", kTestEchoText, 8,
                    Bytes({2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0})},
        BadResponse{"stringNonZeroOffset", kTestEchoText, 8,
                    Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0})},
        BadResponse{"stringCountPastEnd", kTestEchoText, 64, Bytes({40, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 'a'})}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(NdrEngine, serverRefusesArrayCountThatDisagreesWithItsSize)
{
    // EchoBlock: n = 4 but the array says 8 elements.
    std::vector<uint8_t> stub = Bytes({4, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    NdrServerFrame frame;
    EXPECT_EQ(frame.Unmarshal(Proc(kTestEchoBlock), stub.data(), stub.size()), RPC_X_BAD_STUB_DATA);
    // FetchBlock asking for more than the run time carries.
    stub = Bytes({0, 0, 0, 0x40});
    EXPECT_EQ(frame.Unmarshal(Proc(kTestFetchBlock), stub.data(), stub.size()), RPC_X_BAD_STUB_DATA);
}

// A large out array left in the frame's buffer: the stub read with it
// inserted is the stub built by copying, the return value's alignment
// included (odd lengths), and small arrays are copied as before.
TEST(NdrEngine, serverLentArrayGivesTheSameStubAsACopiedOne)
{
    for (uint32_t n : {0u, 1u, 4095u, 4096u, 4097u, 4099u, 5817u, 32768u}) {
        std::vector<uint8_t> request = Bytes({uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 0});
        NdrServerFrame frame;
        ASSERT_EQ(frame.Unmarshal(Proc(kTestFetchBlock), request.data(), request.size()), 0u) << n;
        ASSERT_GE(frame.capacity(1), n);
        auto* out = static_cast<uint8_t*>(frame.args()[1]);
        for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(i * 13 + 5);
        std::vector<uint8_t> copied, stub;
        ASSERT_EQ(frame.Marshal(Proc(kTestFetchBlock), 0x11223344u, &copied), 0u) << n;
        NdrLentBytes lent;
        ASSERT_EQ(frame.Marshal(Proc(kTestFetchBlock), 0x11223344u, &stub, &lent), 0u) << n;
        if (n < 4096) {
            EXPECT_EQ(lent.length, 0u) << n;
        } else {
            EXPECT_EQ(lent.length, n);
            EXPECT_EQ(lent.data, out);
            ASSERT_LE(lent.at, stub.size());
        }
        stub.insert(stub.begin() + std::ptrdiff_t(lent.at), lent.data, lent.data + lent.length);
        EXPECT_EQ(stub, copied) << n;
    }
}

// A frame serves call after call: an out buffer starts zeroed whatever the
// call before wrote there, zeroed after that call's answer or not, and
// whatever procedure used the slot before.
TEST(NdrEngine, serverOutBuffersStartZeroedOnEveryCall)
{
    NdrServerFrame frame;
    auto fetch = [&](uint32_t n) {
        std::vector<uint8_t> request = Bytes({uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 0});
        return frame.Unmarshal(Proc(kTestFetchBlock), request.data(), request.size());
    };
    const struct {
        uint32_t n;
        bool scrubbed;  // after the call before
    } calls[] = {{5000, false}, {5000, true}, {3000, true}, {9000, true}, {9000, false}, {100, true}};
    for (const auto& c : calls) {
        SCOPED_TRACE(std::to_string(c.n) + (c.scrubbed ? " scrubbed" : ""));
        ASSERT_EQ(fetch(c.n), 0u);
        const auto* out = static_cast<const uint8_t*>(frame.args()[1]);
        ASSERT_GE(frame.capacity(1), c.n);
        for (uint32_t i = 0; i < c.n; ++i) ASSERT_EQ(out[i], 0) << i;
        std::memset(frame.args()[1], 0xFF, frame.capacity(1));
        if (c.scrubbed) frame.Scrub();
    }
    // The slot held EchoBlock's in array (received bytes) before FetchBlock's out one.
    std::vector<uint8_t> echo = Bytes({4, 0, 0, 0, 4, 0, 0, 0, 9, 9, 9, 9});
    ASSERT_EQ(frame.Unmarshal(Proc(kTestEchoBlock), echo.data(), echo.size()), 0u);
    frame.Scrub();
    ASSERT_EQ(fetch(4), 0u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<const uint8_t*>(frame.args()[1])[i], 0) << i;
}

TEST(NdrEngine, serverRoundTripOfManagementVector)
{

    NdrServerFrame frame;
    ASSERT_EQ(frame.Unmarshal(kMgmtInterface.procedures[0], nullptr, 0), 0u);
    auto* v = static_cast<std::vector<uint8_t>*>(frame.args()[0]);
    v->assign(40, 0xAB);
    std::vector<uint8_t> stub;
    ASSERT_EQ(frame.Marshal(kMgmtInterface.procedures[0], 0, &stub), 0u);
    // referent, max 2, count 2, two referents, two 20-byte ids, status.
    ASSERT_EQ(stub.size(), 4u * 5 + 40 + 4);
    EXPECT_EQ(stub[4], 2);
    EXPECT_EQ(stub[8], 2);

    std::vector<uint8_t> back;
    uint32_t status = 1;
    void* args[] = {&back, &status};
    ASSERT_EQ(NdrUnmarshalResponse(kMgmtInterface.procedures[0], args, stub.data(), stub.size(), nullptr), 0u);
    EXPECT_EQ(back, *v);
    EXPECT_EQ(status, 0u);
    // A vector count that the bytes cannot hold.
    stub[8] = 0xff;
    stub[4] = 0xff;
    EXPECT_EQ(NdrUnmarshalResponse(kMgmtInterface.procedures[0], args, stub.data(), stub.size(), nullptr),
              RPC_X_BAD_STUB_DATA);
}

}  // namespace

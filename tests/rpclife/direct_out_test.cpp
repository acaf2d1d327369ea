// A large out array is received straight into the caller's buffer.  What
// the server claims is still checked: a count larger than the buffer, a
// shorter array than the size asked followed by the return value, and a
// response cut short (none of them leaves a byte of the answer behind),
// from a server of our own that answers with fixed stub bytes.  An array
// large enough to be read in place, fragment headers and all, is checked
// the same way, whether its fragments come as the server announced them or
// otherwise.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "support/fixed_answer_server.h"
#include "testserver/test_interfaces.h"

namespace {

void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// FetchBlock's answer: count, that many bytes (i & 0xff), padding, the
// return value; `cut` bytes taken off its end.
std::vector<uint8_t> Answer(uint32_t count, uint32_t ret, size_t cut = 0)
{
    std::vector<uint8_t> stub;
    PutU32(stub, count);
    for (uint32_t i = 0; i < count; ++i) stub.push_back(uint8_t(i));
    while (stub.size() % 4) stub.push_back(0);
    PutU32(stub, ret);
    stub.erase(stub.end() - std::ptrdiff_t(cut), stub.end());
    return stub;
}

struct Case {
    const char* name;
    std::vector<uint8_t> stub;
    uint32_t status;
    uint32_t ret;
    uint32_t delivered;  // bytes of the buffer that carry the answer
};

// The cases for a buffer of `room` bytes.
std::vector<Case> CasesFor(uint32_t room)
{
    return {
        {"exact", Answer(room, 7), 0, 7, room},
        {"shorterThenReturnValue", Answer(room - 99, 9), RPC_X_BAD_STUB_DATA, 0, 0},
        {"largerThanTheBuffer", Answer(room + 8, 0), RPC_X_BAD_STUB_DATA, 0, 0},
        {"returnValueMissing", Answer(room, 0, 4), RPC_X_BAD_STUB_DATA, 0, 0},
        {"cutInsideTheArray", Answer(room, 0, 100), RPC_X_BAD_STUB_DATA, 0, 0},
    };
}

TEST(DirectOut, theServersCountIsCheckedAgainstTheCallersBuffer)
{
    // Rooms copied from one read and read in place; fragments in one piece
    // (4,200 only), of the size the server's bind_ack announces, and smaller.
    const struct {
        uint32_t room;
        size_t fragmentStub;
    } layouts[] = {{4200, 0}, {4200, 1000}, {20000, dcerpc::kDefaultMaxFrag - dcerpc::kResponseHeaderSize},
                   {20000, 1000}, {20000, 5000}};
    for (const auto& layout : layouts) {
        for (const Case& c : CasesFor(layout.room)) {
            SCOPED_TRACE(std::string(c.name) + " room " + std::to_string(layout.room) + " fragments " +
                         std::to_string(layout.fragmentStub));
            FixedAnswerServer server(c.stub, layout.fragmentStub);
            std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.port()) + "]";
            RPC_BINDING_HANDLE h = nullptr;
            ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0);
            std::vector<uint8_t> buffer(layout.room + 16, 0xEE);
            uint32_t n = layout.room, ret = 0;
            void* args[] = {&n, buffer.data()};
            // Twice on one association: what the first left behind must not
            // spoil the second.
            for (int call = 0; call < 2; ++call) {
                std::fill(buffer.begin(), buffer.end(), 0xEE);
                EXPECT_EQ(NdrClientCallStatus(h, kRpcTestInterface, kTestFetchBlock, args, &ret), c.status);
                if (c.status == 0) {
                    EXPECT_EQ(ret, c.ret);
                }
                for (uint32_t i = 0; i < c.delivered; ++i) ASSERT_EQ(buffer[i], uint8_t(i)) << i;
                if (c.status != 0) {  // the caller's bytes, or wiped: nothing of the answer
                    const auto end = buffer.begin() + layout.room;
                    EXPECT_TRUE(std::all_of(buffer.begin(), end, [](uint8_t b) { return b == 0xEE; }) ||
                                std::all_of(buffer.begin(), end, [](uint8_t b) { return b == 0; }));
                }
                for (size_t i = layout.room; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer";
            }
            RpcBindingFree(&h);
        }
    }
}

}  // namespace

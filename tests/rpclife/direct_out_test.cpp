// A large out array is received straight into the caller's buffer.  What
// the server claims is still checked: a count larger than the buffer, a
// shorter array followed by the return value, and a response cut short,
// from a server of our own that answers with fixed stub bytes.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "platform/dcerpc_pdu.h"
#include "platform/dcerpc_transport.h"
#include "platform/rpc_runtime.h"
#include "rpclife/fixed_answer_server.h"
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

TEST(DirectOut, theServersCountIsCheckedAgainstTheCallersBuffer)
{
    constexpr uint32_t kRoom = 4200;
    const Case cases[] = {
        {"exact", Answer(kRoom, 7), 0, 7, kRoom},
        {"shorterThenReturnValue", Answer(4101, 9), 0, 9, 4101},
        {"largerThanTheBuffer", Answer(kRoom + 8, 0), RPC_X_BAD_STUB_DATA, 0, 0},
        {"returnValueMissing", Answer(kRoom, 0, 4), RPC_X_BAD_STUB_DATA, 0, kRoom},
        {"cutInsideTheArray", Answer(kRoom, 0, 100), RPC_X_BAD_STUB_DATA, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedAnswerServer server(c.stub);
        std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.port()) + "]";
        RPC_BINDING_HANDLE h = nullptr;
        ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0);
        std::vector<uint8_t> buffer(kRoom + 16, 0xEE);
        uint32_t n = kRoom, ret = 0;
        void* args[] = {&n, buffer.data()};
        EXPECT_EQ(NdrClientCallStatus(h, kRpcTestInterface, kTestFetchBlock, args, &ret), c.status);
        if (c.status == 0) {
            EXPECT_EQ(ret, c.ret);
        }
        for (uint32_t i = 0; i < c.delivered; ++i) ASSERT_EQ(buffer[i], uint8_t(i)) << i;
        for (size_t i = kRoom; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer";
        RpcBindingFree(&h);
    }
}

}  // namespace

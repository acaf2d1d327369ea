// Fuzz target: a large out array received in place, fragment headers and
// all.  A peer on loopback answers the client's connection with the input
// after its first two bytes (bind_ack, then the response fragments, or
// anything else); the client fetches a block of 8,192 bytes or more (the
// first two bytes add to it) into a buffer with a guard after it, so that
// the placing of fragments, its checks and its way back to reading
// fragment by fragment all meet the input.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc_peer.h"
#include "testserver/test_interfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20)) return 0;
    fuzz::PrivateFolder();
    fuzz::Input in(data, size);
    uint32_t n = 8192 + in.U16() % 24577;
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> block(n + kGuard, 0xA5);
    RPC_BINDING_HANDLE h = fuzz::BindToReplyingPeer(in.RestText());
    if (!h) return 0;
    uint32_t ret = 0;
    void* args[] = {&n, block.data()};
    (void)NdrClientCallStatus(h, kRpcTestInterface, kTestFetchBlock, args, &ret);
    RpcBindingFree(&h);
    for (size_t i = n; i < block.size(); ++i)
        if (block[i] != 0xA5) std::abort();  // written past the caller's buffer
    return 0;
}

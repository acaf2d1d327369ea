// Fuzz target: the bytes of RPC over HTTP that come before the PDUs, as the
// client reads the server's answer and as the server reads a client's
// RPC_CONNECT request.  A decision must never claim more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rpcrt/dcerpc_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (auto parse : {dcerpc::ParseHttpChannelAnswer, dcerpc::ParseRpcConnectRequest}) {
        // Every prefix, as the socket code offers the bytes one by one.
        for (size_t n = 1; n <= size && n <= dcerpc::kMaxHttpPreamble; ++n) {
            size_t consumed = 0;
            dcerpc::HttpPreamble r = parse(text, n, &consumed);
            if (r == dcerpc::HttpPreamble::kDone && (consumed == 0 || consumed > n)) std::abort();
            if (r != dcerpc::HttpPreamble::kMore) break;
        }
    }
    return 0;
}

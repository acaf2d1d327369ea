// Fuzz target: the test server's side of the HTTP tunnel, on any request a
// client may send: the request head, the body's lines, and the in bytes of
// a call taken apart by the procedure tables (the generic frame, the main
// interface rows' frame and the service interfaces answered in process),
// then the out bytes put together.  Nothing here makes an RPC call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "rpc/server_main_procedures.h"
#include "rpc/tunnel_params.h"
#include "testserver/server_interfaces.h"
#include "testserver/service_tunnel.h"
#include "testserver/test_interfaces.h"
#include "testserver/tunnel_request.h"
#include "testserver/tunnel_row_frame.h"

namespace {

const NdrInterface* const kInterfaces[] = {&kServerMainInterface, &kRpcTestInterface, &kRpcTestSecondInterface};
const char* const kPrefixes[] = {"_CS_", "", "_CSDB_", "_DJTTARGET_", "_AUIF_"};

void Call(const std::string& body)
{
    size_t rest = 0;
    std::vector<std::string> lines = SplitTunnelLines(body, 8, &rest);
    if (lines.size() != 8) return;
    int selector = std::atoi(lines[0].c_str());
    const std::string& name = lines[3];
    std::string in = body.substr(rest);
    long result = 0;
    std::string out;
    if (AnswerServiceTunnelCall(selector, name, lines[2], in, &result, &out)) return;
    for (const char* prefix : kPrefixes) {
        if (name.rfind(prefix, 0) != 0) continue;
        std::string bare = name.substr(std::strlen(prefix));
        for (const NdrInterface* iface : kInterfaces)
            for (uint16_t i = 0; i < iface->procedureCount; ++i) {
                const NdrProcedure& proc = iface->procedures[i];
                if (!proc.name || bare != proc.name) continue;
                const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
                const ZavMainProcedure* row = iface == &kServerMainInterface ? FindMainProcedure(proc.opnum) : nullptr;
                if (row && row->tunnelName) {
                    TunnelRowFrame frame;
                    if (frame.Unmarshal(*row, proc, 7, bytes, in.size()) == 0) out = frame.Marshal();
                } else {
                    HttpTunnelServerFrame frame;
                    if (frame.Unmarshal(proc, bytes, in.size()) == 0) {
                        out = frame.Marshal(proc);
                        if (out.size() != frame.OutBytes()) std::abort();
                    }
                }
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    std::string request(reinterpret_cast<const char*>(data), size);
    size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos) {
        // A bare body, as the query handlers see it.
        Call(request);
        return 0;
    }
    TunnelRequestHead head;
    if (!ParseTunnelRequestHead(request.substr(0, end), &head)) return 0;
    std::string body = request.substr(end + 4);
    if (body.size() > head.contentLength) body.resize(head.contentLength);
    Call(body);
    return 0;
}

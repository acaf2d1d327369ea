// Fuzz target: NDR unmarshalling both ways by interface table.  The first
// bytes pick an interface of the test server and a procedure, and the side:
// the server taking a request's stub data apart (then its handler runs on
// what arrived, and the answer is marshalled), or the client taking a
// response's stub data apart into its own buffers.  The handlers must never
// read past what was received.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "ndr_args.h"
#include "platform/seh.h"
#include "rpc/remote_db_procedures.h"
#include "rpc/server_main_procedures.h"
#include "testserver/test_interfaces.h"

namespace {

// Handlers that are not run: the rendezvous waits for other callers, the
// silent procedure waits before it answers, and the database procedures
// keep sessions and files from call to call.
bool RunsHandler(const NdrInterface& iface, uint16_t opnum)
{
    if (&iface == &kRpcTestInterface) return opnum != kTestRendezvous && opnum != kTestSilent;
    if (std::strcmp(iface.name, RemoteDBRpcInterface.name) == 0 &&
        iface.syntax.uuid == RemoteDBRpcInterface.syntax.uuid)
        return false;
    if (iface.syntax.uuid == ServerMainRpcInterface.syntax.uuid)
        return opnum != kOpRegisterItem && !(opnum >= kOpDoSERB && opnum <= kOpDoSERB + 9) && !(opnum >= 176 && opnum <= 180);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    fuzz::Input in(data, size);
    const uint8_t side = in.U8();
    const fuzz::ProcedureChoice choice = fuzz::ChooseProcedure(in.U8(), in.U16());
    const NdrProcedure& proc = *choice.proc;
    std::vector<uint8_t> stub = in.Rest();
    if (side & 1) {
        fuzz::NdrClientArgs args(proc, side >> 1);
        uint32_t ret = 0;
        (void)NdrUnmarshalResponse(proc, args.args(), stub.data(), stub.size(), &ret);
        return 0;
    }
    NdrServerFrame frame;
    if (frame.Unmarshal(proc, stub.data(), stub.size()) != 0) return 0;
    const auto& handlers = choice.reg->handlers;
    uint32_t result = 0;
    if (proc.opnum < handlers.size() && handlers[proc.opnum] && RunsHandler(*choice.iface, proc.opnum)) {
        try {
            result = handlers[proc.opnum](frame);
        } catch (const StructuredException&) {
            return 0;  // a raised failure becomes a fault
        }
    }
    std::vector<uint8_t> out;
    (void)frame.Marshal(proc, result, &out);
    return 0;
}

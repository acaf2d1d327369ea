// Fuzz target: the RPC client as a server's bytes reach it.  A peer on
// loopback answers the client's connection with the input as it stands
// (bind_ack, then the response fragments, or anything else) and closes its
// sending side; the client binds and makes one call whose procedure the
// first input byte picks from the main, transfer-target and test tables, so
// that the PDU decoder, the reassembly and the NDR unmarshalling of the
// response all meet the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ndr_args.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 20)) return 0;
    fuzz::PrivateFolder();
    fuzz::Input in(data, size);
    const fuzz::ProcedureChoice choice = fuzz::ChooseProcedure(in.U8(), in.U16());
    fuzz::NdrClientArgs args(*choice.proc, 64);
    RPC_BINDING_HANDLE h = fuzz::BindToReplyingPeer(in.RestText());
    if (!h) return 0;
    uint32_t ret = 0;
    (void)NdrClientCallStatus(h, *choice.iface, choice.proc->opnum, args.args(), &ret);
    RpcBindingFree(&h);
    return 0;
}

// The replying loopback peer of the RPC client fuzz targets and the binding
// to it.
#include "rpc_peer.h"

#include <utility>

#include "fuzz_support.h"

namespace fuzz {

RPC_BINDING_HANDLE BindToReplyingPeer(std::string reply)
{
    static auto* peer = new LoopbackPeer(SendReplyAndDrain);
    peer->SetReply(std::move(reply));
    const std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(peer->port()) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return nullptr;
    return h;
}

}  // namespace fuzz

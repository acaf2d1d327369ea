// The RPC client's side of the loopback fuzz targets: one peer per process
// that answers every connection with the bytes it was last given, and a
// binding of the client to it.
#pragma once

#include <string>

#include "rpcrt/rpc_runtime.h"

namespace fuzz {

// Has the process's replying peer (made at the first call and kept to the
// end; it answers by SendReplyAndDrain) answer the next connections with
// `reply`, and binds to it over ncacn_ip_tcp.  nullptr when no binding
// could be made; the caller frees the handle.
RPC_BINDING_HANDLE BindToReplyingPeer(std::string reply);

}  // namespace fuzz

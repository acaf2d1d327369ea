// The transcoder service's interface, TranscoderRpcInterface: six
// procedures without a token.  The service offers no tunnel path.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, the interface's record and its
// service table, generated from rpc/transcoder_interface.idl.
#include "rpc/transcoder_interface_identity.h"

// The voice-response server's interface, VRRpcInterface: 19 procedures
// without a token, each with its tunnel form (selector 2, bare procedure names).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, the interface's record and its
// service table, generated from rpc/vr_interface.idl.
#include "rpc/vr_interface_identity.h"

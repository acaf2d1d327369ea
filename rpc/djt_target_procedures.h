// The transfer-target server's interface, DJTTargetRpcInterface: its
// procedures' NDR parameters and tunnel forms (selector 11, names "_DJTTARGET_" and the
// method's name).  Every procedure but 0 takes the token first.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, the interface's record and its
// service table, generated from rpc/djt_target_interface.idl.
#include "rpc/djt_target_interface_identity.h"

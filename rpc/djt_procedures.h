// The job-transfer service's interface, DJTRpcInterface: its procedures'
// NDR parameters and tunnel forms (selector 3, bare procedure names).  No
// procedure takes the token.  Procedures 0, 1, 2 and 4 are not called here
// and stay undescribed.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

constexpr uint32_t ZAV_DJT_CONTROL_BLOCK_SIZE = 632;

// The procedure numbers and their count, the interface's record and its
// service table, generated from rpc/djt_interface.idl.
#include "rpc/djt_interface_identity.h"

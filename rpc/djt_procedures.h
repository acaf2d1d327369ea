// The job-transfer service's interface, DJTRpcInterface
// (fd432370-bce0-11d0-81c2-00a02456c79d 2.0): its procedures' NDR
// parameters and tunnel forms (selector 3, bare procedure names).  No
// procedure takes the token.  Procedures 0, 1, 2 and 4 are not called here
// and stay undescribed.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

constexpr uint32_t ZAV_DJT_CONTROL_BLOCK_SIZE = 632;

// The procedure numbers and their count, generated from rpc/djt_interface.idl.
#include "rpc/djt_interface_opnums.h"

ZAV_API extern const NdrInterface DJTRpcInterface;
ZAV_API extern const ZavServiceTable DJTServiceTable;

// The voice-response server's interface, VRRpcInterface
// (221f8f50-8f17-11cf-bece-0020afd01d51 3.5): 19 procedures without a
// token, each with its tunnel form (selector 2, bare procedure names).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, generated from rpc/vr_interface.idl.
#include "rpc/vr_interface_opnums.h"

ZAV_API extern const NdrInterface VRRpcInterface;
ZAV_API extern const ZavServiceTable VRServiceTable;

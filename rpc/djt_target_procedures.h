// The transfer-target server's interface, DJTTargetRpcInterface
// (93096610-c6e0-11d4-a9a2-204c4f4f5020 1.0): its procedures' NDR
// parameters and tunnel forms (selector 11, names "_DJTTARGET_" and the
// method's name).  Every procedure but 0 takes the token first.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, generated from rpc/djt_target_interface.idl.
#include "rpc/djt_target_interface_opnums.h"

ZAV_API extern const NdrInterface DJTTargetRpcInterface;
ZAV_API extern const ZavServiceTable DJTTargetServiceTable;

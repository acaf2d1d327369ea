// The transcoder service's interface, TranscoderRpcInterface
// (d10b2c40-63e8-11d4-a95a-204c4f4f5020 1.0): six procedures without a
// token.  The service offers no tunnel path.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, generated from rpc/transcoder_interface.idl.
#include "rpc/transcoder_interface_opnums.h"

ZAV_API extern const NdrInterface TranscoderRpcInterface;
ZAV_API extern const ZavServiceTable TranscoderServiceTable;

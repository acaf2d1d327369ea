// The transcoder service's interface, TranscoderRpcInterface
// (d10b2c40-63e8-11d4-a95a-204c4f4f5020 1.0): six procedures without a
// token.  The service offers no tunnel path.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

constexpr uint16_t ZAV_TRANSCODER_PROCEDURE_COUNT = 6;

enum TranscoderOpnum : uint16_t {
    kTranscoderTestit = 0,
    kTranscoderRedirectSinkTo = 1,
    kTranscoderTranscodeFile = 2,
    kTranscoderEncryptFileA = 3,
    kTranscoderDecryptFileA = 4,
    kTranscoderTranscodeFileInPlace = 5,
};

ZAV_API extern const NdrInterface TranscoderRpcInterface;
ZAV_API extern const ZavServiceTable TranscoderServiceTable;

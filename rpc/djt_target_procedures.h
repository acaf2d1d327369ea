// The transfer-target server's interface, DJTTargetRpcInterface
// (93096610-c6e0-11d4-a9a2-204c4f4f5020 1.0): its procedures' NDR
// parameters and tunnel forms (selector 11, names "_DJTTARGET_" and the
// method's name).  Every procedure but 0 takes the token first.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

constexpr uint16_t ZAV_DJT_TARGET_PROCEDURE_COUNT = 10;

enum DJTTargetOpnum : uint16_t {
    kDJTTargetRegisterClient = 0,
    kDJTTargetGetNewJobNumber = 1,
    kDJTTargetLogonVoiceUser = 2,
    kDJTTargetInitiateDJTTransferSession = 3,
    kDJTTargetAcceptDJTTransferBlock = 4,
    kDJTTargetCompleteDJTTransferSession = 5,
    kDJTTargetCheckIfDJTJobHasBeenTranscribed = 6,
    kDJTTargetLogoffAndShutdownClient = 7,
    kDJTTargetUserGetFirst = 8,
    kDJTTargetUserGetNext = 9,
};

ZAV_API extern const NdrInterface DJTTargetRpcInterface;
ZAV_API extern const ZavServiceTable DJTTargetServiceTable;

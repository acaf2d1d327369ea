// The voice-response server's interface, VRRpcInterface
// (221f8f50-8f17-11cf-bece-0020afd01d51 3.5): 19 procedures without a
// token, each with its tunnel form (selector 2, bare procedure names).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

constexpr uint16_t ZAV_VR_PROCEDURE_COUNT = 19;
// The remote dictation record that procedure 12 carries.
constexpr uint32_t ZAV_REMOTE_DICTATION_BLOCK_SIZE = 232;

enum VROpnum : uint16_t {
    kVRExecuteBareRPCCall = 0,
    kVRDisconnectChannel = 1,
    kVRShutdownApplication = 2,
    kVRExecuteOutdial = 3,
    kVRRemoteUserControl = 4,
    kVRUpdateChannelRecord = 5,
    kVRSendSinkInformation = 6,
    kVRForceTraceDump = 7,
    kVRSetChannelBusyState = 8,
    kVRUseChannel = 9,
    kVRPromptForSpecialAssign = 10,
    kVRPromptForDisconnect = 11,
    kVRExecuteCallForRemoteDictation = 12,
    kVRExecuteCallOnly = 13,
    kVRRefreshRemoteVRList = 14,
    kVRExecuteCallAlert = 15,
    kVRGetJobPosition = 16,
    kVRRecoverCustomer = 17,
    kVRDownloadNewPromptLibrary = 18,
};

ZAV_API extern const NdrInterface VRRpcInterface;
ZAV_API extern const ZavServiceTable VRServiceTable;

// The voice-response interface's table: one row per procedure.
#include "rpc/vr_procedures.h"

namespace {

using namespace zav_service_rows;

constexpr NdrParam kLongParams[] = {kInU32};
constexpr ZavTunnelDescriptor kLongTunnel[] = {In(0, 4)};

constexpr NdrParam kOutdialParams[] = {kInU16, kInU32, kInU32, kInU32};
constexpr ZavTunnelDescriptor kOutdialTunnel[] = {In(0, 2), In(1, 4), In(2, 4), In(3, 4)};

constexpr NdrParam kUserControlParams[] = {kInU16, kInU32, kInText};
constexpr ZavTunnelDescriptor kUserControlTunnel[] = {In(0, 2), In(1, 4), InText(2)};

constexpr NdrParam kTwoLongParams[] = {kInU32, kInU32};
constexpr ZavTunnelDescriptor kTwoLongTunnel[] = {In(0, 4), In(1, 4)};

constexpr NdrParam kSinkParams[] = {kInU16, kInText, kInU32};
constexpr ZavTunnelDescriptor kSinkTunnel[] = {In(0, 2), InText(1), In(2, 4)};

// A channel and a one-byte switch (the byte travels with an 'a').
constexpr NdrParam kChannelSwitchParams[] = {kInU16, kInU8};
constexpr ZavTunnelDescriptor kChannelSwitchTunnel[] = {In(0, 2), In(1, 1)};

constexpr NdrParam kRemoteDictationParams[] = {
    kInU32, kInU32, kInText, {NDR_RECORD, NDR_IN, ZAV_REMOTE_DICTATION_BLOCK_SIZE, 4, -1, -1}};
constexpr ZavTunnelDescriptor kRemoteDictationTunnel[] = {
    In(0, 4), In(1, 4), InText(2), In(3, int32_t(ZAV_REMOTE_DICTATION_BLOCK_SIZE))};

constexpr NdrParam kCallOnlyParams[] = {kInU32, kInU32, kInText};
constexpr ZavTunnelDescriptor kCallOnlyTunnel[] = {In(0, 4), In(1, 4), InText(2)};

constexpr NdrParam kJobPositionParams[] = {kInU32, kOutU32, kOutU32};
constexpr ZavTunnelDescriptor kJobPositionTunnel[] = {In(0, 4), Out(1, 4), Out(2, 4)};

constexpr NdrParam kTextParams[] = {kInText};
constexpr ZavTunnelDescriptor kTextTunnel[] = {InText(0)};

constexpr NdrParam kPromptLibraryParams[] = {kInText, kInU32};
constexpr ZavTunnelDescriptor kPromptLibraryTunnel[] = {InText(0), In(1, 4)};

#define ZAV_VR_ROW(op, name, params, tunnel) \
    {op, name, params, Count(params), false, name, tunnel, Count(tunnel)}
#define ZAV_VR_BARE_ROW(op, name) {op, name, nullptr, 0, false, name, nullptr, 0}

constexpr ZavServiceProcedure kRows[] = {
    ZAV_VR_BARE_ROW(kVRExecuteBareRPCCall, "ExecuteBareRPCCall"),
    ZAV_VR_ROW(kVRDisconnectChannel, "DisconnectChannel", kLongParams, kLongTunnel),
    ZAV_VR_BARE_ROW(kVRShutdownApplication, "ShutdownApplication"),
    ZAV_VR_ROW(kVRExecuteOutdial, "ExecuteOutdial", kOutdialParams, kOutdialTunnel),
    ZAV_VR_ROW(kVRRemoteUserControl, "RemoteUserControl", kUserControlParams, kUserControlTunnel),
    ZAV_VR_ROW(kVRUpdateChannelRecord, "UpdateChannelRecord", kTwoLongParams, kTwoLongTunnel),
    ZAV_VR_ROW(kVRSendSinkInformation, "SendSinkInformation", kSinkParams, kSinkTunnel),
    ZAV_VR_BARE_ROW(kVRForceTraceDump, "ForceTraceDump"),
    ZAV_VR_ROW(kVRSetChannelBusyState, "SetChannelBusyState", kChannelSwitchParams, kChannelSwitchTunnel),
    ZAV_VR_ROW(kVRUseChannel, "UseChannel", kChannelSwitchParams, kChannelSwitchTunnel),
    ZAV_VR_ROW(kVRPromptForSpecialAssign, "PromptForSpecialAssign", kLongParams, kLongTunnel),
    ZAV_VR_ROW(kVRPromptForDisconnect, "PromptForDisconnect", kLongParams, kLongTunnel),
    ZAV_VR_ROW(kVRExecuteCallForRemoteDictation, "ExecuteCallForRemoteDictation", kRemoteDictationParams,
               kRemoteDictationTunnel),
    ZAV_VR_ROW(kVRExecuteCallOnly, "ExecuteCallOnly", kCallOnlyParams, kCallOnlyTunnel),
    ZAV_VR_BARE_ROW(kVRRefreshRemoteVRList, "RefreshRemoteVRList"),
    ZAV_VR_ROW(kVRExecuteCallAlert, "ExecuteCallAlert", kLongParams, kLongTunnel),
    ZAV_VR_ROW(kVRGetJobPosition, "GetJobPosition", kJobPositionParams, kJobPositionTunnel),
    ZAV_VR_ROW(kVRRecoverCustomer, "RecoverCustomer", kTextParams, kTextTunnel),
    ZAV_VR_ROW(kVRDownloadNewPromptLibrary, "DownloadNewPromptLibrary", kPromptLibraryParams, kPromptLibraryTunnel),
};

#undef ZAV_VR_ROW
#undef ZAV_VR_BARE_ROW

static_assert(NumbersUnique<ZAV_VR_PROCEDURE_COUNT>(kRows), "two rows of the voice-response table share a number");
static_assert(std::size(kRows) == ZAV_VR_PROCEDURE_COUNT, "every voice-response procedure has a row");

constexpr auto kProcedures = MakeProcedures<ZAV_VR_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface VRRpcInterface = {
    "VRRpcInterface",
    {{0x221f8f50, 0x8f17, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 3, 5},
    kProcedures.data(),
    ZAV_VR_PROCEDURE_COUNT,
};

const ZavServiceTable VRServiceTable = {&VRRpcInterface, CClientRpcConnection::CLIENT_TYPE_VR_SERVER, kRows,
                                        std::size(kRows)};

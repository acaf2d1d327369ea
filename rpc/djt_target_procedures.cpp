// The transfer-target interface's table: one row per procedure.
#include "rpc/djt_target_procedures.h"

namespace {

using namespace zav_service_rows;

constexpr uint32_t kUserBlockSize = ZAV_USER_BLOCK_SIZE;

// 0: two texts and the token out (no token in).
constexpr NdrParam kRegisterParams[] = {kInText, kInText, kOutU32};
constexpr ZavTunnelDescriptor kRegisterTunnel[] = {InText(0), InText(1), Out(2, 4)};

// 1: a number out.
constexpr NdrParam kJobNumberParams[] = {kToken, kOutU32};
constexpr ZavTunnelDescriptor kJobNumberTunnel[] = {Out(1, 4)};

// 2: two texts.
constexpr NdrParam kLogonParams[] = {kToken, kInText, kInText};
constexpr ZavTunnelDescriptor kLogonTunnel[] = {InText(1), InText(2)};

// 3: a number in, a number out.
constexpr NdrParam kInitiateParams[] = {kToken, kInU32, kOutU32};
constexpr ZavTunnelDescriptor kInitiateTunnel[] = {In(1, 4), Out(2, 4)};

// 4: three numbers and n bytes (the count travels first over the tunnel).
constexpr NdrParam kAcceptBlockParams[] = {kToken, kInU32, kInU32, kInU32, {NDR_ARRAY, NDR_IN, 1, 1, 5, -1}, kInU32};
constexpr ZavTunnelDescriptor kAcceptBlockTunnel[] = {In(5, 4), In(1, 4), In(2, 4), In(3, 4), InArray(4, 1, 5)};

// 5: a number, n characters without a terminator, n and a byte.
constexpr NdrParam kCompleteParams[] = {kToken, kInU32, {NDR_ARRAY, NDR_IN, 1, 1, 3, -1}, kInU32, kInU8};
constexpr ZavTunnelDescriptor kCompleteTunnel[] = {In(3, 4), In(1, 4), InArray(2, 1, 3), In(4, 1)};

// 6: two numbers, a text answered into the caller's n bytes, n.
constexpr NdrParam kTranscribedParams[] = {kToken, kInU32, kInU32, {NDR_STRING, NDR_OUT, 0, 0, 4, -1}, kInU32};
constexpr ZavTunnelDescriptor kTranscribedTunnel[] = {In(1, 4), In(2, 4), OutText(3, 4), In(4, 4)};

// 7: a text.
constexpr NdrParam kLogoffParams[] = {kToken, kInText};
constexpr ZavTunnelDescriptor kLogoffTunnel[] = {InText(1)};

// 8: a number, a text or none, one user out; 9: the next user.
constexpr NdrParam kUserBlockOut = {NDR_RECORD, NDR_OUT, kUserBlockSize, 1, -1, -1};
constexpr NdrParam kUserFirstParams[] = {kToken, kInU32, {NDR_STRING, NDR_IN | NDR_UNIQUE, 0, 0, -1, -1}, kUserBlockOut};
constexpr ZavTunnelDescriptor kUserFirstTunnel[] = {In(1, 4), InText(2), Out(3, int32_t(kUserBlockSize))};
constexpr NdrParam kUserNextParams[] = {kToken, kUserBlockOut};
constexpr ZavTunnelDescriptor kUserNextTunnel[] = {Out(1, int32_t(kUserBlockSize))};

constexpr ZavServiceProcedure kRows[] = {
    {kDJTTargetRegisterClient, "RegisterClient", kRegisterParams, Count(kRegisterParams), false,
     "_DJTTARGET_RegisterClient", kRegisterTunnel, Count(kRegisterTunnel)},
    {kDJTTargetGetNewJobNumber, "GetNewJobNumber", kJobNumberParams, Count(kJobNumberParams), true,
     "_DJTTARGET_GetNewJobNumber", kJobNumberTunnel, Count(kJobNumberTunnel)},
    {kDJTTargetLogonVoiceUser, "LogonVoiceUser", kLogonParams, Count(kLogonParams), true,
     "_DJTTARGET_LogonVoiceUser", kLogonTunnel, Count(kLogonTunnel)},
    {kDJTTargetInitiateDJTTransferSession, "InitiateDJTTransferSession", kInitiateParams, Count(kInitiateParams),
     true, "_DJTTARGET_InitiateDJTTransferSession", kInitiateTunnel, Count(kInitiateTunnel)},
    {kDJTTargetAcceptDJTTransferBlock, "AcceptDJTTransferBlock", kAcceptBlockParams, Count(kAcceptBlockParams), true,
     "_DJTTARGET_AcceptDJTTransferBlock", kAcceptBlockTunnel, Count(kAcceptBlockTunnel)},
    {kDJTTargetCompleteDJTTransferSession, "CompleteDJTTransferSession", kCompleteParams, Count(kCompleteParams),
     true, "_DJTTARGET_CompleteDJTTransferSession", kCompleteTunnel, Count(kCompleteTunnel)},
    {kDJTTargetCheckIfDJTJobHasBeenTranscribed, "CheckIfDJTJobHasBeenTranscribed", kTranscribedParams,
     Count(kTranscribedParams), true, "_DJTTARGET_CheckIfDJTJobHasBeenTranscribed", kTranscribedTunnel,
     Count(kTranscribedTunnel)},
    {kDJTTargetLogoffAndShutdownClient, "LogoffAndShutdownClient", kLogoffParams, Count(kLogoffParams), true,
     "_DJTTARGET_LogoffAndShutdownClient", kLogoffTunnel, Count(kLogoffTunnel)},
    {kDJTTargetUserGetFirst, "UserGetFirst", kUserFirstParams, Count(kUserFirstParams), true,
     "_DJTTARGET_UserGetFirst", kUserFirstTunnel, Count(kUserFirstTunnel)},
    {kDJTTargetUserGetNext, "UserGetNext", kUserNextParams, Count(kUserNextParams), true, "_DJTTARGET_UserGetNext",
     kUserNextTunnel, Count(kUserNextTunnel)},
};
static_assert(NumbersUnique<ZAV_DJT_TARGET_PROCEDURE_COUNT>(kRows),
              "two rows of the transfer-target table share a number");

constexpr auto kProcedures = MakeProcedures<ZAV_DJT_TARGET_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface DJTTargetRpcInterface = {
    "DJTTargetRpcInterface",
    {{0x93096610, 0xc6e0, 0x11d4, {0xa9, 0xa2, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0},
    kProcedures.data(),
    ZAV_DJT_TARGET_PROCEDURE_COUNT,
};

const ZavServiceTable DJTTargetServiceTable = {&DJTTargetRpcInterface, CClientRpcConnection::CLIENT_TYPE_DJT_TARGET,
                                               kRows, std::size(kRows)};

// Rows of the main interface's procedure table: job transfer, library
// transfer, the sibling family, provider roles and profile items, and the
// procedure numbers that have a client stub but no method of the
// connection (described for the RPC path only).
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {
// This family's helpers stay in a namespace of their own.
namespace transfer_rows {

inline constexpr uint32_t kValidationRecordSize = 24;
inline constexpr uint32_t kSearchBlockSize = 1089;

// Bytes or longs, as many as parameter `count` holds.
inline constexpr NdrParam Bytes(uint8_t flags, int8_t count) { return {NDR_ARRAY, flags, 1, 1, count, -1}; }
inline constexpr NdrParam Longs(uint8_t flags, int8_t count) { return {NDR_ARRAY, flags, 4, 4, count, -1}; }

// 62: two texts.
inline constexpr NdrParam kTwoTextParams[] = {kToken, kInText, kInText};
inline constexpr ZavTunnelDescriptor kTwoTextTunnel[] = {InText(1), InText(2)};

// 63: a text and an unsigned long.
inline constexpr NdrParam kTextU32Params[] = {kToken, kInText, kInU32};
inline constexpr ZavTunnelDescriptor kTextU32Tunnel[] = {InText(1), In(2, 4)};

// 85: an unsigned long and a text.
inline constexpr NdrParam kU32TextParams[] = {kToken, kInU32, kInText};
inline constexpr ZavTunnelDescriptor kU32TextTunnel[] = {In(1, 4), InText(2)};

// 90: two unsigned longs and a text.
inline constexpr NdrParam kTwoU32TextParams[] = {kToken, kInU32, kInU32, kInText};
inline constexpr ZavTunnelDescriptor kTwoU32TextTunnel[] = {In(1, 4), In(2, 4), InText(3)};

// 134: a long, p3 bytes both ways, their count, an unsigned long out (the
// count travels first over the tunnel).
inline constexpr NdrParam kPrepareSourceParams[] = {kToken, kInU32, Bytes(NDR_IN_OUT, 3), kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kPrepareSourceTunnel[] = {In(3, 4), In(1, 4), InArray(2, 1, 3), OutArray(2, 1, 3),
                                                               Out(4, 4)};

// 135, 137, 140, 156: one unsigned long.
inline constexpr NdrParam kU32Params[] = {kToken, kInU32};
inline constexpr ZavTunnelDescriptor kU32Tunnel[] = {In(1, 4)};

// 136, 161, 162, 164, 165: two longs.
inline constexpr NdrParam kTwoU32Params[] = {kToken, kInU32, kInU32};
inline constexpr ZavTunnelDescriptor kTwoU32Tunnel[] = {In(1, 4), In(2, 4)};

// 138, 166: p2 bytes and their count (the count first over the tunnel).
inline constexpr NdrParam kBytesInParams[] = {kToken, Bytes(NDR_IN, 2), kInU32};
inline constexpr ZavTunnelDescriptor kBytesInTunnel[] = {In(2, 4), InArray(1, 1, 2)};

// 139: an unsigned long and the validation record both ways.
inline constexpr NdrParam kValidationEntryParams[] = {
    kToken, kInU32, {NDR_RECORD, NDR_IN_OUT, kValidationRecordSize, 4, -1, -1}};
inline constexpr ZavTunnelDescriptor kValidationEntryTunnel[] = {In(1, 4), In(2, int32_t(kValidationRecordSize)),
                                                                 Out(2, int32_t(kValidationRecordSize))};

// 154, 157, 160: a long in, an unsigned long out.
inline constexpr NdrParam kU32ThenOutParams[] = {kToken, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kU32ThenOutTunnel[] = {In(1, 4), Out(2, 4)};

// 155: a session, the block size, p2 bytes out, the bytes delivered.
inline constexpr NdrParam kLibraryBlockParams[] = {kToken, kInU32, kInU32, Bytes(NDR_OUT, 2), kOutU32};
inline constexpr ZavTunnelDescriptor kLibraryBlockTunnel[] = {In(1, 4), In(2, 4), OutArray(3, 1, 2), Out(4, 4)};

// 158: job, encoding, session and size out, a long in.
inline constexpr NdrParam kFRInitiateParams[] = {kToken, kInU32, kInU32, kOutU32, kOutU32, kInU32};
inline constexpr ZavTunnelDescriptor kFRInitiateTunnel[] = {In(1, 4), In(2, 4), Out(3, 4), Out(4, 4), In(5, 4)};

// 159: session, block size, p2 bytes out, bytes delivered, a position both
// ways.
inline constexpr NdrParam kFRBlockParams[] = {kToken, kInU32, kInU32, Bytes(NDR_OUT, 2), kOutU32, kInOutU32};
inline constexpr ZavTunnelDescriptor kFRBlockTunnel[] = {In(1, 4), In(2, 4), OutArray(3, 1, 2), Out(4, 4),
                                                         In(5, 4), Out(5, 4)};

// 163: a long, an unsigned long and a byte.
inline constexpr NdrParam kFRLockParams[] = {kToken, kInU32, kInU32, kInU8};
inline constexpr ZavTunnelDescriptor kFRLockTunnel[] = {In(1, 4), In(2, 4), In(3, 1)};

// 167: the search block or none, a long.
inline constexpr NdrParam kSelfAssignParams[] = {
    kToken, {NDR_RECORD, NDR_IN | NDR_UNIQUE, kSearchBlockSize, 1, -1, -1}, kInU32};
inline constexpr ZavTunnelDescriptor kSelfAssignTunnel[] = {In(1, int32_t(kSearchBlockSize)), In(2, 4)};

// 168: a count and that many unsigned longs out.
inline constexpr NdrParam kSettingsParams[] = {kToken, kInU32, Longs(NDR_OUT, 1)};
inline constexpr ZavTunnelDescriptor kSettingsTunnel[] = {In(1, 4), OutArray(2, 4, 1)};

// 171: an unsigned long out.
inline constexpr NdrParam kU32OutParams[] = {kToken, kOutU32};
inline constexpr ZavTunnelDescriptor kU32OutTunnel[] = {Out(1, 4)};

// 172: the flag, the role count both ways, the name width, the ids (as
// many as the count held on the way in), the names buffer and its size.
inline constexpr NdrParam kProviderRolesParams[] = {kToken, kInU16, kInOutU32, kInU32, Longs(NDR_IN_OUT, 2),
                                                    Bytes(NDR_IN_OUT, 6), kInU32};
inline constexpr ZavTunnelDescriptor kProviderRolesTunnel[] = {
    In(2, 4), Out(2, 4), In(6, 4), In(1, 2), In(3, 4), InArray(4, 4, 2), OutArray(4, 4, 2), InArray(5, 1, 6),
    OutArray(5, 1, 6)};

// 173: section and item, the answer text of p4 bytes, p4.
inline constexpr NdrParam kGetProfileItemParams[] = {kToken, kInU32, kInU32, {NDR_STRING, NDR_OUT, 0, 0, 4, -1},
                                                     kInU32};
inline constexpr ZavTunnelDescriptor kGetProfileItemTunnel[] = {In(1, 4), In(2, 4), OutText(3, 4), In(4, 4)};

// 174: section and item, the text.
inline constexpr ZavTunnelDescriptor kSetProfileItemTunnel[] = {In(1, 4), In(2, 4), InText(3)};

// The procedures without a method: parameter 0 is a plain long where the
// others carry the token.
inline constexpr NdrParam kStubTwoLongs[] = {kInU32, kInU32};
inline constexpr NdrParam kStubThreeLongs[] = {kInU32, kInU32, kInU32};
inline constexpr NdrParam kStubTwoLongsText[] = {kInU32, kInU32, kInText};
inline constexpr NdrParam kStub113[] = {kInU32, kInU32, kInU32, Longs(NDR_IN, 2), Longs(NDR_IN, 2), Longs(NDR_IN, 2)};
inline constexpr NdrParam kStub114[] = {kInU32, kInU32, kInOutU32, Bytes(NDR_OUT, 2)};
inline constexpr NdrParam kStub115[] = {kInU32, kInU32, kInOutU32, kInU32, Bytes(NDR_OUT, 2), kOutU32};
inline constexpr NdrParam kStub133[] = {kInU32, kInU32, kOutU32, Bytes(NDR_OUT, 4), kInU32};
inline constexpr NdrParam kStub175[] = {kInU32, kInU32, kInU32, kInText, kInU32,
                                        kInU8,  kInU32, kInU32, kInU32,  Bytes(NDR_IN, 8)};
inline constexpr NdrParam kStub177[] = {kInU32, kInU32, kInU32, Bytes(NDR_IN, 2)};

// A row with a tunnel form ("_CS_" and the name).
#define ZAV_TRANSFER_ROW(op, name, params, tunnel) \
    Row { op, name, params, Count(params), true, "_CS_" name, tunnel, Count(tunnel) }
// A row of a procedure without a method: RPC only, no token.
#define ZAV_STUB_ROW(op, name, params) \
    Row { op, name, params, Count(params), false, nullptr, nullptr, 0 }

inline constexpr Row kRows[] = {
    {kOpProcedure0, "Procedure0", nullptr, 0, false, nullptr, nullptr, 0},
    ZAV_TRANSFER_ROW(kOpDJTValidateJob, "DJTValidateJob", kTwoTextParams, kTwoTextTunnel),
    ZAV_TRANSFER_ROW(kOpDisconnectDJTChannel, "DisconnectDJTChannel", kTextU32Params, kTextU32Tunnel),
    ZAV_TRANSFER_ROW(kOpDJTTransferedToReady, "DJTTransferedToReady", kU32TextParams, kU32TextTunnel),
    ZAV_TRANSFER_ROW(kOpValidateTransferredJobIdOurs, "ValidateTransferredJobIdOurs", kTwoU32TextParams,
                     kTwoU32TextTunnel),
    ZAV_STUB_ROW(kOpProcedure109, "Procedure109", kStubTwoLongs),
    ZAV_STUB_ROW(kOpProcedure110, "Procedure110", kStubTwoLongs),
    ZAV_STUB_ROW(kOpProcedure111, "Procedure111", kStubTwoLongsText),
    ZAV_STUB_ROW(kOpProcedure112, "Procedure112", kStubTwoLongs),
    ZAV_STUB_ROW(kOpProcedure113, "Procedure113", kStub113),
    ZAV_STUB_ROW(kOpProcedure114, "Procedure114", kStub114),
    ZAV_STUB_ROW(kOpProcedure115, "Procedure115", kStub115),
    ZAV_STUB_ROW(kOpProcedure116, "Procedure116", kStub114),
    ZAV_STUB_ROW(kOpProcedure117, "Procedure117", kStubTwoLongs),
    ZAV_STUB_ROW(kOpProcedure118, "Procedure118", kStubThreeLongs),
    ZAV_STUB_ROW(kOpProcedure133, "Procedure133", kStub133),
    ZAV_TRANSFER_ROW(kOpPrepareSourceFileForDJT, "PrepareSourceFileForDJT", kPrepareSourceParams,
                     kPrepareSourceTunnel),
    ZAV_TRANSFER_ROW(kOpCompleteDJTFileUsage, "CompleteDJTFileUsage", kU32Params, kU32Tunnel),
    ZAV_TRANSFER_ROW(kOpSendSourceTargetsJobId, "SendSourceTargetsJobId", kTwoU32Params, kTwoU32Tunnel),
    ZAV_TRANSFER_ROW(kOpSignalSourceServerConnected, "SignalSourceServerConnected", kU32Params, kU32Tunnel),
    ZAV_TRANSFER_ROW(kOpInsertJTResult, "InsertJTResult", kBytesInParams, kBytesInTunnel),
    ZAV_TRANSFER_ROW(kOpGetDJTValidationEntry, "GetDJTValidationEntry", kValidationEntryParams,
                     kValidationEntryTunnel),
    ZAV_TRANSFER_ROW(kOpRemoveDJTValidationFixedRecord, "RemoveDJTValidationFixedRecord", kU32Params, kU32Tunnel),
    ZAV_TRANSFER_ROW(kOpPrepareLibraryTransfer, "PrepareLibraryTransfer", kU32ThenOutParams, kU32ThenOutTunnel),
    Counted(ZAV_TRANSFER_ROW(kOpTransferLibraryBlock, "TransferLibraryBlock", kLibraryBlockParams, kLibraryBlockTunnel),
            4, 2),
    ZAV_TRANSFER_ROW(kOpCompleteLibraryTransfer, "CompleteLibraryTransfer", kU32Params, kU32Tunnel),
    ZAV_TRANSFER_ROW(kOpFRGetNextJob, "FRGetNextJob", kU32ThenOutParams, kU32ThenOutTunnel),
    ZAV_TRANSFER_ROW(kOpFRInitiateAudioFileDownloadSessionSpecifyingEncoding2,
                     "FRInitiateAudioFileDownloadSessionSpecifyingEncoding2", kFRInitiateParams, kFRInitiateTunnel),
    Counted(ZAV_TRANSFER_ROW(kOpFRGetAudioFileBlock3, "FRGetAudioFileBlock3", kFRBlockParams, kFRBlockTunnel), 4, 2),
    ZAV_TRANSFER_ROW(kOpFRCloseAudioFileDownloadSession2, "FRCloseAudioFileDownloadSession2", kU32ThenOutParams,
                     kU32ThenOutTunnel),
    ZAV_TRANSFER_ROW(kOpFRUnlockAudioJobAndClearECD, "FRUnlockAudioJobAndClearECD", kTwoU32Params, kTwoU32Tunnel),
    ZAV_TRANSFER_ROW(kOpFRMoveJobToXFR, "FRMoveJobToXFR", kTwoU32Params, kTwoU32Tunnel),
    ZAV_TRANSFER_ROW(kOpFRLockJob, "FRLockJob", kFRLockParams, kFRLockTunnel),
    ZAV_TRANSFER_ROW(kOpFRSignoff, "FRSignoff", kTwoU32Params, kTwoU32Tunnel),
    ZAV_TRANSFER_ROW(kOpFRReject, "FRReject", kTwoU32Params, kTwoU32Tunnel),
    ZAV_TRANSFER_ROW(kOpFRUploadLogFile, "FRUploadLogFile", kBytesInParams, kBytesInTunnel),
    ZAV_TRANSFER_ROW(kOpFRSetSelfAssignMask, "FRSetSelfAssignMask", kSelfAssignParams, kSelfAssignTunnel),
    ZAV_TRANSFER_ROW(kOpFRGetSettings, "FRGetSettings", kSettingsParams, kSettingsTunnel),
    ZAV_TRANSFER_ROW(kOpGetFoliantProviderRoleCount, "GetFoliantProviderRoleCount", kU32OutParams, kU32OutTunnel),
    Counted(ZAV_TRANSFER_ROW(kOpGetFoliantProviderRoles, "GetFoliantProviderRoles", kProviderRolesParams,
                     kProviderRolesTunnel), 2, 2, kGrowingList),
    ZAV_TRANSFER_ROW(kOpGetProfileItem, "GetProfileItem", kGetProfileItemParams, kGetProfileItemTunnel),
    ZAV_TRANSFER_ROW(kOpSetProfileItem, "SetProfileItem", kTwoU32TextParams, kSetProfileItemTunnel),
    ZAV_STUB_ROW(kOpProcedure175, "Procedure175", kStub175),
    ZAV_STUB_ROW(kOpProcedure177, "Procedure177", kStub177),
    ZAV_STUB_ROW(kOpProcedure179, "Procedure179", kStubTwoLongs),
};

#undef ZAV_TRANSFER_ROW
#undef ZAV_STUB_ROW

}  // namespace transfer_rows

inline constexpr std::span<const Row> kTransferRows{transfer_rows::kRows};

}  // namespace zav_main_rows

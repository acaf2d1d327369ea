// Rows of the main interface's procedure table: dictation channels, voice response and voice paths.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {

namespace channels {

// Sizes of this family's records.
inline constexpr uint32_t kFieldValueBlockSize = 192;
inline constexpr uint32_t kChannelDataSize = 788;
inline constexpr uint32_t kCounterBlockSize = 796;
inline constexpr uint32_t kVoicePathSize = 600;
inline constexpr uint32_t kVoicePathStatsSize = 40;
inline constexpr uint32_t kVRClientSummarySize = 248;
// Procedure 64 always answers this many client numbers.
inline constexpr uint32_t kVRClientSlots = 32;

// 3, 22, 122: one long.
constexpr NdrParam kLongParams[] = {kToken, kInU32};
constexpr ZavTunnelDescriptor kLongTunnel[] = {In(1, 4)};
// 14, 106, 119: two longs.
constexpr NdrParam kTwoLongParams[] = {kToken, kInU32, kInU32};
constexpr ZavTunnelDescriptor kTwoLongTunnel[] = {In(1, 4), In(2, 4)};
// 5, 66: a channel and a text.
constexpr NdrParam kLongTextParams[] = {kToken, kInU32, kInText};
constexpr ZavTunnelDescriptor kLongTextTunnel[] = {In(1, 4), InText(2)};
// 12, 50: a channel and a byte.
constexpr NdrParam kLongByteParams[] = {kToken, kInU32, kInU8};
constexpr ZavTunnelDescriptor kLongByteTunnel[] = {In(1, 4), In(2, 1)};
// 105: one text.
constexpr NdrParam kTextParams[] = {kToken, kInText};
constexpr ZavTunnelDescriptor kTextTunnel[] = {InText(1)};
// 34: two texts.
constexpr NdrParam kTwoTextParams[] = {kToken, kInText, kInText};
constexpr ZavTunnelDescriptor kTwoTextTunnel[] = {InText(1), InText(2)};
// 25, 81, 102: the token only.
constexpr NdrParam kNoParams[] = {kToken};

// 2: a channel and its field values.
constexpr NdrParam kChannelFieldsParams[] = {kToken, kInU32, {NDR_RECORD, NDR_IN, kFieldValueBlockSize, 4, -1, -1}};
constexpr ZavTunnelDescriptor kChannelFieldsTunnel[] = {In(1, 4), In(2, int32_t(kFieldValueBlockSize))};
// 4: a channel, a command and its text.
constexpr NdrParam kLastCommandParams[] = {kToken, kInU32, kInU16, kInText};
constexpr ZavTunnelDescriptor kLastCommandTunnel[] = {In(1, 4), In(2, 2), InText(3)};
// 6: a client, the caller's record count and the records.
constexpr NdrParam kChannelDataParams[] = {kToken, kInText, kInU16,
                                           {NDR_ARRAY, NDR_OUT, kChannelDataSize, 4, 2, -1}};
constexpr ZavTunnelDescriptor kChannelDataTunnel[] = {InText(1), In(2, 2),
                                                      OutArray(3, int32_t(kChannelDataSize), 2)};
// 13: a channel, a login and a password.
constexpr NdrParam kLongTwoTextParams[] = {kToken, kInU32, kInText, kInText};
constexpr ZavTunnelDescriptor kLongTwoTextTunnel[] = {In(1, 4), InText(2), InText(3)};
// 19: a long in, five shorts out.
constexpr NdrParam kUserStatiParams[] = {kToken, kInU32, kOutU16, kOutU16, kOutU16, kOutU16, kOutU16};
constexpr ZavTunnelDescriptor kUserStatiTunnel[] = {In(1, 4),  Out(2, 2), Out(3, 2),
                                                    Out(4, 2), Out(5, 2), Out(6, 2)};
// 21: the performance counters.
constexpr NdrParam kCountersParams[] = {kToken, {NDR_RECORD, NDR_OUT, kCounterBlockSize, 4, -1, -1}};
constexpr ZavTunnelDescriptor kCountersTunnel[] = {Out(1, int32_t(kCounterBlockSize))};
// 27: a long, a short and an int.
constexpr NdrParam kVRChannelParams[] = {kToken, kInU32, kInU16, kInU32};
constexpr ZavTunnelDescriptor kVRChannelTunnel[] = {In(1, 4), In(2, 2), In(3, 4)};
// 33: a text and a short.
constexpr NdrParam kTextShortParams[] = {kToken, kInText, kInU16};
constexpr ZavTunnelDescriptor kTextShortTunnel[] = {InText(1), In(2, 2)};
// 35: a text, a short and a byte.
constexpr NdrParam kTextShortByteParams[] = {kToken, kInText, kInU16, kInU8};
constexpr ZavTunnelDescriptor kTextShortByteTunnel[] = {InText(1), In(2, 2), In(3, 1)};
// 39: an unsigned long, an unsigned short and a byte.
constexpr NdrParam kLongShortByteParams[] = {kToken, kInU32, kInU16, kInU8};
constexpr ZavTunnelDescriptor kLongShortByteTunnel[] = {In(1, 4), In(2, 2), In(3, 1)};
// 51: a byte and three unsigned longs.
constexpr NdrParam kRoutingParams[] = {kToken, kInU8, kInU32, kInU32, kInU32};
constexpr ZavTunnelDescriptor kRoutingTunnel[] = {In(1, 1), In(2, 4), In(3, 4), In(4, 4)};
// 53: three longs and two texts.
constexpr NdrParam kPromptParams[] = {kToken, kInU32, kInU32, kInU32, kInText, kInText};
constexpr ZavTunnelDescriptor kPromptTunnel[] = {In(1, 4), In(2, 4), In(3, 4), InText(4), InText(5)};
// 59: a voice path, a long and the statistics both ways.
constexpr NdrParam kPathStatsParams[] = {kToken,
                                         {NDR_RECORD, NDR_IN, kVoicePathSize, 8, -1, -1},
                                         kInU32,
                                         {NDR_RECORD, NDR_IN_OUT, kVoicePathStatsSize, 8, -1, -1}};
constexpr ZavTunnelDescriptor kPathStatsTunnel[] = {In(1, int32_t(kVoicePathSize)), In(2, 4),
                                                    In(3, int32_t(kVoicePathStatsSize)),
                                                    Out(3, int32_t(kVoicePathStatsSize))};
// 60: a count and two arrays of that many longs.
constexpr NdrParam kCommandBlockParams[] = {kToken, kInU32, {NDR_ARRAY, NDR_IN, 4, 4, 1, -1},
                                            {NDR_ARRAY, NDR_IN, 4, 4, 1, -1}};
constexpr ZavTunnelDescriptor kCommandBlockTunnel[] = {In(1, 4), InArray(2, 4, 1), InArray(3, 4, 1)};
// 61: an unsigned long in, one out.
constexpr NdrParam kLongInOutParams[] = {kToken, kInU32, kOutU32};
constexpr ZavTunnelDescriptor kLongInOutTunnel[] = {In(1, 4), Out(2, 4)};
// 64: a count byte and always 32 client numbers.
constexpr NdrParam kVRClientCountParams[] = {kToken, {NDR_U8, NDR_OUT, 0, 0, -1, -1},
                                             {NDR_RECORD, NDR_OUT, 4 * kVRClientSlots, 4, -1, -1}};
constexpr ZavTunnelDescriptor kVRClientCountTunnel[] = {Out(1, 1), Out(2, int32_t(4 * kVRClientSlots))};
// 65: a client number and its summary.
constexpr NdrParam kVRSummaryParams[] = {kToken, kInU32, {NDR_RECORD, NDR_OUT, kVRClientSummarySize, 4, -1, -1}};
constexpr ZavTunnelDescriptor kVRSummaryTunnel[] = {In(1, 4), Out(2, int32_t(kVRClientSummarySize))};
// 67: the count byte both ways and that many voice-path ids.
constexpr NdrParam kPathCountParams[] = {kToken, {NDR_U8, NDR_IN_OUT, 0, 0, -1, -1},
                                         {NDR_ARRAY, NDR_OUT, 4, 4, 1, -1}};
constexpr ZavTunnelDescriptor kPathCountTunnel[] = {In(1, 1), Out(1, 1), OutArray(2, 4, 1)};
// 68: a voice-path id and its record.
constexpr NdrParam kPathRecordParams[] = {kToken, kInU32, {NDR_RECORD, NDR_OUT, kVoicePathSize, 8, -1, -1}};
constexpr ZavTunnelDescriptor kPathRecordTunnel[] = {In(1, 4), Out(2, int32_t(kVoicePathSize))};
// 69: two unsigned longs out.
constexpr NdrParam kTwoLongOutParams[] = {kToken, kOutU32, kOutU32};
constexpr ZavTunnelDescriptor kTwoLongOutTunnel[] = {Out(1, 4), Out(2, 4)};
// 95: a channel and three texts.
constexpr NdrParam kLongThreeTextParams[] = {kToken, kInU32, kInText, kInText, kInText};
constexpr ZavTunnelDescriptor kLongThreeTextTunnel[] = {In(1, 4), InText(2), InText(3), InText(4)};
// 103: a text and three longs.
constexpr NdrParam kTextThreeLongParams[] = {kToken, kInText, kInU32, kInU32, kInU32};
constexpr ZavTunnelDescriptor kTextThreeLongTunnel[] = {InText(1), In(2, 4), In(3, 4), In(4, 4)};
// 104: a long, an int and a text.
constexpr NdrParam kTwoLongTextParams[] = {kToken, kInU32, kInU32, kInText};
constexpr ZavTunnelDescriptor kTwoLongTextTunnel[] = {In(1, 4), In(2, 4), InText(3)};
// 107: the caller's record count, the records and the count filled.
constexpr NdrParam kCustomerChannelParams[] = {kToken, kInU32, {NDR_ARRAY, NDR_OUT, kChannelDataSize, 4, 1, -1},
                                               kOutU32};
constexpr ZavTunnelDescriptor kCustomerChannelTunnel[] = {In(1, 4), OutArray(2, int32_t(kChannelDataSize), 1),
                                                          Out(3, 4)};
// 127: p2 field numbers (the count travels first), p4 bytes out.
constexpr NdrParam kProfileFieldsParams[] = {kToken, {NDR_ARRAY, NDR_IN, 4, 4, 2, -1}, kInU32,
                                             {NDR_ARRAY, NDR_OUT, 1, 1, 4, -1}, kInU32};
constexpr ZavTunnelDescriptor kProfileFieldsTunnel[] = {In(2, 4), InArray(1, 4, 2), OutArray(3, 1, 4), In(4, 4)};
// 128: p2 bytes out.
constexpr NdrParam kSelectionsParams[] = {kToken, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}, kInU32};
constexpr ZavTunnelDescriptor kSelectionsTunnel[] = {OutArray(1, 1, 2), In(2, 4)};
// 129: a library, p3 bytes out.
constexpr NdrParam kLibraryStringsParams[] = {kToken, kInU32, {NDR_ARRAY, NDR_OUT, 1, 1, 3, -1}, kInU32};
constexpr ZavTunnelDescriptor kLibraryStringsTunnel[] = {In(1, 4), OutArray(2, 1, 3), In(3, 4)};

}  // namespace channels

#define ZAV_CHANNEL_ROW(op, params, tunnel)                                                                  \
    Row { kOp##op, #op, channels::params, Count(channels::params), true, "_CS_" #op, channels::tunnel,       \
          Count(channels::tunnel) }
#define ZAV_CHANNEL_BARE_ROW(op) Row{kOp##op, #op, channels::kNoParams, 1, true, "_CS_" #op, nullptr, 0}

inline constexpr Row kChannelsRowArray[] = {
    ZAV_CHANNEL_ROW(SetChannelFields, kChannelFieldsParams, kChannelFieldsTunnel),
    ZAV_CHANNEL_ROW(LogoffUser, kLongParams, kLongTunnel),
    ZAV_CHANNEL_ROW(SetLastCommand, kLastCommandParams, kLastCommandTunnel),
    ZAV_CHANNEL_ROW(SetCurrentState, kLongTextParams, kLongTextTunnel),
    ZAV_CHANNEL_ROW(GetClientChannelData, kChannelDataParams, kChannelDataTunnel),
    ZAV_CHANNEL_ROW(SetChannelMode, kLongByteParams, kLongByteTunnel),
    ZAV_CHANNEL_ROW(VerifyLogonLoadUserBio, kLongTwoTextParams, kLongTwoTextTunnel),
    ZAV_CHANNEL_ROW(LoadUserProfile, kTwoLongParams, kTwoLongTunnel),
    ZAV_CHANNEL_ROW(RetrieveGlobalUserStati, kUserStatiParams, kUserStatiTunnel),
    ZAV_CHANNEL_ROW(CollectPerformanceData, kCountersParams, kCountersTunnel),
    ZAV_CHANNEL_ROW(CompleteScheduleEntry, kLongParams, kLongTunnel),
    ZAV_CHANNEL_BARE_ROW(RefreshAgeCriticalList),
    ZAV_CHANNEL_ROW(UpdateVRChannel, kVRChannelParams, kVRChannelTunnel),
    ZAV_CHANNEL_ROW(DisconnectVRChannel, kTextShortParams, kTextShortTunnel),
    ZAV_CHANNEL_ROW(InitializeVRRpcConnection, kTwoTextParams, kTwoTextTunnel),
    ZAV_CHANNEL_ROW(SetVRChannelBusyState, kTextShortByteParams, kTextShortByteTunnel),
    ZAV_CHANNEL_ROW(UseVRChannel, kLongShortByteParams, kLongShortByteTunnel),
    ZAV_CHANNEL_ROW(SetHookState, kLongByteParams, kLongByteTunnel),
    ZAV_CHANNEL_ROW(ChangeRoutingScriptForProfile, kRoutingParams, kRoutingTunnel),
    ZAV_CHANNEL_ROW(PromptMaintenance, kPromptParams, kPromptTunnel),
    ZAV_CHANNEL_ROW(CalculateVoicePathStats, kPathStatsParams, kPathStatsTunnel),
    ZAV_CHANNEL_ROW(SetLastCommandBlock, kCommandBlockParams, kCommandBlockTunnel),
    ZAV_CHANNEL_ROW(GetVoicePathIdForProfile, kLongInOutParams, kLongInOutTunnel),
    Counted(ZAV_CHANNEL_ROW(GetVRClientCount, kVRClientCountParams, kVRClientCountTunnel),
            1, -1, 0, channels::kVRClientSlots),
    ZAV_CHANNEL_ROW(GetVRClientSummaryData, kVRSummaryParams, kVRSummaryTunnel),
    ZAV_CHANNEL_ROW(SetInformationForChannel, kLongTextParams, kLongTextTunnel),
    Counted(ZAV_CHANNEL_ROW(GetVoicePathCount, kPathCountParams, kPathCountTunnel), 1, 1, kZeroCountOnFailure),
    ZAV_CHANNEL_ROW(GetVoicePathRecord, kPathRecordParams, kPathRecordTunnel),
    ZAV_CHANNEL_ROW(CalculateSystemBacklog, kTwoLongOutParams, kTwoLongOutTunnel),
    ZAV_CHANNEL_BARE_ROW(RefreshAllVRRemoteShareLists),
    ZAV_CHANNEL_ROW(VerifyLogonLoadUserBioForClient, kLongThreeTextParams, kLongThreeTextTunnel),
    ZAV_CHANNEL_BARE_ROW(RefreshCallAlertScriptList),
    ZAV_CHANNEL_ROW(FireKorTransaction, kTextThreeLongParams, kTextThreeLongTunnel),
    ZAV_CHANNEL_ROW(MISLinkMessage, kTwoLongTextParams, kTwoLongTextTunnel),
    ZAV_CHANNEL_ROW(CanCustomerConnectVRChannel, kTextParams, kTextTunnel),
    ZAV_CHANNEL_ROW(CompleteScheduleEntryForChannel, kTwoLongParams, kTwoLongTunnel),
    Counted(ZAV_CHANNEL_ROW(GetClientChannelDataForCustomer, kCustomerChannelParams, kCustomerChannelTunnel),
            3, 1, kZeroCountOnFailure),
    ZAV_CHANNEL_ROW(VerifyLogonLoadUserBioForClientById, kTwoLongParams, kTwoLongTunnel),
    ZAV_CHANNEL_ROW(TellVRsToUpdatePromptLibrary, kLongParams, kLongTunnel),
    ZAV_CHANNEL_ROW(DownloadProfileFields, kProfileFieldsParams, kProfileFieldsTunnel),
    ZAV_CHANNEL_ROW(DownloadVoiceFormLibrarySelections, kSelectionsParams, kSelectionsTunnel),
    ZAV_CHANNEL_ROW(DownloadVoiceFormLibraryStrings, kLibraryStringsParams, kLibraryStringsTunnel),
};

#undef ZAV_CHANNEL_ROW
#undef ZAV_CHANNEL_BARE_ROW

inline constexpr std::span<const Row> kChannelsRows{kChannelsRowArray};

}  // namespace zav_main_rows

// The main interface's procedure table: one row per procedure with its NDR
// parameters and tunnel form; the interface's opnum-indexed array is built
// from the rows at compile time.
#include "rpc/server_main_procedures.h"

#include <array>
#include <cstring>

#include "rpc/main_procedure_row.h"
#include "rpc/main_rows_channels.h"
#include "rpc/main_rows_database.h"
#include "rpc/main_rows_jobs.h"
#include "rpc/main_rows_transfer.h"

namespace {

using namespace zav_main_rows;

constexpr NdrParam kRegisterClientParams[] = {
    kInText, kInText,
    kInText, kInText,
    kInU16,    kInU16,
    kOutU32,
};
constexpr ZavTunnelDescriptor kRegisterClientTunnel[] = {
    InText(0), InText(1), InText(2),
    InText(3), In(4, 2), In(5, 2), Out(6, 4),
};

constexpr NdrParam kShutdownClientParams[] = {kInText};
constexpr ZavTunnelDescriptor kShutdownClientTunnel[] = {InText(0)};

constexpr NdrParam kTokenOnlyParams[] = {kToken};

constexpr NdrParam kUserCountParams[] = {
    kToken,
    kInU32,
    kInU32,
    kOutU32,
};

constexpr NdrParam kUploadLogParams[] = {
    kToken,
    {NDR_ARRAY, NDR_IN, 1, 1, 2, -1},
    kInU32,
    kInText,
};

constexpr NdrParam kEnvironmentParams[] = {
    kToken,
    {NDR_RECORD, NDR_IN | NDR_UNIQUE, ZAV_ENVIRONMENT_RECORD_SIZE, 8, -1, -1},
};

// Procedures 32 and 58: domain, login, the user-rights record.
constexpr NdrParam kSecurityRecordParams[] = {
    kToken,
    kInText,
    kInText,
    {NDR_RECORD, NDR_OUT, ZAV_SECURITY_RECORD_SIZE, 4, -1, -1},
};
constexpr ZavTunnelDescriptor kSecurityRecordTunnel[] = {
    InText(1), InText(2), Out(3, int32_t(ZAV_SECURITY_RECORD_SIZE))};

// A time stamp out (procedures 38 and 97).
constexpr NdrParam kTimestampParams[] = {kToken, {NDR_RECORD, NDR_OUT, 16, 4, -1, -1}};
constexpr ZavTunnelDescriptor kTimestampTunnel[] = {Out(1, 16)};

// One unsigned long in (57).
constexpr NdrParam kU32InParams[] = {kToken, kInU32};
constexpr ZavTunnelDescriptor kU32InTunnel[] = {In(1, 4)};

// One long out (96).
constexpr NdrParam kU32OutParams[] = {kToken, kOutU32};
constexpr ZavTunnelDescriptor kU32OutTunnel[] = {Out(1, 4)};

// Procedure 76: a site text, a user id and a short.
constexpr NdrParam kUserLoggedOnParams[] = {
    kToken,
    kInText,
    kInText,
    kInU16,
};
constexpr ZavTunnelDescriptor kUserLoggedOnTunnel[] = {
    InText(1), InText(2), In(3, 2)};

// Two texts in (123).
constexpr NdrParam kTwoTextParams[] = {
    kToken, kInText, kInText};
constexpr ZavTunnelDescriptor kTwoTextTunnel[] = {InText(1), InText(2)};

// Three texts in (125, 182): login, old password, new password.
constexpr NdrParam kThreeTextParams[] = {kToken,
                                         kInText,
                                         kInText,
                                         kInText};
constexpr ZavTunnelDescriptor kThreeTextTunnel[] = {
    InText(1), InText(2), InText(3)};

// Procedure 124: group id, login; minimum length and the mix switch out.
constexpr NdrParam kPasswordRulesParams[] = {
    kToken,
    kInU32,
    kInText,
    kOutU32,
    kOutU32,
};
constexpr ZavTunnelDescriptor kPasswordRulesTunnel[] = {
    In(1, 4), InText(2), Out(3, 4), Out(4, 4)};

// Procedure 126: login; days left and a flag out.
constexpr NdrParam kPasswordExpiryParams[] = {
    kToken,
    kInText,
    kOutU32,
    kOutU32,
};
constexpr ZavTunnelDescriptor kPasswordExpiryTunnel[] = {InText(1), Out(2, 4), Out(3, 4)};

// Procedure 132: login; an int out.
constexpr NdrParam kTextU32OutParams[] = {
    kToken, kInText, kOutU32};
constexpr ZavTunnelDescriptor kTextU32OutTunnel[] = {InText(1), Out(2, 4)};

// Procedure 17 (no token): source, event id, type, category, count and
// five texts.
constexpr NdrParam kReportEventParams[] = {
    kInText, kInU32,    kInU16,
    kInU32,    kInU16,    kInText,
    kInText, kInText, kInText,
    kInText,
};
constexpr ZavTunnelDescriptor kReportEventTunnel[] = {
    InText(0), In(1, 4), In(2, 2), In(3, 4), In(4, 2), InText(5),
    InText(6), InText(7), InText(8), InText(9),
};

// Procedure 26: login, event number, kind, six texts, a number.
constexpr NdrParam kAuditLogParams[] = {
    kToken,
    kInText,
    kInU32,
    kInU8,
    kInText,
    kInText,
    kInText,
    kInText,
    kInText,
    kInText,
    kInU32,
};
constexpr ZavTunnelDescriptor kAuditLogTunnel[] = {
    InText(1), In(2, 4), In(3, 1), InText(4), InText(5),
    InText(6), InText(7), InText(8), InText(9),
    In(10, 4),
};

// One text in (29, 142).
constexpr NdrParam kTextInParams[] = {kToken, kInText};
constexpr ZavTunnelDescriptor kTextInTunnel[] = {InText(1)};

// Procedure 24: registration name; a status word out.
constexpr NdrParam kClientStatusParams[] = {
    kToken, kInText, kOutU32};
constexpr ZavTunnelDescriptor kClientStatusTunnel[] = {InText(1), Out(2, 4)};

// Procedure 44 (no token): the mask both ways and a switch.
constexpr NdrParam kTraceMaskParams[] = {kInOutU32, kInU8};
constexpr ZavTunnelDescriptor kTraceMaskTunnel[] = {In(0, 4), Out(0, 4), In(1, 1)};

// Procedure 56 (no token): a number both ways.
constexpr NdrParam kU32InOutNoTokenParams[] = {kInOutU32};
constexpr ZavTunnelDescriptor kU32InOutNoTokenTunnel[] = {In(0, 4), Out(0, 4)};

// Procedure 75 (no token): a number in.
constexpr NdrParam kU32InNoTokenParams[] = {kInU32};
constexpr ZavTunnelDescriptor kU32InNoTokenTunnel[] = {In(0, 4)};

// Procedures 7 and 48: a selector, the caller's row capacity, the rows and
// the number of rows filled.
constexpr NdrParam kClientListParams[] = {
    kToken,
    kInU16,
    kInU32,
    {NDR_ARRAY, NDR_OUT, ZAV_CLIENT_INFO_BLOCK_SIZE, 4, 2, -1},
    kOutU32,
};
constexpr ZavTunnelDescriptor kClientListTunnel[] = {
    In(1, 2), In(2, 4), OutArray(3, int32_t(ZAV_CLIENT_INFO_BLOCK_SIZE), 2), Out(4, 4)};

// Procedures 23 and 101: the database login record out.
constexpr NdrParam kSQLLoginParams[] = {kToken, {NDR_RECORD, NDR_OUT, ZAV_SQL_LOGIN_BLOCK_SIZE, 4, -1, -1}};
constexpr ZavTunnelDescriptor kSQLLoginTunnel[] = {Out(1, int32_t(ZAV_SQL_LOGIN_BLOCK_SIZE))};

// Procedure 121: the row count and the rows.
constexpr NdrParam kRpcStatsParams[] = {
    kToken, kInU32, {NDR_ARRAY, NDR_OUT, ZAV_RPC_STATS_ROW_SIZE, 4, 1, -1}};
constexpr ZavTunnelDescriptor kRpcStatsTunnel[] = {In(1, 4), OutArray(2, int32_t(ZAV_RPC_STATS_ROW_SIZE), 1)};

// Procedure 153: the count, the feature numbers and one answer for each.
constexpr NdrParam kFeaturesParams[] = {
    kToken,
    kInU32,
    {NDR_ARRAY, NDR_IN, 4, 4, 1, -1},
    {NDR_ARRAY, NDR_OUT, 4, 4, 1, -1},
};
constexpr ZavTunnelDescriptor kFeaturesTunnel[] = {In(1, 4), InArray(2, 4, 1), OutArray(3, 4, 1)};

// Answers into the caller's text buffers (28, 88, 89).
constexpr NdrParam kTextAnswer = {NDR_STRING, NDR_IN_OUT, ZAV_TEXT_ANSWER_CAPACITY, 0, -1, -1};
constexpr NdrParam kOneTextAnswerParams[] = {kToken, kTextAnswer};
constexpr ZavTunnelDescriptor kOneTextAnswerTunnel[] = {InText(1), {3, 1, kTunnelTextLength}};
constexpr NdrParam kTwoTextAnswerParams[] = {kToken, kTextAnswer, kTextAnswer};
constexpr ZavTunnelDescriptor kTwoTextAnswerTunnel[] = {
    InText(1), {3, 1, kTunnelTextLength}, InText(2), {3, 2, kTunnelTextLength}};

// Procedures 99 and 100: the removable database record both ways.
constexpr NdrParam kRemovableParams[] = {kToken, {NDR_RECORD, NDR_IN_OUT, ZAV_REMOVABLE_DATABASE_SIZE, 4, -1, -1}};
constexpr ZavTunnelDescriptor kRemovableTunnel[] = {
    In(1, int32_t(ZAV_REMOVABLE_DATABASE_SIZE)), Out(1, int32_t(ZAV_REMOVABLE_DATABASE_SIZE))};

// Procedure 141: user blocks packed at 489-byte steps and their count
// (the count travels first over the tunnel).
constexpr NdrParam kSyncUsersParams[] = {
    kToken, {NDR_ARRAY, NDR_IN, ZAV_USER_BLOCK_SIZE, 1, 2, -1}, kInU32};
constexpr ZavTunnelDescriptor kSyncUsersTunnel[] = {In(2, 4), InArray(1, int32_t(ZAV_USER_BLOCK_SIZE), 2)};

// Procedure 169: p2 bytes of version text into p1.
constexpr NdrParam kVersionDataParams[] = {
    kToken, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}, kInU32};
constexpr ZavTunnelDescriptor kVersionDataTunnel[] = {OutArray(1, 1, 2), In(2, 4)};

// Procedures 42 and 47: the rows, the caller's row capacity and the row
// count both ways (on -41 the count the server needs).
constexpr NdrParam kThreadListParams[] = {
    kToken,
    {NDR_ARRAY, NDR_OUT, ZAV_THREAD_INFO_SIZE, 4, 2, -1},
    kInU32,
    kInOutU32,
};
constexpr ZavTunnelDescriptor kThreadListTunnel[] = {
    OutArray(1, int32_t(ZAV_THREAD_INFO_SIZE), 2), In(2, 4), In(3, 4), Out(3, 4)};
constexpr NdrParam kSyncObjectListParams[] = {
    kToken,
    {NDR_ARRAY, NDR_OUT, ZAV_SYNC_OBJECT_INFO_SIZE, 4, 2, -1},
    kInU32,
    kInOutU32,
};
constexpr ZavTunnelDescriptor kSyncObjectListTunnel[] = {
    OutArray(1, int32_t(ZAV_SYNC_OBJECT_INFO_SIZE), 2), In(2, 4), In(3, 4), Out(3, 4)};

// Clients, users and server administration.
constexpr Row kCoreRows[] = {
    {kOpRegisterClient, "RegisterClient", kRegisterClientParams, Count(kRegisterClientParams), false,
     "_CS_RegisterClient", kRegisterClientTunnel, Count(kRegisterClientTunnel)},
    Counted(Row{kOpGetClientList, "GetClientList", kClientListParams, Count(kClientListParams), true,
                "_CS_GetClientList", kClientListTunnel, Count(kClientListTunnel)},
            4, 2, kZeroCountOnFailure),
    {kOpShutdownClient, "ShutdownClient", kShutdownClientParams, Count(kShutdownClientParams), false,
     "_CS_ShutdownClient", kShutdownClientTunnel, Count(kShutdownClientTunnel)},
    {kOpReportEvent, "ReportEvent", kReportEventParams, Count(kReportEventParams), false, "_CS_ReportEvent",
     kReportEventTunnel, Count(kReportEventTunnel)},
    {kOpGetSQLLoginAndPassword, "GetSQLLoginAndPassword", kSQLLoginParams, Count(kSQLLoginParams), true,
     "_CS_GetSQLLoginAndPassword", kSQLLoginTunnel, Count(kSQLLoginTunnel)},
    {kOpGetClientStatus, "GetClientStatus", kClientStatusParams, Count(kClientStatusParams), true,
     "_CS_GetClientStatus", kClientStatusTunnel, Count(kClientStatusTunnel)},
    {kOpAuditLog, "AuditLog", kAuditLogParams, Count(kAuditLogParams), true, "_CS_AuditLog", kAuditLogTunnel,
     Count(kAuditLogTunnel)},
    {kOpGetSQLLoginAndPasswordStrings, "GetSQLLoginAndPasswordStrings", kTwoTextAnswerParams,
     Count(kTwoTextAnswerParams), true, "_CS_GetSQLLoginAndPasswordStrings", kTwoTextAnswerTunnel,
     Count(kTwoTextAnswerTunnel)},
    {kOpRedirectServerSink, "RedirectServerSink", kTextInParams, Count(kTextInParams), true,
     "_CS_RedirectServerSink", kTextInTunnel, Count(kTextInTunnel)},
    {kOpExecuteBareRPCCall, "ExecuteBareRPCCall", nullptr, 0, false, "_CS_ExecuteBareRPCCall", nullptr, 0},
    {kOpGetSonvaleSecurityRecord, "GetSonvaleSecurityRecord", kSecurityRecordParams, Count(kSecurityRecordParams),
     true, "_CS_GetSonvaleSecurityRecord", kSecurityRecordTunnel, Count(kSecurityRecordTunnel)},
    {kOpCheckinWithServer, "CheckinWithServer", kTokenOnlyParams, 1, true, "_CS_CheckinWithServer", nullptr, 0},
    {kOpGetServerTimestamp, "GetServerTimestamp", kTimestampParams, Count(kTimestampParams), true,
     "_CS_GetServerTimestamp", kTimestampTunnel, Count(kTimestampTunnel)},
    Counted(Row{kOpRetrieveThreadList, "RetrieveThreadList", kThreadListParams, Count(kThreadListParams), true,
     "_CS_RetrieveThreadList", kThreadListTunnel, Count(kThreadListTunnel)}, 3, 2, kGrowingList),
    {kOpSetTraceDumpMask, "SetTraceDumpMask", kTraceMaskParams, Count(kTraceMaskParams), false,
     "_CS_SetTraceDumpMask", kTraceMaskTunnel, Count(kTraceMaskTunnel)},
    Counted(Row{kOpRetrieveSyncObjectList, "RetrieveSyncObjectList", kSyncObjectListParams,
                Count(kSyncObjectListParams), true, "_CS_RetrieveSyncObjectList", kSyncObjectListTunnel,
                Count(kSyncObjectListTunnel)},
            3, 2, kGrowingList),
    Counted(Row{kOpGetUnlockedClientList, "GetUnlockedClientList", kClientListParams, Count(kClientListParams), true,
     "_CS_GetUnlockedClientList", kClientListTunnel, Count(kClientListTunnel)}, 4, 2, kZeroCountOnFailure),
    {kOpRetrieveBurningPassword, "RetrieveBurningPassword", kU32InOutNoTokenParams, Count(kU32InOutNoTokenParams),
     false, "_CS_RetrieveBurningPassword", kU32InOutNoTokenTunnel, Count(kU32InOutNoTokenTunnel)},
    {kOpIsServerFeatureEnabled, "IsServerFeatureEnabled", kU32InParams, Count(kU32InParams), true,
     "_CS_IsServerFeatureEnabled", kU32InTunnel, Count(kU32InTunnel)},
    {kOpGetSonvaleSecurityRecordWithNoLock, "GetSonvaleSecurityRecordWithNoLock", kSecurityRecordParams,
     Count(kSecurityRecordParams), true, "_CS_GetSonvaleSecurityRecordWithNoLock", kSecurityRecordTunnel,
     Count(kSecurityRecordTunnel)},
    {kOpAuthenticateBurn, "AuthenticateBurn", kU32InNoTokenParams, Count(kU32InNoTokenParams), false,
     "_CS_AuthenticateBurn", kU32InNoTokenTunnel, Count(kU32InNoTokenTunnel)},
    {kOpIsUserLoggedOn, "IsUserLoggedOn", kUserLoggedOnParams, Count(kUserLoggedOnParams), true,
     "_CS_IsUserLoggedOn", kUserLoggedOnTunnel, Count(kUserLoggedOnTunnel)},
    {kOpGetServerUUID, "GetServerUUID", kOneTextAnswerParams, Count(kOneTextAnswerParams), true,
     "_CS_GetServerUUID", kOneTextAnswerTunnel, Count(kOneTextAnswerTunnel)},
    {kOpGetServerName, "GetServerName", kOneTextAnswerParams, Count(kOneTextAnswerParams), true,
     "_CS_GetServerName", kOneTextAnswerTunnel, Count(kOneTextAnswerTunnel)},
    {kOpGetServerTZBias, "GetServerTZBias", kU32OutParams, Count(kU32OutParams), true, "_CS_GetServerTZBias",
     kU32OutTunnel, Count(kU32OutTunnel)},
    {kOpGetServerBiasedTimestamp, "GetServerBiasedTimestamp", kTimestampParams, Count(kTimestampParams), true,
     "_CS_GetServerBiasedTimestamp", kTimestampTunnel, Count(kTimestampTunnel)},
    {kOpLoadRemovableDatabase, "LoadRemovableDatabase", kRemovableParams, Count(kRemovableParams), true,
     "_CS_LoadRemovableDatabase", kRemovableTunnel, Count(kRemovableTunnel)},
    {kOpUnloadRemovableDatabase, "UnloadRemovableDatabase", kRemovableParams, Count(kRemovableParams), true,
     "_CS_UnloadRemovableDatabase", kRemovableTunnel, Count(kRemovableTunnel)},
    {kOpGetSQLsaLoginAndPassword, "GetSQLsaLoginAndPassword", kSQLLoginParams, Count(kSQLLoginParams), true,
     "_CS_GetSQLsaLoginAndPassword", kSQLLoginTunnel, Count(kSQLLoginTunnel)},
    {kOpGetRpcStats, "GetRpcStats", kRpcStatsParams, Count(kRpcStatsParams), true, "_CS_GetRpcStats",
     kRpcStatsTunnel, Count(kRpcStatsTunnel)},
    {kOpGetRpcStatsCount, "GetRpcStatsCount", kU32OutParams, Count(kU32OutParams), true, "_CS_GetRpcStatsCount",
     kU32OutTunnel, Count(kU32OutTunnel)},
    {kOpVerifyLogonClientUser, "VerifyLogonClientUser", kTwoTextParams, Count(kTwoTextParams), true,
     "_CS_VerifyLogonClientUser", kTwoTextTunnel, Count(kTwoTextTunnel)},
    {kOpGetAdminGroupPasswordRules, "GetAdminGroupPasswordRules", kPasswordRulesParams,
     Count(kPasswordRulesParams), true, "_CS_GetAdminGroupPasswordRules", kPasswordRulesTunnel,
     Count(kPasswordRulesTunnel)},
    {kOpUpdateUserPassword, "UpdateUserPassword", kThreeTextParams, Count(kThreeTextParams), true,
     "_CS_UpdateUserPassword", kThreeTextTunnel, Count(kThreeTextTunnel)},
    {kOpGetDaysToPasswordExpiration, "GetDaysToPasswordExpiration", kPasswordExpiryParams,
     Count(kPasswordExpiryParams), true, "_CS_GetDaysToPasswordExpiration", kPasswordExpiryTunnel,
     Count(kPasswordExpiryTunnel)},
    {kOpDoesUserAutoReconnect, "DoesUserAutoReconnect", kTextU32OutParams, Count(kTextU32OutParams), true,
     "_CS_DoesUserAutoReconnect", kTextU32OutTunnel, Count(kTextU32OutTunnel)},
    {kOpSyncUsers, "SyncUsers", kSyncUsersParams, Count(kSyncUsersParams), true, "_CS_SyncUsers",
     kSyncUsersTunnel, Count(kSyncUsersTunnel)},
    {kOpFlagClientForLogfileUpload, "FlagClientForLogfileUpload", kTextInParams, Count(kTextInParams), true,
     "_CS_FlagClientForLogfileUpload", kTextInTunnel, Count(kTextInTunnel)},
    {kOpAreServerFeaturesEnabled, "AreServerFeaturesEnabled", kFeaturesParams, Count(kFeaturesParams), true,
     "_CS_AreServerFeaturesEnabled", kFeaturesTunnel, Count(kFeaturesTunnel)},
    {kOpGetServerVersionData, "GetServerVersionData", kVersionDataParams, Count(kVersionDataParams), true,
     "_CS_GetServerVersionData", kVersionDataTunnel, Count(kVersionDataTunnel)},
    {kOpGetUserCountBySiteUniqueIdandClientType, "GetUserCountBySiteUniqueIdandClientType", kUserCountParams,
     Count(kUserCountParams), true, nullptr, nullptr, 0},
    {kOpUpdateExpiredUserPassword, "UpdateExpiredUserPassword", kThreeTextParams, Count(kThreeTextParams), true,
     "_CS_UpdateExpiredUserPassword", kThreeTextTunnel, Count(kThreeTextTunnel)},
    {kOpUploadMSINFOLog, "UploadMSINFOLog", kUploadLogParams, Count(kUploadLogParams), true, nullptr, nullptr, 0},
    {kOpUploadEnvironmentData, "UploadEnvironmentData", kEnvironmentParams, Count(kEnvironmentParams), true,
     nullptr, nullptr, 0},
    {kOpCheckinWithServerWithActivity, "CheckinWithServerWithActivity", kTokenOnlyParams, 1, true, nullptr,
     nullptr, 0},
};

// Every family's rows, in one list, with what a failed call leaves in its
// procedures' out values and whether an empty array may be absent.
struct Family {
    std::span<const Row> rows;
    uint8_t onFailure;
};
constexpr Family kFamilies[] = {
    {kCoreRows, 0},
    {kJobsRows, kZeroOutsOnFailure | kEmptyArrayMayBeAbsent},
    {kChannelsRows, kZeroArraysOnFailure},
    {kTransferRows, kZeroOutsOnFailure | kZeroArraysOnFailure | kEmptyArrayMayBeAbsent},
    {kDatabaseRows, 0},
};

constexpr size_t kRowCount = [] {
    size_t n = 0;
    for (const Family& family : kFamilies) n += family.rows.size();
    return n;
}();

constexpr auto kProcedures = [] {
    std::array<NdrProcedure, ZAV_MAIN_PROCEDURE_COUNT> a{};
    for (uint16_t i = 0; i < ZAV_MAIN_PROCEDURE_COUNT; ++i) a[i] = {i, nullptr, nullptr, 0, true};
    for (const Family& family : kFamilies)
        for (const Row& r : family.rows) a[r.opnum] = {r.opnum, r.name, r.params, r.paramCount, true};
    return a;
}();

constexpr auto kFacts = [] {
    std::array<ZavMainProcedure, kRowCount> a{};
    size_t i = 0;
    for (const Family& family : kFamilies)
        for (const Row& r : family.rows) {
            ZavDelivery d = r.delivery;
            d.flags = uint8_t(d.flags | family.onFailure);
            a[i++] = {r.opnum, r.hasToken, r.tunnelName, r.tunnel, r.tunnelCount, d};
        }
    return a;
}();

// Every procedure's parameters and out copies fit the delivery's room, and
// a count names a scalar out and a room a scalar.
constexpr bool kDeliveryFits = [] {
    for (const Family& family : kFamilies)
        for (const Row& r : family.rows) {
            if (r.paramCount > ZAV_MAIN_MAX_PARAMS) return false;
            size_t copies = 0;
            for (uint16_t i = 0; i < r.paramCount; ++i) {
                const NdrParam& p = r.params[i];
                if (!(p.flags & NDR_OUT)) continue;
                if (p.kind == NDR_RECORD) copies += (p.size + 7) / 8 * 8;
                else if (p.kind == NDR_U8 || p.kind == NDR_U16 || p.kind == NDR_U32 || p.kind == NDR_U64) copies += 8;
            }
            if (copies > ZAV_MAIN_MAX_COPY_BYTES) return false;
            const ZavDelivery& d = r.delivery;
            auto scalar = [&](int8_t i) {
                const uint8_t k = r.params[i].kind;
                return k == NDR_U8 || k == NDR_U16 || k == NDR_U32;
            };
            if (d.count >= 0 && (d.count >= r.paramCount || !(r.params[d.count].flags & NDR_OUT) || !scalar(d.count)))
                return false;
            if (d.room >= 0 && (d.room >= r.paramCount || !scalar(d.room))) return false;
        }
    return true;
}();
static_assert(kDeliveryFits, "a row of the main interface's table does not fit its delivery");

// A procedure number belongs to one row only.
constexpr bool kNumbersUnique = [] {
    std::array<bool, ZAV_MAIN_PROCEDURE_COUNT> seen{};
    for (const ZavMainProcedure& p : kFacts) {
        if (p.opnum >= ZAV_MAIN_PROCEDURE_COUNT || seen[p.opnum]) return false;
        seen[p.opnum] = true;
    }
    return true;
}();
static_assert(kNumbersUnique, "two rows of the main interface's table share a procedure number");

}  // namespace

const NdrInterface ServerMainRpcInterface = {
    "ServerMainRpcInterface",
    {{0x7b71cd10, 0x8e5d, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 95, 1},
    kProcedures.data(),
    ZAV_MAIN_PROCEDURE_COUNT,
};

const ZavMainProcedure* FindMainProcedure(uint16_t opnum)
{
    for (const ZavMainProcedure& p : kFacts)
        if (p.opnum == opnum) return &p;
    return nullptr;
}

const ZavMainProcedure* FindMainProcedureByTunnelName(const char* name)
{
    if (!name) return nullptr;
    for (const ZavMainProcedure& p : kFacts)
        if (p.tunnelName && std::strcmp(p.tunnelName, name) == 0) return &p;
    return nullptr;
}

// The procedure table of the server's main interface: for each procedure
// its number, its parameters as the NDR engine marshals them (the binding
// handle is not a parameter; the token, where the procedure takes one, is
// parameter 0) and its tunnel form (name and descriptors).  The RPC stubs,
// the tunnel calls and the test server's handlers all read this table.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"

constexpr uint16_t ZAV_MAIN_PROCEDURE_COUNT = 186;

// Procedure numbers of the main interface.
enum ServerMainOpnum : uint16_t {
    kOpProcedure0 = 0,
    kOpRegisterClient = 1,
    kOpSetChannelFields = 2,
    kOpLogoffUser = 3,
    kOpSetLastCommand = 4,
    kOpSetCurrentState = 5,
    kOpGetClientChannelData = 6,
    kOpGetClientList = 7,
    kOpGetJobNumber = 8,
    kOpInitiateJobSearch = 9,
    kOpGetNextJob = 10,
    kOpShutdownClient = 11,
    kOpSetChannelMode = 12,
    kOpVerifyLogonLoadUserBio = 13,
    kOpLoadUserProfile = 14,
    kOpCheckForOpen = 15,
    kOpCheckForInterrupted = 16,
    kOpReportEvent = 17,
    kOpGetInterrupted = 18,
    kOpRetrieveGlobalUserStati = 19,
    kOpManagementAudioRecordEdit = 20,
    kOpCollectPerformanceData = 21,
    kOpCompleteScheduleEntry = 22,
    kOpGetSQLLoginAndPassword = 23,
    kOpGetClientStatus = 24,
    kOpRefreshAgeCriticalList = 25,
    kOpAuditLog = 26,
    kOpUpdateVRChannel = 27,
    kOpGetSQLLoginAndPasswordStrings = 28,
    kOpRedirectServerSink = 29,
    kOpSetAudioFilePath = 30,
    kOpExecuteBareRPCCall = 31,
    kOpGetSonvaleSecurityRecord = 32,
    kOpDisconnectVRChannel = 33,
    kOpInitializeVRRpcConnection = 34,
    kOpSetVRChannelBusyState = 35,
    kOpCheckinWithServer = 36,
    kOpLockGenericObjectRPC = 37,
    kOpGetServerTimestamp = 38,
    kOpUseVRChannel = 39,
    kOpRetrieveLockedJobsList = 40,
    kOpRetrieveLockedObjectList = 41,
    kOpRetrieveThreadList = 42,
    kOpManagementDelete = 43,
    kOpSetTraceDumpMask = 44,
    kOpUnlockAudioJobOnly = 45,
    kOpHasJobBeenReviewed = 46,
    kOpRetrieveSyncObjectList = 47,
    kOpGetUnlockedClientList = 48,
    kOpDeleteOpen = 49,
    kOpSetHookState = 50,
    kOpChangeRoutingScriptForProfile = 51,
    kOpLockAudioJobOnly = 52,
    kOpPromptMaintenance = 53,
    kOpRetrieveBurningPassword = 56,
    kOpIsServerFeatureEnabled = 57,
    kOpGetSonvaleSecurityRecordWithNoLock = 58,
    kOpCalculateVoicePathStats = 59,
    kOpSetLastCommandBlock = 60,
    kOpGetVoicePathIdForProfile = 61,
    kOpDJTValidateJob = 62,
    kOpDisconnectDJTChannel = 63,
    kOpGetVRClientCount = 64,
    kOpGetVRClientSummaryData = 65,
    kOpSetInformationForChannel = 66,
    kOpGetVoicePathCount = 67,
    kOpGetVoicePathRecord = 68,
    kOpCalculateSystemBacklog = 69,
    kOpRISIClearRDSManager = 70,
    kOpRISIAddAccessionNumber = 71,
    kOpRISIGetAccessionNumbers = 72,
    kOpRISIMgtGetAccessionNumbers = 73,
    kOpRISIGetJobNumber = 74,
    kOpAuthenticateBurn = 75,
    kOpIsUserLoggedOn = 76,
    kOpGetRemoteDictation = 77,
    kOpCheckForRemoteDictation = 78,
    kOpNormals = 79,
    kOpAccessionNumbers = 80,
    kOpRefreshAllVRRemoteShareLists = 81,
    kOpGetRelatedDocumentInfo = 82,
    kOpCloseAudioFileDownloadSession = 83,
    kOpRefreshAudioExportList = 84,
    kOpDJTTransferedToReady = 85,
    kOpRISIRescindAccessionNumber = 86,
    kOpClearRemoteDictation = 87,
    kOpGetServerUUID = 88,
    kOpGetServerName = 89,
    kOpValidateTransferredJobIdOurs = 90,
    kOpCountCurrentCheckouts = 91,
    kOpLockAudioJobAndUpdateECD = 92,
    kOpUnlockAudioJobAndClearECD = 93,
    kOpInitiateAudioFileDownloadSessionSpecifyingEncoding = 94,
    kOpVerifyLogonLoadUserBioForClient = 95,
    kOpGetServerTZBias = 96,
    kOpGetServerBiasedTimestamp = 97,
    kOpGetVariableSizeAudioFileBlock = 98,
    kOpLoadRemovableDatabase = 99,
    kOpUnloadRemovableDatabase = 100,
    kOpGetSQLsaLoginAndPassword = 101,
    kOpRefreshCallAlertScriptList = 102,
    kOpFireKorTransaction = 103,
    kOpMISLinkMessage = 104,
    kOpCanCustomerConnectVRChannel = 105,
    kOpCompleteScheduleEntryForChannel = 106,
    kOpGetClientChannelDataForCustomer = 107,
    kOpRegisterItem = 108,
    kOpProcedure109 = 109,
    kOpProcedure110 = 110,
    kOpProcedure111 = 111,
    kOpProcedure112 = 112,
    kOpProcedure113 = 113,
    kOpProcedure114 = 114,
    kOpProcedure115 = 115,
    kOpProcedure116 = 116,
    kOpProcedure117 = 117,
    kOpProcedure118 = 118,
    kOpVerifyLogonLoadUserBioForClientById = 119,
    kOpGetRpcStatsCount = 120,
    kOpGetRpcStats = 121,
    kOpTellVRsToUpdatePromptLibrary = 122,
    kOpVerifyLogonClientUser = 123,
    kOpGetAdminGroupPasswordRules = 124,
    kOpUpdateUserPassword = 125,
    kOpGetDaysToPasswordExpiration = 126,
    kOpDownloadProfileFields = 127,
    kOpDownloadVoiceFormLibrarySelections = 128,
    kOpDownloadVoiceFormLibraryStrings = 129,
    kOpChangeJobStatus = 130,
    kOpChangeJobStatusRISI = 131,
    kOpDoesUserAutoReconnect = 132,
    kOpProcedure133 = 133,
    kOpPrepareSourceFileForDJT = 134,
    kOpCompleteDJTFileUsage = 135,
    kOpSendSourceTargetsJobId = 136,
    kOpSignalSourceServerConnected = 137,
    kOpInsertJTResult = 138,
    kOpGetDJTValidationEntry = 139,
    kOpRemoveDJTValidationFixedRecord = 140,
    kOpSyncUsers = 141,
    kOpFlagClientForLogfileUpload = 142,
    kOpDoSERB = 143,
    kOpExec = 144,
    kOpResults = 145,
    kOpSetCommand = 146,
    kOpCloseConnection = 147,
    kOpBindData = 148,
    kOpSelectNextNRows = 149,
    kOpReadText = 150,
    kOpCancel = 151,
    kOpGetErrorInformation = 152,
    kOpAreServerFeaturesEnabled = 153,
    kOpPrepareLibraryTransfer = 154,
    kOpTransferLibraryBlock = 155,
    kOpCompleteLibraryTransfer = 156,
    kOpFRGetNextJob = 157,
    kOpFRInitiateAudioFileDownloadSessionSpecifyingEncoding2 = 158,
    kOpFRGetAudioFileBlock3 = 159,
    kOpFRCloseAudioFileDownloadSession2 = 160,
    kOpFRUnlockAudioJobAndClearECD = 161,
    kOpFRMoveJobToXFR = 162,
    kOpFRLockJob = 163,
    kOpFRSignoff = 164,
    kOpFRReject = 165,
    kOpFRUploadLogFile = 166,
    kOpFRSetSelfAssignMask = 167,
    kOpFRGetSettings = 168,
    kOpGetServerVersionData = 169,
    kOpGetFoliantProviderRoleCount = 171,
    kOpGetFoliantProviderRoles = 172,
    kOpGetProfileItem = 173,
    kOpSetProfileItem = 174,
    kOpProcedure175 = 175,
    kOpWriteText = 176,
    kOpProcedure177 = 177,
    kOpMoreText = 178,
    kOpProcedure179 = 179,
    kOpSQLok = 180,
    kOpGetUserCountBySiteUniqueIdandClientType = 181,
    kOpUpdateExpiredUserPassword = 182,
    kOpUploadMSINFOLog = 183,
    kOpUploadEnvironmentData = 184,
    kOpCheckinWithServerWithActivity = 185,
};

// One descriptor of a tunnel call: the direction of the tunnel's triple
// (0 in, 1 out, 2 in text, 3 out text), the NDR parameter it carries and
// its size in bytes; kTunnelTextLength stands for the current length of
// the text in that parameter.  An array's size is its element size times
// the count held in the parameter `countParam`.
constexpr int32_t kTunnelTextLength = -1;
struct ZavTunnelDescriptor {
    uint8_t direction;
    uint8_t param;
    int32_t bytes;
    int8_t countParam = -1;  // >= 0: `bytes` per element, times the count in that parameter
};

// How a call's out values reach the caller.  They reach it only from a
// successful call: scalars and records are received into copies and
// delivered on success; arrays are received in place.  The flags say what
// a failure leaves and how the count of a list answer is held.
enum ZavDeliveryFlags : uint8_t {
    // Plain out scalars and records hold zero after a failure (otherwise
    // they keep what the caller preset); in/out values always keep it.
    kZeroOutsOnFailure = 1,
    // Arrays received in place are zeroed after a failure.
    kZeroArraysOnFailure = 2,
    // The count holds zero after a failure.
    kZeroCountOnFailure = 4,
    // A growing list: -41 answers in the count the number of elements the
    // server needs, capped at what one answer can carry.
    kGrowingList = 8,
    // A count above the room is a broken answer rather than one to clamp.
    kCountAboveRoomIsBroken = 16,
    // An array of no elements may be absent (otherwise every array must be
    // given).
    kEmptyArrayMayBeAbsent = 32,
};

struct ZavDelivery {
    uint8_t flags = 0;
    int8_t count = -1;       // the parameter that answers a number of elements
    int8_t room = -1;        // the parameter whose value is the caller's room for them (may be `count`)
    uint8_t fixedRoom = 0;   // the room when no parameter gives it (0: none)
};

// The largest number of parameters of a main procedure, and of bytes of its
// scalar and record outs together (received into copies on the stack).
constexpr size_t ZAV_MAIN_MAX_PARAMS = 16;
constexpr size_t ZAV_MAIN_MAX_COPY_BYTES = 4096;

struct ZavMainProcedure {
    uint16_t opnum;
    bool hasToken;                  // parameter 0 is the connection's token
    const char* tunnelName;         // nullptr: the tunnel does not offer the procedure
    const ZavTunnelDescriptor* tunnel;
    uint8_t tunnelCount;
    ZavDelivery delivery{};
};

// The interface 7b71cd10-8e5d-11cf-bece-0020afd01d51 95.1, its procedures
// indexed by number (rows without a name are not described yet).
ZAV_API extern const NdrInterface ServerMainRpcInterface;
// The tunnel and token facts of procedure `opnum`; nullptr when the table
// has no row for it.
ZAV_API const ZavMainProcedure* FindMainProcedure(uint16_t opnum);
// The row whose tunnel name is `name` ("_CS_..."), or nullptr.
ZAV_API const ZavMainProcedure* FindMainProcedureByTunnelName(const char* name);

// The size of the environment record that procedure 184 carries.
constexpr uint32_t ZAV_ENVIRONMENT_RECORD_SIZE = 10336;
// Sizes of the client-list row, the database login record and the RPC
// statistics row.
constexpr uint32_t ZAV_CLIENT_INFO_BLOCK_SIZE = 212;
constexpr uint32_t ZAV_SQL_LOGIN_BLOCK_SIZE = 200;
constexpr uint32_t ZAV_RPC_STATS_ROW_SIZE = 148;
constexpr uint32_t ZAV_REMOVABLE_DATABASE_SIZE = 296;
constexpr uint32_t ZAV_USER_BLOCK_SIZE = 489;
// Rows of the server's thread and synchronisation-object lists.
constexpr uint32_t ZAV_THREAD_INFO_SIZE = 80;
constexpr uint32_t ZAV_SYNC_OBJECT_INFO_SIZE = 372;
// The most characters an answer into a caller's text buffer may take on the
// RPC path (the answer is then cut to the caller's own length).
constexpr uint32_t ZAV_TEXT_ANSWER_CAPACITY = 1024;
// The size of the user-rights record that procedures 32 and 58 fill.
constexpr uint32_t ZAV_SECURITY_RECORD_SIZE = 1184;

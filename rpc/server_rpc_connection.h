// CServerRpcConnection: the client of the server's main interface.  One
// method per procedure; every method runs one call pattern: the HTTP tunnel
// when the connection uses it, otherwise the procedure's stub inside the
// retry loop that the connection's exception handler steers.  The class
// holds no state of its own beyond the base connection's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/call_args.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/server_main_procedures.h"

// The environment record of procedure 184 (its fields belong to the
// procedure's callers); the connection only carries its memory image.
struct _RPCEnvironmentDataRecord;
// The user-rights record of procedures 32 and 58 (1184 bytes; its fields
// belong to the user-rights object).
struct _SonvaleSecurityRecord;
struct _qdTIMESTAMP_STRUCT;
struct _ClientInfoBlock;
struct _SQLLoginBlock;
struct _RPCStatsData;
struct _LoadRemovableDatabaseData;
struct ZAV_USERBLOCK;
struct _ExportableThreadInfo;
struct _ExportableSyncObjectInfo;

class ZAV_API CServerRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CServerRpcConnection)
public:
    CServerRpcConnection();
    CServerRpcConnection(const CServerRpcConnection&) = delete;
    CServerRpcConnection& operator=(const CServerRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CServerRpcConnection() override;

    // Point the connection at the server named under HKLM
    // "SOFTWARE\Orvanta\Sonvale\VR" (or "...\DJT"): 1 when both
    // "ZAVServerAddress" and "ZAVServerProtocol" were read and applied.
    int LoadVRRegistrySettings();
    int LoadDJTRegistrySettings();

    // Procedure 1: registers the client; the token that p7 then holds
    // becomes the connection's token, whatever the outcome.
    long RegisterClient(const char* p1, const char* p2, const char* p3, const char* p4, short p5, short p6,
                        DWORD* p7);
    // Procedures 7 and 48: up to p2 rows of the client list into p3, the
    // number filled in p4 (never more than p2; 0 after a failure).
    long GetClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4);
    long GetUnlockedClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4);
    // Procedure 11: the client ends.
    long ShutdownClient(const char* p1);
    // Procedure 17 (no token): an event for the server's event log.
    long ReportEventA(const char* p1, DWORD p2, unsigned short p3, DWORD p4, unsigned short p5, const char* p6,
                      const char* p7, const char* p8, const char* p9, const char* p10);
    // Procedures 99 and 100: the removable database record both ways.
    long LoadRemovableDatabase(_LoadRemovableDatabaseData* p1);
    long UnloadRemovableDatabase(_LoadRemovableDatabaseData* p1);
    // Procedures 23 and 101: the database logins.
    long GetSQLLoginAndPassword(_SQLLoginBlock* p1);
    long GetSQLsaLoginAndPassword(_SQLLoginBlock* p1);
    // Procedure 24: the status of registration p1 in p2.
    long GetClientStatus(const char* p1, DWORD* p2);
    // Procedure 26: one audit entry.
    long AuditLog(const char* p1, unsigned int p2, unsigned char p3, const char* p4, const char* p5, const char* p6,
                  const char* p7, const char* p8, const char* p9, DWORD p10);
    // Procedure 28: the database login's texts replace the texts in p1 and
    // p2, each cut to the length of the text it replaces.
    long GetSQLLoginAndPasswordStrings(char* p1, char* p2);
    // Procedure 29: the server's sink is redirected to p1.
    long RedirectServerSink(const char* p1);
    // Procedure 31: a call without parameters.
    long ExecuteBareRPCCall();
    // Procedure 32: the user-rights record of login p2 in domain p1; 0
    // means p3 was filled.  On failure p3 is left as the caller had it.
    long GetSonvaleSecurityRecord(const char* p1, const char* p2, _SonvaleSecurityRecord* p3);
    // Procedure 36: the periodic check-in.
    long CheckinWithServer();
    // Procedures 38 and 97: the server's time, plain and biased.
    long GetServerTimestamp(_qdTIMESTAMP_STRUCT* p1);
    long GetServerBiasedTimestamp(_qdTIMESTAMP_STRUCT* p1);
    // Procedure 44 (no token): the trace mask both ways, p2 a switch.
    long SetTraceDumpMask(DWORD* p1, unsigned char p2);
    // Procedures 42 and 47: up to p2 rows of the server's thread list
    // (synchronisation-object list) into p1; p3 goes in and comes back as
    // the number of rows filled (never more than p2), or on -41 as the
    // number of rows the server needs (never more than one answer can
    // carry); any other failure leaves p3 as it was.
    long RetrieveThreadList(_ExportableThreadInfo* p1, DWORD p2, DWORD* p3);
    long RetrieveSyncObjectList(_ExportableSyncObjectInfo* p1, DWORD p2, DWORD* p3);
    // Procedure 56 (no token): the burning number both ways; 0 means valid.
    long RetrieveBurningPassword(DWORD* p1);
    // Procedure 57: 0 when feature p1 is enabled.
    long IsServerFeatureEnabled(DWORD p1);
    // Procedure 58: as procedure 32, without the server's lock.
    long GetSonvaleSecurityRecordWithNoLock(const char* p1, const char* p2, _SonvaleSecurityRecord* p3);
    // Procedure 75 (no token).
    long AuthenticateBurn(DWORD p1);
    // Procedure 76: 0 when user p2 of site text p1 is logged on.
    long IsUserLoggedOn(const char* p1, const char* p2, unsigned short p3);
    // Procedures 88 and 89: the server's id and name replace the text in
    // p1, cut to that text's length.
    long GetServerUUID(char* p1);
    long GetServerName(char* p1);
    // Procedure 96: the server's time-zone bias in minutes.
    long GetServerTZBias(LONG* p1);
    // Procedure 120: how many rows of RPC statistics the server holds.
    long GetRpcStatsCount(DWORD* p1);
    // Procedure 121: p1 rows of RPC statistics into p2.
    long GetRpcStats(DWORD p1, _RPCStatsData* p2);
    // Procedure 123: 0 when login p1 with password p2 is logged on.
    long VerifyLogonClientUser(const char* p1, const char* p2);
    // Procedure 124: the group's minimum password length (p3) and the
    // character-mix switch (p4); both keep the caller's values on failure.
    long GetAdminGroupPasswordRules(LONG p1, const char* p2, LONG* p3, LONG* p4);
    // Procedures 125 and 182: login, old password, new password.
    long UpdateUserPassword(const char* p1, const char* p2, const char* p3);
    long UpdateExpiredUserPassword(const char* p1, const char* p2, const char* p3);
    // Procedure 126: days until the password of login p1 expires, and a flag.
    long GetDaysToPasswordExpiration(const char* p1, LONG* p2, int* p3);
    // Procedure 132: whether login p1 reconnects by itself.
    long DoesUserAutoReconnect(const char* p1, int* p2);
    // Procedure 141: the p2 users of p1 for the server's user table.
    long SyncUsers(const ZAV_USERBLOCK* p1, DWORD p2);
    // Procedure 142: client p1 is to upload its log file.
    long FlagClientForLogfileUpload(const char* p1);
    // Procedure 153: for each of the p1 features in p2 an answer in p3.
    long AreServerFeaturesEnabled(DWORD p1, const DWORD* p2, int* p3);
    // Procedure 169: the server's version text, p2 bytes into p1.
    long GetServerVersionData(unsigned char* p1, LONG p2);
    // Procedure 181 (not offered by the tunnel).
    long GetUserCountBySiteUniqueIdandClientType(LONG p1, LONG p2, LONG* p3);
    // Procedure 183: p2 bytes of the compressed client log and its file name
    // (not offered by the tunnel).
    long UploadMSINFOLog(unsigned char* p1, DWORD p2, const char* p3);
    // Procedure 184: the environment record, or none (not offered by the tunnel).
    long UploadEnvironmentData(_RPCEnvironmentDataRecord* p1);
    // Procedure 185: the check-in that also counts as user activity (not
    // offered by the tunnel).
    long CheckinWithServerWithActivity();

    // Jobs, audio download, locks and accession numbers.
    //
    // Out values reach the caller from a successful call; a failed call
    // leaves in/out values as the caller had them and sets plain out values
    // to zero.  Records received have every text slot terminated inside its
    // width, and every count the server reports is held to the caller's
    // buffer.

    // Procedure 8: the number of a new job (p1 = 1 from the job list).
    long GetJobNumber(LONG p1, DWORD* p2);
    // Procedure 9: starts a job search with the criteria p2.
    long InitiateJobSearch(LONG p1, const struct _SearchBlockDef* p2, unsigned char p3);
    // Procedures 10 and 18: p3 bytes of p2 both ways.
    long GetNextJob(LONG p1, unsigned char* p2, DWORD p3, unsigned char p4);
    long GetInterrupted(DWORD p1, unsigned char* p2, DWORD p3);
    // Procedures 15, 16 and 30: a value and a text.
    long CheckForOpen(LONG p1, const char* p2);
    long CheckForInterrupted(LONG p1, const char* p2);
    long SetAudioFilePath(LONG p1, const char* p2);
    // Procedure 20: a job's job-data text p1 and two numbers.
    long ManagementAudioRecordEdit(const char* p1, DWORD p2, DWORD p3);
    // Procedure 37: locks (p3 = 1) or unlocks (2) object p2 of kind p1; the
    // holder's name lands in p4 (p5 bytes, always terminated inside them;
    // p4 may be null when p5 is 0).  LockGenericObject is the same call.
    long LockGenericObjectRPC(LONG p1, LONG p2, unsigned char p3, unsigned char* p4, DWORD p5);
    long LockGenericObject(LONG p1, LONG p2, unsigned char p3, char* p4, DWORD p5);
    // Procedures 40 and 41: up to p2 rows into p1, the number in p3 (never
    // more than p2); -41 answers a p1 too small, with the needed count in p3.
    long RetrieveLockedJobsList(struct _ExportableLockedJobsInfo* p1, DWORD p2, DWORD* p3);
    long RetrieveLockedObjectList(struct _ExportableLockedObjectInfo* p1, DWORD p2, DWORD* p3);
    // Procedure 43: deletes job p1 of audio table p2.
    long ManagementDelete(DWORD p1, unsigned char p2);
    // Procedures 45 and 93: unlock job p2; 52 and 92: lock it.
    long UnlockAudioJobOnly(short p1, DWORD p2);
    long UnlockAudioJobAndClearECD(short p1, DWORD p2);
    long LockAudioJobOnly(LONG p1, DWORD p2, unsigned char p3);
    long LockAudioJobAndUpdateECD(LONG p1, DWORD p2, unsigned char p3);
    // Procedure 46: non-zero when job p1 has been reviewed.
    long HasJobBeenReviewed(DWORD p1);
    // Procedure 49.
    long DeleteOpen(LONG p1, const char* p2, const char* p3, unsigned short p4);
    // Procedure 70.
    long RISIClearRDSManager(LONG p1);
    // Procedure 71: accession number p2 with the report p3 both ways and a
    // value out in p4.
    long RISIAddAccessionNumber(LONG p1, const char* p2, struct _RISReportData* p3, LONG* p4);
    // Procedures 72, 73 and 80: the accession numbers of a job into the
    // list (its count held to the list's 18 slots) and, for 72 and 73, the
    // RIS status both ways.
    long RISIGetAccessionNumbers(LONG p1, LONG p2, struct _AccessionNumberList* p3, LONG* p4);
    long RISIMgtGetAccessionNumbers(LONG p1, struct _AccessionNumberList* p2, LONG* p3);
    long AccessionNumbers(LONG p1, DWORD p2, struct _AccessionNumberList* p3, DWORD p4);
    // Procedure 74: up to p2 jobs of accession number p1 into p3, the number
    // found in p4 (as procedure 40) and a status both ways in p5.
    long RISIGetJobNumber(const char* p1, LONG p2, struct _RISIJobIdList* p3, LONG* p4, LONG* p5);
    // Procedure 86: withdraws accession number p2; a status both ways in p3.
    long RISIRescindAccessionNumber(LONG p1, const char* p2, LONG* p3);
    // Procedures 77, 78 and 87: remote dictation of texts p1, p2 and p3.
    long GetRemoteDictation(const char* p1, const char* p2, short p3, struct _RemoteDictationBlock* p4);
    long CheckForRemoteDictation(const char* p1, const char* p2, short p3);
    long ClearRemoteDictation(const char* p1, const char* p2, short p3);
    // Procedure 79: p3 rows of p4 both ways and a count both ways in p5
    // (never more than p3).
    long Normals(LONG p1, DWORD p2, DWORD p3, struct _RPC_NormalMapFixedRecord* p4, DWORD* p5, DWORD p6);
    // Procedure 82: the related-document block of job p1 both ways.
    long GetRelatedDocumentInfo(DWORD p1, struct _RelatedDocumentInfoBlock* p2);
    // Procedure 84.
    long RefreshAudioExportList();
    // Procedure 91: how many checkouts p4.
    long CountCurrentCheckouts(DWORD p1, const char* p2, unsigned short p3, DWORD* p4);
    // The audio download: procedure 94 opens the session for job p2 in
    // encoding p3; 98 reads up to p2 bytes into p3 (a buffer of p2 bytes),
    // the count delivered in p4 (never more than p2; -317 when the audio is
    // exhausted); 83 closes the session.
    long InitiateAudioFileDownloadSessionSpecifyingEncoding(DWORD p1, DWORD p2, unsigned char p3, LONG* p4,
                                                            LONG* p5, LONG p6);
    long GetVariableSizeAudioFileBlock(LONG p1, LONG p2, unsigned char* p3, LONG* p4);
    long CloseAudioFileDownloadSession(LONG p1, DWORD* p2);
    // Procedures 130 and 131: job action p1 on the job of job-data text p3;
    // 131 also answers a RIS status in p6.
    long ChangeJobStatus(unsigned short p1, LONG p2, const char* p3, const char* p4, unsigned short p5);
    long ChangeJobStatusRISI(unsigned short p1, LONG p2, const char* p3, const char* p4, unsigned short p5,
                             LONG* p6, LONG p7);

    // Dictation channels, voice response and voice paths.

    // The records of this family are those of common/records.h (and the
    // statistics record of common/vocab_records.h).  Out values reach the
    // caller only from a successful call: after a failure out scalars and
    // records are as the caller had them, out arrays are zeroed and returned
    // counts are 0.  Counts the server answers never exceed the caller's.

    // Procedure 2: the field values of channel p1.
    long SetChannelFields(LONG p1, const struct _FieldValueBlock* p2);
    // Procedure 3: the user of channel p1 logs off.
    long LogoffUser(LONG p1);
    // Procedure 4: the last command p2 of channel p1 with its text p3.
    long SetLastCommand(LONG p1, unsigned short p2, const char* p3);
    // Procedure 5: the state text p2 of channel p1.
    long SetCurrentState(LONG p1, const char* p2);
    // Procedure 6: the channels of client p1, p2 records into p3 (a
    // negative p2 is refused with 1783 before any call).
    long GetClientChannelData(const char* p1, short p2, struct _ExternalChannelData* p3);
    // Procedure 12: the mode p2 of channel p1.
    long SetChannelMode(LONG p1, unsigned char p2);
    // Procedures 13, 95 and 119: logs a user on at channel p1 and loads the
    // user's settings (login and password; client, login and password; the
    // user's number).
    long VerifyLogonLoadUserBio(LONG p1, const char* p2, const char* p3);
    long VerifyLogonLoadUserBioForClient(LONG p1, const char* p2, const char* p3, const char* p4);
    long VerifyLogonLoadUserBioForClientById(LONG p1, LONG p2);
    // Procedure 14: profile p2 for channel p1.
    long LoadUserProfile(LONG p1, LONG p2);
    // Procedure 19: five counts of the users of p1.
    long RetrieveGlobalUserStati(LONG p1, unsigned short* p2, unsigned short* p3, unsigned short* p4,
                                 unsigned short* p5, unsigned short* p6);
    // Procedure 21: the server's performance counters.
    long CollectPerformanceData(struct _CounterCollectionBlock* p1);
    // Procedures 22 and 106: schedule entry p1 is done (for channel p2).
    long CompleteScheduleEntry(int p1);
    long CompleteScheduleEntryForChannel(int p1, int p2);
    // Procedures 25, 81 and 102: the server reloads a list.
    long RefreshAgeCriticalList();
    long RefreshAllVRRemoteShareLists();
    long RefreshCallAlertScriptList();
    // Procedures 27, 33, 34, 35, 39 and 105: voice-response clients and
    // their channels.
    long UpdateVRChannel(LONG p1, short p2, int p3);
    long DisconnectVRChannel(const char* p1, short p2);
    long InitializeVRRpcConnection(const char* p1, const char* p2);
    long SetVRChannelBusyState(const char* p1, short p2, unsigned char p3);
    long UseVRChannel(DWORD p1, unsigned short p2, unsigned char p3);
    long CanCustomerConnectVRChannel(const char* p1);
    // Procedure 50: the hook state p2 of channel p1.
    long SetHookState(LONG p1, unsigned char p2);
    // Procedure 51: the routing of profile p2.
    long ChangeRoutingScriptForProfile(unsigned char p1, DWORD p2, DWORD p3, DWORD p4);
    // Procedure 53: prompt maintenance.
    long PromptMaintenance(LONG p1, LONG p2, LONG p3, const char* p4, const char* p5);
    // Procedure 59: the statistics of voice path p1, both ways in p3.
    long CalculateVoicePathStats(const struct _RPC_VoicePathFixedRecord* p1, LONG p2, struct _VoicePathStats* p3);
    // Procedure 60: p1 channels in p2 with their commands in p3 (a negative
    // p1 is refused with 1783 before any call).
    long SetLastCommandBlock(LONG p1, const LONG* p2, const DWORD* p3);
    // Procedure 61: the voice path of profile p1.
    long GetVoicePathIdForProfile(DWORD p1, DWORD* p2);
    // Procedure 64: the number of voice-response clients in p1 (never above
    // 32) and always 32 client numbers in p2.
    long GetVRClientCount(unsigned char* p1, DWORD* p2);
    // Procedure 65: the summary of voice-response client p1.
    long GetVRClientSummaryData(DWORD p1, struct _VRClientSummaryBlock* p2);
    // Procedure 66: the information text p2 of channel p1.
    long SetInformationForChannel(LONG p1, const char* p2);
    // Procedure 67: p1 goes in as the number of ids the array p2 holds and
    // comes back as the number of voice-path ids filled (never more).
    long GetVoicePathCount(unsigned char* p1, DWORD* p2);
    // Procedure 68: voice path p1.
    long GetVoicePathRecord(DWORD p1, struct _RPC_VoicePathFixedRecord* p2);
    // Procedure 69: the system's backlog, two numbers.
    long CalculateSystemBacklog(DWORD* p1, DWORD* p2);
    // Procedures 103 and 104: messages for outside systems.
    long FireKorTransaction(const char* p1, LONG p2, LONG p3, LONG p4);
    long MISLinkMessage(LONG p1, int p2, const char* p3);
    // Procedure 107: up to p1 channel records of the customer into p2, the
    // number filled in p3 (never more than p1).
    long GetClientChannelDataForCustomer(DWORD p1, struct _ExternalChannelData* p2, DWORD* p3);
    // Procedure 122: the voice-response clients reload prompt library p1.
    long TellVRsToUpdatePromptLibrary(DWORD p1);
    // Procedure 127: the p2 profile fields of p1, p4 bytes into p3.
    long DownloadProfileFields(const DWORD* p1, DWORD p2, unsigned char* p3, DWORD p4);
    // Procedure 128: the voice-form library selections, p2 bytes into p1.
    long DownloadVoiceFormLibrarySelections(unsigned char* p1, DWORD p2);
    // Procedure 129: the texts of voice-form library p1, p3 bytes into p2.
    long DownloadVoiceFormLibraryStrings(DWORD p1, unsigned char* p2, DWORD p3);

    // Job transfer, library transfer, the sibling family, provider roles
    // and profile items.
    //
    // Out values reach the caller only from a successful call: after a
    // failure plain out values are 0, in/out values are as the caller had
    // them and the buffers the call fills are zeroed.  Counts the server
    // reports never exceed the caller's buffer; a negative size is refused
    // with 1783 before any call.

    // Procedure 62: validates the transfer of job text p1 from server p2.
    long DJTValidateJob(const char* p1, const char* p2);
    // Procedure 63: the job-transfer channel p2 of client p1 disconnects.
    long DisconnectDJTChannel(const char* p1, DWORD p2);
    // Procedure 85: transferred job p1 becomes ready (text p2).
    long DJTTransferedToReady(DWORD p1, const char* p2);
    // Procedure 90: whether transferred job p1 of p2 with text p3 is ours.
    long ValidateTransferredJobIdOurs(DWORD p1, DWORD p2, const char* p3);
    // Procedure 134: prepares the source file of job p1; p3 bytes of p2
    // both ways, the file's handle in p4.
    long PrepareSourceFileForDJT(LONG p1, unsigned char* p2, LONG p3, DWORD* p4);
    // Procedure 135: the prepared file p1 is no longer used.
    long CompleteDJTFileUsage(DWORD p1);
    // Procedure 136: the target's job id p2 for source job p1.
    long SendSourceTargetsJobId(DWORD p1, DWORD p2);
    // Procedure 137: source server p1 is connected.
    long SignalSourceServerConnected(DWORD p1);
    // Procedure 138: p2 bytes of a transfer result in p1.
    long InsertJTResult(const unsigned char* p1, LONG p2);
    // Procedure 139: validation entry p1 both ways in p2.
    long GetDJTValidationEntry(DWORD p1, struct _RPC_DJTValidationFixedRecord* p2);
    // Procedure 140: removes validation entry p1.
    long RemoveDJTValidationFixedRecord(DWORD p1);
    // Procedures 154-156: a library in blocks.  154 opens the transfer of
    // library p1 (its session in p2); 155 reads up to p2 bytes into p3 (a
    // buffer of p2 bytes), the count delivered in p4 (never more than p2);
    // 156 ends the session.
    long PrepareLibraryTransfer(LONG p1, DWORD* p2);
    long TransferLibraryBlock(DWORD p1, LONG p2, unsigned char* p3, LONG* p4);
    long CompleteLibraryTransfer(DWORD p1);
    // Procedure 157: the next job for user p1 in p2.
    long FRGetNextJob(LONG p1, DWORD* p2);
    // Procedures 158-160: the audio download of the sibling family.  158
    // opens the session for job p1 in encoding p2 (session in p3, size in
    // p4); 159 reads up to p2 bytes into p3 (a buffer of p2 bytes), the
    // count delivered in p4 (never more than p2), the position both ways in
    // p5; 160 closes the session (a total in p2).
    long FRInitiateAudioFileDownloadSessionSpecifyingEncoding2(DWORD p1, DWORD p2, LONG* p3, LONG* p4, LONG p5);
    long FRGetAudioFileBlock3(LONG p1, LONG p2, unsigned char* p3, LONG* p4, LONG* p5);
    long FRCloseAudioFileDownloadSession2(LONG p1, DWORD* p2);
    // Procedures 161-165: user p1 acts on job p2.
    long FRUnlockAudioJobAndClearECD(LONG p1, DWORD p2);
    long FRMoveJobToXFR(LONG p1, DWORD p2);
    long FRLockJob(LONG p1, DWORD p2, unsigned char p3);
    long FRSignoff(LONG p1, DWORD p2);
    long FRReject(LONG p1, DWORD p2);
    // Procedure 166: p2 bytes of a log file in p1.
    long FRUploadLogFile(const unsigned char* p1, DWORD p2);
    // Procedure 167: the self-assignment criteria p1 of user p2.  No block,
    // or a block whose first text is "use pool in user profile", asks for
    // the pool of the user's profile; each transport says so its own way.
    long FRSetSelfAssignMask(const struct APISearchBlockDef* p1, LONG p2);
    // Procedure 168: p1 settings into p2.
    long FRGetSettings(DWORD p1, DWORD* p2);
    // Procedure 171: the number of provider roles.
    long GetFoliantProviderRoleCount(DWORD* p1);
    // Procedure 172: with flag p1, up to *p2 roles: their ids into p4 (*p2
    // longs) and their names into p5 (p6 bytes, slots of p3 bytes); *p2
    // comes back as the number delivered (never more than it was), or on
    // -41 as the number the server needs.
    long GetFoliantProviderRoles(short p1, DWORD* p2, DWORD p3, LONG* p4, unsigned char* p5, DWORD p6);
    // Procedure 173: item p2 of section p1 into p3, a buffer of p4 bytes;
    // the answer is always terminated inside it.
    long GetProfileItem(DWORD p1, DWORD p2, char* p3, LONG p4);
    // Procedure 174: item p2 of section p1 becomes text p3.
    long SetProfileItem(DWORD p1, DWORD p2, const char* p3);

protected:
    // The call pattern for procedure `opnum` with its NDR arguments (args[0]
    // is the token slot when the procedure takes one).  plainSleep: the
    // pause after the handler is a plain sleep rather than the interrupt
    // check.
    long CallMainProcedure(uint16_t opnum, void** args, bool plainSleep = false);

    // Procedure `opnum` with the method's own parameters in the order of its
    // row (the token is added where the row takes one): values are passed
    // by address, pointers as they are.  The row's parameters and delivery
    // say which are out, which holds each count and room, and what a
    // failure leaves (main_delivery.cpp).
    template <typename... A>
    long Call(uint16_t opnum, A... a)
    {
        void* const args[] = {ZavArgSlot(a)..., nullptr};
        return CallDelivering(opnum, args, sizeof...(A));
    }

private:
    long CallDelivering(uint16_t opnum, void* const* callerArgs, size_t count);

    // Calls a procedure whose text parameters 1..count are answers into the
    // caller's buffers: each answer is cut to the length of the text sent.
    long CallTextAnswers(uint16_t opnum, char** texts, size_t count);
    long CallThroughTunnel(const ZavMainProcedure& row, void** args);
    int LoadServiceRegistrySettings(const char* keyPath);
};

// The RPC run time's allocation hooks: blocks from the array allocator.
extern "C" ZAV_API void* MIDL_user_allocate(size_t size);
extern "C" ZAV_API void MIDL_user_free(void* block);

// The default records: one exported function per record type that fills a
// fixed record with the values a new row of that kind starts with, so that
// every configuration program of the family agrees on them.  The values are
// data (defaults/*.tsv); the functions zero the record first unless stated.
// The defaults of users, profiles and channels also look up the unique ids
// of the "<Default>" rows the server's databases hold.
#pragma once

#include "dbclient/export.h"
#include "dbclient/sql_column.h"

#include <cstdint>

struct _VoicePathFixedRecord;
struct _PromptLibraryFixedRecord;
struct _PoolFixedRecord;
struct _AgeCriticalFixedRecord;
struct _AdminGroupFixedRecord;
struct _RemoteVRFixedRecord;
struct _ArchivalScriptFixedRecord;
struct _ArchivalDeviceFixedRecord;
struct _SystemFixedRecord;
struct _PurgerFixedRecord;
struct _SiteFixedRecord;
struct _PoolScriptFixedRecord;
struct _AudioFixedRecord;
struct _AudioExportFixedRecord;
struct _CallAlertFixedRecord;
struct _CallAlertScriptFixedRecord;
struct _ArchiveStatisticsFixedRecord;
struct _ArchiveStatusFixedRecord;
struct _LoadRemovableDatabaseData;
struct _RISReportData;
struct _DialogicT1E1BoardFixedRecord;
struct _DialogicT1E1ChannelOptionsFixedRecord;
struct _KeypadFixedRecord;
struct _ToneFixedRecord;
struct _ScheduleFixedRecord;
struct _CannedReportFixedRecord;
struct _BoardFixedRecord;
struct _ChannelFixedRecord;
struct _MSIBoardFixedRecord;
struct _MSIChannelFixedRecord;
struct _ReportFixedRecord;
struct _VoiceUserMaskFixedRecord;

// The audio import programs' account record.  It has no table of its own
// here; only its size is fixed.
struct _AudioImportAccountFixedRecord {
    uint8_t bytes[92];
};
static_assert(sizeof(_AudioImportAccountFixedRecord) == 92);

// Records with values beyond zero; each returns 0.
ZAVDB_API long InitializeVoicePathFixedRecord(_VoicePathFixedRecord* record);
ZAVDB_API long InitializePromptLibraryFixedRecord(_PromptLibraryFixedRecord* record);
ZAVDB_API long InitializePoolFixedRecord(_PoolFixedRecord* record);
ZAVDB_API long InitializeAgeCriticalFixedRecord(_AgeCriticalFixedRecord* record);
// The password and login rules of a new group; the integer is not used.
ZAVDB_API long InitializeAdminGroupFixedRecord(_AdminGroupFixedRecord* record, int unused);
// Only zeroed.
ZAVDB_API long InitializeAdminGroupFixedRecord(_AdminGroupFixedRecord* record);
ZAVDB_API long InitializeRemoteVRFixedRecord(_RemoteVRFixedRecord* record);
// RemoveToPath is the archive folder.  A folder longer than its column is
// not stored (the column stays empty, and the log says why): a cut path
// would name another folder.
ZAVDB_API long InitializeArchivalScriptFixedRecord(_ArchivalScriptFixedRecord* record);
// The three paths are the SQL data folders, stored as the archive folder is.
ZAVDB_API long InitializeArchivalDeviceFixedRecord(_ArchivalDeviceFixedRecord* record);
ZAVDB_API long InitializeToneFixedRecord(_ToneFixedRecord* record);
// With a script: its description (at most 30 characters) and its type.
ZAVDB_API long InitializeArchiveStatusFixedRecord(_ArchiveStatusFixedRecord* status,
                                                  const _ArchivalScriptFixedRecord* script);
// Times of day are hours times 100 plus minutes.
ZAVDB_API long DefaultNewScheduleRecord(_ScheduleFixedRecord* record);
// Not zeroed: only Number and Description are set.
ZAVDB_API long SetupDefaultCannedReportFixedRecord(_CannedReportFixedRecord* record);

// Records that are only zeroed.
ZAVDB_API long InitializeSystemFixedRecord(_SystemFixedRecord* record);
ZAVDB_API long InitializePurgerFixedRecord(_PurgerFixedRecord* record);
ZAVDB_API long InitializeSiteFixedRecord(_SiteFixedRecord* record);
ZAVDB_API long InitializePoolScriptFixedRecord(_PoolScriptFixedRecord* record);
ZAVDB_API long InitializeAudioFixedRecord(_AudioFixedRecord* record);
ZAVDB_API long InitializeAudioExportFixedRecord(_AudioExportFixedRecord* record);
ZAVDB_API long InitializeKeypadFixedRecord(_KeypadFixedRecord* record);
ZAVDB_API void InitializeCallAlertFixedRecord(_CallAlertFixedRecord* record);
ZAVDB_API void InitializeAudioImportAccountFixedRecord(_AudioImportAccountFixedRecord* record);
ZAVDB_API void InitializeCallAlertScriptFixedRecord(_CallAlertScriptFixedRecord* record);
ZAVDB_API void InitializeArchiveStatisticsFixedRecord(_ArchiveStatisticsFixedRecord* record);
ZAVDB_API void InitializeLoadRemovableDatabaseData(_LoadRemovableDatabaseData* record);
ZAVDB_API void InitializeRISReportData(_RISReportData* record);

// T1/E1 boards and channels: zeroed; the master forms are marked master.
ZAVDB_API void SetupDefaultT1E1Board(_DialogicT1E1BoardFixedRecord* board);
ZAVDB_API void SetupDefaultT1E1Channel(_DialogicT1E1ChannelOptionsFixedRecord* channel);
ZAVDB_API void SetupMasterT1E1Board(_DialogicT1E1BoardFixedRecord* board);
ZAVDB_API void SetupMasterT1E1Channel(_DialogicT1E1ChannelOptionsFixedRecord* channel);

// Voice boards and channels.  The board default sets every column (nothing
// is zeroed first).  A master is a copy of its source record, of the
// record's own size, marked master and detached from any device.
ZAVDB_API void SetupDefaultBoard(_BoardFixedRecord* board);
ZAVDB_API void SetupMasterBoard(_BoardFixedRecord* board, const _BoardFixedRecord* source);
ZAVDB_API void SetupMasterChannel(_ChannelFixedRecord* channel, const _ChannelFixedRecord* source);
ZAVDB_API void SetupDefaultMSIBoard(_MSIBoardFixedRecord* board);
ZAVDB_API void SetupMasterMSIBoard(_MSIBoardFixedRecord* board, const _MSIBoardFixedRecord* source);
ZAVDB_API void SetupDefaultMSIChannel(_MSIChannelFixedRecord* channel);
ZAVDB_API void SetupMasterMSIChannel(_MSIChannelFixedRecord* channel, const _MSIChannelFixedRecord* source);

// The fixed keypad layouts.  Name, Type and the 48 key codes are set;
// UniqueId and P_Site are left as they were (the record is not zeroed).
ZAVDB_API void GetKPXDefaultDictatorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetKPXDefaultTranscriptionistKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetKPXDefaultEditorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetKPXDefaultReviewerKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetKPXDefaultValidateKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetRT5200DefaultDictatorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetRT5200DefaultTranscriptionistKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetRT5200DefaultEditorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetRT5200DefaultReviewerKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetLanierDefaultDictatorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetLanierDefaultEditorKeypadRecord(_KeypadFixedRecord* keypad);
ZAVDB_API void GetLanierDefaultReviewerKeypadRecord(_KeypadFixedRecord* keypad);
// The "<Default>" layout of a role (0 dictator, 1 transcriptionist,
// 2 reviewer, 3 editor, 4 validate); another role leaves the record as it was.
ZAVDB_API void InitializeKPXDefaultKeypadFixedRecord(_KeypadFixedRecord* keypad, int role);

// Review, edit, transcription and validation masks that let every site and
// the id fields 3 to 6 through.  Not zeroed; ProfileUniqueId is kept.
ZAVDB_API void SetupDefaultVoiceUserMask(_VoiceUserMaskFixedRecord* mask);

// The eight reports of a new installation, into reports[0] to reports[7].
constexpr int kDefaultReportCount = 8;
ZAVDB_API void SetupDefaultReports(_ReportFixedRecord* reports);

// ---- Defaults that look up the "<Default>" rows of the server's databases.
class CDBPool;
class CKPXSQLTable;
struct _VoiceUserBioFixedRecord;
struct _VoiceUserProfileFixedRecord;

// Selects column of table into out (zeroed first); a non-null where text
// (the program's own SQL) replaces the object's WHERE clause.  0 with the
// value; -143 with out -1 when no row matched; -153 with out -1 when the
// statement failed.  A null pool means the global pool.
ZAVDB_API long GetSonvaleDefaultUniqueId(CDBPool* pool, CKPXSQLTable* table, SqlColumn<> column, long* out,
                                         const char* where);
// The UniqueId of the site named "<Default>": 0 when there is none, -1 when
// the statement failed.
ZAVDB_API long GetSonvaleDefaultSiteUniqueId(CDBPool* pool);
// The Id text of that site as a decimal number: 0 when there is none (or
// its Id is not a number), -1 when the statement failed.
ZAVDB_API long GetSonvaleDefaultSiteId(CDBPool* pool);
// The UniqueId of the "<Default>" user (UserId "9999999999"): 0 when there
// is none, -1 when the statement failed.  The text is not used.
ZAVDB_API long GetSonvaleDefaultBioUniqueId(CDBPool* pool, const char* unused);

// The default user.  Without a pool Site and Profile1 are the arguments
// and the result is 0.  With one, Site is the default site and a profile
// of -1 is looked up (the site's non-personalised "<Default>" profile); the
// result is then that lookup's (0, -143 or -153, Profile1 -1 on failure).
ZAVDB_API long InitializeVoiceUserBioFixedRecord(CDBPool* pool, _VoiceUserBioFixedRecord* record, long site,
                                                 long profile);
// The default profile of a site, with the site's "<Default>" keypads (0 for
// a role without one), the "<Default>" general prompt library and voice
// path (-1 when not found).  A null pool means the global pool.
ZAVDB_API void SetupKPXDefaultVoiceUserProfileRecord(CDBPool* pool, _VoiceUserProfileFixedRecord* record,
                                                     long site);
// The same named "<Default Administrator>", without dictation,
// transcription, edit, review, validation or default incomplete rights.
ZAVDB_API void SetupKPXDefaultVoiceUserNoPrivilegesProfileRecord(CDBPool* pool,
                                                                 _VoiceUserProfileFixedRecord* record, long site);
// The default voice channel.  With a pool its prompt library and site are
// the "<Default>" ones; without, both are -1.
ZAVDB_API void SetupDefaultChannel(CDBPool* pool, _ChannelFixedRecord* channel);

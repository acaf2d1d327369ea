// Record lookups, removals and the lock message: configuration records
// read by their natural keys, whether a user or a site exists, the
// profiles derived from a profile, the removal of a profile or a user with
// their dependent rows, status and statistics rows of background jobs, a
// user's name appended to a text, and the message for a record another
// client has locked.  A null pool means the global pool.  Getters select
// every column into the caller's record and answer 0 when a row was read,
// -143 when none matched, and -305 or -153 when the statement failed.
#pragma once

#include "dbclient/export.h"
#include "platform/cstring.h"

struct _BoardFixedRecord;
struct _ChannelFixedRecord;
struct _MSIBoardFixedRecord;
struct _MSIChannelFixedRecord;
struct _SystemFixedRecord;
struct _PromptLibraryFixedRecord;
struct _DialogicT1E1BoardFixedRecord;
struct _DialogicT1E1ChannelOptionsFixedRecord;
struct _CannedReportFixedRecord;
struct _VoiceUserProfileFixedRecord;
struct _VoiceUserBioFixedRecord;
struct _AuditTopicFixedRecord;
struct _SiteFixedRecord;
struct _ArchiveStatusFixedRecord;
struct _ArchiveStatisticsFixedRecord;
class CDBPool;
class CKPXSQLTable;
class CVoiceUserBioTable;
class CSiteTable;
class CVoiceUserProfileTable;
class CJobTransferStatusTable;
class CArchiveStatisticsTable;

ZAVDB_API long GetBoardFixedRecord(CKPXSQLTable* table, _BoardFixedRecord* record, long system, short board,
                                   CDBPool* pool);
ZAVDB_API long GetBoardFixedRecord(CKPXSQLTable* table, _BoardFixedRecord* record, CString& deviceName,
                                   long system, CDBPool* pool);
ZAVDB_API long GetChannelFixedRecord(CKPXSQLTable* table, _ChannelFixedRecord* record, long system, short channel,
                                     CDBPool* pool);
ZAVDB_API long GetMSIChannelFixedRecord(CKPXSQLTable* table, _MSIChannelFixedRecord* record, long system,
                                        short channel, CDBPool* pool);
ZAVDB_API long GetMSIBoardFixedRecord(CKPXSQLTable* table, _MSIBoardFixedRecord* record, long system, short board,
                                      CDBPool* pool);
ZAVDB_API long GetMSIBoardFixedRecord(CKPXSQLTable* table, _MSIBoardFixedRecord* record, CString& deviceName,
                                      long system, CDBPool* pool);
ZAVDB_API long GetSystemFixedRecord(CKPXSQLTable* table, _SystemFixedRecord* record, CString& name, CDBPool* pool);
ZAVDB_API long GetSectionalPromptLibraryFixedRecordByNumber(CKPXSQLTable* table, _PromptLibraryFixedRecord* record,
                                                            int number, CDBPool* pool);
ZAVDB_API long GetT1E1BoardFixedRecord(CKPXSQLTable* table, _DialogicT1E1BoardFixedRecord* record, long system,
                                       int board, CDBPool* pool);
ZAVDB_API long GetT1E1ChannelOptionsFixedRecord(CKPXSQLTable* table, _DialogicT1E1ChannelOptionsFixedRecord* record,
                                                long system, int channel, CDBPool* pool);
// Site and number are also written into the record; -153 when it failed.
ZAVDB_API long GetCannedReportFixedRecord(CKPXSQLTable* table, _CannedReportFixedRecord* record, int site,
                                          long number, CDBPool* pool);
// By unique id when it is above 0; else the site's non-personalised
// profile named "<Default>" (those values also written into the record).
ZAVDB_API long GetVoiceUserProfileFixedRecord(CKPXSQLTable* table, _VoiceUserProfileFixedRecord* record, int site,
                                              int uniqueId, CDBPool* pool);
// -153, or -252 for a bad column.
ZAVDB_API long GetAuditTopicFixedRecord(CKPXSQLTable* table, _AuditTopicFixedRecord* record, const char* name,
                                        CDBPool* pool);
// By the site's UniqueId (the integer column the key belongs to).
ZAVDB_API long GetSiteFixedRecord(CKPXSQLTable* table, _SiteFixedRecord* record, int uniqueId, CDBPool* pool);

// exists 1 with the user's UniqueId, or 0 with 0; 0, or -153.
ZAVDB_API long DoesUserExist(CVoiceUserBioTable* table, long site, const char* userId, long* uniqueId, int* exists,
                             CDBPool* pool);
ZAVDB_API long DoesSiteExist(CSiteTable* table, const char* id, int* exists, CDBPool* pool);

// " (5,7,9) " style list of the profiles derived from profileId (with
// profileId first when include is set) for an SQL IN condition; 0, or -153
// (the list is still closed).
ZAVDB_API int GetDerivedProfilesList(CVoiceUserProfileTable* table, CString* out, int profileId, int include,
                                     CDBPool* pool);

// Removes the profile's mask row and then the profile; the read's code
// when the profile cannot be read, -153 when a delete failed, else 0.
ZAVDB_API long RemoveProfile(CKPXSQLTable* profileTable, CKPXSQLTable* maskTable, int uniqueId, int site,
                             CDBPool* pool);
// Removes the user's personalised profiles, then the user row; the first
// failure's code ends it (the user row then stays).
ZAVDB_API long RemoveUser(CKPXSQLTable* profileTable, CKPXSQLTable* userTable, CKPXSQLTable* maskTable,
                          const _VoiceUserBioFixedRecord* user, CDBPool* pool);

// A JobTransferStatus row started and completed now; the insert's result.
ZAVDB_API long CreateAndInsertJobTransferStatusFixedRecord(CJobTransferStatusTable* table, CString scriptName,
                                                           CString statusText, CDBPool* pool);
// 0, or -153.  The text is not used.
ZAVDB_API long InsertArchiveStatusFixedRecord(CDBPool* pool, const char* unused, _ArchiveStatusFixedRecord* record);
// UPDATE of all columns by UniqueId; Update's result.
ZAVDB_API long UpdateArchiveStatisticsFixedRecord(CArchiveStatisticsTable* table,
                                                  _ArchiveStatisticsFixedRecord* record, CDBPool* pool);

// Appends " <last> <first>" of the site's user (or " <Unknown> <Unknown>").
ZAVDB_API void LoadUserNameFromSiteAndIdOntoOutputString(CDBPool* pool, const char* unused, unsigned long site,
                                                         const char* userId, CString& out);

// The message for a record in use: code -241 names the table, the record
// and its holder; any other code shows that code's error box.
ZAVDB_API void KVLockErrorBox(int code, int tableIndex, const char* recordName, const char* lockedBy);
ZAVDB_API void KVLockErrorBox(int code, int tableIndex, int recordNumber, const char* lockedBy);
// The text of the -241 message (what the box shows).
ZAVDB_API CString LockErrorText(int tableIndex, const char* recordName, const char* lockedBy);

// Small shared functions of the database library: conversions between
// timestamps, CTime and text; the next run of a schedule; trimming and
// character filtering; voice-board channel names; the selection to keep
// after a list entry is deleted and the defaults of a new report record;
// file size, a throttled file copy, folder clearing and the registration of
// the audio codec.
//
// A timestamp with year 0 is no date.  Conversions go through CTime in local
// time, daylight saving decided by the system; a date outside CTime's range
// (1970-3000) is written from its own fields.
#pragma once

#include "dbclient/export.h"
#include "platform/cstring.h"
#include "platform/ctime.h"
#include "platform/ctimespan.h"

struct _qdTIMESTAMP_STRUCT;
struct _ScheduleFixedRecord;
struct _ReportFixedRecord;
class CDBPool;

// Dates.  out of GetFormattedDate holds at least kFormattedDateSize bytes.
constexpr int kFormattedDateSize = 24;
// "'%m/%d/%Y %H:%M:%S'" and 0; "null" and -1 without a date.
ZAVDB_API int GetFormattedDate(_qdTIMESTAMP_STRUCT* value, char* out);
// The same without quotes; "null" and -1 without a date.
ZAVDB_API int GetFormattedDateWithoutQuotes(_qdTIMESTAMP_STRUCT* value, CString& out);
// The same text; "" and -1 without a date.
ZAVDB_API int GetDisplayDate(_qdTIMESTAMP_STRUCT* value, CString* out);
ZAVDB_API void CTimeToCString(CTime* time, CString* out);
// Year to second; the fraction is left as it was.
ZAVDB_API void SystemTimeToqdTIMESTAMP_STRUCT(SYSTEMTIME* time, _qdTIMESTAMP_STRUCT* value);
ZAVDB_API void ConvertDateTime(CTime* time, _qdTIMESTAMP_STRUCT* value);
// The local time of the fields; the zero time when they lie outside CTime's range.
ZAVDB_API void ConvertDateTime(_qdTIMESTAMP_STRUCT* value, CTime* time);
// Seconds from b to a, and from a to b.
ZAVDB_API int SubtractTimes(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b);
ZAVDB_API long TimeDifference(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b);
// unit 0 minutes, 1 hours, 2 days, 3 weeks, 4 months of 31 days: 1 and the
// span of count units; any other unit a zero span and 0.
ZAVDB_API int Get_TT_TimeSpan(int unit, int count, CTimeSpan* out);
// "JAN" to "DEC" for 1 to 12, null otherwise.  The text stays valid until
// the calling thread's next call.
ZAVDB_API const char* Get3DigitMonth(int month);
// Sets the schedule's WillRunNextAt from now.
ZAVDB_API void CalculateOriginalScheduleWillRunNextAt(CTime now, _ScheduleFixedRecord* schedule);

// Text.
ZAVDB_API char* TrimSpaces(char* text);
ZAVDB_API CString TrimCSpaces(CString text, CString* out);
// out gets the characters of in found in allowed, removed (not emptied
// first) the others; the length of removed.
ZAVDB_API int RemoveUnSupportedCharacters(CString& in, CString& out, CString allowed, CString& removed);

// Voice-board channels: "dxxxB<board>C<channel>", channel n = 4 x (board - 1) + channel.
constexpr int kInvalidDialogicChannel = -220;
ZAVDB_API int DialogicChannelToInt(int* out, const char* text);
// out holds at least 32 bytes.
ZAVDB_API int IntToDialogicChannel(int n, char* out);

// Lists.  The entry to select after deleting entry `selection` of a list
// that has `count` entries left.
ZAVDB_API int GetListBoxDeleteSel(int count, int selection);
ZAVDB_API int GetListCtrlDeleteSel(int count, int selection);
ZAVDB_API int GetComboBoxDeleteSel(int count, int selection);
// A new report: all zero but the Ready state mask, sort 0 and 250 rows; 0.
ZAVDB_API long InitializeReportFixedRecord(_ReportFixedRecord* report);

// Files and system.
// Non-zero on success, with at most 15 characters of the host name.
ZAVDB_API int GetComputerNameA(CString& out);
// 1 with the size (low 32 bits); 0 with size 0 and the Windows error.
ZAVDB_API int GetFileSize(CString path, unsigned long* size, long* error);
// Copies from to a new file beside to, in blocks of 32768 bytes with a
// pause of delay ms after each, then puts it in place: the target is old or
// new, never a part.  With overwrite 0 an existing target stays and the copy
// fails.  1 on success, 0 with the failure's text in message.
ZAVDB_API int CopyFileWithDelays(CString& from, CString& to, int overwrite, unsigned long delay, CString& message);
ZAVDB_API int CopyFileWithDelays(CString& from, CString& to, int overwrite, unsigned long delay);
// The regular files directly in folder are deleted (links and subfolders
// are left alone and never followed); KillDirectoryAndFiles then removes
// the folder when it is empty.  An empty path or the root is refused.  1
// when everything asked was done, else 0.
ZAVDB_API int KillDirectoryAndFiles(const char* folder);
ZAVDB_API int DeleteDirectory(const char* folder, CDBPool* pool);
// The OKI ADPCM driver's value under HKEY_LOCAL_MACHINE's Drivers32 key; 1
// when written.
ZAVDB_API int InstallOKICodecOnWindowsNT();

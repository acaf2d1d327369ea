// Operations on the job record and the rows that hang off a job: the blank
// padding and leading-zero conventions of the id fields, the job's state
// index, the validation of a job edit with the UPDATE it produces and the
// turnaround times it recomputes, the speech-recognition criteria, the
// deletion of a job's companion rows, accession numbers, the field mapping
// of the radiology information system, and single job rows read and
// written.  A null pool means the global pool.
#pragma once

#include "dbclient/export.h"
#include "platform/cstring.h"

#include <cstdint>

struct _AudioFixedRecord;
struct _AccessionNumberList;
struct _VoiceUserBioFixedRecord;
struct _VoiceUserProfileFixedRecord;
struct _RISIFieldMappingFixedRecord;
class CAudioFixedRecord;
class CDBPool;
class CDBConnection;
class CKPXSQLTable;
class CAccessionNumberTable;

// Padding of the ten id fields (DictatorId, Field1 to Field6,
// TranscriptionistId, ProxyDictatorId, ProxyTranscriptionistId).
ZAVDB_API void PadJob(_AudioFixedRecord* record);
ZAVDB_API void UnpadJob(_AudioFixedRecord* record);
// A field of exactly 25 blanks becomes empty.
ZAVDB_API void CorrectPaddingForSQLServer(_AudioFixedRecord* record);
// 1 when any of the ten fields differs, else 0.
ZAVDB_API int ComparePaddedFields(const _AudioFixedRecord* a, const _AudioFixedRecord* b);

// Leading zeros.  DumpLeadingZeros drops the leading "0"s of DictatorId and
// Field1 to Field6 and right-aligns them (TranscriptionistId is only
// right-aligned).
ZAVDB_API void DumpLeadingZeros(_AudioFixedRecord* record);
// out = text without its leading "0"s (empty when it is all zeros).
ZAVDB_API void DropLeadingZeros(const char* text, CString& out);
ZAVDB_API void DropLeadingZeros(CString& text);
ZAVDB_API void DropLeadingZeros(char* text);
// The "0"s that follow the leading white space.
ZAVDB_API int CountLeadingZeros(const char* text);
// out = n "0"s (none when n < 1) and the text without its leading white space.
ZAVDB_API void ConstructStringWithLeadingZeros(CString& out, const char* text, int n);
// Field1 to Field6 get their LZField zeros back, cut to 25 characters.
ZAVDB_API void ConstructRecordWithLeadingZeros(_AudioFixedRecord* record);

// The job's state index (0 Ready ... 7 Validate).
ZAVDB_API void UpdateTableChangeAudioRecord(_AudioFixedRecord* record, int index);
ZAVDB_API int RecordIsFromWhatTable(const _AudioFixedRecord* record);

// The search block of a job search: which job tables it covers (bit 0
// Aud_Online, bit 1 Aud_Purged).
struct _JobSearchBlock {
    uint32_t TableMask;
};
// How many of the two job tables the block covers: 0, 1 or 2.
ZAVDB_API int CountInvolvedTables(const _JobSearchBlock* block);

// Seconds from DateDictClosed to DateTransCompleted, and from DateTransBegin
// to DateTransCompleted, through local time.
ZAVDB_API void ComputeTotalTAT(_AudioFixedRecord* record);
ZAVDB_API void ComputeRunningTAT(_AudioFixedRecord* record);

// The masks of a job edit.
enum : uint32_t {
    JOB_EDIT_STATE_RESTRICTED_OPEN = 0x186C00,  // refused in states 0 and 1
    JOB_EDIT_PURGE_DATE = 0x4000,               // refused in states 2, 3, 6 and 7
};
// 0 when the job's state allows every change the first mask asks for;
// -122 when it does not (or the state is above 7).
ZAVDB_API int CheckJobEditState(int state, uint32_t mask1);
// The date rules of an edit (dates from edited where the mask names them,
// else from current): 0, or -245.  Sets edited's TotalTAT and RunningTAT as
// the rules say.
ZAVDB_API int CheckJobEditDates(const _AudioFixedRecord* current, _AudioFixedRecord* edited, uint32_t mask1);
// Checks the edit and, when it is allowed, copies the changed columns from
// edited into current and puts them into the table object's UPDATE (SET
// list and "JobId = edited's JobId").  0 ready to run; -122 the state
// forbids a change; -245 the dates do not agree; -277 both masks are 0.
ZAVDB_API int VerifyAndCreateEditUpdate(CKPXSQLTable* table, _AudioFixedRecord* current,
                                        _AudioFixedRecord* edited, uint32_t mask1, uint32_t mask2);

// Job tables.  FindTableIndex: 0 with index 0 (Aud_Online) or 1
// (Aud_Purged); -143 with index -1 when neither holds the job (or a
// statement failed).  The text is not used.
ZAVDB_API int FindTableIndex(CDBPool* pool, const char* unused, long jobId, int* index);
// 0 found, -143 none, -153 failed.  The int is not used.
ZAVDB_API long GetAudioFixedRecord(CKPXSQLTable* table, _AudioFixedRecord* record, int unused, int jobId,
                                   CDBPool* pool);
// Selects Flags alone (JobId written into the record); the execute result,
// 1 when the statement ran.
ZAVDB_API long GetAudioFixedRecordFlags(CKPXSQLTable* table, _AudioFixedRecord* record, int unused, int jobId,
                                        CDBPool* pool);
// UPDATE of all columns where JobId = the record's; Update's result.
ZAVDB_API long UpdateAudioFixedRecord(CKPXSQLTable* table, _AudioFixedRecord* record, CDBPool* pool);
ZAVDB_API void ConvertVORNChunkToAudioFixedRecord(CString& chunk, _AudioFixedRecord* record);

// Speech recognition: result bit 1 when the dictator has a language model
// for the job's work type (the job gets flag 0x80000), bit 2 when that
// model is self-edited (flag 0x400000); 0 for a job already flagged 0x20000.
ZAVDB_API long DoesJobMeetSpeechRecognitionCriteria(CDBConnection* c, const _VoiceUserBioFixedRecord* user,
                                                    CAudioFixedRecord& job);
ZAVDB_API long DoesJobMeetSpeechRecognitionCriteria(CDBConnection* c, const _VoiceUserBioFixedRecord* user,
                                                    const _AudioFixedRecord* job);

// Deletes the job's bookmarks, review accesses, interrupted position,
// normals, related documents, transfer validations and sticky note, and
// (only for a job flagged 0x200) its field mapping and accession numbers.
// A failing step does not stop the others; message holds the last failure.
// Always 0.
ZAVDB_API long DeleteAssociatedRecords(CDBPool* pool, const char* unused, const _AudioFixedRecord* job,
                                       CString& message);
ZAVDB_API long DeleteAssociatedRecords(CDBPool* pool, const char* unused, const _AudioFixedRecord* job);

// Accession numbers: one AccessionNumber row per entry; 0, or -153 at the
// first failing insert.
ZAVDB_API long InsertAccessionNumbers(CDBPool* pool, const char* unused, long jobId,
                                      const _AccessionNumberList* list);
// The job's numbers in row order, at most 18; 0, or -305 when the select failed.
ZAVDB_API long GetAccessionNumbers(CAccessionNumberTable* table, _AccessionNumberList* list, long jobId,
                                   CDBPool* pool);
// The job's field mapping from the profile's maps; 0, or -153.
ZAVDB_API long InsertRISIFieldMapping(CDBPool* pool, const char* unused, long jobId,
                                      const _VoiceUserProfileFixedRecord* profile);
// 0 found, -143 none, -153 failed.
ZAVDB_API long GetRISIFieldMappingRecord(CKPXSQLTable* table, _RISIFieldMappingFixedRecord* record, int jobId,
                                         CDBPool* pool);

// The rows of a job: which job table holds it, reading and updating the
// job row, the speech-recognition criteria of its dictator, the deletion
// of its companion rows, its accession numbers and its field mapping of
// the radiology information system.
#include "dbclient/job_record_ops.h"

#include "audio/job_record.h"
#include "common/client_log.h"
#include "common/fixed_width_text.h"
#include "common/records.h"
#include "dbclient/record_ops_internal.h"
#include "dbclient/tables.h"

#include <cstdlib>
#include <cstring>

namespace {

// A job that carries this bit is answered 0 before the language-model table is read.
constexpr uint32_t kFlagSpeechChecked = 0x20000;
constexpr uint32_t kFlagSpeechRecognition = 0x80000;
constexpr uint32_t kFlagSelfEdit = 0x400000;
constexpr uint32_t kFlagRISJob = 0x200;

// Runs one DELETE of the table's rows whose column equals the job id on c,
// after a cancel; true when it ran.
bool DeleteByJob(CDBConnection& c, CKPXSQLTable& table, SqlColumn<> column, int32_t jobId)
{
    // All the steps of one job deletion share this connection, so each DELETE starts by cancelling
    // what the statement before it may have left open.
    c.Cancel();
    // The address of the parameter goes into the clause. It stays valid through the Delete below,
    // whether the table object copies the value or keeps the pointer.
    table.AddToWhere(0, column, "=", &jobId);
    return table.Delete(&c, __FILE__, __LINE__) == 1;
}

}  // namespace

// Asks Aud_Online first and Aud_Purged only when the first answers that it has no such row, so a
// job present in both is reported as 0. A failed statement, an exception and an absent job all end
// in the same code, and a caller cannot tell them apart.
int FindTableIndex(CDBPool* pool, const char* /*unused*/, long jobId, int* index)
{
    int ignored = 0;
    // A null index is pointed at a local, so the later writes need no test and the caller gets the
    // return code alone.
    if (!index) index = &ignored;
    *index = -1;
    try {
        CDBConnection c(KpxPool(pool));
        const DB_TABLE_ENUM tables[2] = {DB_Aud_Online, DB_Aud_Purged};
        for (int i = 0; i < 2; ++i) {
            // A new table object for each pass keeps the select list and WHERE clause of the first
            // table out of the second query.
            CKPXSQLTable t(tables[i]);
            int32_t found = 0;
            const int32_t id = static_cast<int32_t>(jobId);
            // Only the row's existence matters: the fetched value is never read, and the result of
            // KpxSelectOne decides.
            t.SetSelect(0, AudioCol::JobId, &found);
            t.AddToWhere(0, AudioCol::JobId, "=", &id);
            c.Cancel();
            const int r = KpxSelectOne(t, c, __FILE__, __LINE__);
            if (r == kRecordFound) {
                *index = i;
                return 0;
            }
            // For example, if the select on Aud_Online fails, Aud_Purged is not asked, because
            // finding the job there would not show that it is missing from the online table.
            if (r != kRecordNotFound) break;  // a failed statement ends the search
        }
    } catch (...) {
        ClientLog("FindTableIndex: the search for job %ld ended by an exception", jobId);
    }
    *index = -1;
    return kRecordNotFound;
}

long GetAudioFixedRecord(CKPXSQLTable* table, _AudioFixedRecord* record, int /*unused*/, int jobId, CDBPool* pool)
{
    if (!table || !record) return kRecordStepFailed;
    CDBConnection c(KpxPool(pool));
    const int32_t id = jobId;
    const int r = table->GetRow(&c, AudioCol::JobId, &id, record);
    // Called whatever GetRow returned, while the connection it needs is still in scope.
    table->SelectDone(&c);
    return r;
}

// The result is that of the execute and not of the fetch: 1 says that the statement ran, not that
// the job has a row.
long GetAudioFixedRecordFlags(CKPXSQLTable* table, _AudioFixedRecord* record, int /*unused*/, int jobId,
                              CDBPool* pool)
{
    if (!table || !record) return 0;
    // Cleared first, so that flags left from an earlier use of the record are not taken for those
    // of this job.
    record->Flags = 0;
    record->JobId = static_cast<uint32_t>(jobId);
    const int32_t id = jobId;
    table->SetSelect(0, AudioCol::Flags, &record->Flags);
    table->AddToWhere(0, AudioCol::JobId, "=", &id);
    CDBConnection c(KpxPool(pool));
    const int r = table->ExecuteSelect(&c, __FILE__, __LINE__);
    if (r == 1) table->SelectNext(&c);
    table->SelectDone(&c);
    return r;
}

long UpdateAudioFixedRecord(CKPXSQLTable* table, _AudioFixedRecord* record, CDBPool* pool)
{
    if (!table || !record) return 0;
    const int32_t id = static_cast<int32_t>(record->JobId);
    // The record supplies both the new values and the key of the row. AddToWhere extends the
    // clause the object already holds, so the caller passes a table without conditions of its own.
    table->AddToWhere(0, AudioCol::JobId, "=", &id);
    CDBConnection c(KpxPool(pool));
    return table->Update(&c, record, __FILE__, __LINE__);
}

// Looks for a language-model row that matches both the user's UniqueId and the job's work type. No
// row gives 0, a row gives 1, and a row with IsSelfEdit 1 gives 1 | 2 = 3. No UPDATE is run here,
// so a caller that wants to keep the new flags has to store the job.
long DoesJobMeetSpeechRecognitionCriteria(CDBConnection* c, const _VoiceUserBioFixedRecord* user,
                                          CAudioFixedRecord& job)
{
    if (!c || !user) return 0;
    if (job.GetFlags() & kFlagSpeechChecked) return 0;
    // The work type is the job's id field SRPerSeatSearchField + 1; a field
    // number outside 1 to 6 names no field and so no work type.
    const int field = user->SRPerSeatSearchField + 1;
    if (field < 1 || field > 6) return 0;
    // With SRPerSeatSearchField 2 the text of Field3 is read: "   12" and "0012" both give 12,
    // since strtol skips leading blanks and base 10 ignores leading zeros. Text that does not
    // start with a number gives 0, and the lookup goes on with work type 0.
    const int32_t workType = static_cast<int32_t>(std::strtol(job.GetField(field, 1), nullptr, 10));

    CZASLM_UserTable t;
    _ZASLM_UserFixedRecord model;
    std::memset(&model, 0, sizeof model);
    t.SetFullSelect(0, &model);
    const int32_t userId = user->UniqueId;
    t.AddToWhere(0, ZASLM_UserCol::fk_UserID, "=", &userId);
    // The conditions are not joined automatically; the AND has to be added as text between them.
    t.AddToWhere(" AND ");
    t.AddToWhere(0, ZASLM_UserCol::WT_ID, "=", &workType);
    // A failed select is treated like a missing model: the result is 0 and the job's flags stay as
    // they were.
    if (KpxSelectOne(t, *c, __FILE__, __LINE__) != kRecordFound) return 0;
    long bits = 0;
    job.SetFlags(kFlagSpeechRecognition);
    bits |= 1;
    if (model.IsSelfEdit == 1) {
        job.SetFlags(kFlagSelfEdit);
        bits |= 2;
    }
    return bits;
}

long DoesJobMeetSpeechRecognitionCriteria(CDBConnection* c, const _VoiceUserBioFixedRecord* user,
                                          const _AudioFixedRecord* job)
{
    if (!job) return 0;
    // The flags are set on this object and not on the caller's const record, so the caller learns
    // the outcome from the returned bits alone.
    CAudioFixedRecord copy(job);
    return DoesJobMeetSpeechRecognitionCriteria(c, user, copy);
}

// Since the result is 0 even after failures, message is the only sign of one. It is written only
// when a reported step fails, so a caller should pass it in empty.
long DeleteAssociatedRecords(CDBPool* pool, const char* /*unused*/, const _AudioFixedRecord* job, CString& message)
{
    if (!job) return 0;
    try {
        const int32_t id = static_cast<int32_t>(job->JobId);
        // Opened inside the try, so an exception here is logged too. Unlike a DELETE that merely
        // fails, an exception skips all the steps that remain.
        CDBConnection c(KpxPool(pool));
        // failure names the rows in the message, null for a step whose
        // outcome is not reported.
        auto step = [&](CKPXSQLTable&& table, SqlColumn<> column, const char* failure) {
            // The delete stands on the left of the && so that it runs even when failure is null;
            // with the operands swapped, the steps that report nothing would delete nothing.
            if (!DeleteByJob(c, table, column, id) && failure)
                message.Format("%s delete failed for JobId (%d)", failure, static_cast<int>(id));
        };
        step(CBookmarksTable(), BookmarksCol::JobId, "Bookmark");
        step(CReviewAccessesTable(), ReviewAccessesCol::JobId, "ReviewAccesses");
        step(CInterruptedPositionTable(), InterruptedPositionCol::JobId, "InterruptedPosition");
        step(CNormalMapTable(), NormalMapCol::JobId, "Normals");
        if (job->Flags & kFlagRISJob) {
            step(CRISIFieldMappingTable(), RISIFieldMappingCol::JobId, "RISIFieldMapping");
            step(CAccessionNumberTable(), AccessionNumberCol::JobId, "AcccessionNumber");
        }
        step(CRelatedDocumentTable(), RelatedDocumentCol::JobId, "RelatedDocument");
        // These rows are matched by the job they came from, SourceJobId.
        step(CDJTValidationTable(), DJTValidationCol::SourceJobId, nullptr);
        step(CStickyNoteTable(), StickyNoteCol::JobId, nullptr);
    } catch (...) {
        ClientLog("DeleteAssociatedRecords: job %u ended by an exception", job->JobId);
    }
    return 0;
}

long DeleteAssociatedRecords(CDBPool* pool, const char* unused, const _AudioFixedRecord* job)
{
    CString message;
    return DeleteAssociatedRecords(pool, unused, job, message);
}

long InsertAccessionNumbers(CDBPool* pool, const char* /*unused*/, long jobId, const _AccessionNumberList* list)
{
    if (!list || list->Count < 1) return 0;
    // A Count of 20 is cut to 18, the size of the array, and the two entries beyond it are
    // ignored.
    const int count = list->Count > ZAV_MAX_ACCESSION_NUMBERS ? ZAV_MAX_ACCESSION_NUMBERS : list->Count;
    CDBConnection c(KpxPool(pool));
    CAccessionNumberTable t;
    for (int i = 0; i < count; ++i) {
        _AccessionNumberFixedRecord row;
        std::memset(&row, 0, sizeof row);
        row.JobId = static_cast<int32_t>(jobId);
        // At most 25 characters of the entry are examined, so a number that fills all 25 needs no
        // terminating zero.
        Safestrncpy(row.AccessionNumber, CString(list->AccessionNumber[i], static_cast<int>(strnlen(list->AccessionNumber[i], 25))), 25);
        const int r = t.Insert(&c, &row, __FILE__, __LINE__);
        c.Cancel();
        // The same table object serves every insert, so it is reset before the next row. This
        // comes before the result test and so also happens after a failure; rows inserted earlier
        // are not removed here.
        t.Reset();
        if (r != 1) return kRecordStepFailed;
    }
    return 0;
}

long GetAccessionNumbers(CAccessionNumberTable* table, _AccessionNumberList* list, long jobId, CDBPool* pool)
{
    if (!list) return kRecordExecuteFailed;
    // Cleared before the table is checked, so a failed call also leaves a list with Count 0.
    std::memset(list, 0, sizeof *list);
    if (!table) return kRecordExecuteFailed;
    _AccessionNumberFixedRecord row;
    std::memset(&row, 0, sizeof row);
    // This one row buffer receives every fetch, which is why each number is copied into the list
    // before the next SelectNext.
    table->SetFullSelect(0, &row);
    const int32_t id = static_cast<int32_t>(jobId);
    table->AddToWhere(0, AccessionNumberCol::JobId, "=", &id);
    CDBConnection c(KpxPool(pool));
    // The success codes differ: ExecuteSelect answers 1 when the statement ran, while SelectNext
    // answers -1 for each row fetched. A job without numbers is a success with Count 0.
    if (table->ExecuteSelect(&c, __FILE__, __LINE__) != 1) return kRecordExecuteFailed;
    // The list holds 18 numbers; further rows are left unread.
    while (list->Count < ZAV_MAX_ACCESSION_NUMBERS && table->SelectNext(&c) == -1) {
        Safestrncpy(list->AccessionNumber[list->Count],
                    CString(row.AccessionNumber, static_cast<int>(strnlen(row.AccessionNumber, 25))), 25);
        ++list->Count;
    }
    table->SelectDone(&c);
    return 0;
}

long InsertRISIFieldMapping(CDBPool* pool, const char* /*unused*/, long jobId,
                            const _VoiceUserProfileFixedRecord* profile)
{
    if (!profile) return kRecordStepFailed;
    _RISIFieldMappingFixedRecord row;
    std::memset(&row, 0, sizeof row);
    // The row takes the profile's maps as they are now; a later change to the profile does not
    // reach it.
    row.JobId = static_cast<int32_t>(jobId);
    row.Field1 = profile->RISIField1Map;
    row.Field2 = profile->RISIField2Map;
    row.Field3 = profile->RISIField3Map;
    row.Field4 = profile->RISIField4Map;
    row.Field5 = profile->RISIField5Map;
    row.Field6 = profile->RISIField6Map;
    row.WorkType = profile->RISIWorkTypeMap;
    row.Department = profile->RISIDisDeptMap;
    CRISIFieldMappingTable t;
    CDBConnection c(KpxPool(pool));
    // Insert reports success as 1, which is turned into the 0 that callers expect.
    return t.Insert(&c, &row, __FILE__, __LINE__) == 1 ? 0 : kRecordStepFailed;
}

long GetRISIFieldMappingRecord(CKPXSQLTable* table, _RISIFieldMappingFixedRecord* record, int jobId, CDBPool* pool)
{
    if (!table || !record) return kRecordStepFailed;
    CDBConnection c(KpxPool(pool));
    const int32_t id = jobId;
    const int r = table->GetRow(&c, RISIFieldMappingCol::JobId, &id, record);
    table->SelectDone(&c);
    return r;
}

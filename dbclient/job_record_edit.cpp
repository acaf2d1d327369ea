// The validation of a job edit.  The job's state decides which columns may
// change at all; the dates must follow one another (created, closed, begun,
// completed, purged); the turnaround times follow from them.  What passes
// is copied into the current record and written into the table object's
// UPDATE for the caller to run.
#include "dbclient/job_record_ops.h"

#include "common/records.h"
#include "dbclient/db_utils.h"
#include "dbclient/sql_table.h"
#include "dbclient/tables.h"
#include "platform/ctime.h"

#include <cstring>
#include <ctime>

namespace {

// Checks an edit of a job against the job's state and the order of its dates, then applies it.
// VerifyAndCreateEditUpdate runs the state check, then the date check, and only when both return 0
// walks the column table, copying each column named by the two masks into the current record and
// into the table object's UPDATE. The date check also computes the turnaround times in the edited
// record, so it must come before the copying. The state is the edited record's
// CurrentAudioTableIndex.
constexpr int kIllegalTableOperation = -122;
constexpr int kInvalidJobEditDates = -245;
constexpr int kInvalidUpdateStatement = -277;

// The columns an edit names: a bit of the first or second mask, the
// column, and for the six user fields the column of its leading zeros.
struct EditColumn {
    // Selects the mask that bit belongs to; the same bit value can stand for different columns in
    // the two words, as 0x001 does.
    int word;  // 1 or 2
    uint32_t bit;
    AudioCol column;
    AudioCol zerosColumn;  // kNoZerosColumn: none
};
// The job id stands for "no leading zeros column": it is never edited.
constexpr AudioCol kNoZerosColumn = AudioCol::JobId;
// A mask bit without a row here is ignored by the copy loop, so a new editable column needs its
// own row. The loop follows this order when it adds columns to the UPDATE.
constexpr EditColumn kEditColumns[] = {
    {1, 0x00000001, AudioCol::DictatorId, kNoZerosColumn},
    {1, 0x00000002, AudioCol::DictatorSite, kNoZerosColumn},
    {1, 0x00000004, AudioCol::Field1, AudioCol::LZField1},
    {1, 0x00000008, AudioCol::Field2, AudioCol::LZField2},
    {1, 0x00000010, AudioCol::Field3, AudioCol::LZField3},
    {1, 0x00000020, AudioCol::Field4, AudioCol::LZField4},
    {1, 0x00000040, AudioCol::Field5, AudioCol::LZField5},
    {1, 0x00000080, AudioCol::Field6, AudioCol::LZField6},
    {1, 0x00000100, AudioCol::Priority, kNoZerosColumn},
    {1, 0x00000200, AudioCol::Length, kNoZerosColumn},
    {1, 0x00000400, AudioCol::TranscriptionistId, kNoZerosColumn},
    {1, 0x00000800, AudioCol::TranscriptionistSite, kNoZerosColumn},
    {1, 0x00001000, AudioCol::DateDictClosed, kNoZerosColumn},
    {1, 0x00002000, AudioCol::DateTransCompleted, kNoZerosColumn},
    {1, 0x00004000, AudioCol::DateAudioPurged, kNoZerosColumn},
    {1, 0x00008000, AudioCol::DateAgeCriticalDue, kNoZerosColumn},
    {1, 0x00040000, AudioCol::DateDictCreated, kNoZerosColumn},
    {1, 0x00080000, AudioCol::DateTransBegin, kNoZerosColumn},
    {1, 0x02000000, AudioCol::DateSourceClosed, kNoZerosColumn},
    {1, 0x80000000, AudioCol::Flags, kNoZerosColumn},
    {2, 0x001, AudioCol::DateDictTZ, kNoZerosColumn},
    {2, 0x002, AudioCol::DateTransTZ, kNoZerosColumn},
    {2, 0x004, AudioCol::DateSourceClosedTZ, kNoZerosColumn},
    {2, 0x008, AudioCol::DatePurgedTZ, kNoZerosColumn},
    {2, 0x010, AudioCol::BackRefJobId, kNoZerosColumn},
    {2, 0x020, AudioCol::CurrentAudioTableIndex, kNoZerosColumn},
    {2, 0x040, AudioCol::TranscribedMachine, kNoZerosColumn},
    {2, 0x800, AudioCol::Flags2, kNoZerosColumn},
};

// These repeat first-word bits from the table above for the date checks and must change together
// with its rows.
constexpr uint32_t kDictClosedBit = 0x1000;
constexpr uint32_t kTransCompletedBit = 0x2000;
constexpr uint32_t kPurgedBit = 0x4000;
constexpr uint32_t kDictCreatedBit = 0x40000;
constexpr uint32_t kTransBeginBit = 0x80000;

// Compares the whole structure, so a date with year 0 but some other field set does not count as
// zero.
bool IsZeroDate(const _qdTIMESTAMP_STRUCT& d)
{
    static const _qdTIMESTAMP_STRUCT zero{};
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

// The date as local-time seconds (0 for a date outside CTime's range).
long long Seconds(const _qdTIMESTAMP_STRUCT& d)
{
    CTime t;
    // The cast is needed because ConvertDateTime takes a non-const pointer; it only reads the
    // value.
    ConvertDateTime(const_cast<_qdTIMESTAMP_STRUCT*>(&d), &t);
    return static_cast<long long>(t.GetTime());
}

const _qdTIMESTAMP_STRUCT& Pick(const _AudioFixedRecord* current, const _AudioFixedRecord* edited, uint32_t mask1,
                                uint32_t bit, _qdTIMESTAMP_STRUCT _AudioFixedRecord::*member)
{
    // Yields the date as it will stand after the edit: the edited one where the mask names the
    // column, otherwise the one already in the current record. This way a single changed date is
    // still checked against its unchanged neighbours.
    return (mask1 & bit) ? edited->*member : current->*member;
}

// Copies one column from edited to current and adds it to the SET list.
void CopyAndSet(CKPXSQLTable& table, _AudioFixedRecord* current, const _AudioFixedRecord* edited, AudioCol column)
{
    const int offset = table.GetFieldByteOffset(0, column);
    const int length = table.GetFieldLength(0, column);
    // A column whose bytes would not lie within the record is skipped altogether, neither copied
    // nor added to the UPDATE.
    if (offset < 0 || length < 1 || offset + length > static_cast<int>(sizeof(_AudioFixedRecord))) return;
    unsigned char* to = reinterpret_cast<unsigned char*>(current) + offset;
    std::memcpy(to, reinterpret_cast<const unsigned char*>(edited) + offset, static_cast<std::size_t>(length));
    if (table.GetFieldType(0, column) == KPX_FT_DATETIME) {
        auto* date = reinterpret_cast<_qdTIMESTAMP_STRUCT*>(to);
        CString text;
        // An all-zero date leaves the text empty; without this test GetFormattedDateWithoutQuotes
        // would set it to "null".
        if (!IsZeroDate(*date)) GetFormattedDateWithoutQuotes(date, text);
        table.AddToUpdate(column, static_cast<const char*>(text));
    } else {
        table.AddToUpdate(column, to);
    }
}

}  // namespace

void ComputeTotalTAT(_AudioFixedRecord* record)
{
    // Seconds from the close of the dictation to the completed transcription. A date outside
    // CTime's range counts as 0 seconds, so both dates should be set before the call.
    if (record) record->TotalTAT = static_cast<int32_t>(Seconds(record->DateTransCompleted) - Seconds(record->DateDictClosed));
}

void ComputeRunningTAT(_AudioFixedRecord* record)
{
    if (record)
        record->RunningTAT = static_cast<int32_t>(Seconds(record->DateTransCompleted) - Seconds(record->DateTransBegin));
}

int CheckJobEditState(int state, uint32_t mask1)
{
    switch (state) {
    case 0:
    case 1:
        // A single restricted bit in the mask is enough to refuse the whole edit.
        return (mask1 & JOB_EDIT_STATE_RESTRICTED_OPEN) ? kIllegalTableOperation : 0;
    case 2:
    case 3:
    case 6:
    case 7:
        return (mask1 & JOB_EDIT_PURGE_DATE) ? kIllegalTableOperation : 0;
    case 4:
    case 5:
        return 0;
    default:
        // An unknown state refuses even an edit with empty masks.
        return kIllegalTableOperation;
    }
}

int CheckJobEditDates(const _AudioFixedRecord* current, _AudioFixedRecord* edited, uint32_t mask1)
{
    const int state = edited->CurrentAudioTableIndex;
    const long long created = Seconds(Pick(current, edited, mask1, kDictCreatedBit, &_AudioFixedRecord::DateDictCreated));
    const long long closed = Seconds(Pick(current, edited, mask1, kDictClosedBit, &_AudioFixedRecord::DateDictClosed));
    // Equal times pass; only a creation after the close is refused.
    if (created > closed) return kInvalidJobEditDates;

    const int completedYear = current->DateTransCompleted.year;
    // An unset completion date has year 0, fails the range test and leaves TotalTAT alone. The
    // stored completion date is used here; for states 3 to 5 the value is computed again below
    // from the date the edit leaves in force.
    if (completedYear >= 1970 && completedYear <= 2038)
        edited->TotalTAT = static_cast<int32_t>(Seconds(current->DateTransCompleted) - closed);

    if (state == 3 || state == 4 || state == 5) {
        const long long begin = Seconds(Pick(current, edited, mask1, kTransBeginBit, &_AudioFixedRecord::DateTransBegin));
        const long long completed =
            Seconds(Pick(current, edited, mask1, kTransCompletedBit, &_AudioFixedRecord::DateTransCompleted));
        // The order required is closed, begun, completed, with equal times allowed at each step.
        if (begin > completed || begin < closed) return kInvalidJobEditDates;
        // Closed at 10:00:00, begun at 10:05:00 and completed at 10:20:00 give a RunningTAT of 900
        // and a TotalTAT of 1200 seconds.
        edited->RunningTAT = static_cast<int32_t>(completed - begin);
        edited->TotalTAT = static_cast<int32_t>(completed - closed);
        // The purge date is looked at in state 5 alone.
        if (state == 5) {
            const long long purged = Seconds(Pick(current, edited, mask1, kPurgedBit, &_AudioFixedRecord::DateAudioPurged));
            if (purged < completed || purged < closed) return kInvalidJobEditDates;
        }
    }
    return 0;
}

int VerifyAndCreateEditUpdate(CKPXSQLTable* table, _AudioFixedRecord* current, _AudioFixedRecord* edited,
                              uint32_t mask1, uint32_t mask2)
{
    if (!table || !current || !edited) return kIllegalTableOperation;
    int r = CheckJobEditState(edited->CurrentAudioTableIndex, mask1);
    if (r != 0) return r;
    // A refusal up to this point leaves the current record and the UPDATE untouched, though the
    // edited record's turnaround times may already have been rewritten.
    r = CheckJobEditDates(current, edited, mask1);
    if (r != 0) return r;

    for (const EditColumn& e : kEditColumns) {
        const uint32_t mask = e.word == 1 ? mask1 : mask2;
        if (!(mask & e.bit)) continue;
        CopyAndSet(*table, current, edited, e.column);
        // The stripped text and its count of leading zeros travel together; writing one without
        // the other would change the id that is rebuilt from them.
        if (e.zerosColumn != kNoZerosColumn) CopyAndSet(*table, current, edited, e.zerosColumn);
    }
    // Turnaround times have no mask bits of their own and are written along with the dates they
    // derive from. A new completion date affects both; a new close date alone affects only the
    // total.
    if (mask1 & kTransCompletedBit) {
        CopyAndSet(*table, current, edited, AudioCol::RunningTAT);
        CopyAndSet(*table, current, edited, AudioCol::TotalTAT);
    } else if (mask1 & kDictClosedBit) {
        CopyAndSet(*table, current, edited, AudioCol::TotalTAT);
    }

    // With both masks empty the loop has added no column, so there is nothing to set and no WHERE
    // is added.
    if (mask1 == 0 && mask2 == 0) return kInvalidUpdateStatement;
    const int32_t jobId = static_cast<int32_t>(edited->JobId);
    // Confines the UPDATE to the row of the edited record's job id.
    table->AddToWhere(0, AudioCol::JobId, "=", &jobId);
    return 0;
}

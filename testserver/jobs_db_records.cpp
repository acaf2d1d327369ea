// Test equipment: the job procedures on the seeded database that read or
// change whole job records (see jobs_db.h): the job searches, the job
// edit by change masks, the accession-number changes and the count of a
// user's locked jobs, and the smaller job procedures that no job list
// calls (deletion of a dictator's open jobs, the audio file name, related
// documents).  A job row and its record meet column by column
// through the table below.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "testserver/jobs_db.h"
#include "testserver/jobs_db_store.h"
#include "testserver/jobs_state.h"
#include "testserver/tsql/tsql_dates.h"

namespace jobs_server::db {

using namespace store;

namespace {

// Moves job rows between the SQL tables and the fixed-layout record, and builds the searches, the
// edit, job creation and the accession-number changes around that. One table gives each column's
// name, type and place in the record. Reading goes from ColumnList through ReadRecords to
// PutValue; writing goes from a record through Literal into the SQL text. The edit picks its
// columns by a second table, from mask bits to names. Helpers that take a Store& expect its mutex
// to be held; the public procedures lock it themselves, so none may call another under the lock.
enum class Kind { Text, I32, U32, U16, I16, U8, I8, Date };

// Says where a column lives in the record: PutValue and Literal reach the field through offset,
// and kind decides which C++ type is copied there.
struct Column {
    const char* name;
    Kind kind;
    size_t offset;
    size_t size;
};

// #field makes the SQL column name out of the field name, so the two must be spelled alike. The
// kind is not derived from the field: it has to be chosen to match the field's width, because Put
// and Get copy by the kind's type.
#define ZAV_JOB_COLUMN(kind, field) \
    Column { #field, Kind::kind, offsetof(_AudioFixedRecord, field), sizeof(_AudioFixedRecord::field) }

// Every column of the job tables that the record carries.
const Column kColumns[] = {
    ZAV_JOB_COLUMN(I32, JobId),
    ZAV_JOB_COLUMN(Text, DictatorId),
    ZAV_JOB_COLUMN(Text, Field1),
    ZAV_JOB_COLUMN(Text, Field2),
    ZAV_JOB_COLUMN(Text, Field3),
    ZAV_JOB_COLUMN(Text, Field4),
    ZAV_JOB_COLUMN(Text, Field5),
    ZAV_JOB_COLUMN(Text, Field6),
    ZAV_JOB_COLUMN(Date, DateDictCreated),
    ZAV_JOB_COLUMN(Date, DateDictClosed),
    ZAV_JOB_COLUMN(Date, DateTransBegin),
    ZAV_JOB_COLUMN(Date, DateTransCompleted),
    ZAV_JOB_COLUMN(Date, DateAudioPurged),
    ZAV_JOB_COLUMN(I32, Length),
    ZAV_JOB_COLUMN(Text, AudioFilePath),
    ZAV_JOB_COLUMN(Text, TranscriptionistId),
    ZAV_JOB_COLUMN(I32, RunningTAT),
    ZAV_JOB_COLUMN(Text, DictatedMachine),
    ZAV_JOB_COLUMN(Text, TranscribedMachine),
    ZAV_JOB_COLUMN(U16, Priority),
    ZAV_JOB_COLUMN(U8, CurrentAudioTableIndex),
    ZAV_JOB_COLUMN(U8, ChannelDictated),
    ZAV_JOB_COLUMN(I32, DictatorSite),
    ZAV_JOB_COLUMN(I32, PlayTAT),
    ZAV_JOB_COLUMN(Date, DateAgeCriticalDue),
    ZAV_JOB_COLUMN(I32, BackRefJobId),
    ZAV_JOB_COLUMN(U8, RecordingMethod),
    ZAV_JOB_COLUMN(U32, Flags),
    ZAV_JOB_COLUMN(I32, TranscriptionistSite),
    ZAV_JOB_COLUMN(I32, TotalTAT),
    ZAV_JOB_COLUMN(I32, DictationConnectionTime),
    ZAV_JOB_COLUMN(Date, DateSourceClosed),
    ZAV_JOB_COLUMN(I32, ProfilePointer),
    ZAV_JOB_COLUMN(I8, LZField1),
    ZAV_JOB_COLUMN(I8, LZField2),
    ZAV_JOB_COLUMN(I8, LZField3),
    ZAV_JOB_COLUMN(I8, LZField4),
    ZAV_JOB_COLUMN(I8, LZField5),
    ZAV_JOB_COLUMN(I8, LZField6),
    ZAV_JOB_COLUMN(I32, OriginalJobId),
    ZAV_JOB_COLUMN(I16, DateSourceClosedTZ),
    ZAV_JOB_COLUMN(I16, DateDictTZ),
    ZAV_JOB_COLUMN(I16, DateTransTZ),
    ZAV_JOB_COLUMN(I16, DatePurgedTZ),
    ZAV_JOB_COLUMN(I32, ProxyDictatorSite),
    ZAV_JOB_COLUMN(Text, ProxyDictatorId),
    ZAV_JOB_COLUMN(I32, ProxyTranscriptionistSite),
    ZAV_JOB_COLUMN(Text, ProxyTranscriptionistId),
    ZAV_JOB_COLUMN(I16, DictatorTrueTZ),
    ZAV_JOB_COLUMN(I16, ReadLock),
    ZAV_JOB_COLUMN(U8, WriteLock),
    ZAV_JOB_COLUMN(U8, ExclusiveLock),
    ZAV_JOB_COLUMN(U8, ZASCurrentState),
    ZAV_JOB_COLUMN(I32, ZASCorrectedTextLen),
    ZAV_JOB_COLUMN(Text, ZASRecognitionMachine),
    ZAV_JOB_COLUMN(U32, Flags2),
    ZAV_JOB_COLUMN(U8, InputType),
};

#undef ZAV_JOB_COLUMN

// The match is exact and case-sensitive. Edit skips a name that gives nullptr, so a misspelled
// name in kMaskBits would go unnoticed.
const Column* FindColumn(const char* name)
{
    for (const Column& c : kColumns)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// The columns that each bit of the job edit's first and second change
// masks sets.
struct MaskBit {
    bool second;  // a bit of the second mask
    // May hold several bits, and one of them is enough: Length is set for 0x200, 0x800000 or
    // 0x1000000.
    uint32_t bit;
    // The second entry is a null pointer when the bit sets one column, so a loop over both must
    // test for it.
    const char* columns[2];
};
// Edit ignores bits that have no row here. Some rows share a column: 0x1000 and 0x40000 both name
// DateDictTZ, 0x2000 and 0x80000 both DateTransTZ.
const MaskBit kMaskBits[] = {
    {false, 0x1, {"DictatorId"}},
    {false, 0x2, {"DictatorSite"}},
    {false, 0x4, {"Field1", "LZField1"}},
    {false, 0x8, {"Field2", "LZField2"}},
    {false, 0x10, {"Field3", "LZField3"}},
    {false, 0x20, {"Field4", "LZField4"}},
    {false, 0x40, {"Field5", "LZField5"}},
    {false, 0x80, {"Field6", "LZField6"}},
    {false, 0x100, {"Priority"}},
    {false, 0x200 | 0x800000 | 0x1000000, {"Length"}},
    {false, 0x400, {"TranscriptionistId"}},
    {false, 0x800, {"TranscriptionistSite"}},
    {false, 0x1000, {"DateDictClosed", "DateDictTZ"}},
    {false, 0x2000, {"DateTransCompleted", "DateTransTZ"}},
    {false, 0x4000, {"DateAudioPurged", "DatePurgedTZ"}},
    {false, 0x8000, {"DateAgeCriticalDue"}},
    {false, 0x40000, {"DateDictCreated", "DateDictTZ"}},
    {false, 0x80000, {"DateTransBegin", "DateTransTZ"}},
    {false, 0x2000000, {"DateSourceClosed", "DateSourceClosedTZ"}},
    {false, 0x80000000, {"Flags"}},
    {true, 0x10, {"BackRefJobId"}},
    {true, 0x800, {"Flags2"}},
};

// Copies sizeof(T) bytes without looking at c.size, so a T wider than the field would overwrite
// its neighbours; the cast at the call chooses T. memcpy keeps this valid for a field not aligned
// for T.
template <typename T>
void Put(_AudioFixedRecord& r, const Column& c, T v)
{
    std::memcpy(reinterpret_cast<char*>(&r) + c.offset, &v, sizeof v);
}

// The counterpart of Put. T cannot be deduced from the arguments, so the caller names it, with the
// width of the field.
template <typename T>
T Get(const _AudioFixedRecord& r, const Column& c)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + c.offset, sizeof v);
    return v;
}

// Expects a zeroed record: a NULL, or a value in a date column that is no date, is left out and
// the field keeps its zero bytes.
void PutValue(_AudioFixedRecord& r, const Column& c, const tsql::Value& v)
{
    if (v.kind == tsql::Value::Null) return;  // the record holds zero bytes
    switch (c.kind) {
    case Kind::Text: {
        char* to = reinterpret_cast<char*>(&r) + c.offset;
        std::memset(to, 0, c.size);
        // At most size - 1 bytes are copied over the zeros, so the text stays terminated: a field
        // of 8 bytes takes 7 and the eighth remains 0. Longer text is cut.
        std::memcpy(to, v.bytes.data(), std::min(c.size - 1, v.bytes.size()));
        break;
    }
    // Here and in the cases below, an integer that does not fit the field keeps only its low bits:
    // 300 in a U8 column arrives as 44.
    case Kind::I32: Put(r, c, int32_t(v.i)); break;
    case Kind::U32: Put(r, c, uint32_t(v.i)); break;
    case Kind::U16: Put(r, c, uint16_t(v.i)); break;
    case Kind::I16: Put(r, c, int16_t(v.i)); break;
    case Kind::U8: Put(r, c, uint8_t(v.i)); break;
    case Kind::I8: Put(r, c, int8_t(v.i)); break;
    case Kind::Date: {
        if (v.kind != tsql::Value::DateTime) return;
        const tsql::CalendarFields f = tsql::ToCalendar({v.days, v.ticks});
        _qdTIMESTAMP_STRUCT t{};
        t.year = int16_t(f.year);
        t.month = uint16_t(f.month);
        t.day = uint16_t(f.day);
        t.hour = uint16_t(f.hour);
        t.minute = uint16_t(f.minute);
        t.second = uint16_t(f.second);
        // fraction carries whole milliseconds here, and Literal reads it back that way, so the two
        // must change together.
        t.fraction = uint32_t(f.millisecond);
        Put(r, c, t);
        break;
    }
    }
}

// The record's value of a column as a literal; nullopt for a date the
// server cannot hold.  A date without a year is NULL.
std::optional<std::string> Literal(const _AudioFixedRecord& r, const Column& c)
{
    switch (c.kind) {
    case Kind::Text: return Quoted(Field(reinterpret_cast<const char*>(&r) + c.offset, c.size));
    case Kind::I32: return std::to_string(Get<int32_t>(r, c));
    case Kind::U32: return std::to_string(Get<uint32_t>(r, c));
    case Kind::U16: return std::to_string(Get<uint16_t>(r, c));
    case Kind::I16: return std::to_string(Get<int16_t>(r, c));
    case Kind::U8: return std::to_string(Get<uint8_t>(r, c));
    case Kind::I8: return std::to_string(Get<int8_t>(r, c));
    case Kind::Date: {
        const auto t = Get<_qdTIMESTAMP_STRUCT>(r, c);
        // A zeroed date is what PutValue leaves for NULL, so a NULL date read into a record is
        // written back as NULL.
        if (t.year == 0) return std::string("NULL");
        // The remainder keeps the milliseconds within 0 to 999, so 1250 counts as 250. A date that
        // FromCalendar cannot take ends as nullopt, which Edit and CreateJob answer with
        // kInvalidParameter.
        auto v = tsql::FromCalendar(t.year, t.month, t.day, t.hour, t.minute, t.second, int(t.fraction % 1000));
        if (!v) return std::nullopt;
        return Quoted(tsql::StoredDateText(*v));
    }
    }
    return std::nullopt;
}

// The names come out in the order of kColumns, and ReadRecords relies on it: value i of a row
// belongs to kColumns[i].
std::string ColumnList()
{
    std::string list;
    for (const Column& c : kColumns) list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

// The records of a select of every column.
int32_t ReadRecords(Store& s, const std::string& rest, std::vector<_AudioFixedRecord>* records)
{
    // rest is all that follows FROM: the table, the WHERE and, where the order matters, the ORDER
    // BY.
    tsql::Outcome o = Run(s, "SELECT " + ColumnList() + " FROM " + rest);
    if (!o.ok || o.results.empty()) return Failure(o);
    records->clear();
    for (const auto& row : o.results.front().rows) {
        // Zeroed afresh for each row, since PutValue does not touch the field of a NULL column.
        _AudioFixedRecord r{};
        for (size_t i = 0; i < std::size(kColumns) && i < row.size(); ++i) PutValue(r, kColumns[i], row[i]);
        records->push_back(r);
    }
    return 0;
}

// Reads the matching rows and keeps the first, so the ORDER BY in rest decides which one the
// caller gets. Without a match *record is left as it was.
int32_t OneRecord(Store& s, const std::string& rest, _AudioFixedRecord* record)
{
    std::vector<_AudioFixedRecord> records;
    if (int32_t r = ReadRecords(s, rest, &records)) return r;
    if (records.empty()) return kJobNotFound;
    *record = records.front();
    return 0;
}

// Returns one entry per row, duplicates included, so AddAccessionNumber can take the vector's size
// as the number of rows the job holds.
int32_t ReadNumbers(Store& s, uint32_t jobId, std::vector<std::string>* numbers)
{
    tsql::Outcome o = Run(s, "SELECT AccessionNumber FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " +
                                 std::to_string(jobId) + " ORDER BY UniqueId");
    if (!o.ok || o.results.empty()) return Failure(o);
    numbers->clear();
    for (const auto& row : o.results.front().rows) numbers->push_back(Trimmed(row[0].bytes));
    return 0;
}

// The length is counted in bytes, and the characters themselves are not looked at.
bool PlainNumber(const std::string& number) { return !number.empty() && number.size() <= 25; }

}  // namespace

// from is inclusive, so a caller walks the jobs by passing the last id plus one: with jobs 3, 7
// and 9, from 4 gives 7 and from 8 gives 9.
int32_t NextJob(uint32_t from, bool byStatus, uint8_t status, _AudioFixedRecord* record)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string where = "JobId >= " + std::to_string(from);
    if (byStatus) where += " AND CurrentAudioTableIndex = " + std::to_string(status);
    // OneRecord keeps the first row, so without this ORDER BY the job returned need not be the one
    // with the lowest id.
    return OneRecord(s, "SonvOnline.dbo.Aud_Online WHERE " + where + " ORDER BY JobId", record);
}

int32_t InterruptedJob(uint32_t jobId, _AudioFixedRecord* record)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return OneRecord(s,
                     "SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(jobId) +
                         " AND CurrentAudioTableIndex = 2",
                     record);
}

int32_t CheckForOpen(int32_t site, const std::string& id)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 1 AND "
                       "DictatorSite = " +
                           std::to_string(site) + " AND LTRIM(RTRIM(DictatorId)) = " + Quoted(Trimmed(id)));
    // Nothing found is 1 here, where CheckForInterrupted answers kNoMoreJobs; a count that cannot
    // be read gives 1 as well.
    return n && *n > 0 ? 0 : 1;
}

// The JobId and CurrentAudioTableIndex of change find the job; its other fields supply new values,
// but only for columns whose bit is set. The status itself cannot be edited, as no mask bit names
// it.
int32_t Edit(uint32_t token, const std::string& login, const _AudioFixedRecord& change, uint32_t mask,
             uint32_t mask2)
{
    const uint32_t id = change.JobId;
    if (Listed(Faults().failJobs, id)) return kHardFailure;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool purged = change.CurrentAudioTableIndex == kPurgedIndex;
    // For a purged job it is enough that the row exists: the table settles its status, and no lock
    // is looked for.
    if (purged) {
        auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOffline.dbo.Aud_Purged WHERE JobId = " + std::to_string(id));
        if (!n || *n == 0) return kJobNotFound;
    } else {
        std::optional<JobRow> job = ReadJob(s, id);
        // A job that changed status since the caller read it is not found, so an edit based on the
        // old status does not reach it.
        if (!job || job->index != change.CurrentAudioTableIndex) return kJobNotFound;
        if (OtherHolder(s, token, id)) return kJobLocked;
    }
    std::string set;
    std::vector<const char*> done;
    for (const MaskBit& b : kMaskBits) {
        if (((b.second ? mask2 : mask) & b.bit) == 0) continue;
        for (const char* name : b.columns) {
            // Skips the null second entry and a column that another bit has already set. Mask
            // 0x41000 reaches DateDictTZ twice, and SQL Server refuses an UPDATE that sets one
            // column twice. The string_view makes find compare the text, not the pointers.
            if (!name || std::find(done.begin(), done.end(), std::string_view(name)) != done.end()) continue;
            const Column* c = FindColumn(name);
            if (!c) continue;
            std::optional<std::string> value = Literal(change, *c);
            // Leaves before the UPDATE is run, so one bad date means that none of the columns
            // change.
            if (!value) return kInvalidParameter;
            set += (set.empty() ? "" : ", ") + std::string(name) + " = " + *value;
            done.push_back(name);
        }
    }
    // With no known bit set, the UPDATE would have an empty SET, which is a syntax error; the call
    // succeeds without a change or an audit entry.
    if (set.empty()) return 0;
    const std::string table = purged ? "SonvOffline.dbo.Aud_Purged" : "SonvOnline.dbo.Aud_Online";
    tsql::Outcome o = Run(s, "UPDATE " + table + " SET " + set + " WHERE JobId = " + std::to_string(id));
    if (!o.ok) return Failure(o);
    // With eight digits in each mask the text is 28 characters and a terminator, so 40 bytes hold
    // it.
    char masks[40];
    std::snprintf(masks, sizeof masks, "edited 0x%X 0x%X", unsigned(mask), unsigned(mask2));
    Audit(s, kEventEdit, login, id, masks);
    return 0;
}

// ChangeStatus calls this for actions 26 and 36 before it takes the mutex, because the mutex is
// locked here. Ids above lastJobNumber are refused, and NewJobNumber raises that value, so the
// number has to be requested before the job is created.
int32_t CreateJob(uint32_t token, const std::string& login, uint16_t action, const _AudioFixedRecord& record,
                  uint8_t index)
{
    const uint32_t id = record.JobId;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only a number the server handed out, and only once.
    if (id == 0 || id > s.lastJobNumber) return kInvalidParameter;
    if (ReadJob(s, id)) return kIllegalTableOperation;
    // The purged table is asked too, so that the number of a purged job cannot come back as a
    // second, on-line job.
    auto purged = Scalar(s, "SELECT COUNT(*) FROM SonvOffline.dbo.Aud_Purged WHERE JobId = " + std::to_string(id));
    if (purged && *purged > 0) return kIllegalTableOperation;
    _AudioFixedRecord r = record;
    // The action decides the status, whatever index the client's record carried.
    r.CurrentAudioTableIndex = index;
    std::string names, values;
    // All columns of the table go into the INSERT, and names and values grow in step. One date
    // that cannot be stored refuses the whole job before anything is written.
    for (const Column& c : kColumns) {
        std::optional<std::string> value = Literal(r, c);
        if (!value) return kInvalidParameter;
        names += (names.empty() ? "" : ", ") + std::string(c.name);
        values += (values.empty() ? "" : ", ") + *value;
    }
    tsql::Outcome o = Run(s, "INSERT INTO SonvOnline.dbo.Aud_Online (" + names + ") VALUES (" + values + ")");
    if (!o.ok) return Failure(o);
    (void)token;
    Audit(s, kEventStatusChange, login, id,
          "action " + std::to_string(action) + ": created -> " + std::to_string(int(index)));
    return 0;
}

int32_t RisAccessionNumbers(uint32_t jobId, std::vector<std::string>* numbers)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<JobRow> job = ReadJob(s, jobId);
    if (!job) return kJobNotFound;
    // AccessionNumbers reads the same rows without this condition, for a job of either sort.
    if (!(job->flags & kRisFlag)) return kNotRisJob;
    return ReadNumbers(s, jobId, numbers);
}

int32_t AddAccessionNumber(const std::string& login, uint32_t jobId, const std::string& number, uint32_t* count)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<JobRow> job = ReadJob(s, jobId);
    if (!job) return kJobNotFound;
    if (!(job->flags & kRisFlag)) return kNotRisJob;
    std::vector<std::string> numbers;
    if (int32_t r = ReadNumbers(s, jobId, &numbers)) return r;
    // Room is needed for one more, so a job that already holds ZAV_MAX_ACCESSION_NUMBERS is full.
    // A number the job already has is not refused and takes another row.
    if (!PlainNumber(number) || numbers.size() >= size_t(ZAV_MAX_ACCESSION_NUMBERS)) return kInvalidParameter;
    tsql::Outcome o = Run(s, "INSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber) VALUES (" +
                                 std::to_string(jobId) + ", " + Quoted(number) + ")");
    if (!o.ok) return Failure(o);
    Audit(s, kEventAccessionNumber, login, jobId, "accession number added: " + number);
    *count = uint32_t(numbers.size() + 1);
    return 0;
}

int32_t RescindAccessionNumber(const std::string& login, uint32_t jobId, const std::string& number)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    // The lowest UniqueId picks a single row, so a number held twice needs two calls to disappear.
    // MIN over no rows is NULL rather than an empty result; no value here means that the job does
    // not hold the number.
    auto row = Scalar(s, "SELECT MIN(UniqueId) FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " +
                             std::to_string(jobId) + " AND RTRIM(AccessionNumber) = " + Quoted(number));
    if (!row) return kAccessionNotFound;
    tsql::Outcome o = Run(s, "DELETE FROM SonvOnline.dbo.AccessionNumber WHERE UniqueId = " + std::to_string(*row));
    if (!o.ok) return Failure(o);
    Audit(s, kEventAccessionNumber, login, jobId, "accession number rescinded: " + number);
    return 0;
}

int32_t ReplaceAccessionNumbers(const std::string& login, uint32_t jobId, const std::vector<std::string>& numbers)
{
    if (numbers.size() > size_t(ZAV_MAX_ACCESSION_NUMBERS)) return kInvalidParameter;
    // The numbers are all tested before the DELETE is built, so a bad one leaves the job's present
    // numbers alone.
    for (const std::string& n : numbers)
        if (!PlainNumber(n)) return kInvalidParameter;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    // The old rows go first, then the list is inserted in its own order. An empty list adds no
    // INSERT and so clears the job's numbers.
    std::string batch = "DELETE FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " + std::to_string(jobId);
    for (const std::string& n : numbers)
        batch += "\nINSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber) VALUES (" +
                 std::to_string(jobId) + ", " + Quoted(n) + ")";
    tsql::Outcome o = Run(s, batch);
    if (!o.ok) return Failure(o);
    Audit(s, kEventAccessionNumber, login, jobId, "accession numbers replaced: " + std::to_string(numbers.size()));
    return 0;
}

int32_t CountLocks(const std::vector<uint32_t>& tokens, uint32_t* count)
{
    *count = 0;
    // IN with an empty list is not valid SQL, so a call without tokens is answered here, with a
    // count of 0.
    if (tokens.empty()) return 0;
    std::string list;
    for (uint32_t t : tokens) list += (list.empty() ? "" : ", ") + std::to_string(t);
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // DISTINCT makes this a count of jobs rather than of lock rows.
    auto n = Scalar(s, "SELECT COUNT(DISTINCT JobId) FROM SonvOnline.dbo.LockList WHERE ClientToken IN (" + list + ")");
    if (!n) return kHardFailure;
    *count = uint32_t(*n);
    return 0;
}

int32_t DeleteOpen(uint32_t token, const std::string& login, const std::string& id)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Unlike CheckForOpen, the condition names no site, so open jobs of this dictator id are taken
    // whatever their DictatorSite.
    tsql::Outcome o = Run(s, "SELECT JobId FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 1 AND "
                             "LTRIM(RTRIM(DictatorId)) = " +
                                 Quoted(Trimmed(id)) + " ORDER BY JobId");
    if (!o.ok || o.results.empty()) return Failure(o);
    int deleted = 0;
    for (const auto& row : o.results.front().rows) {
        const uint32_t job = uint32_t(row[0].i);
        // Held jobs are passed over and not reported as locked; if all of them are held, the
        // answer is kJobNotFound, as though there were none.
        if (OtherHolder(s, token, job)) continue;
        const std::string where = " WHERE JobId = " + std::to_string(job);
        // The lock rows go with the job, so that Locks does not report a job that is gone.
        tsql::Outcome d = Run(s, "DELETE FROM SonvOnline.dbo.Aud_Online" + where +
                                     "\nDELETE FROM SonvOnline.dbo.LockList" + where);
        // Stops at the first failure: jobs earlier in the list have been deleted and audited by
        // then, later ones are not tried.
        if (!d.ok) return Failure(d);
        Audit(s, kEventDelete, login, job, "deleted as an open job of its dictator");
        ++deleted;
    }
    return deleted ? 0 : kJobNotFound;
}

int32_t SetAudioFile(const std::string& login, uint32_t jobId, const std::string& name)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    // Only a plain name of the audio folder: a job names no file outside it.
    struct stat st {};
    // The tests stop at the first that applies, so stat is asked only about plain names of at most
    // 80 bytes. Audio repeats the file check at download, since the file can change in between.
    if (name.empty() || name.size() > 80 || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || ::stat((s.audioFolder + "/" + name).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return kInvalidParameter;
    tsql::Outcome o = Run(s, "UPDATE SonvOnline.dbo.Aud_Online SET AudioFilePath = " + Quoted(name) +
                                 " WHERE JobId = " + std::to_string(jobId));
    if (!o.ok) return Failure(o);
    Audit(s, kEventEdit, login, jobId, "audio file " + name);
    return 0;
}

int32_t RelatedDocument(uint32_t jobId, bool* has, uint8_t* index)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<JobRow> job = ReadJob(s, jobId);
    if (!job) return kJobNotFound;
    // A count that cannot be read is answered as no document, still with status 0. Both outputs
    // are written only when the job exists.
    auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOnline.dbo.RelatedDocument WHERE JobId = " + std::to_string(jobId));
    *has = n && *n > 0;
    *index = job->index;
    return 0;
}

}  // namespace jobs_server::db

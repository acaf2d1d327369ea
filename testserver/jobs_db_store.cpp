// Test equipment: the shared store of the job procedures on the seeded
// database (see jobs_db_store.h).
#include "testserver/jobs_db_store.h"

#include <algorithm>
#include <cstring>

#include "testserver/jobs_db.h"

namespace jobs_server::store {

// Turns the job procedures' questions into T-SQL, runs it on the session of one process-wide store
// and hands back plain values. The first call creates the store with its catalog and session still
// null, so both must be set before a helper runs SQL. Statements reach the session through Run
// alone; the lock checks go there by way of Scalar. Audit passes its texts through Quoted before
// they join a statement.
Store& TheStore()
{
    static Store store;
    return store;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\0') break;
        out += c;
        // The name O'Brien comes out as 'O''Brien'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// strnlen stops at size, so a field filled to its last byte without a zero is kept whole.
std::string Field(const char* chars, size_t size) { return std::string(chars, strnlen(chars, size)); }

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // For two blanks, "ab" and a blank, first is 2 and the last non-blank is 3, so 2 characters
    // are kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

tsql::Outcome Run(Store& s, const std::string& sql) { return s.session->Execute(sql); }

std::optional<int64_t> Scalar(Store& s, const std::string& sql)
{
    tsql::Outcome o = Run(s, sql);
    if (!o.ok || o.results.empty() || o.results.front().rows.empty()) return std::nullopt;
    const tsql::Value& v = o.results.front().rows.front().front();
    // A value of another kind gives nullopt just as a failed statement or an empty result does, so
    // callers cannot tell these apart.
    if (v.kind != tsql::Value::Integer) return std::nullopt;
    return v.i;
}

// A failure that carries no error number must not be answered as 0.
int32_t Failure(const tsql::Outcome& o) { return o.errorNumber ? o.errorNumber : kHardFailure; }

std::optional<JobRow> ReadJob(Store& s, uint32_t id)
{
    tsql::Outcome o = Run(s, "SELECT CurrentAudioTableIndex, ISNULL(Flags, 0), ISNULL(AudioFilePath, '') FROM "
                             "SonvOnline.dbo.Aud_Online WHERE JobId = " +
                                 std::to_string(id));
    if (!o.ok || o.results.empty() || o.results.front().rows.empty()) return std::nullopt;
    const auto& row = o.results.front().rows.front();
    JobRow job;
    job.index = uint8_t(row[0].i);
    job.flags = uint32_t(row[1].i);
    job.audioPath = row[2].bytes;
    while (!job.audioPath.empty() && job.audioPath.back() == ' ') job.audioPath.pop_back();
    return job;
}

uint32_t OtherHolder(Store& s, uint32_t token, uint32_t id)
{
    auto other = Scalar(s, "SELECT MIN(ClientToken) FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(id) +
                               " AND ClientToken <> " + std::to_string(token));
    return other ? uint32_t(*other) : 0;
}

bool HoldsLock(Store& s, uint32_t token, uint32_t id)
{
    auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(id) +
                           " AND ClientToken = " + std::to_string(token));
    return n && *n > 0;
}

void Audit(Store& s, int event, const std::string& who, uint32_t jobId, const std::string& what)
{
    // Both texts are cut before quoting, so doubled quotes do not count towards the 30 and 60
    // bytes and no pair is split.
    Run(s, "INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, "
           "String2, String3, String4, String5, String6, JobId) VALUES (GETDATE(), " +
               std::to_string(event) + ", 'testserver', " + Quoted(who.substr(0, 30)) + ", 'TESTSERVER', 1, " +
               Quoted(what.substr(0, 60)) + ", '', '', '', '', '', " + std::to_string(jobId) + ")");
}

bool Listed(const std::vector<uint32_t>& jobs, uint32_t id) { return std::find(jobs.begin(), jobs.end(), id) != jobs.end(); }

}  // namespace jobs_server::store

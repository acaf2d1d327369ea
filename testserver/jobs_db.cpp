// Test equipment: the job procedures on the seeded database (see jobs_db.h).
#include "testserver/jobs_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/job_record.h"
#include "testserver/jobs_db_store.h"
#include "testserver/jobs_state.h"
#include "testserver/tsql/tsql_session.h"

namespace jobs_server {

namespace {

using namespace store;

// Carries out job status changes, locks, deletions, audio downloads and lookups as SQL on the
// shared store, and keeps the switches that make them fail on request. UseDatabase has to set the
// catalog and session before a procedure runs. The fail switch is consulted before the store's
// mutex is taken; the mutex is then held to the end, so that a procedure's checks and its change
// are one step for other callers. That mutex is not recursive, so no procedure may call another
// while holding it.
constexpr size_t kMaxAudioBytes = size_t(64) << 20;

// What a status change does to the transcriptionist columns.
enum class Worker { Keep, FromRecord, Clear };

// One permitted status change. An action has a single row, so it starts from one status only;
// where from and to are equal, as in action 23 (3 -> 3), the status stays and the transcriptionist
// is rewritten.
struct Transition {
    uint16_t action;
    uint8_t from;  // status index the job must be in
    uint8_t to;
    Worker worker;
    bool beginsTranscription;  // DateTransBegin becomes the server's time
    bool risCapable;           // the RIS variant may carry it
};

// Status indexes: 0 Ready, 1 Open, 2 Interrupted, 3 Signed Off,
// 4 Transferred, 5 Purged, 6 Special Assigned, 7 Validate.
constexpr Transition kTransitions[] = {
    {0, 0, 3, Worker::FromRecord, false, false},  {23, 3, 3, Worker::FromRecord, false, false},
    {17, 4, 3, Worker::FromRecord, false, false}, {1, 0, 4, Worker::Keep, false, false},
    {2, 0, 2, Worker::FromRecord, true, false},   {3, 0, 1, Worker::Keep, false, true},
    {4, 0, 7, Worker::Keep, false, true},         {5, 0, 6, Worker::FromRecord, false, false},
    {25, 6, 6, Worker::FromRecord, false, false}, {9, 6, 0, Worker::Clear, false, false},
    {10, 2, 0, Worker::Keep, false, false},       {12, 1, 0, Worker::Keep, false, true},
    {15, 7, 0, Worker::Keep, false, true},        {16, 4, 0, Worker::Keep, false, false},
    {19, 3, 0, Worker::Keep, false, false},
};
// These three codes have no row in kTransitions, as ChangeStatus handles them apart: 29 leaves the
// status alone, 26 and 36 make a row that does not exist yet.
constexpr uint16_t kReleaseLock = 29;
constexpr uint16_t kCreateJob = 26;
constexpr uint16_t kCreateSignedOffJob = 36;
// Negative as the procedure's answer; the RIS status given beside it is the same number made
// positive, 86.
constexpr int32_t kRisOverridable = -86;

std::mutex g_faultMutex;
JobFaults g_faults;

// nullptr marks an action without a row, which ChangeStatus answers with kInvalidParameter.
const Transition* FindTransition(uint16_t action)
{
    for (const Transition& t : kTransitions)
        if (t.action == action) return &t;
    return nullptr;
}

}  // namespace

bool AddJobFault(const std::string& text)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq + 1 >= text.size()) return false;
    const std::string kind = text.substr(0, eq), value = text.substr(eq + 1);
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0: 0x10 is 16 and 010
    // is 8. end is left at the first character not read.
    long n = std::strtol(value.c_str(), &end, 0);
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (kind == "feature") {
        // For 7:1, n is 7 and end points at the colon, so end[1] is the '1' and end[2] the
        // terminator. The tests run left to right and stop at the first mismatch, so a short value
        // is not read past its end.
        if (*end != ':' || (end[1] != '0' && end[1] != '1') || end[2] || n < 0) return false;
        g_faults.features.emplace_back(uint32_t(n), end[1] == '1');
        return true;
    }
    // The other kinds take a bare number: text left over, or no digits at all, refuses the value.
    if (*end) return false;
    if (kind == "ris-override" && n > 0) g_faults.risOverrideJobs.push_back(uint32_t(n));
    else if (kind == "fail" && n > 0) g_faults.failJobs.push_back(uint32_t(n));
    else if (kind == "stall" && n >= 0 && n <= 600000) g_faults.stallMs = unsigned(n);
    else if (kind == "time-zone") g_faults.timeZoneStatus = int32_t(n);
    else if (kind == "job-number") g_faults.jobNumberStatus = int32_t(n);
    else if (kind == "lost-reply" && n > 0) g_faults.lostReplyFault = uint32_t(n);
    else return false;
    return true;
}

const JobFaults& Faults()
{
    // Faults are set before the server starts and never change after.
    return g_faults;
}

std::optional<uint32_t> TakeLostReplyFault()
{
    static std::atomic<bool> taken{false};
    // exchange answers the value it replaces, so of several threads arriving together exactly one
    // sees false and gets the fault.
    if (!Faults().lostReplyFault || taken.exchange(true)) return std::nullopt;
    return Faults().lostReplyFault;
}

void StallIfAsked()
{
    // Sleeps only the calling thread and takes no lock itself; called with the store's mutex held,
    // it would stall the other procedures too.
    if (unsigned ms = Faults().stallMs) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseDatabase(const std::string& folder, const std::string& audioFolder)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.catalog = std::make_unique<tsql::Catalog>(folder);
    // Built from the catalog of the line before, so the two cannot change places. A session that
    // is set is also what DatabaseInUse tests.
    s.session = std::make_unique<tsql::Session>(*s.catalog);
    s.audioFolder = audioFolder;
}

bool DatabaseInUse()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.session != nullptr;
}

namespace db {

using namespace store;

// The id and the transcriptionist come from the record in jobText, the present status and flags
// from the stored row. For a table action the first check that fails gives the answer: job there,
// action known, status right, no other holder, then the RIS rules. A job in the wrong status thus
// answers kIllegalTableOperation even when another session holds it.
int32_t ChangeStatus(uint32_t token, const std::string& login, uint16_t action, const std::string& jobText,
                     bool ris, int32_t override, int32_t* risStatus)
{
    if (risStatus) *risStatus = 0;
    if (jobText.empty()) return kJobNotFound;
    CAudioFixedRecord record(jobText.c_str());
    const uint32_t id = record.GetJobId();
    if (Listed(Faults().failJobs, id)) return kHardFailure;
    // CreateJob locks the store's mutex itself, so this must stay above the lock below, or the
    // thread would lock a std::mutex it already owns. The last argument is the status the job
    // starts in: 0 for action 26, 3 for action 36.
    if (!ris && (action == kCreateJob || action == kCreateSignedOffJob))
        return CreateJob(token, login, action, record.GetRecord(), action == kCreateJob ? 0 : 3);
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<JobRow> job = ReadJob(s, id);
    if (!job) return kJobNotFound;
    // No check for another holder is needed: the DELETE names the caller's token, so it cannot
    // remove another session's lock. The answer is 0 also when the caller held none.
    if (action == kReleaseLock) {
        Run(s, "DELETE FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(id) +
                   " AND ClientToken = " + std::to_string(token));
        Audit(s, kEventUnlock, login, id, "released");
        return 0;
    }
    const Transition* t = FindTransition(action);
    if (!t) return int32_t(kInvalidParameter);
    if (job->index != t->from) return kIllegalTableOperation;
    if (OtherHolder(s, token, id)) return kJobLocked;
    if (ris) {
        // Both are needed: kRisFlag on the stored job and a risCapable action, which in the table
        // are 3, 4, 12 and 15.
        if (!(job->flags & kRisFlag) || !t->risCapable) return kNotRisJob;
        if (Listed(Faults().risOverrideJobs, id) && override != 1) {
            if (risStatus) *risStatus = -kRisOverridable;
            return kRisOverridable;
        }
    }
    // For action 2 the list becomes index 2, the record's transcriptionist and a new
    // DateTransBegin; for action 10 it is the index 0 alone, as Worker::Keep adds nothing.
    std::string set = "CurrentAudioTableIndex = " + std::to_string(t->to);
    const _AudioFixedRecord& r = record.GetRecord();
    if (t->worker == Worker::FromRecord)
        set += ", TranscriptionistId = " + Quoted(Field(r.TranscriptionistId, sizeof r.TranscriptionistId)) +
               ", TranscriptionistSite = " + std::to_string(r.TranscriptionistSite);
    else if (t->worker == Worker::Clear)
        set += ", TranscriptionistId = NULL, TranscriptionistSite = 0";
    if (t->beginsTranscription) set += ", DateTransBegin = GETDATE()";
    tsql::Outcome o = Run(s, "UPDATE SonvOnline.dbo.Aud_Online SET " + set + " WHERE JobId = " + std::to_string(id) +
                                 " AND CurrentAudioTableIndex = " + std::to_string(t->from));
    // A failure without an error number must not be answered as 0, which means success.
    if (!o.ok) return o.errorNumber ? o.errorNumber : kHardFailure;
    Audit(s, kEventStatusChange, login, id,
          "action " + std::to_string(action) + ": " + std::to_string(t->from) + " -> " + std::to_string(t->to));
    return 0;
}

int32_t Lock(uint32_t token, const std::string& login, uint32_t jobId, bool ecd)
{
    if (Listed(Faults().failJobs, jobId)) return kHardFailure;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    if (OtherHolder(s, token, jobId)) return kJobLocked;
    // Repeating a lock the caller already holds succeeds without a second row. The first row stays
    // as it is, so a repeat with another ecd does not change its LockType.
    if (!HoldsLock(s, token, jobId)) {
        tsql::Outcome o = Run(s, "INSERT INTO SonvOnline.dbo.LockList (JobId, ClientToken, ChannelNumber, LockedAt, "
                                 "LockType) VALUES (" +
                                     std::to_string(jobId) + ", " + std::to_string(token) + ", 0, GETDATE(), " +
                                     (ecd ? "1" : "0") + ")");
        if (!o.ok) return o.errorNumber ? o.errorNumber : kHardFailure;
    }
    Audit(s, kEventLock, login, jobId, ecd ? "locked (ECD)" : "locked");
    return 0;
}

int32_t Unlock(uint32_t token, uint32_t jobId)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    // A job that nobody holds passes, and the DELETE then matches no row, so unlocking it answers
    // 0.
    if (OtherHolder(s, token, jobId)) return kUnlockRefused;
    Run(s, "DELETE FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(jobId) +
               " AND ClientToken = " + std::to_string(token));
    return 0;
}

void ClientAudit(uint32_t event, const std::string& who, const std::string& first, const std::string& second)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The texts are cut before they are quoted, so the limits of 30 and 60 bytes apply to the text
    // itself and cannot slice through a finished literal.
    Run(s, "INSERT INTO SonvAudit.dbo.AuditEntries (Date, Event, Application, Who, System, NumberOfStrings, String1, "
           "String2, String3, String4, String5, String6, JobId) VALUES (GETDATE(), " +
               std::to_string(event) + ", 'client', " + Quoted(who.substr(0, 30)) + ", 'TESTSERVER', 2, " +
               Quoted(first.substr(0, 60)) + ", " + Quoted(second.substr(0, 60)) + ", '', '', '', '', 0)");
}

int32_t Delete(uint32_t token, const std::string& login, uint32_t jobId, uint8_t index)
{
    if (Listed(Faults().failJobs, jobId)) return kHardFailure;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string id = std::to_string(jobId);
    // Purged jobs lie in a table of their own, so a missing one shows as zero affected rows. No
    // lock is looked for in this branch.
    if (index == kPurgedIndex) {
        tsql::Outcome o = Run(s, "DELETE FROM SonvOffline.dbo.Aud_Purged WHERE JobId = " + id);
        if (!o.ok) return o.errorNumber ? o.errorNumber : kHardFailure;
        if (o.rowsAffected == 0) return kJobNotFound;
    } else {
        std::optional<JobRow> job = ReadJob(s, jobId);
        // A job that has left the status the caller names counts as not found and is kept.
        if (!job || job->index != index) return kJobNotFound;
        if (OtherHolder(s, token, jobId)) return kJobLocked;
        tsql::Outcome o = Run(s, "DELETE FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + id);
        if (!o.ok) return o.errorNumber ? o.errorNumber : kHardFailure;
        // Without this the lock rows would outlive the job, and Locks, which reads LockList alone,
        // would go on reporting them.
        Run(s, "DELETE FROM SonvOnline.dbo.LockList WHERE JobId = " + id);
    }
    Audit(s, kEventDelete, login, jobId, "deleted from status " + std::to_string(index));
    return 0;
}

int32_t Locks(std::vector<JobLock>* locks)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    tsql::Outcome o = Run(s, "SELECT JobId, ClientToken, LockType FROM SonvOnline.dbo.LockList ORDER BY UniqueId");
    if (!o.ok || o.results.empty()) return kHardFailure;
    // Emptied only after the query succeeded, so a failure leaves the caller's vector as it was.
    locks->clear();
    for (const auto& row : o.results.front().rows)
        locks->push_back({uint32_t(row[0].i), uint32_t(row[1].i), row[2].i == 1});
    return 0;
}

bool UserSite(int32_t userUniqueId, UserSiteRow* site)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    tsql::Outcome o = Run(s, "SELECT S.UniqueId, S.Id, S.Name, S.VisibilityFlag FROM SonvUserConfig.dbo.Site S, "
                             "SonvUserConfig.dbo.VoiceUserBio U WHERE U.UniqueId = " +
                                 std::to_string(userUniqueId) + " AND S.UniqueId = U.Site");
    if (!o.ok || o.results.empty() || o.results.front().rows.empty()) return false;
    const std::vector<tsql::Value>& row = o.results.front().rows.front();
    if (row.size() < 4 || row[0].kind != tsql::Value::Integer) return false;
    site->uniqueId = int32_t(row[0].i);
    site->id = Trimmed(row[1].bytes);
    site->name = Trimmed(row[2].bytes);
    // A NULL flag becomes 0, and the site still counts as found.
    site->visibility = row[3].kind == tsql::Value::Integer ? uint8_t(row[3].i) : 0;
    return true;
}

int32_t HasBeenReviewed(uint32_t jobId)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOnline.dbo.ReviewAccesses WHERE JobId = " + std::to_string(jobId));
    // A count that could not be read is answered like a count of zero, as not reviewed.
    return n && *n > 0 ? 0 : 1;
}

int32_t CheckForInterrupted(int32_t site, const std::string& id)
{
    std::string trimmed = id;
    // For an id of blanks only, find_first_not_of gives npos; min turns that into the length and
    // the whole text is erased. Two blanks before AB give 2 and leave AB.
    trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto n = Scalar(s, "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 2 AND "
                       "TranscriptionistSite = " +
                           std::to_string(site) + " AND LTRIM(RTRIM(TranscriptionistId)) = " + Quoted(trimmed));
    return n && *n > 0 ? 0 : kNoMoreJobs;
}

int32_t Audio(uint32_t token, const std::string& login, uint32_t jobId, std::vector<uint8_t>* bytes)
{
    if (Listed(Faults().failJobs, jobId)) return kHardFailure;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<JobRow> job = ReadJob(s, jobId);
    if (!job) return kJobNotFound;
    // The caller must hold the lock itself: a job that nobody has locked is refused with
    // kJobLocked too.
    if (!HoldsLock(s, token, jobId)) return kJobLocked;
    const std::string& name = job->audioPath;
    // Only plain names of the audio folder: a row names no place outside it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return 2;  // ERROR_FILE_NOT_FOUND
    const std::string path = s.audioFolder + "/" + name;
    struct stat st {};
    // The limit of 64 << 20 = 67,108,864 bytes is tested before reading, because the whole file
    // goes into memory; a file of exactly that size passes.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxAudioBytes) return 2;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 2;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return 2;
    Audit(s, kEventDownload, login, jobId, "audio " + std::to_string(bytes->size()) + " bytes");
    return 0;
}

int32_t NewJobNumber(uint32_t* number)
{
    if (Faults().jobNumberStatus) return *Faults().jobNumberStatus;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto online = Scalar(s, "SELECT ISNULL(MAX(JobId), 0) FROM SonvOnline.dbo.Aud_Online");
    auto purged = Scalar(s, "SELECT ISNULL(MAX(JobId), 0) FROM SonvOffline.dbo.Aud_Purged");
    // lastJobNumber covers numbers handed out for which no job was made. If it is 0, the highest
    // on-line job 41 and the highest purged one 57, the answer is 58, and then 59 even if job 58
    // was never created. A maximum that cannot be read counts as 0.
    uint32_t highest = std::max({s.lastJobNumber, uint32_t(online.value_or(0)), uint32_t(purged.value_or(0))});
    // CreateJob refuses ids above this value, so it has to be stored before the number is given
    // out.
    s.lastJobNumber = highest + 1;
    *number = s.lastJobNumber;
    return 0;
}

int32_t AccessionNumbers(uint32_t jobId, std::vector<std::string>* numbers)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ReadJob(s, jobId)) return kJobNotFound;
    tsql::Outcome o = Run(s, "SELECT AccessionNumber FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " +
                                 std::to_string(jobId) + " ORDER BY UniqueId");
    if (!o.ok || o.results.empty()) return kHardFailure;
    numbers->clear();
    for (const auto& row : o.results.front().rows) {
        // Trailing blanks are dropped, as RTRIM does in JobsOfAccessionNumber, so a number
        // returned here finds its job there.
        std::string n = row[0].bytes;
        while (!n.empty() && n.back() == ' ') n.pop_back();
        numbers->push_back(n);
    }
    return 0;
}

int32_t JobsOfAccessionNumber(const std::string& number, std::vector<uint32_t>* jobs)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // DISTINCT, because a job can hold the same number in several rows. A number that no job holds
    // gives an empty list and status 0.
    tsql::Outcome o = Run(s, "SELECT DISTINCT JobId FROM SonvOnline.dbo.AccessionNumber WHERE RTRIM(AccessionNumber) = " +
                                 Quoted(number) + " ORDER BY JobId");
    if (!o.ok || o.results.empty()) return kHardFailure;
    jobs->clear();
    for (const auto& row : o.results.front().rows) jobs->push_back(uint32_t(row[0].i));
    return 0;
}

}  // namespace db

}  // namespace jobs_server

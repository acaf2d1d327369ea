// The test server's main-interface handlers for jobs, audio download, locks
// and accession numbers, answering from the in-memory state of
// jobs_state.h, or, when the server was started on a seeded database, from
// its rows (jobs_db.h: status changes, job locks, the interrupted, open
// and reviewed checks, the job searches, the edit, the download, deletion,
// job numbers, the accession numbers, the checkout count, the open jobs'
// deletion, the audio file name and related documents).  Every change to a job needs a session (a token that logged
// on through VerifyLogonClientUser) whose user holds the job-work right;
// the server looks the right up itself.
//
// Answers beyond the state's own (test switches, as the other families have):
//   RetrieveLockedJobsList / RetrieveLockedObjectList / RISIGetJobNumber /
//   Normals: an in count of 999 reports 5 rows more than the capacity with
//   status 0; 998 answers -41 with the count 0xFFFFFFFF.
//   RISIGetJobNumber "ACC-GROWING" answers -41 with 10 rows more than the
//   capacity, every time; "ACC-HUGE" answers -41 with 0xFFFFFFF0.
//   GetVariableSizeAudioFileBlock with the value 99 reports 100 bytes more
//   than were asked for.
//   RISIMgtGetAccessionNumbers of job 1003 answers the RIS status 19.
//   RISIGetAccessionNumbers with p2 = 999 reports 50 numbers in the list of
//   18 slots.
#include <algorithm>
#include <cstring>
#include <string>

#include "audio/job_record.h"
#include "common/records.h"
#include "common/timestamp.h"
#include "platform/seh.h"
#include "platform/wintypes.h"
#include "rpc/server_main_procedures.h"
#include "testserver/jobs_db.h"
#include "testserver/jobs_state.h"
#include "testserver/main_handlers.h"

using namespace jobs_server;

namespace {

constexpr uint32_t kClaimMore = 999;
constexpr uint32_t kClaimHuge = 998;
constexpr uint32_t kBlockLiar = 99;
constexpr uint32_t kInvalid = ERROR_INVALID_PARAMETER;

uint32_t U32(void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t U16(void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint8_t U8(void* p) { return *static_cast<const uint8_t*>(p); }
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
std::string Text(void* p) { return p ? static_cast<const char*>(p) : ""; }
uint32_t Status(int32_t s) { return uint32_t(s); }

void CopyText(char* to, size_t size, const std::string& from)
{
    std::memset(to, 0, size);
    std::memcpy(to, from.data(), std::min(size - 1, from.size()));
}

template <size_t N>
void CopyText(char (&to)[N], const std::string& from)
{
    CopyText(to, N, from);
}

void StampLocked(_qdTIMESTAMP_STRUCT& t)
{
    t = {};
    t.year = 2026;
    t.month = 3;
    t.day = 14;
    t.hour = 9;
}

// The login of a token, empty when it never logged on.
std::string LoginText(const State& s, uint32_t token)
{
    const std::string* login = s.LoginOf(token);
    return login ? *login : std::string();
}

// The right check of a change on the database: under the state's lock,
// which keeps the sessions.
int32_t CheckRight(uint32_t token, std::string* login)
{
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    *login = LoginText(s, token);
    return s.Check(token, kJobWorkRight);
}

// The job a job-data text names, or nullptr.
Job* JobOfText(State& s, const std::string& text)
{
    if (text.empty()) return nullptr;
    CAudioFixedRecord record(text.c_str());
    return s.FindJob(record.GetJobId());
}

// The job-data text of a job as the server sends it.
std::string JobText(const Job& job)
{
    CAudioFixedRecord record;
    record.SetJobId(job.id);
    _AudioFixedRecord& r = record.GetRecord();
    std::string dictator = std::string(25 - std::min<size_t>(25, job.dictator.size()), ' ') + job.dictator;
    CopyText(r.DictatorId, dictator);
    r.CurrentAudioTableIndex = job.tableIndex;
    return std::string(static_cast<const char*>(CString(record)));
}

// The job-data text of a record from the database.
std::string RecordText(const _AudioFixedRecord& r)
{
    CAudioFixedRecord record(&r);
    return std::string(static_cast<const char*>(CString(record)));
}

// A job-data text into the caller's buffer p`param` of p`sizeParam` bytes.
uint32_t AnswerText(NdrServerFrame& f, size_t param, size_t sizeParam, const std::string& text)
{
    size_t room = std::min<size_t>(f.capacity(param), U32(f.args()[sizeParam]));
    if (text.size() + 1 > room) return uint32_t(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(f.args()[param], text.c_str(), text.size() + 1);
    return 0u;
}

// A lock of job `id` for the session of `token`.
int32_t LockJob(State& s, uint32_t token, uint32_t id, bool ecd)
{
    if (int32_t r = s.Check(token, kJobWorkRight)) return r;
    Job* job = s.FindJob(id);
    if (!job) return kJobNotFound;
    if (job->lockedBy && job->lockedBy != token) return kJobLocked;
    job->lockedBy = token;
    if (ecd) job->ecd = true;
    return 0;
}

int32_t UnlockJob(State& s, uint32_t token, uint32_t id, bool ecd)
{
    Job* job = s.FindJob(id);
    if (!job) return kJobNotFound;
    if (job->lockedBy && job->lockedBy != token) return kUnlockRefused;
    job->lockedBy = 0;
    if (ecd) job->ecd = false;
    return 0;
}

// A job status change by the session of `token`: the job must exist and
// not be locked by another session.
int32_t ChangeStatus(State& s, uint32_t token, uint16_t action, const std::string& text, uint16_t flags, bool ris)
{
    if (int32_t r = s.Check(token, kJobWorkRight)) return r;
    Job* job = JobOfText(s, text);
    if (!job) return kJobNotFound;
    if (job->lockedBy && job->lockedBy != token) return kJobLocked;
    if (ris && !job->ris) return kNotRisJob;
    // The external job's codes 26 and 36 create the job of a new number.
    if (action > 31 && action != 36) return Status(int32_t(kInvalid));
    job->status = action;
    job->flags = flags;
    return 0;
}

// A list answer: the rows when the capacity holds them, else -41 with the
// count needed; the in count may ask for one of the test answers.
template <typename Row, typename Fill>
uint32_t ListAnswer(NdrServerFrame& f, size_t rowsParam, uint32_t capacity, size_t countParam, uint32_t available,
                    Fill fill)
{
    uint32_t asked = U32(f.args()[countParam]);
    if (asked == kClaimHuge) {
        SetU32(f.args()[countParam], 0xFFFFFFFFu);
        return Status(kListTooSmall);
    }
    if (available > capacity) {
        SetU32(f.args()[countParam], available);
        return Status(kListTooSmall);
    }
    size_t room = f.capacity(rowsParam) / sizeof(Row);
    for (uint32_t i = 0; i < available && i < room; ++i) {
        Row row{};
        fill(row, i);
        std::memcpy(static_cast<uint8_t*>(f.args()[rowsParam]) + i * sizeof row, &row, sizeof row);
    }
    SetU32(f.args()[countParam], asked == kClaimMore ? capacity + 5 : available);
    return 0;
}

void FillAccessionList(const std::vector<std::string>& numbers, void* out)
{
    _AccessionNumberList list{};
    size_t n = std::min<size_t>(numbers.size(), ZAV_MAX_ACCESSION_NUMBERS);
    for (size_t i = 0; i < n; ++i) CopyText(list.AccessionNumber[i], numbers[i]);
    list.Count = int32_t(n);
    std::memcpy(out, &list, sizeof list);
}

void FillAccessionList(const Job& job, void* out) { FillAccessionList(job.accessionNumbers, out); }

using Handlers = std::vector<dcerpc::RpcHandler>;

void AddSessionAndJobNumbers(Handlers& h)
{
    // A successful logon opens the token's session.
    dcerpc::RpcHandler logon = h[kOpVerifyLogonClientUser];
    h[kOpVerifyLogonClientUser] = [logon](NdrServerFrame& f) {
        uint32_t result = logon ? logon(f) : Status(kNoPermission);
        if (result == 0) {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.LogOn(U32(f.args()[0]), Text(f.args()[1]));
        }
        return result;
    };
    h[kOpGetJobNumber] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.LoginOf(U32(f.args()[0]))) return Status(kNoPermission);
        if (U32(f.args()[1]) != 1) return kInvalid;
        if (Faults().jobNumberStatus) return Status(*Faults().jobNumberStatus);
        if (DatabaseInUse()) {
            uint32_t number = 0;
            int32_t r = db::NewJobNumber(&number);
            if (r == 0) SetU32(f.args()[2], number);
            return Status(r);
        }
        SetU32(f.args()[2], s.NewJob());
        return 0u;
    };
}

void AddSearches(Handlers& h)
{
    h[kOpInitiateJobSearch] = [](NdrServerFrame& f) {
        _SearchBlockDef block;
        std::memcpy(&block, f.args()[2], sizeof block);
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Search search;
        search.byStatus = block.Flag316 != 0;
        search.status = uint16_t(block.Value312);
        s.searches[U32(f.args()[0])] = search;
        return 0u;
    };
    // The next job of the token's search as its job-data text, into the
    // caller's p3 bytes; -117 when the search has no more jobs.
    // On the database the search's status is the job's status index.
    h[kOpGetNextJob] = [](NdrServerFrame& f) {
        const uint32_t token = U32(f.args()[0]);
        State& s = State::Get();
        if (DatabaseInUse()) {
            Search search;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                auto it = s.searches.find(token);
                if (it == s.searches.end()) return kInvalid;
                search = it->second;
            }
            _AudioFixedRecord record{};
            if (int32_t r = db::NextJob(search.next, search.byStatus, uint8_t(search.status), &record))
                return Status(r);
            if (uint32_t r = AnswerText(f, 2, 3, RecordText(record))) return r;
            std::lock_guard<std::mutex> lock(s.mutex);
            auto it = s.searches.find(token);
            if (it != s.searches.end()) it->second.next = record.JobId + 1;
            return 0u;
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.searches.find(token);
        if (it == s.searches.end()) return kInvalid;
        Search& search = it->second;
        for (auto j = s.jobs.lower_bound(search.next); j != s.jobs.end(); ++j) {
            if (search.byStatus && j->second.status != search.status) continue;
            if (uint32_t r = AnswerText(f, 2, 3, JobText(j->second))) return r;
            search.next = j->first + 1;
            return 0u;
        }
        return Status(kJobNotFound);
    };
    // The job-data text of interrupted job p1 (in memory status 4, on the
    // database status index 2).
    h[kOpGetInterrupted] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            _AudioFixedRecord record{};
            if (int32_t r = db::InterruptedJob(U32(f.args()[1]), &record)) return Status(r);
            return AnswerText(f, 2, 3, RecordText(record));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job || job->status != 4) return Status(kJobNotFound);
        return AnswerText(f, 2, 3, JobText(*job));
    };
    // Whether dictator p2 has a job of the status asked for: `found` or
    // `none`.
    auto hasStatus = [](uint16_t status, uint32_t found, uint32_t none) {
        return [=](NdrServerFrame& f) {
            std::string dictator = Text(f.args()[2]);
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const auto& [id, job] : s.jobs)
                if (job.dictator == dictator && job.status == status) return found;
            return none;
        };
    };
    // 0 when dictator (p1 site, p2) has an Open job, else 1.
    h[kOpCheckForOpen] = [memory = hasStatus(0, 0u, 1u)](NdrServerFrame& f) {
        if (!DatabaseInUse()) return memory(f);
        return Status(db::CheckForOpen(int32_t(U32(f.args()[1])), Text(f.args()[2])));
    };
    // 0 when the user holds an interrupted job, -308 ("No more jobs") when
    // not, as the job list reads it.
    h[kOpCheckForInterrupted] = [memory = hasStatus(4, 0u, Status(kNoMoreJobs))](NdrServerFrame& f) {
        if (!DatabaseInUse()) return memory(f);
        return Status(db::CheckForInterrupted(int32_t(U32(f.args()[1])), Text(f.args()[2])));
    };
    // 0 when the job has been reviewed, 1 when not: the job list refuses
    // to open a job on 0.
    h[kOpHasJobBeenReviewed] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) return Status(db::HasBeenReviewed(U32(f.args()[1])));
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job) return Status(kJobNotFound);
        return job->reviewed ? 0u : 1u;
    };
    h[kOpGetRelatedDocumentInfo] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            bool has = false;
            uint8_t index = 0;
            if (int32_t r = db::RelatedDocument(U32(f.args()[1]), &has, &index)) return Status(r);
            _RelatedDocumentInfoBlock info{uint8_t(has ? 1 : 0), index};
            std::memcpy(f.args()[2], &info, sizeof info);
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job) return Status(kJobNotFound);
        _RelatedDocumentInfoBlock info{uint8_t(job->relatedDocument ? 1 : 0), job->tableIndex};
        std::memcpy(f.args()[2], &info, sizeof info);
        return 0u;
    };
    h[kOpRefreshAudioExportList] = [](NdrServerFrame&) { return 0u; };
}

void AddJobChanges(Handlers& h)
{
    h[kOpChangeJobStatus] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = U32(f.args()[0]);
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            const uint16_t action = U16(f.args()[1]);
            const int32_t r = db::ChangeStatus(token, login, action, Text(f.args()[3]), false, 0, nullptr);
            // A new external job made, its answer lost on the way back.
            if (r == 0 && (action == 26 || action == 36))
                if (std::optional<uint32_t> fault = TakeLostReplyFault()) RaiseException(*fault);
            return Status(r);
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return Status(ChangeStatus(s, U32(f.args()[0]), U16(f.args()[1]), Text(f.args()[3]), U16(f.args()[5]),
                                   false));
    };
    h[kOpChangeJobStatusRISI] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = U32(f.args()[0]);
            int32_t risStatus = 0;
            SetU32(f.args()[6], 0);
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            int32_t r = db::ChangeStatus(token, login, U16(f.args()[1]), Text(f.args()[3]), true,
                                         int32_t(U32(f.args()[7])), &risStatus);
            SetU32(f.args()[6], uint32_t(risStatus));
            return Status(r);
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        int32_t r = ChangeStatus(s, U32(f.args()[0]), U16(f.args()[1]), Text(f.args()[3]), U16(f.args()[5]), true);
        SetU32(f.args()[6], 0);
        return Status(r);
    };
    // On the database: sets the fields that the two change masks name; in
    // memory: takes the dictator of the job-data text.
    h[kOpManagementAudioRecordEdit] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = U32(f.args()[0]);
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            std::string text = Text(f.args()[1]);
            if (text.empty()) return Status(kJobNotFound);
            CAudioFixedRecord record(text.c_str());
            return Status(db::Edit(token, login, record.GetRecord(), U32(f.args()[2]), U32(f.args()[3])));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = U32(f.args()[0]);
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        std::string text = Text(f.args()[1]);
        Job* job = JobOfText(s, text);
        if (!job) return Status(kJobNotFound);
        if (job->lockedBy && job->lockedBy != token) return Status(kJobLocked);
        CAudioFixedRecord record(text.c_str());
        const char* id = record.GetRecord().DictatorId;
        std::string dictator(id, strnlen(id, sizeof record.GetRecord().DictatorId));
        dictator.erase(0, dictator.find_first_not_of(' '));
        if (!dictator.empty()) job->dictator = dictator;
        return 0u;
    };
    h[kOpManagementDelete] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = U32(f.args()[0]);
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            return Status(db::Delete(token, login, U32(f.args()[1]), U8(f.args()[2])));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = U32(f.args()[0]);
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job || job->tableIndex != U8(f.args()[2])) return Status(kJobNotFound);
        if (job->lockedBy && job->lockedBy != token) return Status(kJobLocked);
        s.DeleteJob(job->id);
        return 0u;
    };
    // Deletes the open jobs (in memory status 0, on the database status
    // index 1) of dictator p2 that no other session holds; -117 when there
    // is none.
    h[kOpDeleteOpen] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = U32(f.args()[0]);
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            return Status(db::DeleteOpen(token, login, Text(f.args()[2])));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = U32(f.args()[0]);
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        std::string dictator = Text(f.args()[2]);
        size_t n = std::erase_if(s.jobs, [&](const auto& j) {
            return j.second.dictator == dictator && j.second.status == 0 &&
                   (!j.second.lockedBy || j.second.lockedBy == token);
        });
        return n ? 0u : Status(kJobNotFound);
    };
    // The job's audio becomes file p2 of the server's audio folder.
    h[kOpSetAudioFilePath] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(U32(f.args()[0]), &login)) return Status(r);
            return Status(db::SetAudioFile(login, U32(f.args()[1]), Text(f.args()[2])));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(U32(f.args()[0]), kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job) return Status(kJobNotFound);
        std::string name = Text(f.args()[2]);
        if (!IsAudioFolderFile(name)) return kInvalid;
        job->audioName = name;
        return 0u;
    };
}

void AddLocks(Handlers& h)
{
    for (uint16_t op : {kOpLockAudioJobOnly, kOpLockAudioJobAndUpdateECD}) {
        bool ecd = op == kOpLockAudioJobAndUpdateECD;
        h[op] = [ecd](NdrServerFrame& f) {
            if (DatabaseInUse()) {
                std::string login;
                uint32_t token = U32(f.args()[0]);
                if (int32_t r = CheckRight(token, &login)) return Status(r);
                return Status(db::Lock(token, login, U32(f.args()[2]), ecd));
            }
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return Status(LockJob(s, U32(f.args()[0]), U32(f.args()[2]), ecd));
        };
    }
    for (uint16_t op : {kOpUnlockAudioJobOnly, kOpUnlockAudioJobAndClearECD}) {
        bool ecd = op == kOpUnlockAudioJobAndClearECD;
        h[op] = [ecd](NdrServerFrame& f) {
            if (DatabaseInUse()) return Status(db::Unlock(U32(f.args()[0]), U32(f.args()[2])));
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return Status(UnlockJob(s, U32(f.args()[0]), U32(f.args()[2]), ecd));
        };
    }
    // Kind p1, id p2, operation p3 (1 lock, 2 unlock); the holder's login
    // into the caller's p5 bytes.
    h[kOpLockGenericObjectRPC] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = U32(f.args()[0]);
        int32_t kind = int32_t(U32(f.args()[1])), id = int32_t(U32(f.args()[2]));
        uint8_t operation = U8(f.args()[3]);
        size_t room = std::min<size_t>(f.capacity(4), U32(f.args()[5]));
        auto it = std::find_if(s.objectLocks.begin(), s.objectLocks.end(),
                               [&](const ObjectLock& l) { return l.kind == kind && l.id == id; });
        auto answerHolder = [&](uint32_t holder) {
            const std::string* login = s.LoginOf(holder);
            if (room > 0) CopyText(static_cast<char*>(f.args()[4]), room, login ? *login : "");
        };
        if (operation == 1) {
            if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
            if (it != s.objectLocks.end() && it->token != token) {
                answerHolder(it->token);
                return Status(kObjectLocked);
            }
            if (it == s.objectLocks.end()) s.objectLocks.push_back({kind, id, token});
            answerHolder(token);
            return 0u;
        }
        if (operation == 2) {
            if (it == s.objectLocks.end()) return 0u;
            if (it->token != token) {
                answerHolder(it->token);
                return Status(kUnlockRefused);
            }
            s.objectLocks.erase(it);
            return 0u;
        }
        return kInvalid;
    };
    h[kOpRetrieveLockedJobsList] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::vector<db::JobLock> locks;
            if (int32_t r = db::Locks(&locks)) return Status(r);
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return ListAnswer<_ExportableLockedJobsInfo>(
                f, 1, U32(f.args()[2]), 3, uint32_t(locks.size()), [&](_ExportableLockedJobsInfo& r, uint32_t i) {
                    CopyText(r.Holder, LoginText(s, locks[i].token));
                    r.JobId = int32_t(locks[i].jobId);
                    StampLocked(r.Locked);
                    r.Flag152 = locks[i].ecd ? 1 : 0;
                    r.SetNumber = 1;
                });
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::vector<const Job*> locked;
        for (const auto& [id, job] : s.jobs)
            if (job.lockedBy) locked.push_back(&job);
        return ListAnswer<_ExportableLockedJobsInfo>(
            f, 1, U32(f.args()[2]), 3, uint32_t(locked.size()), [&](_ExportableLockedJobsInfo& r, uint32_t i) {
                const std::string* login = s.LoginOf(locked[i]->lockedBy);
                CopyText(r.Holder, login ? *login : "");
                r.JobId = int32_t(locked[i]->id);
                StampLocked(r.Locked);
                r.Flag152 = locked[i]->ecd ? 1 : 0;
                r.SetNumber = 1;
            });
    };
    h[kOpRetrieveLockedObjectList] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return ListAnswer<_ExportableLockedObjectInfo>(
            f, 1, U32(f.args()[2]), 3, uint32_t(s.objectLocks.size()),
            [&](_ExportableLockedObjectInfo& r, uint32_t i) {
                const ObjectLock& l = s.objectLocks[i];
                const std::string* login = s.LoginOf(l.token);
                r.Kind = l.kind;
                r.ObjectId = l.id;
                StampLocked(r.Locked);
                CopyText(r.Holder, login ? *login : "");
            });
    };
    // How many jobs the sessions of login p2 hold.
    h[kOpCountCurrentCheckouts] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::string login = Text(f.args()[2]);
        if (DatabaseInUse()) {
            std::vector<uint32_t> tokens;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                tokens = s.TokensOf(login);
            }
            uint32_t n = 0;
            if (int32_t r = db::CountLocks(tokens, &n)) return Status(r);
            SetU32(f.args()[4], n);
            return 0u;
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t n = 0;
        for (const auto& [id, job] : s.jobs) {
            const std::string* holder = job.lockedBy ? s.LoginOf(job.lockedBy) : nullptr;
            if (holder && *holder == login) ++n;
        }
        SetU32(f.args()[4], n);
        return 0u;
    };
}

void AddDownload(Handlers& h)
{
    // Opens the download of job p2, which the session must hold locked;
    // p4 (the session value) and the in/out p5 answer the audio's size in
    // bytes.
    h[kOpInitiateAudioFileDownloadSessionSpecifyingEncoding] = [](NdrServerFrame& f) {
        uint32_t token = U32(f.args()[0]);
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            Download d;
            d.jobId = U32(f.args()[2]);
            if (int32_t r = db::Audio(token, login, d.jobId, &d.bytes)) return Status(r);
            SetU32(f.args()[4], uint32_t(d.bytes.size()));
            SetU32(f.args()[5], uint32_t(d.bytes.size()));
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.downloads[token] = std::move(d);
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(U32(f.args()[2]));
        if (!job) return Status(kJobNotFound);
        if (job->lockedBy != token) return Status(kJobLocked);
        std::optional<std::vector<uint8_t>> audio = JobAudio(*job);
        if (!audio) return uint32_t(ERROR_FILE_NOT_FOUND);
        Download d;
        d.jobId = job->id;
        d.bytes = std::move(*audio);
        SetU32(f.args()[4], uint32_t(d.bytes.size()));
        SetU32(f.args()[5], uint32_t(d.bytes.size()));
        s.downloads[token] = std::move(d);
        return 0u;
    };
    h[kOpGetVariableSizeAudioFileBlock] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.downloads.find(U32(f.args()[0]));
        if (it == s.downloads.end()) return kInvalid;
        Download& d = it->second;
        uint32_t asked = U32(f.args()[2]);
        if (U32(f.args()[1]) == kBlockLiar) {
            SetU32(f.args()[4], asked + 100);
            return 0u;
        }
        if (d.offset >= d.bytes.size()) {
            SetU32(f.args()[4], 0);
            return Status(kAudioExhausted);
        }
        size_t n = std::min({size_t(asked), f.capacity(3), d.bytes.size() - d.offset});
        std::memcpy(f.args()[3], d.bytes.data() + d.offset, n);
        d.offset += n;
        SetU32(f.args()[4], uint32_t(n));
        return 0u;
    };
    // Closes the session; p2 answers the bytes delivered.
    h[kOpCloseAudioFileDownloadSession] = [](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.downloads.find(U32(f.args()[0]));
        if (it == s.downloads.end()) return kInvalid;
        SetU32(f.args()[2], uint32_t(it->second.offset));
        s.downloads.erase(it);
        return 0u;
    };
}

void AddAccessionNumbers(Handlers& h)
{
    h[kOpRISIClearRDSManager] = [](NdrServerFrame&) { return 0u; };
    // Adds accession number p2 to RIS job p1; the report names both and p4
    // answers the job's number count.
    h[kOpRISIAddAccessionNumber] = [](NdrServerFrame& f) {
        const uint32_t id = U32(f.args()[1]);
        std::string number = Text(f.args()[2]);
        uint32_t count = 0;
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(U32(f.args()[0]), &login)) return Status(r);
            if (int32_t r = db::AddAccessionNumber(login, id, number, &count)) return Status(r);
        } else {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            if (int32_t r = s.Check(U32(f.args()[0]), kJobWorkRight)) return Status(r);
            Job* job = s.FindJob(id);
            if (!job) return Status(kJobNotFound);
            if (!job->ris) return Status(kNotRisJob);
            if (number.empty() || number.size() > 25 || job->accessionNumbers.size() >= ZAV_MAX_ACCESSION_NUMBERS)
                return kInvalid;
            job->accessionNumbers.push_back(number);
            count = uint32_t(job->accessionNumbers.size());
        }
        _RISReportData report;
        std::memcpy(&report, f.args()[3], sizeof report);
        report.Value0 = int32_t(id);
        CopyText(report.Text4, number);
        std::memcpy(f.args()[3], &report, sizeof report);
        SetU32(f.args()[4], count);
        return 0u;
    };
    h[kOpRISIGetAccessionNumbers] = [](NdrServerFrame& f) {
        std::vector<std::string> numbers;
        if (DatabaseInUse()) {
            if (int32_t r = db::RisAccessionNumbers(U32(f.args()[1]), &numbers)) return Status(r);
        } else {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            Job* job = s.FindJob(U32(f.args()[1]));
            if (!job) return Status(kJobNotFound);
            if (!job->ris) return Status(kNotRisJob);
            numbers = job->accessionNumbers;
        }
        FillAccessionList(numbers, f.args()[3]);
        if (U32(f.args()[2]) == kClaimMore) SetU32(static_cast<uint8_t*>(f.args()[3]) + 468, 50);
        SetU32(f.args()[4], 0);
        return 0u;
    };
    // Any job: a job not dictated through the RIS interface has none.
    h[kOpRISIMgtGetAccessionNumbers] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::vector<std::string> numbers;
            if (int32_t r = db::AccessionNumbers(U32(f.args()[1]), &numbers)) return Status(r);
            FillAccessionList(numbers, f.args()[2]);
            SetU32(f.args()[3], 0);
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job) return Status(kJobNotFound);
        FillAccessionList(*job, f.args()[2]);
        SetU32(f.args()[3], job->id == 1003 ? 19u : 0u);
        return 0u;
    };
    // p1 = 0 reads the numbers of job p2 into the list, 1 replaces them by
    // the list's (which needs the job-work right).
    h[kOpAccessionNumbers] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            const uint32_t id = U32(f.args()[2]), op = U32(f.args()[1]);
            if (op == 0) {
                std::vector<std::string> numbers;
                if (int32_t r = db::AccessionNumbers(id, &numbers)) return Status(r);
                FillAccessionList(numbers, f.args()[3]);
                return 0u;
            }
            if (op != 1) return kInvalid;
            std::string login;
            if (int32_t r = CheckRight(U32(f.args()[0]), &login)) return Status(r);
            _AccessionNumberList list;
            std::memcpy(&list, f.args()[3], sizeof list);
            if (list.Count < 0 || list.Count > ZAV_MAX_ACCESSION_NUMBERS) return kInvalid;
            std::vector<std::string> numbers;
            for (int32_t i = 0; i < list.Count; ++i)
                numbers.emplace_back(list.AccessionNumber[i], strnlen(list.AccessionNumber[i], 25));
            return Status(db::ReplaceAccessionNumbers(login, id, numbers));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(U32(f.args()[2]));
        if (!job) return Status(kJobNotFound);
        uint32_t op = U32(f.args()[1]);
        if (op == 0) {
            FillAccessionList(*job, f.args()[3]);
            return 0u;
        }
        if (op != 1) return kInvalid;
        if (int32_t r = s.Check(U32(f.args()[0]), kJobWorkRight)) return Status(r);
        _AccessionNumberList list;
        std::memcpy(&list, f.args()[3], sizeof list);
        if (list.Count < 0 || list.Count > ZAV_MAX_ACCESSION_NUMBERS) return kInvalid;
        job->accessionNumbers.clear();
        for (int32_t i = 0; i < list.Count; ++i)
            job->accessionNumbers.emplace_back(list.AccessionNumber[i], strnlen(list.AccessionNumber[i], 25));
        return 0u;
    };
    h[kOpRISIGetJobNumber] = [](NdrServerFrame& f) {
        std::string number = Text(f.args()[1]);
        uint32_t capacity = U32(f.args()[2]);
        if (number == "ACC-GROWING") {
            SetU32(f.args()[4], capacity + 10);
            return Status(kListTooSmall);
        }
        if (number == "ACC-HUGE") {
            SetU32(f.args()[4], 0xFFFFFFF0u);
            return Status(kListTooSmall);
        }
        std::vector<uint32_t> found;
        if (DatabaseInUse()) {
            if (int32_t r = db::JobsOfAccessionNumber(number, &found)) return Status(r);
        } else {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const auto& [id, job] : s.jobs)
                if (std::find(job.accessionNumbers.begin(), job.accessionNumbers.end(), number) !=
                    job.accessionNumbers.end())
                    found.push_back(id);
        }
        if (found.empty()) return Status(kAccessionNotFound);
        SetU32(f.args()[5], 0);
        return ListAnswer<_RISIJobIdList>(f, 3, capacity, 4, uint32_t(found.size()),
                                          [&](_RISIJobIdList& r, uint32_t i) {
                                              r.JobId = int32_t(found[i]);
                                              r.Value4 = 0;
                                          });
    };
    h[kOpRISIRescindAccessionNumber] = [](NdrServerFrame& f) {
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(U32(f.args()[0]), &login)) return Status(r);
            if (int32_t r = db::RescindAccessionNumber(login, U32(f.args()[1]), Text(f.args()[2]))) return Status(r);
            SetU32(f.args()[3], 0);
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(U32(f.args()[0]), kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(U32(f.args()[1]));
        if (!job) return Status(kJobNotFound);
        auto& numbers = job->accessionNumbers;
        auto it = std::find(numbers.begin(), numbers.end(), Text(f.args()[2]));
        if (it == numbers.end()) return Status(kAccessionNotFound);
        numbers.erase(it);
        SetU32(f.args()[3], 0);
        return 0u;
    };
}

void AddRemoteDictation(Handlers& h)
{
    auto key = [](NdrServerFrame& f) { return std::make_pair(Text(f.args()[1]), Text(f.args()[2])); };
    h[kOpCheckForRemoteDictation] = [key](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.remoteDictations.count(key(f)) ? 0u : 1u;
    };
    h[kOpGetRemoteDictation] = [key](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto k = key(f);
        if (!s.remoteDictations.count(k)) return 1u;
        _RemoteDictationBlock b{};
        b.Value0 = int16_t(U16(f.args()[3]));
        CopyText(b.Text2, k.first);
        CopyText(b.Text28, k.second);
        CopyText(b.Text54, "REMOTE");
        for (int i = 0; i < 6; ++i) CopyText(b.Field[i], "F" + std::to_string(i + 1));
        b.Value224 = 1;
        std::memcpy(f.args()[4], &b, sizeof b);
        return 0u;
    };
    h[kOpClearRemoteDictation] = [key](NdrServerFrame& f) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.remoteDictations.erase(key(f)) ? 0u : 1u;
    };
    // Up to p3 rows {row, p1, p2, p6}; p5 answers 4 rows, or the test answers.
    h[kOpNormals] = [](NdrServerFrame& f) {
        uint32_t rows = U32(f.args()[3]);
        uint32_t asked = U32(f.args()[5]);
        uint32_t n = std::min<uint32_t>(rows, 4);
        size_t room = f.capacity(4) / sizeof(_RPC_NormalMapFixedRecord);
        for (uint32_t i = 0; i < n && i < room; ++i) {
            _RPC_NormalMapFixedRecord r{int32_t(i), int32_t(U32(f.args()[1])), int32_t(U32(f.args()[2])),
                                        int32_t(U32(f.args()[6]))};
            std::memcpy(static_cast<uint8_t*>(f.args()[4]) + i * sizeof r, &r, sizeof r);
        }
        SetU32(f.args()[5], asked == kClaimMore ? rows + 5 : n);
        return 0u;
    };
}

// The fault switches of the time-zone request and the feature flags, over
// the answers of the main interface's own handlers.
void AddFaultAnswers(Handlers& h)
{
    dcerpc::RpcHandler bias = h[kOpGetServerTZBias];
    h[kOpGetServerTZBias] = [bias](NdrServerFrame& f) {
        if (Faults().timeZoneStatus) return Status(*Faults().timeZoneStatus);
        return bias ? bias(f) : kInvalid;
    };
    dcerpc::RpcHandler feature = h[kOpIsServerFeatureEnabled];
    h[kOpIsServerFeatureEnabled] = [feature](NdrServerFrame& f) {
        for (const auto& [number, enabled] : Faults().features)
            if (number == U32(f.args()[1])) return enabled ? 0u : 1u;
        return feature ? feature(f) : kInvalid;
    };
    dcerpc::RpcHandler features = h[kOpAreServerFeaturesEnabled];
    h[kOpAreServerFeaturesEnabled] = [features](NdrServerFrame& f) {
        uint32_t r = features ? features(f) : kInvalid;
        if (r != 0) return r;
        size_t n = std::min({size_t(U32(f.args()[1])), f.capacity(2) / 4, f.capacity(3) / 4});
        for (size_t i = 0; i < n; ++i)
            for (const auto& [number, enabled] : Faults().features)
                if (number == U32(static_cast<uint8_t*>(f.args()[2]) + 4 * i))
                    SetU32(static_cast<uint8_t*>(f.args()[3]) + 4 * i, enabled ? 1u : 0u);
        return 0u;
    };
}

// The stall switch: the job list's job procedures wait before they answer.
void AddStalls(Handlers& h)
{
    for (uint16_t op : {kOpChangeJobStatus, kOpChangeJobStatusRISI, kOpLockAudioJobOnly, kOpLockAudioJobAndUpdateECD,
                        kOpInitiateAudioFileDownloadSessionSpecifyingEncoding, kOpGetVariableSizeAudioFileBlock,
                        kOpCheckForInterrupted, kOpHasJobBeenReviewed, kOpManagementDelete,
                        kOpManagementAudioRecordEdit, kOpGetJobNumber}) {
        if (!h[op]) continue;  // an empty slot stays empty
        dcerpc::RpcHandler inner = h[op];
        h[op] = [inner](NdrServerFrame& f) {
            StallIfAsked();
            return inner(f);
        };
    }
}

}  // namespace

void AddJobHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    AddSessionAndJobNumbers(h);
    AddSearches(h);
    AddJobChanges(h);
    AddLocks(h);
    AddDownload(h);
    AddAccessionNumbers(h);
    AddRemoteDictation(h);
    AddFaultAnswers(h);
    AddStalls(h);
}

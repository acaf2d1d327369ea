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
//   status 0; 998 (not Normals) answers -41 with the count 0xFFFFFFFF.
//   RISIGetJobNumber "ACC-GROWING" answers -41 with 10 rows more than the
//   capacity, every time; "ACC-HUGE" answers -41 with 0xFFFFFFF0.
//   GetVariableSizeAudioFileBlock with `source` 99 reports 100 bytes more
//   than were asked for.
//   RISIMgtGetAccessionNumbers of job 1003 answers the RIS status 19.
//   RISIGetAccessionNumbers with `value` = 999 reports 50 numbers in the
//   list of 18 slots.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "audio/job_record.h"
#include "common/records.h"
#include "common/timestamp.h"
#include "platform/seh.h"
#include "platform/wintypes.h"
#include "rpc/main_interface_args.h"
#include "rpc/server_main_procedures.h"
#include "testserver/jobs_db.h"
#include "testserver/jobs_state.h"
#include "testserver/main_handlers.h"
#include "testserver/typed_handler.h"

using namespace jobs_server;
namespace mi = zav_main_interface_args;

namespace {

constexpr uint32_t kClaimMore = 999;
constexpr uint32_t kClaimHuge = 998;
constexpr uint32_t kBlockLiar = 99;
constexpr uint32_t kInvalid = ERROR_INVALID_PARAMETER;

std::string Text(const char* p) { return p ? p : ""; }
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

// A job-data text into the caller's buffer (as many bytes as its size gave).
uint32_t AnswerText(std::span<unsigned char> buffer, const std::string& text)
{
    if (text.size() + 1 > buffer.size()) return uint32_t(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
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
template <typename Row, typename Count, typename Fill>
uint32_t ListAnswer(std::span<Row> rows, uint32_t capacity, Count& count, uint32_t available, Fill fill)
{
    uint32_t asked = uint32_t(count);
    if (asked == kClaimHuge) {
        count = Count(0xFFFFFFFFu);
        return Status(kListTooSmall);
    }
    if (available > capacity) {
        count = Count(available);
        return Status(kListTooSmall);
    }
    for (uint32_t i = 0; i < available && i < rows.size(); ++i) {
        Row row{};
        fill(row, i);
        std::memcpy(&rows[i], &row, sizeof row);
    }
    count = Count(asked == kClaimMore ? capacity + 5 : available);
    return 0;
}

void FillAccessionList(const std::vector<std::string>& numbers, _AccessionNumberList& out)
{
    _AccessionNumberList list{};
    size_t n = std::min<size_t>(numbers.size(), ZAV_MAX_ACCESSION_NUMBERS);
    for (size_t i = 0; i < n; ++i) CopyText(list.AccessionNumber[i], numbers[i]);
    list.Count = int32_t(n);
    std::memcpy(&out, &list, sizeof list);
}

void FillAccessionList(const Job& job, _AccessionNumberList& out) { FillAccessionList(job.accessionNumbers, out); }

using Handlers = std::vector<dcerpc::RpcHandler>;

// Puts `answer` over the handler already in the slot of procedure View:
// answer(view, earlier), where earlier() runs the handler that was there,
// or answers `absent` when there was none.
template <typename View, typename Answer>
void Over(Handlers& h, uint32_t absent, Answer answer)
{
    dcerpc::RpcHandler earlier = h.at(View::kOpnum);
    h.at(View::kOpnum) = [earlier, absent, answer](NdrServerFrame& f) -> uint32_t {
        const View view(f);
        return answer(view, [&]() -> uint32_t { return earlier ? earlier(f) : absent; });
    };
}

void AddSessionAndJobNumbers(Handlers& h)
{
    // A successful logon opens the token's session.
    Over<mi::VerifyLogonClientUser>(h, Status(kNoPermission), [](const mi::VerifyLogonClientUser& a, auto logon) {
        uint32_t result = logon();
        if (result == 0) {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.LogOn(a.token, Text(a.login));
        }
        return result;
    });
    Handle(h, [](const mi::GetJobNumber& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.LoginOf(a.token)) return Status(kNoPermission);
        if (a.value != 1) return kInvalid;
        if (Faults().jobNumberStatus) return Status(*Faults().jobNumberStatus);
        if (DatabaseInUse()) {
            uint32_t number = 0;
            int32_t r = db::NewJobNumber(&number);
            if (r == 0) a.number = number;
            return Status(r);
        }
        a.number = s.NewJob();
        return 0u;
    });
}

void AddSearches(Handlers& h)
{
    Handle(h, [](const mi::InitiateJobSearch& a) {
        const _SearchBlockDef& block = a.criteria;
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Search search;
        search.byStatus = block.Flag316 != 0;
        search.status = uint16_t(block.Value312);
        s.searches[a.token] = search;
        return 0u;
    });
    // The next job of the token's search as its job-data text, into the
    // caller's `jobData`; -117 when the search has no more jobs.
    // On the database the search's status is the job's status index.
    Handle(h, [](const mi::GetNextJob& a) {
        const uint32_t token = a.token;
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
            if (uint32_t r = AnswerText(a.jobData, RecordText(record))) return r;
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
            if (uint32_t r = AnswerText(a.jobData, JobText(j->second))) return r;
            search.next = j->first + 1;
            return 0u;
        }
        return Status(kJobNotFound);
    });
    // The job-data text of interrupted job `jobId` (in memory status 4, on
    // the database status index 2).
    Handle(h, [](const mi::GetInterrupted& a) {
        if (DatabaseInUse()) {
            _AudioFixedRecord record{};
            if (int32_t r = db::InterruptedJob(a.jobId, &record)) return Status(r);
            return AnswerText(a.jobData, RecordText(record));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(a.jobId);
        if (!job || job->status != 4) return Status(kJobNotFound);
        return AnswerText(a.jobData, JobText(*job));
    });
    // Whether dictator `userId` has a job of the status asked for: `found`
    // or `none`.
    auto hasStatus = [](uint16_t status, uint32_t found, uint32_t none) {
        return [=](const auto& a) {
            std::string dictator = Text(a.userId);
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const auto& [id, job] : s.jobs)
                if (job.dictator == dictator && job.status == status) return found;
            return none;
        };
    };
    // 0 when dictator (`site`, `userId`) has an Open job, else 1.
    Handle(h, [memory = hasStatus(0, 0u, 1u)](const mi::CheckForOpen& a) {
        if (!DatabaseInUse()) return memory(a);
        return Status(db::CheckForOpen(a.site, Text(a.userId)));
    });
    // 0 when the user holds an interrupted job, -308 ("No more jobs") when
    // not, as the job list reads it.
    Handle(h, [memory = hasStatus(4, 0u, Status(kNoMoreJobs))](const mi::CheckForInterrupted& a) {
        if (!DatabaseInUse()) return memory(a);
        return Status(db::CheckForInterrupted(a.site, Text(a.userId)));
    });
    // 0 when the job has been reviewed, 1 when not: the job list refuses
    // to open a job on 0.
    Handle(h, [](const mi::HasJobBeenReviewed& a) {
        if (DatabaseInUse()) return Status(db::HasBeenReviewed(a.jobId));
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(a.jobId);
        if (!job) return Status(kJobNotFound);
        return job->reviewed ? 0u : 1u;
    });
    Handle(h, [](const mi::GetRelatedDocumentInfo& a) {
        if (DatabaseInUse()) {
            bool has = false;
            uint8_t index = 0;
            if (int32_t r = db::RelatedDocument(a.jobId, &has, &index)) return Status(r);
            a.info = _RelatedDocumentInfoBlock{uint8_t(has ? 1 : 0), index};
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(a.jobId);
        if (!job) return Status(kJobNotFound);
        a.info = _RelatedDocumentInfoBlock{uint8_t(job->relatedDocument ? 1 : 0), job->tableIndex};
        return 0u;
    });
    Handle(h, [](const mi::RefreshAudioExportList&) { return 0u; });
}

void AddJobChanges(Handlers& h)
{
    Handle(h, [](const mi::ChangeJobStatus& a) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = a.token;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            const uint16_t action = a.action;
            const int32_t r = db::ChangeStatus(token, login, action, Text(a.jobData), false, 0, nullptr);
            // A new external job made, its answer lost on the way back.
            if (r == 0 && (action == 26 || action == 36))
                if (std::optional<uint32_t> fault = TakeLostReplyFault()) RaiseException(*fault);
            return Status(r);
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return Status(ChangeStatus(s, a.token, a.action, Text(a.jobData), a.flags, false));
    });
    Handle(h, [](const mi::ChangeJobStatusRISI& a) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = a.token;
            int32_t risStatus = 0;
            a.risStatus = 0;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            int32_t r = db::ChangeStatus(token, login, a.action, Text(a.jobData), true, a.allowOverride, &risStatus);
            a.risStatus = risStatus;
            return Status(r);
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        int32_t r = ChangeStatus(s, a.token, a.action, Text(a.jobData), a.flags, true);
        a.risStatus = 0;
        return Status(r);
    });
    // On the database: sets the fields that the two change masks name; in
    // memory: takes the dictator of the job-data text.
    Handle(h, [](const mi::ManagementAudioRecordEdit& a) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = a.token;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            std::string text = Text(a.jobData);
            if (text.empty()) return Status(kJobNotFound);
            CAudioFixedRecord record(text.c_str());
            return Status(db::Edit(token, login, record.GetRecord(), a.changeMask, a.changeMask2));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = a.token;
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        std::string text = Text(a.jobData);
        Job* job = JobOfText(s, text);
        if (!job) return Status(kJobNotFound);
        if (job->lockedBy && job->lockedBy != token) return Status(kJobLocked);
        CAudioFixedRecord record(text.c_str());
        const char* id = record.GetRecord().DictatorId;
        std::string dictator(id, strnlen(id, sizeof record.GetRecord().DictatorId));
        dictator.erase(0, dictator.find_first_not_of(' '));
        if (!dictator.empty()) job->dictator = dictator;
        return 0u;
    });
    Handle(h, [](const mi::ManagementDelete& a) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = a.token;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            return Status(db::Delete(token, login, a.jobId, a.tableIndex));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = a.token;
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(a.jobId);
        if (!job || job->tableIndex != a.tableIndex) return Status(kJobNotFound);
        if (job->lockedBy && job->lockedBy != token) return Status(kJobLocked);
        s.DeleteJob(job->id);
        return 0u;
    });
    // Deletes the open jobs (in memory status 0, on the database status
    // index 1) of dictator `userId` that no other session holds; -117 when
    // there is none.
    Handle(h, [](const mi::DeleteOpen& a) {
        if (DatabaseInUse()) {
            std::string login;
            uint32_t token = a.token;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            return Status(db::DeleteOpen(token, login, Text(a.userId)));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = a.token;
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        std::string dictator = Text(a.userId);
        size_t n = std::erase_if(s.jobs, [&](const auto& j) {
            return j.second.dictator == dictator && j.second.status == 0 &&
                   (!j.second.lockedBy || j.second.lockedBy == token);
        });
        return n ? 0u : Status(kJobNotFound);
    });
    // The job's audio becomes file `path` of the server's audio folder.
    Handle(h, [](const mi::SetAudioFilePath& a) {
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(a.token, &login)) return Status(r);
            return Status(db::SetAudioFile(login, uint32_t(a.jobId), Text(a.path)));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(a.token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(uint32_t(a.jobId));
        if (!job) return Status(kJobNotFound);
        std::string name = Text(a.path);
        if (!IsAudioFolderFile(name)) return kInvalid;
        job->audioName = name;
        return 0u;
    });
}

void AddLocks(Handlers& h)
{
    auto lockJob = [](bool ecd) {
        return [ecd](const auto& a) {
            if (DatabaseInUse()) {
                std::string login;
                uint32_t token = a.token;
                if (int32_t r = CheckRight(token, &login)) return Status(r);
                return Status(db::Lock(token, login, a.jobId, ecd));
            }
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return Status(LockJob(s, a.token, a.jobId, ecd));
        };
    };
    Handle<mi::LockAudioJobOnly>(h, lockJob(false));
    Handle<mi::LockAudioJobAndUpdateECD>(h, lockJob(true));
    auto unlockJob = [](bool ecd) {
        return [ecd](const auto& a) {
            if (DatabaseInUse()) return Status(db::Unlock(a.token, a.jobId));
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return Status(UnlockJob(s, a.token, a.jobId, ecd));
        };
    };
    Handle<mi::UnlockAudioJobOnly>(h, unlockJob(false));
    Handle<mi::UnlockAudioJobAndClearECD>(h, unlockJob(true));
    // Object `objectId` of `kind`, `operation` 1 lock, 2 unlock; the
    // holder's login into the caller's `holder`.
    Handle(h, [](const mi::LockGenericObject& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t token = a.token;
        int32_t kind = a.kind, id = a.objectId;
        uint8_t operation = a.operation;
        auto it = std::find_if(s.objectLocks.begin(), s.objectLocks.end(),
                               [&](const ObjectLock& l) { return l.kind == kind && l.id == id; });
        auto answerHolder = [&](uint32_t holder) {
            const std::string* login = s.LoginOf(holder);
            if (!a.holder.empty())
                CopyText(reinterpret_cast<char*>(a.holder.data()), a.holder.size(), login ? *login : "");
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
    });
    Handle(h, [](const mi::RetrieveLockedJobsList& a) {
        if (DatabaseInUse()) {
            std::vector<db::JobLock> locks;
            if (int32_t r = db::Locks(&locks)) return Status(r);
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            return ListAnswer(a.jobs, a.capacity, a.count, uint32_t(locks.size()),
                              [&](_ExportableLockedJobsInfo& r, uint32_t i) {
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
        return ListAnswer(a.jobs, a.capacity, a.count, uint32_t(locked.size()),
                          [&](_ExportableLockedJobsInfo& r, uint32_t i) {
                              const std::string* login = s.LoginOf(locked[i]->lockedBy);
                              CopyText(r.Holder, login ? *login : "");
                              r.JobId = int32_t(locked[i]->id);
                              StampLocked(r.Locked);
                              r.Flag152 = locked[i]->ecd ? 1 : 0;
                              r.SetNumber = 1;
                          });
    });
    Handle(h, [](const mi::RetrieveLockedObjectList& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return ListAnswer(a.objects, a.capacity, a.count, uint32_t(s.objectLocks.size()),
                          [&](_ExportableLockedObjectInfo& r, uint32_t i) {
                              const ObjectLock& l = s.objectLocks[i];
                              const std::string* login = s.LoginOf(l.token);
                              r.Kind = l.kind;
                              r.ObjectId = l.id;
                              StampLocked(r.Locked);
                              CopyText(r.Holder, login ? *login : "");
                          });
    });
    // How many jobs the sessions of `login` hold.
    Handle(h, [](const mi::CountCurrentCheckouts& a) {
        State& s = State::Get();
        std::string login = Text(a.login);
        if (DatabaseInUse()) {
            std::vector<uint32_t> tokens;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                tokens = s.TokensOf(login);
            }
            uint32_t n = 0;
            if (int32_t r = db::CountLocks(tokens, &n)) return Status(r);
            a.count = n;
            return 0u;
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t n = 0;
        for (const auto& [id, job] : s.jobs) {
            const std::string* holder = job.lockedBy ? s.LoginOf(job.lockedBy) : nullptr;
            if (holder && *holder == login) ++n;
        }
        a.count = n;
        return 0u;
    });
}

void AddDownload(Handlers& h)
{
    // Opens the download of job `jobId`, which the session must hold
    // locked; `session` and the in/out `audioSize` answer the audio's size
    // in bytes.
    Handle(h, [](const mi::InitiateAudioFileDownloadSessionSpecifyingEncoding& a) {
        uint32_t token = a.token;
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(token, &login)) return Status(r);
            Download d;
            d.jobId = a.jobId;
            if (int32_t r = db::Audio(token, login, d.jobId, &d.bytes)) return Status(r);
            a.session = LONG(d.bytes.size());
            a.audioSize = LONG(d.bytes.size());
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.downloads[token] = std::move(d);
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(a.jobId);
        if (!job) return Status(kJobNotFound);
        if (job->lockedBy != token) return Status(kJobLocked);
        std::optional<std::vector<uint8_t>> audio = JobAudio(*job);
        if (!audio) return uint32_t(ERROR_FILE_NOT_FOUND);
        Download d;
        d.jobId = job->id;
        d.bytes = std::move(*audio);
        a.session = LONG(d.bytes.size());
        a.audioSize = LONG(d.bytes.size());
        s.downloads[token] = std::move(d);
        return 0u;
    });
    Handle(h, [](const mi::GetVariableSizeAudioFileBlock& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.downloads.find(a.token);
        if (it == s.downloads.end()) return kInvalid;
        Download& d = it->second;
        uint32_t asked = uint32_t(a.asked);
        if (uint32_t(a.source) == kBlockLiar) {
            a.delivered = LONG(asked + 100);
            return 0u;
        }
        if (d.offset >= d.bytes.size()) {
            a.delivered = 0;
            return Status(kAudioExhausted);
        }
        size_t n = std::min({size_t(asked), a.block.size(), d.bytes.size() - d.offset});
        std::memcpy(a.block.data(), d.bytes.data() + d.offset, n);
        d.offset += n;
        a.delivered = LONG(n);
        return 0u;
    });
    // Closes the session; `total` answers the bytes delivered.
    Handle(h, [](const mi::CloseAudioFileDownloadSession& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.downloads.find(a.token);
        if (it == s.downloads.end()) return kInvalid;
        a.total = DWORD(it->second.offset);
        s.downloads.erase(it);
        return 0u;
    });
}

void AddAccessionNumbers(Handlers& h)
{
    Handle(h, [](const mi::RISIClearRDSManager&) { return 0u; });
    // Adds accession number `number` to RIS job `jobId`; the report names
    // both and `count` answers the job's number count.
    Handle(h, [](const mi::RISIAddAccessionNumber& a) {
        const uint32_t id = uint32_t(a.jobId);
        std::string number = Text(a.number);
        uint32_t count = 0;
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(a.token, &login)) return Status(r);
            if (int32_t r = db::AddAccessionNumber(login, id, number, &count)) return Status(r);
        } else {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            if (int32_t r = s.Check(a.token, kJobWorkRight)) return Status(r);
            Job* job = s.FindJob(id);
            if (!job) return Status(kJobNotFound);
            if (!job->ris) return Status(kNotRisJob);
            if (number.empty() || number.size() > 25 || job->accessionNumbers.size() >= ZAV_MAX_ACCESSION_NUMBERS)
                return kInvalid;
            job->accessionNumbers.push_back(number);
            count = uint32_t(job->accessionNumbers.size());
        }
        a.report.Value0 = int32_t(id);
        CopyText(a.report.Text4, number);
        a.count = LONG(count);
        return 0u;
    });
    Handle(h, [](const mi::RISIGetAccessionNumbers& a) {
        std::vector<std::string> numbers;
        const uint32_t id = uint32_t(a.jobId);
        if (DatabaseInUse()) {
            if (int32_t r = db::RisAccessionNumbers(id, &numbers)) return Status(r);
        } else {
            State& s = State::Get();
            std::lock_guard<std::mutex> lock(s.mutex);
            Job* job = s.FindJob(id);
            if (!job) return Status(kJobNotFound);
            if (!job->ris) return Status(kNotRisJob);
            numbers = job->accessionNumbers;
        }
        FillAccessionList(numbers, a.list);
        if (uint32_t(a.value) == kClaimMore) a.list.Count = 50;
        a.risStatus = 0;
        return 0u;
    });
    // Any job: a job not dictated through the RIS interface has none.
    Handle(h, [](const mi::RISIMgtGetAccessionNumbers& a) {
        const uint32_t id = uint32_t(a.jobId);
        if (DatabaseInUse()) {
            std::vector<std::string> numbers;
            if (int32_t r = db::AccessionNumbers(id, &numbers)) return Status(r);
            FillAccessionList(numbers, a.list);
            a.risStatus = 0;
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(id);
        if (!job) return Status(kJobNotFound);
        FillAccessionList(*job, a.list);
        a.risStatus = job->id == 1003 ? 19 : 0;
        return 0u;
    });
    // `operation` 0 reads the numbers of job `jobId` into `list`, 1 replaces
    // them by the list's (which needs the job-work right).
    Handle(h, [](const mi::AccessionNumbers& a) {
        const uint32_t id = a.jobId, op = uint32_t(a.operation);
        if (DatabaseInUse()) {
            if (op == 0) {
                std::vector<std::string> numbers;
                if (int32_t r = db::AccessionNumbers(id, &numbers)) return Status(r);
                FillAccessionList(numbers, a.list);
                return 0u;
            }
            if (op != 1) return kInvalid;
            std::string login;
            if (int32_t r = CheckRight(a.token, &login)) return Status(r);
            const _AccessionNumberList& list = a.list;
            if (list.Count < 0 || list.Count > ZAV_MAX_ACCESSION_NUMBERS) return kInvalid;
            std::vector<std::string> numbers;
            for (int32_t i = 0; i < list.Count; ++i)
                numbers.emplace_back(list.AccessionNumber[i], strnlen(list.AccessionNumber[i], 25));
            return Status(db::ReplaceAccessionNumbers(login, id, numbers));
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        Job* job = s.FindJob(id);
        if (!job) return Status(kJobNotFound);
        if (op == 0) {
            FillAccessionList(*job, a.list);
            return 0u;
        }
        if (op != 1) return kInvalid;
        if (int32_t r = s.Check(a.token, kJobWorkRight)) return Status(r);
        const _AccessionNumberList& list = a.list;
        if (list.Count < 0 || list.Count > ZAV_MAX_ACCESSION_NUMBERS) return kInvalid;
        job->accessionNumbers.clear();
        for (int32_t i = 0; i < list.Count; ++i)
            job->accessionNumbers.emplace_back(list.AccessionNumber[i], strnlen(list.AccessionNumber[i], 25));
        return 0u;
    });
    Handle(h, [](const mi::RISIGetJobNumber& a) {
        std::string number = Text(a.number);
        uint32_t capacity = uint32_t(a.capacity);
        if (number == "ACC-GROWING") {
            a.count = LONG(capacity + 10);
            return Status(kListTooSmall);
        }
        if (number == "ACC-HUGE") {
            a.count = LONG(0xFFFFFFF0u);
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
        a.risStatus = 0;
        return ListAnswer(a.jobs, capacity, a.count, uint32_t(found.size()), [&](_RISIJobIdList& r, uint32_t i) {
            r.JobId = int32_t(found[i]);
            r.Value4 = 0;
        });
    });
    Handle(h, [](const mi::RISIRescindAccessionNumber& a) {
        const uint32_t id = uint32_t(a.jobId);
        if (DatabaseInUse()) {
            std::string login;
            if (int32_t r = CheckRight(a.token, &login)) return Status(r);
            if (int32_t r = db::RescindAccessionNumber(login, id, Text(a.number))) return Status(r);
            a.risStatus = 0;
            return 0u;
        }
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (int32_t r = s.Check(a.token, kJobWorkRight)) return Status(r);
        Job* job = s.FindJob(id);
        if (!job) return Status(kJobNotFound);
        auto& numbers = job->accessionNumbers;
        auto it = std::find(numbers.begin(), numbers.end(), Text(a.number));
        if (it == numbers.end()) return Status(kAccessionNotFound);
        numbers.erase(it);
        a.risStatus = 0;
        return 0u;
    });
}

void AddRemoteDictation(Handlers& h)
{
    auto key = [](const auto& a) { return std::make_pair(Text(a.site), Text(a.user)); };
    Handle(h, [key](const mi::CheckForRemoteDictation& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.remoteDictations.count(key(a)) ? 0u : 1u;
    });
    Handle(h, [key](const mi::GetRemoteDictation& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto k = key(a);
        if (!s.remoteDictations.count(k)) return 1u;
        _RemoteDictationBlock b{};
        b.Value0 = a.kind;
        CopyText(b.Text2, k.first);
        CopyText(b.Text28, k.second);
        CopyText(b.Text54, "REMOTE");
        for (int i = 0; i < 6; ++i) CopyText(b.Field[i], "F" + std::to_string(i + 1));
        b.Value224 = 1;
        std::memcpy(&a.dictation, &b, sizeof b);
        return 0u;
    });
    Handle(h, [key](const mi::ClearRemoteDictation& a) {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.remoteDictations.erase(key(a)) ? 0u : 1u;
    });
    // Up to `rows` rows {row, value, key, extra}; `count` answers 4 rows, or
    // the test answers.
    Handle(h, [](const mi::Normals& a) {
        uint32_t rows = a.rows;
        uint32_t asked = a.count;
        uint32_t n = std::min<uint32_t>(rows, 4);
        for (uint32_t i = 0; i < n && i < a.normals.size(); ++i)
            a.normals[i] = {int32_t(i), a.value, int32_t(a.key), int32_t(a.extra)};
        a.count = asked == kClaimMore ? rows + 5 : n;
        return 0u;
    });
}

// The fault switches of the time-zone request and the feature flags, over
// the answers of the main interface's own handlers.
void AddFaultAnswers(Handlers& h)
{
    Over<mi::GetServerTZBias>(h, kInvalid, [](const mi::GetServerTZBias&, auto bias) {
        if (Faults().timeZoneStatus) return Status(*Faults().timeZoneStatus);
        return bias();
    });
    Over<mi::IsServerFeatureEnabled>(h, kInvalid, [](const mi::IsServerFeatureEnabled& a, auto feature) {
        for (const auto& [number, enabled] : Faults().features)
            if (number == a.feature) return enabled ? 0u : 1u;
        return feature();
    });
    Over<mi::AreServerFeaturesEnabled>(h, kInvalid, [](const mi::AreServerFeaturesEnabled& a, auto features) {
        uint32_t r = features();
        if (r != 0) return r;
        size_t n = std::min({size_t(a.count), a.features.size(), a.answers.size()});
        for (size_t i = 0; i < n; ++i)
            for (const auto& [number, enabled] : Faults().features)
                if (number == a.features[i]) a.answers[i] = enabled ? 1 : 0;
        return 0u;
    });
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

// The test server's job procedures on its seeded database: the testserver
// program started with the demonstration world, called over TCP and the
// tunnel as the job list calls it, and the rows read back from the SQLite
// files it uses.  Status changes follow their transitions or change
// nothing, locks are rows, the release action drops them, the interrupted
// and reviewed checks read the rows, the download delivers the seed's
// audio, and the fault switches answer as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/job_record.h"
#include "common/records.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/sql_table.h"
#include "dbclient/tables.h"
#include "rpcrt/rpc_runtime.h"
#include "support/child_process.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"
#include "support/wait_until.h"
#include "testserver/seed_manifest.h"
#include "testserver/tsql/tsql_session.h"

namespace {

using M = testdb::DemoManifest;

// The answers of the server's procedures that the cases compare with. The negative values are the
// server's own codes; a positive one such as kInvalidParameter is a Win32 error number. A code has
// its meaning only together with the call that gave it: -86 is an overridable refusal from
// ChangeJobStatusRISI and an unknown number from the accession calls, hence two names with one
// value.
constexpr long kJobNotFound = -117;
constexpr long kJobLocked = -149;
constexpr long kIllegalTableOperation = -122;
constexpr long kNoMoreJobs = -308;
constexpr long kNotRisJob = -84;
constexpr long kRisOverridable = -86;
constexpr long kAccessionNotFound = -86;
constexpr long kNoPermission = -274;
constexpr long kAudioExhausted = -317;
constexpr long kInvalidParameter = 87;

// The job of the n-th generated on-line job; the tunnel's cases use jobs 70
// further on, which have the same status, RIS flag and transcriptionist.
uint32_t Job(uint32_t n, bool tunnel) { return M::kFirstOnline + n + (tunnel ? 70 : 0); }

// A server process whose output is read away in the background, so that
// the tunnel's request log never fills its pipe.
struct Server {
    // Declared before `process`, so it is destroyed after it: the database folder lies inside this
    // folder and the server works in it as long as it runs.
    TestRegistryFolder folder;
    TestServerProcess process;
    std::string dbDir;
    std::thread drain;
    // Atomic because the destructor sets it while the drain thread reads it, both in its loop and
    // inside the WaitUntil condition.
    std::atomic<bool> stop{false};

    // Starts the program with its database inside the fresh registry folder and then the reader
    // thread. Each early return comes before the thread exists, so after a failed start `drain` is
    // not joinable and the destructor skips the join. `extra` follows the --db-dir pair and
    // carries the seed and the fault switches.
    bool Start(const std::string& prefix, std::vector<std::string> extra)
    {
        if (!folder.Create(prefix)) return false;
        dbDir = folder.path() + "/db";
        std::vector<std::string> args = {"--db-dir", dbDir};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!process.Start(args)) return false;
        // From here on the thread is the one reader of the child's output; a case must not call
        // ReadLine or Log on this process. Both waits in the loop are short, 100 ms for a line and
        // 20 ms for the stop flag, so the join in the destructor is never held up for long. The
        // second wait also keeps the loop from spinning when ReadLine answers false at once.
        drain = std::thread([this] {
            std::string line;
            while (!stop)
                // After the output's end, nothing more comes: on to the stop.
                if (!process.child.ReadLine(&line, 100)) WaitUntil([this] { return stop.load(); }, 20);
        });
        return true;
    }
    ~Server()
    {
        // The order matters: the flag lets the thread leave its loop, the join makes sure nobody
        // uses `process.child` any more, and only then is the child stopped.
        stop = true;
        if (drain.joinable()) drain.join();
        process.child.Stop(SIGTERM);
    }
};

// The rows, read from the server's own files.
class Rows {
public:
    // Opens the server's database files from the test process, beside the running server. What a
    // case reads here has not passed through the RPC layer it is testing, so a wrong answer of a
    // procedure cannot hide a wrong row.
    explicit Rows(const std::string& folder) : catalog_(folder), session_(catalog_) {}

    tsql::Outcome Run(const std::string& sql) { return session_.Execute(sql); }
    // The integer in the first column of the first row, for COUNT, MIN, MAX or one selected
    // number. A failed statement or an empty result is recorded as a test failure and gives -1,
    // which no count can equal; the case itself goes on.
    int64_t Count(const std::string& sql)
    {
        tsql::Outcome o = Run(sql);
        if (!o.ok || o.results.empty() || o.results[0].rows.empty()) {
            ADD_FAILURE() << sql << ": " << o.message;
            return -1;
        }
        return o.results[0].rows[0][0].i;
    }
    // The columns of a job that a status change touches. The index of -1 stands for "no row read",
    // since the statuses start at 0. The defaulted comparison covers all four members, which is
    // how the cases show that a refused call left the job as it was.
    struct Job {
        int64_t index = -1;
        std::string transcriptionist;
        int64_t site = -1;
        bool transBegun = false;
        bool operator==(const Job&) const = default;
    };
    Job Read(uint32_t id)
    {
        // The id is stored padded, so it is trimmed here, and NULL becomes an empty text or site
        // 0. The cases can then compare with plain values such as "tbrown" and 3, and an
        // unassigned job reads as "" and 0.
        tsql::Outcome o = Run("SELECT CurrentAudioTableIndex, ISNULL(LTRIM(RTRIM(TranscriptionistId)), ''), "
                              "ISNULL(TranscriptionistSite, 0), DateTransBegin FROM "
                              "SonvOnline.dbo.Aud_Online WHERE JobId = " +
                              std::to_string(id));
        Job j;
        // Exactly one row is demanded: a deleted job or a doubled one fails the case here and
        // returns the default Job, whose index is -1.
        if (!o.ok || o.results.empty() || o.results[0].rows.size() != 1) {
            ADD_FAILURE() << "job " << id << ": " << o.message;
            return j;
        }
        const auto& r = o.results[0].rows[0];
        j.index = r[0].i;
        j.transcriptionist = r[1].bytes;
        j.site = r[2].i;
        // Only whether the date is set is kept, as its value depends on the moment of the test.
        j.transBegun = r[3].kind != tsql::Value::Null;
        return j;
    }
    int64_t Audits(uint32_t id)
    {
        // Counts the entries of every event for the job. Cases compare with an earlier count, or
        // use a job that nothing else has audited when they expect an absolute number.
        return Count("SELECT COUNT(*) FROM SonvAudit.dbo.AuditEntries WHERE JobId = " + std::to_string(id));
    }
    int64_t Locks(uint32_t id)
    {
        return Count("SELECT COUNT(*) FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(id));
    }

private:
    // The catalog must stay declared before the session: members are initialised in the order of
    // declaration, and the session is built from the catalog.
    tsql::Catalog catalog_;
    tsql::Session session_;
};

// The job-data text of a job as the job list builds it.
std::string JobText(uint32_t id, uint8_t index, const char* transcriptionist = nullptr, int32_t site = 0)
{
    CAudioFixedRecord record;
    record.SetJobId(id);
    record.SetCurrentAudioTableIndex(index);
    // Without a worker both the id and the site keep the record's defaults; `site` is then
    // ignored. The two are set together because a transcriptionist is identified by id and site.
    if (transcriptionist) {
        record.SetTranscriptionistId(transcriptionist);
        record.SetTranscriptionistSite(site);
    }
    // The CString is a temporary that ends with this statement, so its text is copied into the
    // returned string before the pointer becomes invalid.
    return std::string(static_cast<const char*>(CString(record)));
}

// The demonstration world's name of a job's audio file.
std::string DemoAudioName(uint32_t id)
{
    // The id is filled up to seven digits: job 22950 gives D0022950.WAV, 12 characters and the
    // terminator. Even a ten-digit id fits, with 15 characters and the terminator in the 16 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "D%07u.WAV", unsigned(id));
    return name;
}

// The whole file as bytes. A file that cannot be opened gives an empty vector and no error, which
// is why callers check for emptiness before they compare.
std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demonstration world with the fault switches of the cases below.
class DemoJobs : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        // One server serves all cases of both transports, so changes to the rows last from one
        // case to the next. On a failed start the pointer goes back to null, and SetUp then fails
        // each case with a message instead of using a dead process.
        server_ = new Server;
        // The switches are fixed at the start, before it is known which transport a case uses, so
        // each job switch is given twice: for n = 70 the jobs at offsets 70 and 140, for n = 9
        // those at 79 and 9.
        const std::vector<std::string> faults = {
            "--seed", "demo",
            "--job-fault", "ris-override=" + std::to_string(Job(70, false)),
            "--job-fault", "ris-override=" + std::to_string(Job(70, true)),
            "--job-fault", "fail=" + std::to_string(Job(9, false)),
            "--job-fault", "fail=" + std::to_string(Job(9, true)),
            "--job-fault", "feature=7:0",
            "--job-fault", "feature=12:1",
        };
        if (!server_->Start("zav-tsjobs-", faults)) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        // Must come first, as the next line dereferences the server. Connect uses ASSERT macros,
        // which leave only Connect itself; the ASSERT_NO_FATAL_FAILURE around it is what stops the
        // case when the logon fails.
        ASSERT_NE(server_, nullptr) << "the demo server did not start";
        rows_ = std::make_unique<Rows>(server_->dbDir);
        ASSERT_NO_FATAL_FAILURE(Connect(c_, "jdoe", "Secret1", "a"));
    }
    // GoogleTest calls this also when SetUp failed, so the bindings are released whether the case
    // ran or not. The server is still up at this point, because it is stopped only after the last
    // case of the suite.
    void TearDown() override
    {
        for (auto& o : others_) o->FreeBinding();
        c_.FreeBinding();
    }

    // The three steps build on one another: the transport's binding, the registration of the
    // station, then the logon of the user. GetParam() picks TCP or the tunnel in this one place,
    // so the cases need not differ. The function returns void because the ASSERT macros require
    // it.
    void Connect(CServerRpcConnection& c, const char* login, const char* password, const char* station)
    {
        ASSERT_EQ(ConnectToTestServer(c, server_->process, GetParam()), 0);
        DWORD token = 0;
        ASSERT_EQ(c.RegisterClient("", (std::string("station-") + station).c_str(), "HOST", login, 3, 1, &token), 0);
        ASSERT_EQ(c.VerifyLogonClientUser(login, password), 0);
    }
    // Opens a further session beside `c_`, with a station name of its own. The connections are
    // held by pointer so that a reference returned earlier stays valid when the vector grows; a
    // case may hold one session while it opens the next. TearDown frees them.
    CServerRpcConnection& Other(const char* login, const char* password, const char* station)
    {
        others_.push_back(std::make_unique<CServerRpcConnection>());
        Connect(*others_.back(), login, password, station);
        return *others_.back();
    }
    // Maps a case's job number to the job of the running transport: J(7) is kFirstOnline + 7 over
    // TCP and kFirstOnline + 77 through the tunnel. As both run on one database, a new case that
    // changes rows must pick an n for which neither n nor n + 70 is changed elsewhere in a way
    // that matters to it.
    uint32_t J(uint32_t n) const { return Job(n, GetParam()); }
    std::string Audio(uint32_t id) const { return server_->dbDir + "/audio/" + DemoAudioName(id); }

    static Server* server_;
    std::unique_ptr<Rows> rows_;
    CServerRpcConnection c_;
    std::vector<std::unique_ptr<CServerRpcConnection>> others_;
};

Server* DemoJobs::server_ = nullptr;

TEST_P(DemoJobs, statusChangesFollowTheirTransitionsOrChangeNothing)
{
    struct Case {
        uint32_t n;           // generated job
        uint16_t action;
        const char* worker;   // transcriptionist sent in the record
        int32_t site;
        long result;
        // For accepted changes an index of -1 means: the job must end as Ready (0) and keep the
        // transcriptionist it had. Refused cases also have -1 here but are checked against the row
        // read before the call. transBegun is compared for action 2 only.
        Rows::Job after;      // index, transcriptionist, site; unchecked when index is -1
    };
    // The generated statuses repeat every seven jobs: n modulo 7 gives 0 Ready, 1 Open, 2
    // Interrupted, 3 Signed Off, 4 Transferred, 5 Special Assigned, 6 Validate. So 28 and 42 start
    // as Ready and 10 as Signed Off (10 = 7 + 3). Each entry has its own job, because an accepted
    // change would spoil the starting status of a second entry.
    const Case cases[] = {
        {7, 3, nullptr, 0, 0, {1, "", 0, false}},                         // Ready -> Open
        {14, 1, nullptr, 0, 0, {4, "", 0, false}},                        // Ready -> Transferred
        {28, 2, "tbrown", 3, 0, {2, "tbrown", 3, true}},                  // Ready -> Interrupted
        {42, 5, "o'neill", 4, 0, {6, "o'neill", 4, false}},               // Ready -> Special Assigned
        {1, 12, nullptr, 0, 0, {0, "", 0, false}},                        // Open -> Ready
        {4, 16, nullptr, 0, 0, {-1, "", 0, false}},                       // Transferred -> Ready
        {6, 15, nullptr, 0, 0, {-1, "", 0, false}},                       // Validate -> Ready
        {5, 9, nullptr, 0, 0, {0, "", 0, true}},                          // Special Assigned -> Ready, cleared
        {3, 23, "asmith", 1, 0, {3, "asmith", 1, true}},                  // Signed Off stays, new worker
        {21, 12, nullptr, 0, kIllegalTableOperation, {}},                 // Ready is not Open
        {10, 0, "asmith", 1, kIllegalTableOperation, {}},                 // Signed Off is not Ready
        {2, 3, nullptr, 0, kIllegalTableOperation, {}},                   // Interrupted is not Ready
        {35, 77, nullptr, 0, kInvalidParameter, {}},                      // no such action
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("job " + std::to_string(J(k.n)) + " action " + std::to_string(k.action));
        const uint32_t id = J(k.n);
        const Rows::Job before = rows_->Read(id);
        const int64_t audits = rows_->Audits(id);
        // The record carries the status the job really has, so a refusal comes from the action and
        // not from an outdated index. The worker is part of the record too: for action 2, "tbrown"
        // and site 3 end up in the row.
        const std::string text = JobText(id, uint8_t(before.index), k.worker, k.site);
        EXPECT_EQ(c_.ChangeJobStatus(k.action, 1, text.c_str(), "", 65535), k.result);
        const Rows::Job after = rows_->Read(id);
        // A refused change must leave all four read columns and the audit table alone; the rest of
        // the loop is for accepted changes.
        if (k.result != 0) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(rows_->Audits(id), audits);
            continue;
        }
        // One accepted change writes one audit entry, neither none nor one for each column.
        EXPECT_EQ(rows_->Audits(id), audits + 1);
        if (k.after.index < 0) {
            EXPECT_EQ(after.index, 0);
            EXPECT_EQ(after.transcriptionist, before.transcriptionist);
            continue;
        }
        EXPECT_EQ(after.index, k.after.index);
        EXPECT_EQ(after.transcriptionist, k.after.transcriptionist);
        EXPECT_EQ(after.site, k.after.site);
        if (k.action == 2) {
            EXPECT_TRUE(after.transBegun);
        }
    }
    // The audit entry names the user and the change.
    tsql::Outcome o = rows_->Run("SELECT RTRIM(Who), RTRIM(String1) FROM SonvAudit.dbo.AuditEntries WHERE JobId = " +
                                 std::to_string(J(7)) + " AND Event = 1");
    ASSERT_TRUE(o.ok) << o.message;
    // Job 7 is changed once in the table above, so a second row for event 1 would mean a change
    // was audited twice. The text shows the action and the index before and after it: action 3
    // took the job from 0 to 1.
    ASSERT_EQ(o.results[0].rows.size(), 1u);
    EXPECT_EQ(o.results[0].rows[0][0].bytes, "jdoe");
    EXPECT_EQ(o.results[0].rows[0][1].bytes, "action 3: 0 -> 1");
}

TEST_P(DemoJobs, changesNeedTheJobWorkRightAndAnUnlockedJob)
{
    const uint32_t id = J(49);  // Ready
    const std::string text = JobText(id, 0);
    // This user can log on but lacks the job-work right. Both calls must be refused before they
    // touch the job, which the lock taken next confirms: it would fail if the typist had got one.
    CServerRpcConnection& typist = Other("asmith", "Typist22", "typist");
    EXPECT_EQ(typist.ChangeJobStatus(1, 1, text.c_str(), "", 65535), kNoPermission);
    EXPECT_EQ(typist.LockAudioJobOnly(1, id, 0), kNoPermission);

    // The same user from another station. The refusal that follows shows that a lock belongs to
    // the session and not to the user name.
    CServerRpcConnection& second = Other("jdoe", "Secret1", "second");
    ASSERT_EQ(second.LockAudioJobOnly(1, id, 0), 0);
    EXPECT_EQ(c_.ChangeJobStatus(1, 1, text.c_str(), "", 65535), kJobLocked);
    EXPECT_EQ(rows_->Read(id).index, 0);
    EXPECT_EQ(c_.ChangeJobStatus(1, 1, JobText(999999, 0).c_str(), "", 65535), kJobNotFound);
    // Action 29 releases the holder's lock and leaves the status alone, so the same change that
    // was refused a moment ago now succeeds with the same text and moves the job to 4.
    EXPECT_EQ(second.ChangeJobStatus(29, 1, JobText(id, 0).c_str(), "", 0), 0);
    EXPECT_EQ(c_.ChangeJobStatus(1, 1, text.c_str(), "", 65535), 0);
    EXPECT_EQ(rows_->Read(id).index, 4);
}

TEST_P(DemoJobs, lockIsARowThatTheReleaseActionDrops)
{
    const uint32_t id = J(8);
    ASSERT_EQ(rows_->Locks(id), 0);
    ASSERT_EQ(c_.LockAudioJobOnly(1, id, 0), 0);
    EXPECT_EQ(rows_->Locks(id), 1);
    EXPECT_EQ(c_.LockAudioJobOnly(1, id, 0), 0);  // the holder locks again: still one row
    EXPECT_EQ(rows_->Locks(id), 1);

    CServerRpcConnection& second = Other("jdoe", "Secret1", "second");
    EXPECT_EQ(second.LockAudioJobOnly(1, id, 0), kJobLocked);
    // The release of a job the caller does not hold leaves the other's lock.
    EXPECT_EQ(second.ChangeJobStatus(29, 1, JobText(id, 0).c_str(), "", 0), 0);
    EXPECT_EQ(rows_->Locks(id), 1);

    // The release as the job list sends it: a record with only the job id.
    CAudioFixedRecord bare;
    // Only the id is set; index and worker keep their defaults. A release that also compared the
    // status or the worker would not work for the job list.
    bare.SetJobId(id);
    EXPECT_EQ(c_.ChangeJobStatus(29, 1, static_cast<const char*>(CString(bare)), "", 0), 0);
    EXPECT_EQ(rows_->Locks(id), 0);
    // The other session now gets the lock it was refused before, so the release took effect in the
    // server and not just in the rows. It is released again to leave the table empty for the cases
    // that count locks.
    EXPECT_EQ(second.LockAudioJobOnly(1, id, 0), 0);
    EXPECT_EQ(second.UnlockAudioJobOnly(1, id), 0);
    EXPECT_EQ(rows_->Locks(id), 0);
}

TEST_P(DemoJobs, lockKindsAndTheLockedJobsListComeFromTheRows)
{
    const uint32_t plain = J(15), ecd = J(16);
    ASSERT_EQ(c_.LockAudioJobOnly(1, plain, 0), 0);
    ASSERT_EQ(c_.LockAudioJobAndUpdateECD(1, ecd, 0), 0);
    // Reads the LockType of the job's lock: 0 for LockAudioJobOnly, 1 for
    // LockAudioJobAndUpdateECD. The list of locked jobs must show the same value in Flag152.
    auto kind = [&](uint32_t job) {
        return rows_->Count("SELECT LockType FROM SonvOnline.dbo.LockList WHERE JobId = " + std::to_string(job));
    };
    EXPECT_EQ(kind(plain), 0);
    EXPECT_EQ(kind(ecd), 1);

    std::vector<_ExportableLockedJobsInfo> list(20);
    DWORD count = 0;
    ASSERT_EQ(c_.RetrieveLockedJobsList(list.data(), DWORD(list.size()), &count), 0);
    // The list covers the whole lock table of the shared server, not just this case's jobs. A lock
    // left standing by another case would show up here, so each case has to release what it takes.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].JobId, int32_t(plain));
    EXPECT_EQ(list[0].Flag152, 0);
    EXPECT_STREQ(list[0].Holder, "jdoe");
    EXPECT_EQ(list[1].JobId, int32_t(ecd));
    EXPECT_EQ(list[1].Flag152, 1);

    // Each lock is taken back by the call that belongs to its kind. The checks that follow look at
    // both sides, no rows for the two jobs and an empty list.
    EXPECT_EQ(c_.UnlockAudioJobAndClearECD(1, ecd), 0);
    EXPECT_EQ(c_.UnlockAudioJobOnly(1, plain), 0);
    EXPECT_EQ(rows_->Locks(plain) + rows_->Locks(ecd), 0);
    ASSERT_EQ(c_.RetrieveLockedJobsList(list.data(), DWORD(list.size()), &count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_P(DemoJobs, interruptedCheckByTranscriptionistReadsTheRows)
{
    // Job 20003 is interrupted by "o'neill" of site 4; "asmith" works at site 1.
    EXPECT_EQ(c_.CheckForInterrupted(4, "o'neill"), 0);
    // The id is accepted padded, as the id columns hold it, and finds the same job as the bare
    // text.
    EXPECT_EQ(c_.CheckForInterrupted(4, "                  o'neill"), 0);
    // Site and id have to match together: the right id at another site and another id at the right
    // site both find nothing. The last call shows that a quote in the id is part of the text that
    // is compared.
    EXPECT_EQ(c_.CheckForInterrupted(1, "o'neill"), kNoMoreJobs);
    EXPECT_EQ(c_.CheckForInterrupted(4, "asmith"), kNoMoreJobs);
    EXPECT_EQ(c_.CheckForInterrupted(1, "nobody' OR '1'='1"), kNoMoreJobs);
}

TEST_P(DemoJobs, reviewedCheckReadsReviewAccesses)
{
    EXPECT_EQ(c_.HasJobBeenReviewed(M::kFirstOnline), 0);  // reviewed
    EXPECT_EQ(c_.HasJobBeenReviewed(M::kFirstOnline + 175), 0);
    // Here 0 means reviewed and 1 not reviewed, the reverse of a truth value; an unknown job gives
    // a negative code instead.
    EXPECT_EQ(c_.HasJobBeenReviewed(J(7)), 1);
    EXPECT_EQ(c_.HasJobBeenReviewed(999999), kJobNotFound);
    // Still one row after the checks over either transport: asking whether a job was reviewed does
    // not itself count as a review.
    EXPECT_EQ(rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.ReviewAccesses WHERE JobId = " +
                           std::to_string(M::kFirstOnline + 175)),
              1);
}

TEST_P(DemoJobs, downloadDeliversTheSeedAudio)
{
    // A size or fullBlocks of 0 means that the value is not checked for this job. The exact-block
    // job is 65536 bytes, twice the block of 32768, so its end cannot be seen from a short block
    // and has to be reported by a further call.
    struct Case {
        uint32_t id;
        size_t size;
        int fullBlocks;
        bool notes;
    };
    const Case cases[] = {
        {M::kExactBlockJob, 65536, 2, false},
        {M::kNotesJob, 0, 0, true},
        {M::kFirstOnline + 7, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("job " + std::to_string(k.id));
        const std::vector<unsigned char> expected = ReadFile(Audio(k.id));
        ASSERT_FALSE(expected.empty());
        if (k.size) {
            EXPECT_EQ(expected.size(), k.size);
        }
        const std::string notes = M::kNotesText;
        // Looks for the notes text anywhere in the raw bytes of the file, so that the comparison
        // of the download below is known to include a file that carries notes and files that do
        // not.
        const bool hasNotes = std::search(expected.begin(), expected.end(), notes.begin(), notes.end()) !=
                              expected.end();
        EXPECT_EQ(hasNotes, k.notes);

        LONG size = -1, both = 0;
        // A download needs the caller's own lock: without one it is refused with the same code as
        // a job that somebody else holds.
        EXPECT_EQ(c_.InitiateAudioFileDownloadSessionSpecifyingEncoding(1, k.id, 0, &size, &both, 1), kJobLocked);
        ASSERT_EQ(c_.LockAudioJobOnly(1, k.id, 0), 0);
        ASSERT_EQ(c_.InitiateAudioFileDownloadSessionSpecifyingEncoding(1, k.id, 0, &size, &both, 1), 0);
        EXPECT_EQ(size, LONG(expected.size()));
        std::vector<unsigned char> got, block(32768);
        int full = 0;
        long r = 0;
        // The guard ends the loop if the server never reports the end. The 65536-byte job needs
        // three calls, two full blocks and the one that answers kAudioExhausted; ten calls would
        // allow for 327680 bytes.
        for (int guard = 0; guard < 10; ++guard) {
            LONG n = 0;
            r = c_.GetVariableSizeAudioFileBlock(1, 32768, block.data(), &n);
            if (r != 0) break;
            // Only the first `n` bytes of the buffer belong to this call; the rest may be left
            // from the block before.
            got.insert(got.end(), block.begin(), block.begin() + n);
            if (n == 32768) ++full;
        }
        EXPECT_EQ(r, kAudioExhausted);
        EXPECT_EQ(got, expected);
        if (k.fullBlocks) {
            EXPECT_EQ(full, k.fullBlocks);
        }
        DWORD delivered = 0;
        EXPECT_EQ(c_.CloseAudioFileDownloadSession(1, &delivered), 0);
        // The server's own count of delivered bytes must agree with the file, whatever the client
        // has put together from the blocks.
        EXPECT_EQ(delivered, DWORD(expected.size()));
        CAudioFixedRecord bare;
        bare.SetJobId(k.id);
        EXPECT_EQ(c_.ChangeJobStatus(29, 1, static_cast<const char*>(CString(bare)), "", 0), 0);
        EXPECT_EQ(rows_->Locks(k.id), 0);
    }
}

TEST_P(DemoJobs, risOverrideSwitch)
{
    const uint32_t id = J(70);  // a Ready RIS job the switch names
    LONG risStatus = -1;
    const std::string text = JobText(id, 0);
    // The last argument is the override. With 0 the server refuses and leaves status and audit
    // alone; the same call with 1 goes through. The check for no audit entries at all works
    // because no other case changes this job.
    EXPECT_EQ(c_.ChangeJobStatusRISI(3, 1, text.c_str(), "", 65535, &risStatus, 0), kRisOverridable);
    EXPECT_EQ(rows_->Read(id).index, 0);
    EXPECT_EQ(rows_->Audits(id), 0);
    EXPECT_EQ(c_.ChangeJobStatusRISI(3, 1, text.c_str(), "", 65535, &risStatus, 1), 0);
    EXPECT_EQ(risStatus, 0);
    EXPECT_EQ(rows_->Read(id).index, 1);

    // A RIS job without the switch changes at once; a job not dictated
    // through the RIS interface is refused.
    const uint32_t plainRis = J(210);
    EXPECT_EQ(c_.ChangeJobStatusRISI(4, 1, JobText(plainRis, 0).c_str(), "", 65535, &risStatus, 0), 0);
    EXPECT_EQ(rows_->Read(plainRis).index, 7);
    const uint32_t notRis = J(35);
    EXPECT_EQ(c_.ChangeJobStatusRISI(3, 1, JobText(notRis, 0).c_str(), "", 65535, &risStatus, 0), kNotRisJob);
    EXPECT_EQ(rows_->Read(notRis).index, 0);
}

TEST_P(DemoJobs, failingJobAndFeatureSwitches)
{
    const uint32_t id = J(9);
    const Rows::Job before = rows_->Read(id);
    EXPECT_EQ(c_.LockAudioJobOnly(1, id, 0), -1);
    // Job 9 is Interrupted (9 = 7 + 2), so the record carries index 2 and matches the row. The -1
    // therefore comes from the switch and not from a wrong status, and it must come before the
    // lock or the change is written.
    EXPECT_EQ(c_.ChangeJobStatus(10, 1, JobText(id, 2).c_str(), "", 65535), -1);
    EXPECT_EQ(rows_->Read(id), before);
    EXPECT_EQ(rows_->Locks(id), 0);
    // Feature 7 is normally on, 12 off: the switches turn them round.
    EXPECT_EQ(c_.IsServerFeatureEnabled(7), 1);
    // The answer 0 means that a feature is on: 12 was switched on by "12:1", while 7 answers 1
    // after "7:0". Feature 49 has no switch and shows the server's normal answer.
    EXPECT_EQ(c_.IsServerFeatureEnabled(12), 0);
    EXPECT_EQ(c_.IsServerFeatureEnabled(49), 0);
}

TEST_P(DemoJobs, accessionNumbersAreRows)
{
    _AccessionNumberList list{};
    LONG ris = -1;
    ASSERT_EQ(c_.RISIMgtGetAccessionNumbers(M::kFirstOnline, &list, &ris), 0);
    EXPECT_EQ(ris, 0);
    // The first job has two numbers, one of its own and one it shares with the RIS job kRisEvery
    // further on. The shared one makes the search below return two jobs, lowest id first.
    ASSERT_EQ(list.Count, 2);
    EXPECT_STREQ(list.AccessionNumber[0], ("ACC-" + std::to_string(M::kFirstOnline)).c_str());
    EXPECT_STREQ(list.AccessionNumber[1], "ACC-SHARED");

    _RISIJobIdList jobs[10] = {};
    LONG found = 0, extra = 0;
    ASSERT_EQ(c_.RISIGetJobNumber("ACC-SHARED", 10, jobs, &found, &extra), 0);
    ASSERT_EQ(found, 2);
    EXPECT_EQ(jobs[0].JobId, int32_t(M::kFirstOnline));
    EXPECT_EQ(jobs[1].JobId, int32_t(M::kFirstOnline + M::kRisEvery));
    EXPECT_EQ(c_.RISIGetJobNumber("ACC-NONE' OR '1'='1", 10, jobs, &found, &extra), kAccessionNotFound);
}

TEST_P(DemoJobs, deleteRemovesTheRowOfTheStatusGiven)
{
    const uint32_t id = J(56);  // Ready
    // Deleting removes the row for good, so each transport needs a purged job of its own. The edit
    // case starts ten ids later for the same reason.
    const uint32_t purged = M::kFirstPurged + (GetParam() ? 1 : 0);
    auto online = [&](uint32_t job) {
        return rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(job));
    };
    auto offline = [&](uint32_t job) {
        return rows_->Count("SELECT COUNT(*) FROM SonvOffline.dbo.Aud_Purged WHERE JobId = " + std::to_string(job));
    };
    // The second argument is the status the caller believes the job has. The job is Ready (0), so
    // a delete for Open (1) finds no such row and must not fall back to the job id alone.
    EXPECT_EQ(c_.ManagementDelete(id, 1), kJobNotFound);  // not Open
    EXPECT_EQ(online(id), 1);
    CServerRpcConnection& second = Other("jdoe", "Secret1", "second");
    ASSERT_EQ(second.LockAudioJobOnly(1, id, 0), 0);
    EXPECT_EQ(c_.ManagementDelete(id, 0), kJobLocked);
    EXPECT_EQ(online(id), 1);
    ASSERT_EQ(second.UnlockAudioJobOnly(1, id), 0);
    EXPECT_EQ(c_.ManagementDelete(id, 0), 0);
    EXPECT_EQ(online(id), 0);
    EXPECT_EQ(c_.ManagementDelete(id, 0), kJobNotFound);

    EXPECT_EQ(offline(purged), 1);
    // Status 5 leads the delete to the purged table in the other database; the on-line table is
    // not asked for this job.
    EXPECT_EQ(c_.ManagementDelete(purged, 5), 0);
    EXPECT_EQ(offline(purged), 0);
    EXPECT_EQ(rows_->Audits(purged), 1);
}

TEST_P(DemoJobs, jobNumbersFollowTheHighestJob)
{
    DWORD first = 0, second = 0;
    ASSERT_EQ(c_.GetJobNumber(1, &first), 0);
    ASSERT_EQ(c_.GetJobNumber(1, &second), 0);
    // kFirstPurged + kPurgedCount - 1 is the highest job id of the manifest, so a new number must
    // lie above the purged jobs too and not just above the on-line ones. The second request shows
    // that a number handed out is used up even though no job was made with it.
    EXPECT_GT(first, M::kFirstPurged + M::kPurgedCount - 1);
    EXPECT_EQ(second, first + 1);
}

// A text right-aligned in the 25 characters of an id field.
std::string Padded(const std::string& text) { return std::string(25 - std::min<size_t>(25, text.size()), ' ') + text; }

void SetText(char* field, size_t size, const std::string& text)
{
    // Clears the whole field first and copies at most size - 1 characters, so the field always
    // ends with a zero and keeps nothing of an older text. A field of 26 bytes takes 25
    // characters; longer text is cut.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

TEST_P(DemoJobs, editSetsTheMaskedColumnsOnly)
{
    const uint32_t id = J(63);  // Ready
    ASSERT_EQ(rows_->Read(id).index, 0);
    const std::string where = " FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(id);
    // Reads the columns that the case watches, edited and unedited ones together. The checks below
    // use their positions: 0 and 1 are field 3 and its leading zeros, 6 the dictator, 7 the
    // transcriptionist site, 8 field 1. A missing row throws from at().
    auto row = [&] {
        tsql::Outcome o = rows_->Run("SELECT LTRIM(RTRIM(Field3)), LZField3, Priority, Length, BackRefJobId, Flags, "
                                     "LTRIM(RTRIM(DictatorId)), TranscriptionistSite, LTRIM(RTRIM(Field1)), "
                                     "DateAgeCriticalDue" +
                                     where);
        EXPECT_TRUE(o.ok) << o.message;
        return o.results.at(0).rows.at(0);
    };
    const auto before = row();

    // The change record as the job edit fills it: field 3 "007A", a
    // priority, a length, a target time, flags and a back reference, plus a
    // dictator and a transcriptionist site whose bits are not set.
    CAudioFixedRecord change;
    change.SetJobId(id);
    change.SetCurrentAudioTableIndex(0);
    _AudioFixedRecord& r = change.GetRecord();
    // Leading zeros are kept apart from the text: "007A" travels as "7A" with a count of 2 in
    // LZField3, and both columns are checked afterwards.
    SetText(r.Field3, sizeof r.Field3, Padded("7A"));
    r.LZField3 = 2;
    r.Priority = 7;
    r.Length = 15;
    r.DateAgeCriticalDue = {2026, 12, 24, 10, 30, 0, 0};
    r.Flags = 0x4;
    r.BackRefJobId = int32_t(M::kFirstOnline);
    // These two values are in the record but not in the masks. They must not reach the row, which
    // shows that the server goes by the bits and not by which fields are filled.
    SetText(r.DictatorId, sizeof r.DictatorId, Padded("intruder"));
    r.TranscriptionistSite = 9;
    const std::string text = static_cast<const char*>(CString(change));
    // Each bit names a column to write. Later calls of this case show three of them alone: 0x4 is
    // field 1, 0x10 field 3 with its leading zeros, 0x100 the priority.
    const DWORD mask = 0x10 | 0x100 | 0x1800200 | 0x8000 | 0x80000000u, mask2 = 0x10;

    EXPECT_EQ(Other("asmith", "Typist22", "typist").ManagementAudioRecordEdit(text.c_str(), mask, mask2),
              kNoPermission);
    EXPECT_EQ(c_.ManagementAudioRecordEdit(text.c_str(), 0, 0), 0);  // nothing asked: nothing changes
    EXPECT_EQ(rows_->Audits(id), 0);
    // A copy of the same change that claims the job is Open. As with the delete, the status in the
    // record has to match the row, or the job counts as not found.
    CAudioFixedRecord wrongStatus(change);
    wrongStatus.SetCurrentAudioTableIndex(1);
    EXPECT_EQ(c_.ManagementAudioRecordEdit(CString(wrongStatus), mask, mask2), kJobNotFound);
    CServerRpcConnection& second = Other("jdoe", "Secret1", "second");
    ASSERT_EQ(second.LockAudioJobOnly(1, id, 0), 0);
    EXPECT_EQ(c_.ManagementAudioRecordEdit(text.c_str(), mask, mask2), kJobLocked);
    ASSERT_EQ(second.UnlockAudioJobOnly(1, id), 0);
    {
        // After the refusals and the edit with empty masks the row must be as it was. Both the
        // number and the bytes of each value are compared, as a column fills one or the other by
        // its type.
        const auto unchanged = row();
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(unchanged[i].i, before[i].i) << i;
            EXPECT_EQ(unchanged[i].bytes, before[i].bytes) << i;
        }
    }

    ASSERT_EQ(c_.ManagementAudioRecordEdit(text.c_str(), mask, mask2), 0);
    const auto after = row();
    EXPECT_EQ(after[0].bytes, "7A");
    EXPECT_EQ(after[1].i, 2);
    EXPECT_EQ(after[2].i, 7);
    EXPECT_EQ(after[3].i, 15);
    EXPECT_EQ(after[4].i, int64_t(M::kFirstOnline));
    EXPECT_EQ(after[5].i, 4);
    EXPECT_EQ(after[6].bytes, before[6].bytes);  // no dictator bit
    EXPECT_EQ(after[7].i, before[7].i);          // no transcriptionist-site bit
    EXPECT_EQ(after[8].bytes, before[8].bytes);  // field 1 untouched
    // The date is compared by the database itself, which avoids depending on how a date value is
    // held in the result.
    EXPECT_EQ(rows_->Count("SELECT COUNT(*)" + where + " AND DateAgeCriticalDue = '12/24/2026 10:30:00'"), 1);
    EXPECT_EQ(rows_->Count("SELECT COUNT(*) FROM SonvAudit.dbo.AuditEntries WHERE Event = 6 AND JobId = " +
                           std::to_string(id)),
              1);

    // A cleared field with its bit, and a text that holds quotes, change
    // this one row only.
    const std::string quoted = "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE Field1 LIKE '%OR%'";
    // Counted before and after because the rows are shared: the tunnel's run finds the row that
    // the TCP run has already changed. A rise of one shows that the quoted text reached this job
    // alone.
    const int64_t quotedBefore = rows_->Count(quoted);
    CAudioFixedRecord clearing;
    clearing.SetJobId(id);
    SetText(clearing.GetRecord().Field1, sizeof r.Field1, Padded("A' OR '1'='1"));
    EXPECT_EQ(c_.ManagementAudioRecordEdit(CString(clearing), 0x4 | 0x10, 0), 0);
    EXPECT_EQ(row()[8].bytes, "A' OR '1'='1");
    EXPECT_EQ(row()[0].bytes, "");
    EXPECT_EQ(row()[1].i, 0);
    EXPECT_EQ(rows_->Count(quoted), quotedBefore + 1);

    // A purged job is edited in the purged table.
    const uint32_t purged = M::kFirstPurged + 10 + (GetParam() ? 1 : 0);
    CAudioFixedRecord purgedChange;
    purgedChange.SetJobId(purged);
    // Index 5 sends the edit to the purged table, where the result is then read.
    purgedChange.SetCurrentAudioTableIndex(5);
    purgedChange.GetRecord().Priority = 250;
    ASSERT_EQ(c_.ManagementAudioRecordEdit(CString(purgedChange), 0x100, 0), 0);
    EXPECT_EQ(rows_->Count("SELECT Priority FROM SonvOffline.dbo.Aud_Purged WHERE JobId = " + std::to_string(purged)),
              250);
}

TEST_P(DemoJobs, searchesAndChecksReadTheRows)
{
    // The first interrupted jobs by id, from the rows, against what the
    // search delivers.
    tsql::Outcome o = rows_->Run("SELECT TOP 3 JobId, LTRIM(RTRIM(DictatorId)), "
                                 "ISNULL(LTRIM(RTRIM(TranscriptionistId)), ''), TranscriptionistSite FROM "
                                 "SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 2 ORDER BY JobId");
    ASSERT_TRUE(o.ok) << o.message;
    // The expected rows are read now and not taken from the seed, as earlier cases have moved jobs
    // into and out of this status. The search has to deliver them in the same order, by job id.
    ASSERT_EQ(o.results[0].rows.size(), 3u);
    _SearchBlockDef block{};
    block.Flag316 = 1;
    // The status index to search for: 2 is Interrupted, and 5 further down finds nothing, as
    // purged jobs are kept in another table.
    block.Value312 = 2;
    ASSERT_EQ(c_.InitiateJobSearch(1, &block, 0), 0);
    std::vector<unsigned char> buffer(4096);
    for (const auto& expected : o.results[0].rows) {
        ASSERT_EQ(c_.GetNextJob(1, buffer.data(), DWORD(buffer.size()), 0), 0);
        CAudioFixedRecord record(reinterpret_cast<const char*>(buffer.data()));
        EXPECT_EQ(record.GetJobId(), uint32_t(expected[0].i));
        EXPECT_EQ(record.GetCurrentAudioTableIndex(), 2);
        const _AudioFixedRecord& r = record.GetRecord();
        // The record holds the ids padded while the query trimmed them, so the check is that the
        // field contains the text and not that both are equal.
        EXPECT_EQ(std::string(r.DictatorId).find(expected[1].bytes) != std::string::npos, true) << r.DictatorId;
        EXPECT_NE(std::string(r.TranscriptionistId).find(expected[2].bytes), std::string::npos);
        EXPECT_EQ(r.TranscriptionistSite, int32_t(expected[3].i));
        EXPECT_NE(r.DateDictCreated.year, 0);
    }
    // A record does not fit in 8 bytes; the server reports that with a Win32 error and does not
    // deliver a cut record.
    EXPECT_EQ(c_.GetNextJob(1, buffer.data(), 8, 0), long(ERROR_INSUFFICIENT_BUFFER));
    // No on-line job is Purged: that search ends at once.
    block.Value312 = 5;
    // Starting a search again on the same connection replaces the one above, which was not read to
    // its end.
    ASSERT_EQ(c_.InitiateJobSearch(1, &block, 0), 0);
    EXPECT_EQ(c_.GetNextJob(1, buffer.data(), DWORD(buffer.size()), 0), kJobNotFound);

    // An interrupted job's record; a job in another status has none.
    const uint32_t interrupted = uint32_t(o.results[0].rows[1][0].i);
    ASSERT_EQ(c_.GetInterrupted(interrupted, buffer.data(), DWORD(buffer.size())), 0);
    EXPECT_EQ(CAudioFixedRecord(reinterpret_cast<const char*>(buffer.data())).GetJobId(), interrupted);
    EXPECT_EQ(c_.GetInterrupted(interrupted, buffer.data(), 8), long(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(c_.GetInterrupted(J(84), buffer.data(), DWORD(buffer.size())), kJobNotFound);  // Ready

    // rkumar of site 3 dictated Open jobs; nobody at site 1 did.
    EXPECT_EQ(c_.CheckForOpen(3, "rkumar"), 0);
    EXPECT_EQ(c_.CheckForOpen(3, Padded("rkumar").c_str()), 0);
    // This check answers 0 when there is an Open job and 1 when there is none, unlike
    // CheckForInterrupted, which reports an empty result with kNoMoreJobs.
    EXPECT_EQ(c_.CheckForOpen(1, "rkumar"), 1);
    EXPECT_EQ(c_.CheckForOpen(3, "nobody' OR '1'='1"), 1);
}

TEST_P(DemoJobs, accessionNumberChangesAreRows)
{
    const uint32_t id = J(280);  // a Ready RIS job with one number
    const std::string own = "ACC-" + std::to_string(id);
    auto rowCount = [&] {
        return rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " + std::to_string(id));
    };
    // Two procedures read the same numbers: the RIS call when `ris` is true, else AccessionNumbers
    // with operation 0. The loop stops at the array's capacity as well as at the count, so a wrong
    // count cannot lead past the array.
    auto numbers = [&](bool ris) {
        _AccessionNumberList list{};
        LONG status = -1;
        EXPECT_EQ(ris ? c_.RISIGetAccessionNumbers(id, 0, &list, &status) : c_.AccessionNumbers(0, id, &list, 0), 0);
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.Count && i < ZAV_MAX_ACCESSION_NUMBERS; ++i) out.push_back(list.AccessionNumber[i]);
        return out;
    };
    ASSERT_EQ(rowCount(), 1);

    _RISReportData report{};
    LONG count = 0;
    EXPECT_EQ(Other("asmith", "Typist22", "typist").RISIAddAccessionNumber(id, "ACC-NEW-1", &report, &count),
              kNoPermission);
    EXPECT_EQ(c_.RISIAddAccessionNumber(J(281), "ACC-NEW-1", &report, &count), kNotRisJob);
    // The number has 30 characters and the field holds 25 and a zero. It has to be refused as a
    // whole: a cut number would name something else.
    EXPECT_EQ(c_.RISIAddAccessionNumber(id, "ACC-MUCH-TOO-LONG-FOR-A-NUMBER", &report, &count),
              long(kInvalidParameter));
    ASSERT_EQ(c_.RISIAddAccessionNumber(id, "ACC-NEW-1", &report, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(report.Value0, int32_t(id));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(numbers(true), (std::vector<std::string>{own, "ACC-NEW-1"}));
    _RISIJobIdList jobs[10] = {};
    LONG found = 0, extra = 0;
    ASSERT_EQ(c_.RISIGetJobNumber("ACC-NEW-1", 10, jobs, &found, &extra), 0);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(jobs[0].JobId, int32_t(id));

    LONG ris = -1;
    EXPECT_EQ(c_.RISIRescindAccessionNumber(id, "ACC-NEW-1", &ris), 0);
    // Taking the same number back a second time finds no row, which shows that the first call
    // removed it. The job's own number stays.
    EXPECT_EQ(c_.RISIRescindAccessionNumber(id, "ACC-NEW-1", &ris), kAccessionNotFound);
    EXPECT_EQ(rowCount(), 1);

    // Operation 1 replaces the job's numbers by the list's.
    _AccessionNumberList replace{};
    const std::vector<std::string> wanted = {"R-1", "R-2", "X' OR '1'='1"};
    for (size_t i = 0; i < wanted.size(); ++i) SetText(replace.AccessionNumber[i], 26, wanted[i]);
    replace.Count = int32_t(wanted.size());
    EXPECT_EQ(Other("asmith", "Typist22", "typist2").AccessionNumbers(1, id, &replace, 0), kNoPermission);
    // The list replaces the old numbers and does not add to them: the job had one number, and
    // afterwards there are the three of the list, without the old one.
    ASSERT_EQ(c_.AccessionNumbers(1, id, &replace, 0), 0);
    EXPECT_EQ(numbers(false), wanted);
    EXPECT_EQ(rowCount(), 3);
    // A count beyond what the server accepts is refused before the old numbers are removed; the
    // three rows must survive.
    replace.Count = 19;
    EXPECT_EQ(c_.AccessionNumbers(1, id, &replace, 0), long(kInvalidParameter));
    EXPECT_EQ(rowCount(), 3);
    // Three entries: the added number, the one taken back and the replaced list. The refused calls
    // and the second attempt to take back a number leave none.
    EXPECT_EQ(rows_->Count("SELECT COUNT(*) FROM SonvAudit.dbo.AuditEntries WHERE Event = 7 AND JobId = " +
                           std::to_string(id)),
              3);
}

TEST_P(DemoJobs, checkoutsCountTheLockRowsAndObjectLocksLeaveThemAlone)
{
    DWORD before = 0, after = 0;
    ASSERT_EQ(c_.CountCurrentCheckouts(1, "jdoe", 0, &before), 0);
    // The user's count is compared with the distinct jobs of the whole lock table, which holds
    // because no other user has locks at this point. From there on the case needs only the
    // difference of one.
    EXPECT_EQ(int64_t(before), rows_->Count("SELECT COUNT(DISTINCT JobId) FROM SonvOnline.dbo.LockList"));
    ASSERT_EQ(c_.LockAudioJobOnly(1, J(91), 0), 0);
    ASSERT_EQ(c_.CountCurrentCheckouts(1, "jdoe", 0, &after), 0);
    EXPECT_EQ(after, before + 1);
    ASSERT_EQ(c_.CountCurrentCheckouts(1, "asmith", 0, &after), 0);
    EXPECT_EQ(after, 0u);

    // A report lock is the server's own: the job locks stay as they are.
    const int64_t jobLocks = rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.LockList");
    char holder[120] = {};
    const LONG report = GetParam() ? 11 : 10;
    ASSERT_EQ(c_.LockGenericObject(0, report, 1, holder, sizeof holder), 0);
    EXPECT_EQ(rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.LockList"), jobLocks);
    std::vector<_ExportableLockedObjectInfo> objects(20);
    DWORD n = 0;
    ASSERT_EQ(c_.RetrieveLockedObjectList(objects.data(), DWORD(objects.size()), &n), 0);
    // The server's object locks are shared by both runs, so exactly one object here also means
    // that the report of the other transport is no longer locked.
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(objects[0].ObjectId, report);
    EXPECT_EQ(c_.LockGenericObject(0, report, 2, nullptr, 0), 0);
    ASSERT_EQ(c_.ChangeJobStatus(29, 1, JobText(J(91), 0).c_str(), "", 0), 0);
}

TEST_P(DemoJobs, openJobsDeletionAudioFileAndRelatedDocumentActOnTheRows)
{
    // The Open jobs of one dictator (mlee over TCP, cdavis through the
    // tunnel), one of them held by another session.
    const std::string dictator = GetParam() ? "cdavis" : "mlee";
    const std::string open = "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 1 AND "
                             "LTRIM(DictatorId) = '" + dictator + "'";
    const int64_t count = rows_->Count(open);
    // Makes sure the deletion has many jobs to work on. The dictator differs by transport because
    // the first run would leave nothing for the second.
    ASSERT_GT(count, 10);
    const uint32_t held = uint32_t(rows_->Count("SELECT MIN(JobId) FROM SonvOnline.dbo.Aud_Online WHERE "
                                                "CurrentAudioTableIndex = 1 AND LTRIM(DictatorId) = '" +
                                                dictator + "'"));
    CServerRpcConnection& second = Other("jdoe", "Secret1", "second");
    ASSERT_EQ(second.LockAudioJobOnly(1, held, 0), 0);
    EXPECT_EQ(Other("asmith", "Typist22", "typist").DeleteOpen(1, dictator.c_str(), "", 0), kNoPermission);
    EXPECT_EQ(rows_->Count(open), count);
    // The call succeeds although one job is held: locked jobs are passed over and stay Open. A
    // second call then finds only the held job and answers kJobNotFound, as nothing was deleted.
    ASSERT_EQ(c_.DeleteOpen(1, dictator.c_str(), "", 0), 0);
    EXPECT_EQ(rows_->Count(open), 1);
    EXPECT_EQ(rows_->Read(held).index, 1);
    EXPECT_EQ(c_.DeleteOpen(1, dictator.c_str(), "", 0), kJobNotFound);
    ASSERT_EQ(second.UnlockAudioJobOnly(1, held), 0);

    // The audio file name: only a file of the audio folder.
    const uint32_t id = J(98);
    auto audioName = [&] {
        tsql::Outcome o =
            rows_->Run("SELECT RTRIM(AudioFilePath) FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(id));
        return o.ok ? o.results.at(0).rows.at(0).at(0).bytes : std::string("?");
    };
    const std::string own = audioName();
    // A name that leads out of the folder, a file that does not exist, no name at all and an
    // absolute path. Each must be refused and the stored name stay, which is compared after the
    // loop.
    for (const std::string bad : {"../db/SonvOnline.db", "NOFILE.WAV", "", "/etc/passwd"}) {
        EXPECT_EQ(c_.SetAudioFilePath(id, bad.c_str()), long(kInvalidParameter)) << bad;
    }
    EXPECT_EQ(audioName(), own);
    ASSERT_EQ(c_.SetAudioFilePath(id, DemoAudioName(M::kNotesJob).c_str()), 0);
    EXPECT_EQ(audioName(), DemoAudioName(M::kNotesJob));

    // No demo job has a related document; the answer carries the status.
    _RelatedDocumentInfoBlock info{9, 9};
    // The block starts with 9 in both members, so the 0 and the status must have been written by
    // the call. The status is compared with the row as it is now, since the first case changes
    // this job from Transferred to Ready.
    ASSERT_EQ(c_.GetRelatedDocumentInfo(J(4), &info), 0);
    EXPECT_EQ(info.Value0, 0);
    EXPECT_EQ(info.Value1, rows_->Read(J(4)).index);
    EXPECT_EQ(c_.GetRelatedDocumentInfo(999999, &info), kJobNotFound);
}

// Sticky notes travel through the database channel as the job list reads
// and writes them: the seeded notes read back whole, and over TCP a new
// note is a row (the tunnel carries no text writes).
TEST_P(DemoJobs, stickyNotesAreRowsOfTheDatabaseChannel)
{
    // The table classes work over the connection that `c_` has already logged on, so the notes
    // take the same transport as the other calls of the case.
    CDBRPCPool pool(&c_, 2, 15);
    pool.SetErrorOptions(0);
    const uint32_t noted = M::kFirstOnline + 2 * M::kNoteEvery;
    {
        CDBConnection sel(&pool);
        CStickyNoteTable notes;
        const std::string where = " WHERE JobId = " + std::to_string(noted) + " ";
        notes.SetWhere(where.c_str());
        long size = -1;
        // The returned buffer belongs to the caller and is released with std::free below. Its
        // length comes in `size`, and the text is built from that and not from a terminating zero.
        void* back = notes.ReadBLOB(&sel, 0, &size);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(back), size_t(size)),
                  "Call the ward about job " + std::to_string(noted));
        std::free(back);
    }
    if (GetParam()) return;
    const uint32_t id = J(113);
    ASSERT_EQ(rows_->Count("SELECT COUNT(*) FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id)), 0);
    // The connection of the reading part has ended with its block; writing needs two on the same
    // pool, one to select the row and one to write into it.
    CDBConnection sel(&pool), wr(&pool);
    CStickyNoteTable notes;
    _StickyNoteFixedRecord r{};
    r.JobId = id;
    // The row must exist before the text can be written: WriteBLOB finds it through the WHERE
    // clause and fills its note. Both calls answer 1 here.
    ASSERT_EQ(notes.Insert(&sel, &r), 1);
    const std::string note = "Dr. O'Neill's patient: urgent";
    const std::string where = " WHERE JobId = " + std::to_string(id) + " ";
    ASSERT_EQ(notes.WriteBLOB(&sel, &wr, where.c_str(), note.data(), long(note.size())), 1);
    tsql::Outcome o = rows_->Run("SELECT NoteBlob FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id));
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_EQ(o.results[0].rows.size(), 1u);
    EXPECT_EQ(o.results[0].rows[0][0].bytes, note);
}

// Gives the runs readable names, such as the ending /tcp or /tunnel, in place of a number.
// GoogleTest accepts only letters, digits and underscores in them.
std::string TransportName(const ::testing::TestParamInfo<bool>& param) { return param.param ? "tunnel" : "tcp"; }

INSTANTIATE_TEST_SUITE_P(Transports, DemoJobs, ::testing::Values(false, true), TransportName);

// The demonstration world's rows against its manifest.
TEST(DemoWorld, rowsMatchTheManifest)
{
    Server server;
    // The child inherits the variable when it starts. It is removed again before the result is
    // checked, so that a failed start does not leave it set for the servers of later tests.
    setenv("ZAV_TESTSERVER_DEMO_PASSWORD", "Demo-4711", 1);
    const bool started = server.Start("zav-tsdemo-", {"--seed", "demo"});
    unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
    ASSERT_TRUE(started);
    Rows rows(server.dbDir);
    // demo.sql: three users (one with a quote), two reports with their
    // privileges, a duplicate id-field match; demo_reports.sql: eight reports
    // and five privilege rows; demo_selection.sql: two users whose ids are
    // stored padded; demo_transcriptionists.sql: six users of the
    // transcriptionist chooser.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.VoiceUserBio"), 7 + 3 + 2 + 6);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.VoiceUserBio WHERE UserId = 'o''neill'"), 1);
    EXPECT_EQ(rows.Count("SELECT AdminGroupPointer FROM SonvUserConfig.dbo.VoiceUserBio WHERE UserId = 'demo'"), 1);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.Report"), 9 + 2 + 8);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.ReportPrivilegeMap"), 2 + 2 + 5);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.IdFieldMatch WHERE FieldNumber = 1 AND "
                         "LTRIM(FieldMatchValue) = '1000200'"),
              2);
    // The demo user's own profile at its site, with a keypad of its own for
    // every role.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.VoiceUserProfile WHERE ProfileName = 'demo'"), 1);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.Keypad WHERE Name = 'demo'"), 5);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.VoiceUserBio b, SonvUserConfig.dbo.VoiceUserProfile "
                         "p WHERE b.UserId = 'demo' AND p.UniqueId = b.Profile1 AND p.ProfileName = 'demo' AND "
                         "p.IsPersonalized = 1 AND p.SitePointer = b.Site"),
              1);
    // Counts along with the list of roles: the dictation keypad has type 0, the validation keypad
    // type 4. The order of the names below is therefore part of the check.
    int type = 0;
    for (const char* role : {"DicKeypad", "TrnKeypad", "RevKeypad", "EdiKeypad", "ValKeypad"}) {
        EXPECT_EQ(rows.Count(std::string("SELECT COUNT(*) FROM SonvUserConfig.dbo.VoiceUserProfile p, "
                                         "SonvUserConfig.dbo.Keypad k WHERE p.ProfileName = 'demo' AND k.UniqueId = p.") +
                             role + " AND k.Name = 'demo' AND k.P_Site = 1 AND k.Type = " + std::to_string(type++)),
                  1)
            << role;
    }
    for (int visibility : {0, 1, 2})
        EXPECT_GE(rows.Count("SELECT COUNT(*) FROM SonvUserConfig.dbo.Site WHERE VisibilityFlag = " +
                             std::to_string(visibility)),
                  1);

    // The demo user logs on and holds the job-work right.
    CServerRpcConnection c;
    ASSERT_EQ(ConnectToTestServer(c, server.process, false), 0);
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-demo", "HOST", "demo", 3, 1, &token), 0);
    ASSERT_EQ(c.VerifyLogonClientUser("demo", "Demo-4711"), 0);
    EXPECT_EQ(c.LockAudioJobOnly(1, M::kFirstOnline, 0), 0);
    EXPECT_EQ(rows.Locks(M::kFirstOnline), 1);
    c.FreeBinding();

    // The sample seed's 320 on-line and 60 purged jobs, then the manifest's.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online"), 320 + M::kOnlineCount);
    // The sample seed's rows stay beside those of the manifest, so the totals are sums. Checks of
    // the generated on-line jobs alone use JobId >= 20001 to leave the sample out.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOffline.dbo.Aud_Purged"), 60 + M::kPurgedCount);
    // The flag value 512 marks the RIS jobs, one in every kRisEvery. Each of them has an accession
    // number of its own, and two share a further one, which is the 2 in the next count.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE Flags = 512"),
              M::kOnlineCount / M::kRisEvery);
    // demo_selection.sql: twelve jobs of one accession number.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.AccessionNumber"), M::kOnlineCount / M::kRisEvery + 2 + 12);
    // demo_admin.sql: five reviews of jobs 22950 and 22951.
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.ReviewAccesses"), M::kOnlineCount / M::kReviewedEvery + 5);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.StickyNote"), M::kOnlineCount / M::kNoteEvery);
    {
        tsql::Outcome o = rows.Run("SELECT NoteBlob FROM SonvOnline.dbo.StickyNote WHERE JobId = " +
                                   std::to_string(M::kFirstOnline + M::kNoteEvery));
        ASSERT_TRUE(o.ok) << o.message;
        ASSERT_EQ(o.results[0].rows.size(), 1u);
        EXPECT_EQ(o.results[0].rows[0][0].bytes, "Call the ward about job " + std::to_string(M::kFirstOnline + M::kNoteEvery));
    }
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE TranscriptionistId LIKE '%o''neill'"),
              rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId >= 20001 AND "
                         "TranscriptionistSite = 4"));
    // Seven statuses are dealt out in turn; 5 is absent because purged jobs have their own table.
    // The generated number of jobs leaves a remainder of 4 when divided by 7, so the first four
    // statuses have one job more than the others. Changing kOnlineCount in the manifest may call
    // for another condition here.
    for (uint8_t index : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId >= 20001 AND "
                             "CurrentAudioTableIndex = " +
                             std::to_string(index)),
                  M::kOnlineCount / 7 + (index == 0 || index == 1 || index == 2 || index == 3 ? 1 : 0))
            << int(index);
    // Every generated on-line job has its audio.
    for (uint32_t id : {M::kFirstOnline, M::kExactBlockJob, M::kNotesJob, M::kFirstOnline + M::kOnlineCount - 1})
        EXPECT_FALSE(ReadFile(server.dbDir + "/audio/" + DemoAudioName(id)).empty()) << id;
    EXPECT_EQ(ReadFile(server.dbDir + "/audio/" + DemoAudioName(M::kExactBlockJob)).size(), 65536u);
}

// bench:N, with the switches of the time-zone and job-number requests and
// of a stalled procedure.
TEST(BenchWorld, jobsAndTheRequestSwitches)
{
    Server server;
    ASSERT_TRUE(server.Start("zav-tsbench-", {"--seed", "bench:250", "--job-fault", "time-zone=-5", "--job-fault",
                                              "job-number=-9", "--job-fault", "stall=300"}));
    Rows rows(server.dbDir);
    EXPECT_EQ(rows.Count("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId >= 100001"), 250);
    // Together with the count of 250 this fixes the ids: 250 jobs from 100001 on with 100250 as
    // the highest leave no gap.
    EXPECT_EQ(rows.Count("SELECT MAX(JobId) FROM SonvOnline.dbo.Aud_Online"), 100250);

    CServerRpcConnection c;
    ASSERT_EQ(ConnectToTestServer(c, server.process, false), 0);
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-bench", "HOST", "jdoe", 3, 1, &token), 0);
    ASSERT_EQ(c.VerifyLogonClientUser("jdoe", "Secret1"), 0);
    LONG bias = 0;
    // The value given to the switch comes back as the call's result; `bias` is not looked at. The
    // job-number request below works the same way.
    EXPECT_EQ(c.GetServerTZBias(&bias), -5);
    DWORD number = 0;
    EXPECT_EQ(c.GetJobNumber(1, &number), -9);
    // Measured with the steady clock, so a change of the system time does not matter. Only the
    // lower limit is checked: a slow machine may take longer than the 300 ms of the switch without
    // failing.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.HasJobBeenReviewed(100001), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    c.FreeBinding();
}

TEST(BenchWorld, badManifestNamesAreRefused)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("zav-tsbad-"));
    // Zero jobs, a count that is no number and a missing count. Each has to end the program by
    // itself with code 1 and a message that names the form, within the 20 seconds given.
    for (const char* seed : {"bench:0", "bench:x", "bench:"}) {
        std::string output, errors;
        EXPECT_EQ(RunProgram({ZAV_TESTSERVER_PATH, "--port", "0", "--db-dir", folder.path() + "/" + seed, "--seed",
                              seed},
                             20000, &output, &errors),
                  1)
            << seed;
        EXPECT_NE(errors.find("bench:N needs N"), std::string::npos) << errors;
    }
    std::string output, errors;
    // An unknown switch name is an error of the command line and ends with code 2, apart from the
    // 1 of a seed that cannot be built.
    EXPECT_EQ(RunProgram({ZAV_TESTSERVER_PATH, "--job-fault", "nonsense=1"}, 20000, &output, &errors), 2);
}

}  // namespace

// The job-list dialogs against the testserver program: the rights record
// carries the user's site row, and the transcriptionist chooser, the
// transfer validation queue and skipped jobs open from it show the sites
// the row's visibility gives (2 every site, 1 the listed ones); the voice
// login refused past its width without a statement; the external job's
// server failures (--job-fault), which keep the dialog open and create
// nothing, and a status change whose answer was lost, which may have
// created the job: said so, and a retry asks for a new job number.
#include <gtest/gtest.h>

#include "audio/job_record.h"
#include "common/tmv_error.h"
#include "joblist/djt_validation_query.h"
#include "joblist/external_job.h"
#include "joblist/quillet_sites.h"
#include "joblist/skipped_jobs_query.h"
#include "joblist/transcriptionist_search.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Used twice, for the server's environment and for the logon in SetUp; both have to agree.
constexpr const char* kDemoPassword = "Dialogs2-Demo-51";

// Converts the site part of the rights record into the form LoadSiteComboEntries takes. Members
// not copied stay zero from the memset, and the visibility is narrowed to one byte.
_SiteFixedRecord SiteOf(const _SonvaleSecurityRecord& record)
{
    _SiteFixedRecord site;
    std::memset(&site, 0, sizeof site);
    site.UniqueId = record.Site.UniqueId;
    std::memcpy(site.Id, record.Site.Id, sizeof site.Id);
    std::memcpy(site.Name, record.Site.Name, sizeof site.Name);
    site.VisibilityFlag = uint8_t(record.Site.VisibilityFlag);
    return site;
}

// One server serves all tests of this suite, while every test makes its own connection and logon.
// A test that changes the database therefore has to put it back.
class RightsSite : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        // Set only while the server starts, so that the child process inherits it and later ones
        // do not.
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kDemoPassword, 1);
        const bool started = StartServer("zav-jobdialogs2-rights-", options);
        // Comes before the assertion, because a failing ASSERT_TRUE returns at once and would
        // leave the variable set.
        unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
        ASSERT_TRUE(started);
    }
    void SetUp() override
    {
        ExecServerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only; without this test the
        // code would go on to use a server that may not be running.
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-dialogs2", "HOST", "demo", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("demo", kDemoPassword), 0);
    }
    void TearDown() override
    {
        // Runs even when SetUp failed. The binding is released before the base class does its own
        // teardown.
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }
    // Asks the server anew on every call, so a change of the site row shows up in the next record.
    // It uses EXPECT_EQ because a fatal assertion cannot stand in a function that returns a value;
    // on failure the caller gets whatever the call left in the zeroed record.
    _SonvaleSecurityRecord Record()
    {
        _SonvaleSecurityRecord r;
        std::memset(&r, 0, sizeof r);
        EXPECT_EQ(rpc_.GetSonvaleSecurityRecord("", "demo", &r), 0);
        return r;
    }
    long Scalar(const std::string& sql) { return SelectNumber(pool(), sql); }
    // Goes the way the list does: the record's site and visibility give the visible sites, and
    // these limit the search.
    size_t SkippedRows(const _SonvaleSecurityRecord& r)
    {
        const SkippedJobsUserSite site{r.Site.UniqueId, static_cast<unsigned char>(r.Site.VisibilityFlag)};
        return RunSkippedJobsSearch(pool(), "", LoadSkippedJobsVisibleSites(pool(), site)).size();
    }
    size_t ValidationRows(const _SonvaleSecurityRecord& r)
    {
        return LoadDJTValidationQueue(pool(), r.Site.UniqueId, static_cast<unsigned char>(r.Site.VisibilityFlag)).size();
    }

    CServerRpcConnection rpc_;
};

// A skipped-jobs search whose select fails says so under the list: a
// failure never reads as "Records Matched: 0".
class SkippedJobsFault : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo", "--db-fault", "SonvAudit.dbo.AuditEntries"};
        ASSERT_TRUE(StartServer("zav-jobdialogs2-skipped-", options));
    }
};

TEST_F(SkippedJobsFault, aFailedSearchIsMarkedPartial)
{
    // Starts as false, so the search itself has to report the failure; an empty result alone does
    // not tell it from a search without matches.
    bool failed = false;
    EXPECT_TRUE(RunSkippedJobsSearch(pool(), "", {1, 2, 3}, &failed).empty());
    EXPECT_TRUE(failed);
    EXPECT_STREQ(SkippedJobsCountText(0, failed).GetString(), "Records Matched: 0 (partial/cancelled)");
}

TEST_F(RightsSite, theRecordCarriesTheSiteRowAndItsVisibilityOpensTheLists)
{
    // Visibility 2: the user's site row as the database holds it.
    _SonvaleSecurityRecord r = Record();
    // The pattern accepts anything in front of the name, such as padding.
    const long site = Scalar("SELECT Site FROM SonvUserConfig.dbo.VoiceUserBio WHERE UserId LIKE '%demo'");
    ASSERT_GT(site, 0);
    EXPECT_EQ(r.Site.UniqueId, site);
    EXPECT_STREQ(r.Site.Id, "MAIN");
    EXPECT_STREQ(r.Site.Name, "Main Hospital");
    EXPECT_EQ(int(r.Site.VisibilityFlag), 2);
    std::vector<SiteComboEntry> entries = LoadSiteComboEntries(SiteOf(r), pool());
    EXPECT_EQ(long(entries.size()), Scalar("SELECT COUNT(*) FROM SonvUserConfig.dbo.Site"));
    bool named = false;
    // An entry reads as the site's id, a colon and its name.
    for (const SiteComboEntry& e : entries) named = named || e.text == "MAIN: Main Hospital";
    EXPECT_TRUE(named);
    // Every waiting transfer and every skipped record, as a site that sees
    // every site is shown them.
    const size_t allValidation = LoadDJTValidationQueue(pool(), r.Site.UniqueId, 2).size();
    // Visibility 0 is the contrast: since it yields fewer rows, the match with visibility 2 above
    // it shows that the flag was really passed on.
    const size_t ownValidation = LoadDJTValidationQueue(pool(), r.Site.UniqueId, 0).size();
    EXPECT_EQ(ValidationRows(r), allValidation);
    EXPECT_EQ(allValidation, 4u);
    EXPECT_LT(ownValidation, allValidation);
    EXPECT_EQ(SkippedRows(r), 4u);
    // Starts as true, so the search must clear it on success and not merely leave it alone.
    bool failed = true;
    RunSkippedJobsSearch(pool(), "", LoadSkippedJobsVisibleSites(pool(), {r.Site.UniqueId, 2}), &failed);
    EXPECT_FALSE(failed);
    EXPECT_STREQ(SkippedJobsCountText(4, failed).GetString(), "Records Matched: 4");
    EXPECT_LT(RunSkippedJobsSearch(pool(), "", LoadSkippedJobsVisibleSites(pool(), {r.Site.UniqueId, 0})).size(), 4u);

    // Visibility 1: the sites listed for the user's site (itself and NORTH).
    const long north = Scalar("SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE Id = 'NORTH'");
    ASSERT_GT(north, 0);
    {
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "UPDATE SonvUserConfig.dbo.Site SET VisibilityFlag = 1 WHERE UniqueId = " + std::to_string(site)), 1);
        // The user's own site needs a row like any other; the list is taken as it stands.
        for (long seen : {site, north})
            ASSERT_EQ(RunText(c, "INSERT INTO SonvUserConfig.dbo.SiteVisibility (P_Site, P_CanSeeSite) VALUES (" +
                                     std::to_string(site) + ", " + std::to_string(seen) + ")"),
                      1);
    }
    // The old record still says 2. The visibility travels inside it, so it has to be fetched again
    // after the update.
    r = Record();
    EXPECT_EQ(int(r.Site.VisibilityFlag), 1);
    entries = LoadSiteComboEntries(SiteOf(r), pool());
    // Sets, because only which sites appear matters, not their order.
    std::set<DWORD> shown, listed;
    for (const SiteComboEntry& e : entries) shown.insert(e.uniqueId);
    {
        CDBConnection c(pool());
        // The table object only lends its machinery: the statement is replaced by
        // SetSpecialSelect, and the integer bound to JobId receives P_CanSeeSite.
        CKPXSQLTable t(GlobalTableNames[DB_Aud_Online], AudioFixedRecordTable);
        int32_t id = 0;
        t.SetSelect(0, AudioCol::JobId, &id);
        t.SetSpecialSelect(("SELECT P_CanSeeSite FROM SonvUserConfig.dbo.SiteVisibility WHERE P_Site = " + std::to_string(site)).c_str());
        ASSERT_EQ(t.ExecuteSelect(c), 1);
        while (t.SelectNext(c) == KPXSQL_ROW) listed.insert(DWORD(id));
        c.Cancel();
    }
    // Checked first, so that the comparison after it cannot pass with two empty sets.
    EXPECT_EQ(listed, (std::set<DWORD>{DWORD(site), DWORD(north)}));
    EXPECT_EQ(shown, listed);
    // An explicit 1 against the record's own flag: equal counts show that the list is opened with
    // the visibility the server now reports.
    EXPECT_EQ(ValidationRows(r), LoadDJTValidationQueue(pool(), r.Site.UniqueId, 1).size());
    EXPECT_EQ(SkippedRows(r), RunSkippedJobsSearch(pool(), "", LoadSkippedJobsVisibleSites(pool(), {r.Site.UniqueId, 1})).size());
    {
        // Puts the shared database back to visibility 2 without listed sites for the tests that
        // follow.
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "UPDATE SonvUserConfig.dbo.Site SET VisibilityFlag = 2 WHERE UniqueId = " + std::to_string(site)), 1);
        // The 1 from RunText is no row count: two rows were inserted for this site, and deleting
        // them is expected to give 1 as well.
        ASSERT_EQ(RunText(c, "DELETE FROM SonvUserConfig.dbo.SiteVisibility WHERE P_Site = " + std::to_string(site)), 1);
    }
}

TEST_F(RightsSite, aVoiceLoginPastItsWidthIsRefusedWithoutAStatement)
{
    std::vector<_VoiceUserBioFixedRecord> rows;
    TranscriptionistSearch s;
    // Exactly as long as allowed. This search must go through, which places the limit between this
    // length and one more.
    s.voiceLogin = CString(std::string(TRANSCRIPTIONIST_LOGIN_CHARS, '7').c_str());
    EXPECT_EQ(SearchTranscriptionists(pool(), s, rows), 1);
    // Taken after the accepted search, so its statements are not counted against the refused one.
    const size_t mark = server_->LogLines();
    s.voiceLogin += "7";
    // Puts a row in beforehand, so that the empty vector below shows the refusal clears old
    // results.
    rows.resize(1);
    EXPECT_EQ(SearchTranscriptionists(pool(), s, rows), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(server_->Operations(mark).empty());
}

// The external job's Create on servers with a failure switch each.
class ExternalJobFaults : public ExecServerTest {
protected:
    // Called from the SetUpTestSuite of each derived fixture, so each fault gets a server of its
    // own and the faults do not mix.
    static void Start(const std::vector<std::string>& extra)
    {
        ExecServerOptions options;
        options.seed = true;
        options.extra = extra;
        ASSERT_TRUE(StartServer("zav-jobdialogs2-extjob-", options));
    }
    void SetUp() override
    {
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-dialogs2", "HOST", "jdoe", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("jdoe", "Secret1"), 0);
    }
    void TearDown() override
    {
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }
    long Jobs() { return SelectNumber(pool(), "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online"); }
    long JobsWithId(DWORD id)
    {
        return SelectNumber(pool(), "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(id));
    }
    // Input that passes the dialog's own checks, so that a failure in these tests comes from the
    // server's fault.
    static ExternalJobInput Filled()
    {
        ExternalJobInput in;
        in.dictatorSiteSelected = true;
        in.dictatorSite = 1;
        in.dictatorUserId = "0042";
        in.dateCreated = "12/19/2026 10:15";
        in.dateClosed = "12/19/2026 10:20";
        in.length = "75";
        return in;
    }

    CServerRpcConnection rpc_;
    ScopedMessageBoxRecorder boxes_;
};

class ExternalJobWithoutTimeZone : public ExternalJobFaults {
protected:
    // The number after the equals sign is the status the caller sees, here in timeZoneStatus.
    static void SetUpTestSuite() { Start({"--job-fault", "time-zone=-9"}); }
};
class ExternalJobWithoutNumber : public ExternalJobFaults {
protected:
    static void SetUpTestSuite() { Start({"--job-fault", "job-number=-122"}); }
};
class ExternalJobLostReply : public ExternalJobFaults {
protected:
    // Only the first change loses its answer; the retry on the same server succeeds.
    static void SetUpTestSuite() { Start({"--job-fault", "lost-reply=1722"}); }
};

// Each failure: the dialog stays open, its values as typed, no job row,
// and the box names the step and the server's status in words.
void ExpectStaysOpen(const ExternalJobResult& r, const ScopedMessageBoxRecorder& boxes, const char* begins,
                     long status)
{
    EXPECT_FALSE(r.close);
    // These faults strike before the job is created, so the message must not suggest that one may
    // exist.
    EXPECT_FALSE(r.mayExist);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const CString text = boxes.Calls()[0].text;
    // Position 0 means the text begins with the step that failed, not merely that it mentions it.
    EXPECT_EQ(text.Find(begins), 0) << text.GetString();
    CString words;
    // Built from the same lookup the message uses, followed by the number: status -9 must end in
    // "(status -9).".
    words.Format("%s (status %ld).", CTMVError::GetErrorMessage(int(status)).GetString(), status);
    EXPECT_NE(text.Find(words), -1) << text.GetString();
    EXPECT_NE(text.Find("the values you entered are kept"), -1) << text.GetString();
    // The lookup's text is accepted above whatever it says, so this rules out a message that calls
    // the status undefined.
    EXPECT_EQ(text.Find("Undefined"), -1);
}

TEST_F(ExternalJobWithoutTimeZone, staysOpenAndCreatesNothing)
{
    // Counted before the attempt, as the seeded database may already hold jobs.
    const long before = Jobs();
    ExternalJobResult r;
    CreateExternalJob(Filled(), &rpc_, {}, r);
    EXPECT_EQ(r.timeZoneStatus, -9);
    ExpectStaysOpen(r, boxes_, "The server did not give its time zone: ", -9);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Jobs(), before);
}

TEST_F(ExternalJobWithoutNumber, staysOpenAndCreatesNothing)
{
    const long before = Jobs();
    ExternalJobResult r;
    CreateExternalJob(Filled(), &rpc_, {}, r);
    EXPECT_EQ(r.jobNumberStatus, -122);
    ExpectStaysOpen(r, boxes_, "The server gave no new job number: ", -122);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Jobs(), before);
}

TEST_F(ExternalJobLostReply, theJobMayExistAndARetryAsksANewNumber)
{
    // The base for the final count: one job from the lost answer and one from the retry make two
    // more.
    const long before = Jobs();
    ExternalJobResult first;
    CreateExternalJob(Filled(), &rpc_, {}, first);
    EXPECT_FALSE(first.close);
    EXPECT_TRUE(first.mayExist);
    EXPECT_EQ(first.changeStatus, 1722);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.Find("The connection to the server failed while the job was being created"), 0)
        << boxes_.Calls()[0].text.GetString();
    EXPECT_NE(boxes_.Calls()[0].text.Find("The job may exist on the server"), -1);
    // It does: the server made it before its answer was lost.
    const DWORD firstId = first.record.JobId;
    // Even after the failure the record carries the number that was asked for; with 0 the lookup
    // by id would mean nothing.
    ASSERT_NE(firstId, 0u);
    EXPECT_EQ(JobsWithId(firstId), 1);
    // Create again: a new number, never the old one, and one more job.
    boxes_.Clear();
    // A fresh result with the same input, so the new number cannot be a remnant of the first
    // attempt.
    ExternalJobResult retry;
    CreateExternalJob(Filled(), &rpc_, {}, retry);
    EXPECT_TRUE(retry.close);
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_NE(DWORD(retry.record.JobId), firstId);
    EXPECT_EQ(JobsWithId(retry.record.JobId), 1);
    EXPECT_EQ(Jobs(), before + 2);
}

}  // namespace

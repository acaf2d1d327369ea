// The external job's Create against the testserver program (sample seed,
// jobs in its database): the job made with status change 26 and, signed
// off, with 36, each read back from its row; the refusals before and after
// the job number; a refused status change shown with the dialog kept open;
// and the time-zone and job-number failure switches, which create nothing.
#include <gtest/gtest.h>

#include "audio/job_record.h"
#include "common/tmv_error.h"
#include "support/exec_support.h"
#include "dbclient/job_record_ops.h"
#include "joblist/external_job.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Strips the blanks in front only; trailing ones stay and would fail a comparison. A field of
// nothing but blanks gives an empty string, which is how a transcriptionist that was never entered
// shows up in the tests below.
std::string Unpadded(const char* field)
{
    std::string s(field);
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The seconds must be 0, whatever was typed: "10:15:59" has to arrive as 10:15:00. The expected
// hour is the entered hour plus the 300 minutes of bias, so callers pass 15 for an entered 10.
void ExpectTime(_qdTIMESTAMP_STRUCT t, int y, int mo, int d, int h, int mi)
{
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, 0);
}

// One server per fixture class, started with the fixture's switches.
class ExternalJobServer : public ExecServerTest {
protected:
    // Hides the base class's function of the same name, so the call inside must be qualified to
    // reach it. It is static because SetUpTestSuite, which calls it, runs before any fixture
    // object exists.
    static void StartServer(const std::vector<std::string>& extra)
    {
        ExecServerOptions options;
        options.seed = true;
        options.extra = extra;
        ASSERT_TRUE(ExecServerTest::StartServer("zav-extjob-", options));
    }
    // The base SetUp must come first, since LogOn uses server_. A failed ASSERT there only returns
    // from the base function, so the fatal-failure check is what keeps the logon from running
    // without a server.
    void SetUp() override
    {
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        LogOn(rpc_, "jdoe", "Secret1");
    }
    // Undoes SetUp in reverse: the connection opened there is released first, then the base
    // class's part is torn down.
    void TearDown() override
    {
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }
    // Binds, registers the client and then verifies the user, in that order; a failed step returns
    // at once, so the later calls are not tried. The connection is a parameter so that a test can
    // log on a second user beside rpc_.
    void LogOn(CServerRpcConnection& c, const char* login, const char* password)
    {
        ASSERT_EQ(ConnectToTestServer(c, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(c.RegisterClient("", "station-extjob", "HOST", login, 3, 1, &token), 0);
        ASSERT_EQ(c.VerifyLogonClientUser(login, password), 0);
    }
    // `where` is glued straight to the table name, so it must be empty, for the whole table, or
    // start with a blank, as in " WHERE JobId = 5".
    long Count(const std::string& where) { return SelectNumber(pool(), "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online" + where); }
    // Returns true only when the lookup reports 0. The record is zeroed first, so nothing from the
    // stack can pass for a column value.
    bool ReadJob(DWORD job, _AudioFixedRecord& record)
    {
        CAud_OnlineTable t;
        std::memset(&record, 0, sizeof record);
        return GetAudioFixedRecord(&t, &record, 0, int(job), client_.pool()) == 0;
    }
    // An input that is accepted as it stands, for a job not signed off; each test changes only
    // what it is about. The values carry their own edge cases: leading zeros in the id and in
    // field 1, and seconds in the creation time. fields[] counts from 0, so fields[3] ends up in
    // Field4.
    static ExternalJobInput Filled()
    {
        ExternalJobInput in;
        in.dictatorSiteSelected = true;
        in.dictatorSite = 1;
        in.dictatorUserId = "0042";
        in.dateCreated = "12/19/2026 10:15:59";
        in.dateClosed = "12/19/2026 10:20";
        in.length = "75";
        in.fields[0] = "007A";
        in.fields[3] = "WARD-3";
        return in;
    }

    // Logged on as jdoe for each test; the refused status change uses a connection of its own
    // instead.
    CServerRpcConnection rpc_;
    ScopedMessageBoxRecorder boxes_;
};

// Runs without failure switches. Its tests share one server and database, so they compare row
// counts before and after rather than expecting fixed totals.
class ExternalJob : public ExternalJobServer {
protected:
    static void SetUpTestSuite() { StartServer({}); }
};

TEST_F(ExternalJob, createdReadyWithCode26)
{
    ExternalJobResult r;
    CreateExternalJob(Filled(), &rpc_, {}, r);
    // Checked before r.close so that, if the job was refused, the text of the first box appears in
    // the test output.
    EXPECT_TRUE(boxes_.Calls().empty()) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    ASSERT_TRUE(r.close);
    EXPECT_EQ(r.code, 26);
    EXPECT_EQ(r.changeStatus, 0);
    EXPECT_EQ(r.bias, 300);
    _AudioFixedRecord job;
    // The job number comes from the result record, so the row read here is the one this call made.
    ASSERT_TRUE(ReadJob(r.record.JobId, job));
    EXPECT_EQ(job.CurrentAudioTableIndex, 0);
    EXPECT_EQ(job.DictatorSite, 1);
    // The id "0042" loses its leading zeros on the way to the row.
    EXPECT_EQ(Unpadded(job.DictatorId), "42");
    EXPECT_EQ(Unpadded(job.Field1), "7A");
    // "007A" is split into the text "7A" and a count of 2 leading zeros, from which the entered
    // form can be rebuilt. "WARD-3" has none, hence the 0 for field 4.
    EXPECT_EQ(job.LZField1, 2);
    EXPECT_EQ(Unpadded(job.Field4), "WARD-3");
    EXPECT_EQ(job.LZField4, 0);
    // Server time 10:15 (its seconds dropped) at a bias of 300 minutes.
    ExpectTime(job.DateDictCreated, 2026, 12, 19, 15, 15);
    ExpectTime(job.DateDictClosed, 2026, 12, 19, 15, 20);
    EXPECT_EQ(job.DateDictTZ, 300);
    EXPECT_EQ(job.Length, 75);
    EXPECT_STREQ(job.AudioFilePath, "EXTERNAL");
    EXPECT_EQ(job.Flags, EXTERNAL_JOB_FLAG);
    EXPECT_EQ(job.RecordingMethod, 16);
    EXPECT_EQ(Unpadded(job.TranscriptionistId), "");
    // No transcription start was entered, so the year reads 0.
    EXPECT_EQ(job.DateTransBegin.year, 0);
}

TEST_F(ExternalJob, createdSignedOffWithCode36)
{
    ExternalJobInput in = Filled();
    // Signing off makes the transcriptionist's site and id required; the refusal cases below show
    // what happens without them.
    in.signedOff = 1;
    in.transSiteSelected = true;
    in.transSite = 3;
    in.transUserId = "142";
    in.dateTransStart = "12/19/2026 11:00";
    in.dateTransEnd = "12/19/2026 11:30";
    in.length = "";
    ExternalJobResult r;
    CreateExternalJob(in, &rpc_, {}, r);
    EXPECT_TRUE(boxes_.Calls().empty());
    ASSERT_TRUE(r.close);
    EXPECT_EQ(r.code, 36);
    _AudioFixedRecord job;
    ASSERT_TRUE(ReadJob(r.record.JobId, job));
    // A signed-off job lands at index 3, where the job made with code 26 is at 0.
    EXPECT_EQ(job.CurrentAudioTableIndex, 3);
    EXPECT_EQ(Unpadded(job.TranscriptionistId), "142");
    EXPECT_EQ(job.TranscriptionistSite, 3);
    // 11:00 plus the bias of 300 minutes is 16:00; the end at 11:30 becomes 16:30 in the same way.
    ExpectTime(job.DateTransBegin, 2026, 12, 19, 16, 0);
    ExpectTime(job.DateTransCompleted, 2026, 12, 19, 16, 30);
    EXPECT_EQ(job.DateTransTZ, 300);
    EXPECT_EQ(job.Length, 0);  // an empty length
}

// The limits are tested just past their edge: an id of 26 characters where 25 fit, and a length of
// 2592001 where thirty days of 86400 seconds make 2592000.
TEST_F(ExternalJob, refusalsKeepTheDialogOpenAndCreateNothing)
{
    struct Case {
        const char* name;
        void (*change)(ExternalJobInput&);
        const char* message;
        // Whether the refusal comes after a job number was fetched. A missing site is refused
        // before the server is asked; the contents of the fields are checked afterwards, so those
        // cases leave a number in the result.
        bool numberAsked;
    } cases[] = {
        {"no dictator site", [](ExternalJobInput& in) { in.dictatorSiteSelected = false; },
         "A site must be selected before the report can be created.", false},
        {"signed off without a transcriptionist site", [](ExternalJobInput& in) { in.signedOff = 1; },
         "A site must be selected before the report can be created.", false},
        {"an empty dictator", [](ExternalJobInput& in) { in.dictatorUserId = ""; },
         "Zero (0) is an invalid entry for this field.", true},
        {"a dictator id longer than its field", [](ExternalJobInput& in) { in.dictatorUserId = "12345678901234567890123456"; },
         "The value can hold at most 25 characters.  You have entered 26 characters.", true},
        {"a length beyond thirty days", [](ExternalJobInput& in) { in.length = "2592001"; },
         "The entered number must be in the range of 0 to 2592000.", true},
        {"an unreadable date", [](ExternalJobInput& in) { in.dateClosed = "soon"; },
         "The statement contains invalid data at or before soon.", true},
        {"a signed-off job without its transcriptionist",
         [](ExternalJobInput& in) {
             in.signedOff = 1;
             in.transSiteSelected = true;
             in.transSite = 3;
         },
         "Zero (0) is an invalid entry for this field.", true},
    };
    const long before = Count("");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The recorder keeps its calls from one case to the next, and the check below expects
        // exactly one.
        boxes_.Clear();
        ExternalJobInput in = Filled();
        k.change(in);
        ExternalJobResult r;
        CreateExternalJob(in, &rpc_, {}, r);
        EXPECT_FALSE(r.close);
        EXPECT_EQ(r.code, 0);
        // A number other than 0 in the result record shows that one was handed out, even though no
        // job was made with it.
        EXPECT_EQ(uint32_t(r.record.JobId) != 0, k.numberAsked);
        const auto calls = boxes_.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, k.message);
        EXPECT_EQ(calls[0].caption, "Error");
        // Masked because the style may carry further bits, such as the choice of buttons.
        EXPECT_EQ(calls[0].style & MB_ICONERROR, unsigned(MB_ICONERROR));
    }
    // One count after the loop covers every case, including those that used up a job number.
    EXPECT_EQ(Count(""), before);
}

TEST_F(ExternalJob, aRefusedStatusChangeIsShown)
{
    CServerRpcConnection typist;  // no right to change jobs
    LogOn(typist, "asmith", "Typist22");
    const long before = Count("");
    ExternalJobResult r;
    CreateExternalJob(Filled(), &typist, {}, r);
    // The dialog stays open; the box says what failed and the status in words.
    EXPECT_FALSE(r.close);
    EXPECT_FALSE(r.mayExist);
    // The code stays in the result although the call failed, so the caller can tell which status
    // change was tried.
    EXPECT_EQ(r.code, 26);
    EXPECT_NE(r.changeStatus, 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    // Find gives 0 when the text begins with the phrase and -1 when it is absent; the next check
    // therefore accepts the status text at any position.
    EXPECT_EQ(boxes_.Calls()[0].text.Find("The server did not create the job: "), 0);
    EXPECT_NE(boxes_.Calls()[0].text.Find(CTMVError::GetErrorMessage(int(r.changeStatus))), -1);
    EXPECT_EQ(Count(""), before);
    // TearDown releases only rpc_, so this connection is released here.
    typist.FreeBinding();
}

// The server creates a job only for a number it handed out, and only once.
TEST_F(ExternalJob, theServerCreatesOnlyNewNumbersOnce)
{
    // Builds the job text by hand, with nothing but the number filled in, to send status changes
    // that CreateExternalJob itself would not send.
    auto text = [](DWORD id) {
        _AudioFixedRecord r;
        std::memset(&r, 0, sizeof r);
        r.JobId = id;
        PadJob(&r);
        return CString(CAudioFixedRecord(&r));
    };
    DWORD number = 0;
    ASSERT_EQ(rpc_.GetJobNumber(1, &number), 0);
    // A number 1000 past the one just handed out has not been given to anybody, so the server must
    // refuse it.
    EXPECT_EQ(rpc_.ChangeJobStatus(26, 1, text(number + 1000), "", 65535), 87);
    EXPECT_EQ(rpc_.ChangeJobStatus(26, 1, text(number), "", 65535), 0);
    // The number is used up by the first creation; asking with the other code, 36, does not make
    // it new again.
    EXPECT_EQ(rpc_.ChangeJobStatus(36, 1, text(number), "", 65535), -122);
    EXPECT_EQ(Count(" WHERE JobId = " + std::to_string(number)), 1);
    EXPECT_EQ(Count(" WHERE JobId = " + std::to_string(number + 1000)), 0);
}

// The switch belongs to the server process, so this failure needs a fixture class, and with it a
// server, of its own.
class ExternalJobWithoutTimeZone : public ExternalJobServer {
protected:
    static void SetUpTestSuite() { StartServer({"--job-fault", "time-zone=-9"}); }
};

TEST_F(ExternalJobWithoutTimeZone, showsTheErrorAndCreatesNothing)
{
    const long before = Count("");
    ExternalJobResult r;
    CreateExternalJob(Filled(), &rpc_, {}, r);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.timeZoneStatus, -9);
    // The code is still 0, so the failure ended the call before a status change was chosen.
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.Find("The server did not give its time zone: General Error (status -9)."), 0);
    EXPECT_EQ(Count(""), before);
}

class ExternalJobWithoutNumber : public ExternalJobServer {
protected:
    static void SetUpTestSuite() { StartServer({"--job-fault", "job-number=-9"}); }
};

TEST_F(ExternalJobWithoutNumber, showsTheErrorAndCreatesNothing)
{
    const long before = Count("");
    ExternalJobResult r;
    CreateExternalJob(Filled(), &rpc_, {}, r);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.jobNumberStatus, -9);
    // No number was given, so the record keeps 0, the value that stands for "none" in these tests.
    EXPECT_EQ(uint32_t(r.record.JobId), 0u);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.Find("The server gave no new job number: General Error (status -9)."), 0);
    EXPECT_EQ(Count(""), before);
    // The fields are still checked before the number's failure is shown.
    boxes_.Clear();
    ExternalJobInput in = Filled();
    in.dictatorUserId = "x";
    CreateExternalJob(in, &rpc_, {}, r);
    EXPECT_FALSE(r.close);
}

}  // namespace

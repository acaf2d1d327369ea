// The sticky note command's failures against the testserver program's
// database faults: a failed delete or insert shows the -153 box with its
// source location; a failed text write shows string 131 with the error
// number of the connection that failed (not of a fresh one, which is 0).
#include <gtest/gtest.h>

#include "support/command_host.h"
#include "support/ops_support.h"

#include "common/tmv_error.h"

#include <string>
#include <vector>

namespace {

// Each derived suite starts its own server with one fault in SetUpTestSuite; its test then runs
// the command through Typed and checks the recorded boxes and the rows left in the table.
class StickyNoteFaults : public JobOpsTest {
protected:
    static void Start(const std::vector<std::string>& faults)
    {
        SetSuiteTimeZone("EST5");
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        options.extra.insert(options.extra.end(), faults.begin(), faults.end());
        // The password is in the environment only while StartServer runs. The result is kept in a
        // variable so that the unset comes before the assertion, which returns from this function
        // when it fails.
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kDemoPassword, 1);
        const bool started = StartServer("zav-jobdialogs2-notes-", options);
        unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
        ASSERT_TRUE(started);
    }
    long Notes(DWORD id)
    {
        return Scalar("SELECT COUNT(*) FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id));
    }
    // The note typed for a fresh job of the list.
    DWORD Typed(const char* note)
    {
        const DWORD id = TakeJob(JOB_STATUS_READY);
        host_.Add(id, JOB_STATUS_READY);
        host_.noteTyped = note;
        JobCommands commands(host_, manager_, pool());
        commands.OnJobStickyNote();
        return id;
    }
    void ExpectDatabaseStepBox()
    {
        // Find gives 0 only when the text begins with the -153 message, and -1 when nothing
        // matches. The last check rejects a location that is present but blank. A failed ASSERT
        // leaves only this helper, so the calling test goes on.
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        const CString text = boxes_.Calls()[0].text;
        EXPECT_EQ(text.Find(CTMVError::GetErrorMessage(-153)), 0) << text.GetString();
        EXPECT_NE(text.Find("[Location: <"), -1) << text.GetString();
        EXPECT_EQ(text.Find("[Location: <>, line 0]"), -1) << text.GetString();
    }
    CommandHost host_;
};

class StickyNoteInsertFails : public StickyNoteFaults {
protected:
    static void SetUpTestSuite() { Start({"--db-fault", "INSERT INTO SonvOnline.dbo.StickyNote"}); }
};
class StickyNoteDeleteFails : public StickyNoteFaults {
protected:
    static void SetUpTestSuite() { Start({"--db-fault", "DELETE FROM SonvOnline.dbo.StickyNote"}); }
};
class StickyNoteWriteFails : public StickyNoteFaults {
protected:
    static void SetUpTestSuite()
    {
        // The error number chosen here, 1105, must come back in the text the test expects.
        Start({"--db-fault", "SET TEXTSIZE 1000000", "--db-fault-error", "1105"});
    }
};

TEST_F(StickyNoteInsertFails, showsTheDatabaseStepBox)
{
    const DWORD id = Typed("A new note");
    ExpectDatabaseStepBox();
    EXPECT_EQ(Notes(id), 0);
}

TEST_F(StickyNoteDeleteFails, showsTheDatabaseStepBox)
{
    const DWORD id = Typed("A note to clear");
    // The fault names only the DELETE statement, so this first note is stored without a box and
    // there is a row to delete.
    ASSERT_TRUE(boxes_.Calls().empty());
    ASSERT_EQ(Notes(id), 1);
    // An empty text for a job that has a note takes the command to its delete.
    host_.noteTyped = "";
    JobCommands commands(host_, manager_, pool());
    commands.OnJobStickyNote();
    ExpectDatabaseStepBox();
    // The row is still there after the failed delete.
    EXPECT_EQ(Notes(id), 1);
}

TEST_F(StickyNoteWriteFails, showsTheFailingConnectionsError)
{
    const DWORD id = Typed("A note whose text cannot be written");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_STREQ(boxes_.Calls()[0].text,
                 ("Failed to store the Sticky Note for Job <" + std::to_string(id) + ">.  Error <1105, >.").c_str());
}

}  // namespace

// The sticky note read when its row is cut short (every fetch outlasts the
// connection's call time-out): a failed read, not "no note", so that a note
// typed next is not stored over the one the user was never shown.
#include "support/command_host.h"
#include "support/reportlist_support.h"

#include "joblist/job_list_manager.h"

namespace {

constexpr DWORD kJob = 424242;
constexpr int kStepFailed = -153;

class StickyNoteCutShort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start("zav-rightsclosed2-note-", {"--db-slow-fetch-ms", "3000"}));
        ASSERT_TRUE(reader_.Connect(server_));
        ASSERT_EQ(reader_.rpc()->SetComTimeout(0), 0);
        ASSERT_TRUE(other_.Connect(server_));
    }
    void TearDown() override
    {
        reader_.Disconnect();
        other_.Disconnect();
        server_.Stop();
    }

    ReportListServer server_;
    ReportListClient reader_, other_;
    ScopedMessageBoxRecorder boxes_;
    CommandHost host_;
    CJobListManager manager_;
};

TEST_F(StickyNoteCutShort, aNoteCutShortIsAFailedReadAndTheStoredNoteStays)
{
    JobCommands writer(host_, manager_, other_.pool());
    ASSERT_EQ(writer.StoreStickyNote(kJob, "The note on file"), 0);

    JobCommands commands(host_, manager_, reader_.pool());
    CString note = "left over";
    EXPECT_EQ(commands.ReadStickyNote(kJob, note), kStepFailed);
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_EQ(commands.StoreStickyNote(kJob, "Typed over an unread note"), kStepFailed);

    CString stored;
    ASSERT_EQ(writer.ReadStickyNote(kJob, stored), 0);
    EXPECT_EQ(stored, "The note on file");
}

}  // namespace

// The job operations against the test server's demonstration world: every
// status change moves the job's SQL row as the action table says, refused
// statuses send nothing, the RIS variant and its override, the reviewed
// check, delete and edit, the interrupted check and the change source.
#include <gtest/gtest.h>

#include "support/ops_support.h"

#include "joblist/job_operations.h"

namespace {

using Operations = JobOpsTest;

// Each case takes a job that is really in the starting status, runs one operation on it, and
// compares the return value, the status in SQL and the buffer the operation filled. A new case
// needs only a line in the table, and a lambda if its operation is not covered yet.
TEST_F(Operations, statusChangesMoveTheJobRows)
{
    struct Case {
        const char* name;
        int from;
        int to;
        // Lambdas without captures convert to this plain function pointer, so arguments that only
        // some operations take are fixed inside the lambdas.
        int (*run)(CJobListManager&, DWORD, int, ResultRow&);
    };
    auto ready = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        // Both start at 7, so finding 0 afterwards shows that MarkReady wrote them itself.
        int overridable = 7;
        long risError = 7;
        const int r = m.MarkReady(id, index, row, overridable, risError, 0);
        EXPECT_EQ(overridable, 0);
        EXPECT_EQ(risError, 0);
        return r;
    };
    auto signedOff = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        return m.MarkSignedOff(id, index, row, 1, "jdoe");
    };
    auto transferred = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        return m.MarkTransferred(id, index, row);
    };
    auto open = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        int o = 0;
        long e = 0;
        return m.MarkOpen(id, index, row, o, e, 0);
    };
    auto validate = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        int o = 0;
        long e = 0;
        return m.MarkValidate(id, index, row, o, e, 0);
    };
    auto assign = [](CJobListManager& m, DWORD id, int index, ResultRow& row) {
        return m.AssignJob(id, index, row, 1, "jdoe");
    };
    // Signed Off and Special Assigned may be set again on a job that already has them (3 to 3, 6
    // to 6). The status cannot show a change there, so those cases lean on the return value.
    const Case cases[] = {
        {"ready from open", 1, 0, ready},          {"ready from interrupted", 2, 0, ready},
        {"ready from signed off", 3, 0, ready},    {"ready from transferred", 4, 0, ready},
        {"ready from special", 6, 0, ready},       {"ready from validate", 7, 0, ready},
        {"signed off from ready", 0, 3, signedOff}, {"signed off again", 3, 3, signedOff},
        {"signed off from transferred", 4, 3, signedOff}, {"transferred", 0, 4, transferred},
        {"open", 0, 1, open},                      {"validate", 0, 7, validate},
        {"assign", 0, 6, assign},                  {"assign again", 6, 6, assign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD id = TakeJob(c.from);
        // Without a job in the starting status the case would prove nothing, so the whole test
        // stops here.
        ASSERT_NE(id, 0u);
        ASSERT_EQ(StatusOf(id), c.from);
        // Fills the buffer with junk, so that a field the operation fails to clear cannot pass for
        // an empty one.
        std::memset(&row_, 0x5a, sizeof row_);
        EXPECT_EQ(c.run(manager_, id, c.from, row_), 0);
        EXPECT_EQ(StatusOf(id), c.to);
        // The buffer was cleared and holds the job's key.
        EXPECT_EQ(row_.job.JobId, id);
        // The buffer keeps the status the job came from, not the new one: after "transferred" it
        // holds 0 while the SQL row has moved to 4.
        EXPECT_EQ(row_.job.CurrentAudioTableIndex, c.from);
        EXPECT_EQ(row_.dictator.UserId[0], '\0');
    }
}

TEST_F(Operations, theWorkerColumnsFollowTheChange)
{
    _AudioFixedRecord job;
    // Back from Special Assigned: the buffer and the row lose the worker.
    const DWORD special = TakeJob(JOB_STATUS_SPECIAL_ASSIGNED);
    ASSERT_TRUE(ReadJob(special, job));
    // The job must have a worker to begin with, or the zero site expected below would mean
    // nothing.
    ASSERT_NE(job.TranscriptionistSite, 0);
    int o = 0;
    long e = 0;
    ASSERT_EQ(manager_.MarkReady(special, JOB_STATUS_SPECIAL_ASSIGNED, row_, o, e, 0), 0);
    EXPECT_STREQ(row_.job.TranscriptionistId, "");
    EXPECT_EQ(row_.job.TranscriptionistSite, 0);
    // Reads the job again into a separate record, so the check sees the server's row and not the
    // buffer the operation filled.
    ASSERT_TRUE(ReadJob(special, job));
    EXPECT_EQ(job.TranscriptionistSite, 0);

    // Assigned: the chosen transcriptionist, stored padded.
    const DWORD ready = TakeJob(JOB_STATUS_READY);
    ASSERT_EQ(manager_.AssignJob(ready, JOB_STATUS_READY, row_, 3, "oneill"), 0);
    EXPECT_STREQ(row_.job.TranscriptionistId, "oneill");
    EXPECT_EQ(row_.job.TranscriptionistSite, 3);
    ASSERT_TRUE(ReadJob(ready, job));
    EXPECT_EQ(job.TranscriptionistSite, 3);
    // The stored id is right-aligned in 25 characters: "oneill" has 6, so 19 spaces come first.
    // The buffer above holds it without padding.
    EXPECT_EQ(std::string(job.TranscriptionistId).find("oneill"), 19u);

    // Signed off: the id travels in the text only, the buffer keeps none.
    const DWORD toSign = TakeJob(JOB_STATUS_READY);
    ASSERT_EQ(manager_.MarkSignedOff(toSign, JOB_STATUS_READY, row_, 2, "asmith"), 0);
    EXPECT_STREQ(row_.job.TranscriptionistId, "");
    ASSERT_TRUE(ReadJob(toSign, job));
    // The site reached the server's row, so the worker was sent although the buffer's id is empty.
    EXPECT_EQ(job.TranscriptionistSite, 2);
}

// The status passed in is checked before anything goes out. The server's request counter proves
// it: a refusal coming from the server would raise the count.
TEST_F(Operations, refusedStatusesSendNothing)
{
    struct Case {
        int index;
        int (*run)(CJobListManager&, int, ResultRow&);
    };
    auto ready = [](CJobListManager& m, int index, ResultRow& row) {
        int o = 0;
        long e = 0;
        return m.MarkReady(20001, index, row, o, e, 0);
    };
    auto signedOff = [](CJobListManager& m, int index, ResultRow& row) {
        return m.MarkSignedOff(20001, index, row, 1, "jdoe");
    };
    auto open = [](CJobListManager& m, int index, ResultRow& row) {
        int o = 0;
        long e = 0;
        return m.MarkOpen(20001, index, row, o, e, 0);
    };
    auto interrupted = [](CJobListManager& m, int index, ResultRow& row) {
        return m.MarkInterrupted(20001, index, row, 1, "jdoe");
    };
    auto assign = [](CJobListManager& m, int index, ResultRow& row) { return m.AssignJob(20001, index, row, 1, "x"); };
    // Among these, Ready is refused for a job already Ready (0), Signed Off for Open (1) and
    // Special Assigned (6), and Assign for Signed Off (3).
    const Case cases[] = {{0, ready}, {5, ready}, {9, ready}, {1, signedOff}, {6, signedOff},
                          {2, open},  {5, open},  {1, interrupted}, {3, assign}, {-1, assign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const long before = server_->process().Requests();
        // A negative count would not be a real reading, and two equal ones would let the
        // comparison below pass for nothing.
        ASSERT_GE(before, 0);
        EXPECT_EQ(c.run(manager_, c.index, row_), JOB_OP_ILLEGAL_TABLE_OPERATION);
        EXPECT_EQ(server_->process().Requests(), before);
        // The job's key is put in the buffer even when the operation is refused.
        EXPECT_EQ(row_.job.JobId, 20001u);
    }
}

TEST_F(Operations, theRisVariantAndItsOverride)
{
    int overridable = 0;
    long risError = 0;
    // A RIS job the RIS system refuses: -86, overridable.
    EXPECT_EQ(manager_.MarkReady(kRisOverrideOpenJob, JOB_STATUS_OPEN, row_, overridable, risError, 0), -86);
    // Unlike risError, this flag is delivered with the failure, since the caller needs it to
    // decide whether to offer a second call with the override, the final argument, set to 1.
    EXPECT_EQ(overridable, 1);
    EXPECT_EQ(risError, 0);  // out values are delivered after success only
    EXPECT_EQ(StatusOf(kRisOverrideOpenJob), JOB_STATUS_OPEN);
    // Overridden: the change goes through.
    EXPECT_EQ(manager_.MarkReady(kRisOverrideOpenJob, JOB_STATUS_OPEN, row_, overridable, risError, 1), 0);
    // The successful call puts the flag back to 0, so a value left from the earlier failure does
    // not linger.
    EXPECT_EQ(overridable, 0);
    EXPECT_EQ(StatusOf(kRisOverrideOpenJob), JOB_STATUS_READY);

    // A hard failure is not overridable; a refused status neither.
    EXPECT_EQ(manager_.MarkOpen(kFailReadyJob, JOB_STATUS_READY, row_, overridable, risError, 0), -1);
    EXPECT_EQ(overridable, 0);
    // The same job now gives -122 instead of -1: the status passed, Open, is refused, so the hard
    // failure is not reached.
    EXPECT_EQ(manager_.MarkValidate(kFailReadyJob, JOB_STATUS_OPEN, row_, overridable, risError, 0), -122);
    EXPECT_EQ(overridable, 0);

    // RIS jobs and plain ones both change.
    const DWORD ris = TakeJob(JOB_STATUS_READY, true);
    EXPECT_EQ(manager_.MarkValidate(ris, JOB_STATUS_READY, row_, overridable, risError, 0), 0);
    EXPECT_EQ(StatusOf(ris), JOB_STATUS_VALIDATE);
    // Goes back the way it came, so the RIS job is changed in both directions.
    EXPECT_EQ(manager_.MarkReady(ris, JOB_STATUS_VALIDATE, row_, overridable, risError, 0), 0);
    EXPECT_EQ(StatusOf(ris), JOB_STATUS_READY);

    // The overridable codes are -296 and the run from -84 to -88. The second list tests just
    // outside that run, at -83 and -89, and 86 shows that the sign matters.
    for (long code : {-296L, -84L, -85L, -86L, -87L, -88L}) EXPECT_TRUE(CJobListManager::IsRisOverridableError(code));
    for (long code : {0L, -1L, -83L, -89L, -122L, 86L}) EXPECT_FALSE(CJobListManager::IsRisOverridableError(code));
}

TEST_F(Operations, aReviewedJobIsNotOpened)
{
    const DWORD reviewed = TakeJob(JOB_STATUS_READY, false, true);
    ASSERT_NE(reviewed, 0u);
    int o = 0;
    long e = 0;
    // Ready is a status Mark Open accepts, as the table of changes above shows, so the review
    // alone must account for this refusal.
    EXPECT_EQ(manager_.MarkOpen(reviewed, JOB_STATUS_READY, row_, o, e, 0), JOB_OP_JOB_REVIEWED);
    EXPECT_EQ(StatusOf(reviewed), JOB_STATUS_READY);
}

TEST_F(Operations, interruptedJobsAndTheCheck)
{
    const DWORD id = TakeJob(JOB_STATUS_READY);
    // Before the change the worker has no interrupted job, and the answer is JOB_OP_NO_MORE_JOBS.
    // Mind the sense: 0, as returned at the end, means one was found, which is the case where a
    // caller must not hand out another.
    EXPECT_EQ(manager_.CheckForInterrupted(2, "ops-worker"), JOB_OP_NO_MORE_JOBS);
    ASSERT_EQ(manager_.MarkInterrupted(id, JOB_STATUS_READY, row_, 2, "ops-worker"), 0);
    EXPECT_EQ(StatusOf(id), JOB_STATUS_INTERRUPTED);
    // The server's time went in as the begin of transcription.
    EXPECT_NE(row_.job.DateTransBegin.year, 0);
    EXPECT_STREQ(row_.job.TranscriptionistId, "ops-worker");
    EXPECT_EQ(manager_.CheckForInterrupted(2, "ops-worker"), 0);
}

TEST_F(Operations, deleteAndEdit)
{
    // Delete passes the status through, Purged included.
    const DWORD id = TakeJob(JOB_STATUS_TRANSFERRED);
    EXPECT_EQ(manager_.DeleteJob(id, JOB_STATUS_TRANSFERRED, row_), 0);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(manager_.DeleteJob(23001, JOB_STATUS_PURGED, row_), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SonvOffline.dbo.Aud_Purged WHERE JobId = 23001"), 0);
    // The first job is already gone, so deleting it again must report an error and not succeed
    // quietly.
    EXPECT_NE(manager_.DeleteJob(id, JOB_STATUS_TRANSFERRED, row_), 0);

    // Edit: the priority alone.
    const DWORD edited = TakeJob(JOB_STATUS_READY);
    _AudioFixedRecord change;
    // Everything but the fields set below is zero, the job's key included; EditJob has to fill
    // that in.
    std::memset(&change, 0, sizeof change);
    change.Priority = 42;
    std::snprintf(change.DictatorId, sizeof change.DictatorId, "%s", "jdoe");
    const int r = manager_.EditJob(edited, JOB_STATUS_READY, change, 0x100, 0);
    // EditJob writes into the caller's own record: it sets the key and the status and pads the
    // dictator's id to 25 characters, 21 spaces and the 4 of "jdoe". A caller that uses the record
    // afterwards must expect the padded form.
    EXPECT_EQ(change.JobId, edited);
    EXPECT_EQ(change.CurrentAudioTableIndex, JOB_STATUS_READY);
    EXPECT_EQ(std::string(change.DictatorId), std::string(21, ' ') + "jdoe");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Scalar("SELECT Priority FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(edited)), 42);
}

// The source is 1 until a client type is registered and becomes 3 with type 104. The transfer at
// the end shows that the server accepts a change made under the new source.
TEST_F(Operations, theChangeSourceFollowsTheClientType)
{
    EXPECT_EQ(manager_.ChangeSource(), 1);
    manager_.SetRegistrationClientType(104);
    EXPECT_EQ(manager_.ChangeSource(), 3);
    const DWORD id = TakeJob(JOB_STATUS_READY);
    EXPECT_EQ(manager_.MarkTransferred(id, JOB_STATUS_READY, row_), 0);
    EXPECT_EQ(StatusOf(id), JOB_STATUS_TRANSFERRED);
}

}  // namespace

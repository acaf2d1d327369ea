// Job numbers, searches, status changes, edits and deletion against the
// testserver program over RPC and the tunnel; a job travels as its job-data
// text, made from and read back into a job record.
#include <cstring>
#include <string>
#include <vector>

#include "audio/job_record.h"
#include "common/records.h"
#include "jobs_fixture.h"

namespace {

// Every test gets its own server and a connection c_ logged on as jdoe, so exact job numbers hold
// and no status carries over from another test. JobText turns an id into the text that the status
// calls take, and Search does the reverse, reading records back from the buffer that GetNextJob
// fills. A status change is thus confirmed by a separate search as well as by its return code.
// Within a test the steps build on each other and must keep their order.
class JobStatus : public JobsTest {
protected:
    // Copies the text into a std::string because the CString is a temporary that is gone once the
    // return statement ends.
    static std::string JobText(DWORD id)
    {
        CAudioFixedRecord record;
        record.SetJobId(id);
        return std::string(static_cast<const char*>(CString(record)));
    }

    // The ids the search with status `status` finds, through GetNextJob.
    std::vector<DWORD> Search(uint16_t status)
    {
        _SearchBlockDef block{};
        block.Flag316 = 1;
        block.Value312 = status;
        EXPECT_EQ(c_.InitiateJobSearch(1, &block, 0), 0);
        std::vector<DWORD> ids;
        std::vector<unsigned char> buffer(4096);
        long result;
        // One buffer serves every call. A search normally ends with kJobNotFound, even after it
        // has found jobs, so that code is expected below.
        while ((result = c_.GetNextJob(1, buffer.data(), DWORD(buffer.size()), 0)) == 0) {
            CAudioFixedRecord record(reinterpret_cast<const char*>(buffer.data()));
            ids.push_back(record.GetJobId());
            // Stops a search that never ends: at the 101st id the loop breaks with result still 0,
            // and the check for kJobNotFound then fails the test.
            if (ids.size() > 100) break;
        }
        EXPECT_EQ(result, kJobNotFound);
        return ids;
    }
};

TEST_P(JobStatus, newJobNumbersCountUpForLoggedOnUsersOnly)
{
    DWORD first = 0, second = 0;
    ASSERT_EQ(c_.GetJobNumber(1, &first), 0);
    ASSERT_EQ(c_.GetJobNumber(1, &second), 0);
    EXPECT_EQ(first, 2001u);
    EXPECT_EQ(second, 2002u);
    DWORD stale = 1234;
    EXPECT_EQ(c_.GetJobNumber(7, &stale), long(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(stale, 0u);  // a failed call leaves no stale number
    stale = 1234;
    EXPECT_EQ(Anonymous().GetJobNumber(1, &stale), kNoPermission);
    EXPECT_EQ(stale, 0u);
    EXPECT_EQ(c_.GetJobNumber(1, nullptr), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(JobStatus, statusChangesAreCheckedByTheServerAndFoundBySearch)
{
    const std::string job1003 = JobText(1003), job1007 = JobText(1007);
    EXPECT_EQ(c_.CheckForInterrupted(1, "jdoe"), kNoMoreJobs);
    // Building the table already connects the typist, before the loop runs. The pointer stays
    // valid when others_ grows, since the vector holds each connection through a unique_ptr.
    struct {
        CServerRpcConnection* c;
        unsigned short action;
        const std::string* text;
        long result;
    } changes[] = {
        {&c_, 4, &job1003, 0},
        {&c_, 4, &job1007, 0},
        {&Typist(), 5, &job1003, kNoPermission},
        {&c_, 40, &job1003, long(ERROR_INVALID_PARAMETER)},
    };
    for (const auto& t : changes) {
        SCOPED_TRACE(t.action);
        EXPECT_EQ(t.c->ChangeJobStatus(t.action, 1, t.text->c_str(), "", 65535), t.result);
    }
    EXPECT_EQ(c_.ChangeJobStatus(4, 1, JobText(999999).c_str(), "", 65535), kJobNotFound);
    // Job 1003 still has status 4, so the refused actions 5 and 40 changed nothing. The vectors
    // compare in order: the search must give 1003 first.
    EXPECT_EQ(Search(4), (std::vector<DWORD>{1003, 1007}));
    EXPECT_EQ(c_.CheckForInterrupted(1, "jdoe"), 0);

    // The interrupted job's text, into a buffer that holds it or not.
    std::vector<unsigned char> buffer(4096);
    ASSERT_EQ(c_.GetInterrupted(1003, buffer.data(), DWORD(buffer.size())), 0);
    EXPECT_EQ(CAudioFixedRecord(reinterpret_cast<const char*>(buffer.data())).GetJobId(), 1003u);
    EXPECT_EQ(c_.GetInterrupted(1003, buffer.data(), 8), long(ERROR_INSUFFICIENT_BUFFER));
    // Job 1004 exists but was not given status 4 here, so it counts as not found.
    EXPECT_EQ(c_.GetInterrupted(1004, buffer.data(), DWORD(buffer.size())), kJobNotFound);

    // A job another session holds cannot change.
    CServerRpcConnection& second = *others_.emplace_back(std::make_unique<CServerRpcConnection>());
    // The same user in a second session: the refusal below shows that a lock belongs to the
    // session and not to the login name.
    Connect(second, "jdoe", "Secret1");
    ASSERT_EQ(second.LockAudioJobOnly(1, 1007, 0), 0);
    EXPECT_EQ(c_.ChangeJobStatus(0, 1, job1007.c_str(), "", 65535), kJobLocked);
    // The holder itself may change the job, which takes 1007 out of status 4 and leaves only 1003
    // for the last search.
    EXPECT_EQ(second.ChangeJobStatus(0, 1, job1007.c_str(), "", 0), 0);
    EXPECT_EQ(Search(4), (std::vector<DWORD>{1003}));
}

TEST_P(JobStatus, risStatusChangeNeedsARisJobAndAnswersItsStatus)
{
    // Starts at 77 so that the 0 expected afterwards must have been written by the call, on
    // refusal as well as on success.
    LONG ris = 77;
    EXPECT_EQ(c_.ChangeJobStatusRISI(3, 1, JobText(1003).c_str(), "", 65535, &ris, 0), kNotRisJob);
    EXPECT_EQ(ris, 0);
    ris = 77;
    EXPECT_EQ(c_.ChangeJobStatusRISI(3, 1, JobText(1004).c_str(), "", 65535, &ris, 0), 0);
    EXPECT_EQ(ris, 0);
    EXPECT_EQ(Search(3), (std::vector<DWORD>{1004}));
}

TEST_P(JobStatus, editDeleteAndTheJobsFacts)
{
    // 0 for a reviewed job, which the job list then refuses to open.
    EXPECT_EQ(c_.HasJobBeenReviewed(1002), 0);
    EXPECT_EQ(c_.HasJobBeenReviewed(1003), 1);
    EXPECT_EQ(c_.HasJobBeenReviewed(999999), kJobNotFound);
    _RelatedDocumentInfoBlock info{9, 9};
    ASSERT_EQ(c_.GetRelatedDocumentInfo(1001, &info), 0);
    EXPECT_EQ(info.Value0, 1);
    info = {9, 9};
    EXPECT_EQ(c_.GetRelatedDocumentInfo(999999, &info), kJobNotFound);
    EXPECT_EQ(info.Value0, 9);  // in/out: the caller's value stays
    EXPECT_EQ(c_.RefreshAudioExportList(), 0);

    // An edit moves job 1008 to another dictator.
    CAudioFixedRecord record;
    record.SetJobId(1008);
    // The name is right-aligned in 25 characters: 20 spaces, then the five letters of drwho, then
    // the terminator at index 25. CheckForOpen below finds it by the bare name.
    std::memset(record.GetRecord().DictatorId, ' ', 25);
    std::memcpy(record.GetRecord().DictatorId + 20, "drwho", 5);
    record.GetRecord().DictatorId[25] = '\0';
    EXPECT_EQ(Typist().ManagementAudioRecordEdit(CString(record), 1, 2), kNoPermission);
    ASSERT_EQ(c_.ManagementAudioRecordEdit(CString(record), 1, 2), 0);
    // Here 0 means that the dictator has an open job and 1 that there is none, as the same call
    // after DeleteOpen confirms.
    EXPECT_EQ(c_.CheckForOpen(1, "drwho"), 0);
    EXPECT_EQ(c_.CheckForOpen(1, "nobody"), 1);

    EXPECT_EQ(c_.ManagementDelete(1009, 3), kJobNotFound);  // not of that audio table
    ASSERT_EQ(c_.ManagementDelete(1009, 0), 0);
    EXPECT_EQ(c_.HasJobBeenReviewed(1009), kJobNotFound);
    EXPECT_EQ(c_.DeleteOpen(1, "drwho", "", 0), 0);
    EXPECT_EQ(c_.CheckForOpen(1, "drwho"), 1);
    EXPECT_EQ(c_.DeleteOpen(1, "drwho", "", 0), kJobNotFound);
}

ZAV_JOBS_INSTANTIATE(JobStatus);

}  // namespace

// Job and object locks against the testserver program over RPC and the
// tunnel: who may lock, what a refused lock tells about the holder, the
// locked-jobs and locked-objects lists with their growing retry, and the
// counts a server reports held to the caller's rows.
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "jobs_fixture.h"
#include "rpc/job_lists.h"

namespace {

class JobLocks : public JobsTest {};

TEST_P(JobLocks, lockAndUnlockFamiliesRefuseOtherSessionsAndUsersWithoutTheRight)
{
    CServerRpcConnection& typist = Typist();
    CServerRpcConnection& anonymous = Anonymous();
    using Lock = long (CServerRpcConnection::*)(LONG, DWORD, unsigned char);
    using Unlock = long (CServerRpcConnection::*)(short, DWORD);
    struct {
        Lock lock;
        Unlock unlock;
        DWORD job;
    } families[] = {
        {&CServerRpcConnection::LockAudioJobOnly, &CServerRpcConnection::UnlockAudioJobOnly, 1003},
        {&CServerRpcConnection::LockAudioJobAndUpdateECD, &CServerRpcConnection::UnlockAudioJobAndClearECD, 1006},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.job);
        EXPECT_EQ((typist.*f.lock)(1, f.job, 0), kNoPermission);     // the group lacks the right
        EXPECT_EQ((anonymous.*f.lock)(1, f.job, 0), kNoPermission);  // never logged on
        EXPECT_EQ((c_.*f.lock)(1, 999999, 0), kJobNotFound);
        ASSERT_EQ((c_.*f.lock)(1, f.job, 0), 0);
        EXPECT_EQ((c_.*f.lock)(1, f.job, 0), 0);  // the holder may lock again

        CServerRpcConnection& second = *others_.emplace_back(std::make_unique<CServerRpcConnection>());
        Connect(second, "jdoe", "Secret1");
        EXPECT_EQ((second.*f.lock)(1, f.job, 0), kJobLocked);
        EXPECT_EQ((second.*f.unlock)(1, f.job), kUnlockRefused);
        ASSERT_EQ((c_.*f.unlock)(1, f.job), 0);
        EXPECT_EQ((second.*f.lock)(1, f.job, 0), 0);
        EXPECT_EQ((second.*f.unlock)(1, f.job), 0);
    }
}

TEST_P(JobLocks, genericLockNamesTheHolderInsideTheCallersBuffer)
{
    char holder[120];
    std::memset(holder, 'x', sizeof holder);
    ASSERT_EQ(c_.LockGenericObject(0, 77, 1, holder, sizeof holder), 0);
    EXPECT_STREQ(holder, "jdoe");

    CServerRpcConnection& second = *others_.emplace_back(std::make_unique<CServerRpcConnection>());
    Connect(second, "jdoe", "Secret1");
    // Refused: the holder's name comes back with the code, cut to the buffer.
    char small[3];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(second.LockGenericObject(0, 77, 1, small, sizeof small), kObjectLocked);
    EXPECT_STREQ(small, "jd");
    EXPECT_EQ(second.LockGenericObjectRPC(0, 77, 2, nullptr, 0), kUnlockRefused);
    EXPECT_EQ(Typist().LockGenericObject(0, 78, 1, holder, sizeof holder), kNoPermission);
    EXPECT_EQ(c_.LockGenericObject(0, 77, 9, holder, sizeof holder), long(ERROR_INVALID_PARAMETER));

    std::vector<_ExportableLockedObjectInfo> rows;
    ASSERT_EQ(RetrieveAllLockedObjects(c_, &rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Kind, 0);
    EXPECT_EQ(rows[0].ObjectId, 77);
    EXPECT_STREQ(rows[0].Holder, "jdoe");

    // Unlocking with no buffer and size 0, as the job list does.
    EXPECT_EQ(c_.LockGenericObject(0, 77, 2, nullptr, 0), 0);
    EXPECT_EQ(RetrieveAllLockedObjects(c_, &rows), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(c_.LockGenericObject(0, 77, 1, nullptr, 5), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(JobLocks, lockedJobsListGrowsFromTwentyRowsToTheNeededCountAndFive)
{
    for (DWORD job = 1001; job < 1001 + 23; ++job) ASSERT_EQ(c_.LockAudioJobOnly(1, job, 0), 0);

    std::vector<_ExportableLockedJobsInfo> rows(20);
    DWORD count = 0;
    ASSERT_EQ(c_.RetrieveLockedJobsList(rows.data(), 20, &count), kListTooSmall);
    EXPECT_EQ(count, 23u);

    ASSERT_EQ(RetrieveAllLockedJobs(c_, &rows), 0);
    ASSERT_EQ(rows.size(), 23u);
    if (GetParam()) {
        // The second call asked with room for 23 + 5 rows.
        std::vector<std::string> header;
        std::string in;
        ASSERT_TRUE(TunnelCall("_CS_RetrieveLockedJobsList", &header, &in, 3));
        EXPECT_EQ(in, std::string("\x1c\0\0\0\0\0\0\0", 8));
        EXPECT_EQ(header[5], std::to_string(28 * 164 + 4));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].JobId, int32_t(1001 + i));
        EXPECT_STREQ(rows[i].Holder, "jdoe");
        EXPECT_EQ(rows[i].SetNumber, 1);
    }
    DWORD checkouts = 0;
    ASSERT_EQ(c_.CountCurrentCheckouts(1, "jdoe", 0, &checkouts), 0);
    EXPECT_EQ(checkouts, 23u);
}

TEST_P(JobLocks, listCountsAreHeldToTheCallersRows)
{
    ASSERT_EQ(c_.LockAudioJobOnly(1, 1010, 0), 0);
    ASSERT_EQ(c_.LockGenericObject(0, 5, 1, nullptr, 0), 0);
    // 999 asks the server to report five rows more than the capacity.
    std::vector<_ExportableLockedJobsInfo> jobs(4);
    DWORD count = 999;
    ASSERT_EQ(c_.RetrieveLockedJobsList(jobs.data(), 4, &count), 0);
    EXPECT_EQ(count, 4u);
    std::vector<_ExportableLockedObjectInfo> objects(2);
    count = 999;
    ASSERT_EQ(c_.RetrieveLockedObjectList(objects.data(), 2, &count), 0);
    EXPECT_EQ(count, 2u);
    // A zero capacity with no array: the needed count, no rows.
    count = 0;
    EXPECT_EQ(c_.RetrieveLockedJobsList(nullptr, 0, &count), kListTooSmall);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(c_.RetrieveLockedJobsList(nullptr, 3, &count), long(RPC_X_NULL_REF_POINTER));
}

ZAV_JOBS_INSTANTIATE(JobLocks);

}  // namespace

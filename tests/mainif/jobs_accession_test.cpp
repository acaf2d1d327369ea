// Accession numbers, remote dictation and normals against the testserver
// program over RPC and the tunnel, with the growing list of an accession
// number's jobs bounded in calls and in room.
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "jobs_fixture.h"
#include "rpc/job_lists.h"

namespace {

class JobAccession : public JobsTest {
protected:
    static std::vector<std::string> Numbers(const _AccessionNumberList& list)
    {
        std::vector<std::string> v;
        for (int32_t i = 0; i < list.Count; ++i) v.emplace_back(list.AccessionNumber[i]);
        return v;
    }
};

TEST_P(JobAccession, addListAndRescind)
{
    _RISReportData report{};
    LONG count = -1;
    EXPECT_EQ(c_.RISIAddAccessionNumber(1003, "ACC-X", &report, &count), kNotRisJob);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Typist().RISIAddAccessionNumber(1001, "ACC-1001-C", &report, &count), kNoPermission);
    ASSERT_EQ(c_.RISIAddAccessionNumber(1001, "ACC-1001-C", &report, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(report.Value0, 1001);
    EXPECT_STREQ(report.Text4, "ACC-1001-C");

    // The three ways of reading a job's numbers.
    _AccessionNumberList list{};
    LONG ris = 5;
    ASSERT_EQ(c_.RISIGetAccessionNumbers(1001, 0, &list, &ris), 0);
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"ACC-1001-A", "ACC-1001-B", "ACC-1001-C"}));
    EXPECT_EQ(ris, 0);
    // A count past the list's 18 slots is held to them.
    ASSERT_EQ(c_.RISIGetAccessionNumbers(1001, 999, &list, &ris), 0);
    EXPECT_EQ(list.Count, 18);
    list = {};
    ris = 0;
    ASSERT_EQ(c_.RISIMgtGetAccessionNumbers(1001, &list, &ris), 0);
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(ris, 0);
    ASSERT_EQ(c_.RISIMgtGetAccessionNumbers(1003, &list, &ris), 0);
    EXPECT_EQ(list.Count, 0);  // not a RIS job: no numbers,
    EXPECT_EQ(ris, 19);        // and the interface does not answer for it
    list = {};
    ASSERT_EQ(c_.AccessionNumbers(0, 1001, &list, 0), 0);
    EXPECT_EQ(list.Count, 3);

    ris = 9;
    EXPECT_EQ(c_.RISIRescindAccessionNumber(1001, "ACC-1001-B", &ris), 0);
    EXPECT_EQ(ris, 0);
    ris = 9;
    EXPECT_EQ(c_.RISIRescindAccessionNumber(1001, "ACC-1001-B", &ris), kAccessionNotFound);
    EXPECT_EQ(ris, 9);  // in/out: kept after a failure
    // Replacing the list needs the right; the count sent is checked.
    _AccessionNumberList replace{};
    std::strcpy(replace.AccessionNumber[0], "ACC-NEW");
    replace.Count = 1;
    EXPECT_EQ(Typist().AccessionNumbers(1, 1001, &replace, 0), kNoPermission);
    ASSERT_EQ(c_.AccessionNumbers(1, 1001, &replace, 0), 0);
    ASSERT_EQ(c_.RISIGetAccessionNumbers(1001, 0, &list, &ris), 0);
    EXPECT_EQ(Numbers(list), std::vector<std::string>{"ACC-NEW"});
    replace.Count = 19;
    EXPECT_EQ(c_.AccessionNumbers(1, 1001, &replace, 0), long(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(c_.RISIClearRDSManager(1), 0);
}

TEST_P(JobAccession, jobsOfAnAccessionNumberAsAGrowingList)
{
    std::vector<_RISIJobIdList> rows;
    LONG status = 3;
    ASSERT_EQ(RISIGetAllJobNumbers(c_, "ACC-SHARED", &rows, &status), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].JobId, 1004);
    EXPECT_EQ(rows[1].JobId, 1005);
    EXPECT_EQ(status, 0);

    // One row of room: -41 and the count needed.
    _RISIJobIdList one{};
    LONG found = 0;
    status = 0;
    EXPECT_EQ(c_.RISIGetJobNumber("ACC-SHARED", 1, &one, &found, &status), kListTooSmall);
    EXPECT_EQ(found, 2);
    // A server reporting more jobs than the room is held to the room.
    std::vector<_RISIJobIdList> four(4);
    found = 999;
    ASSERT_EQ(c_.RISIGetJobNumber("ACC-SHARED", 4, four.data(), &found, &status), 0);
    EXPECT_EQ(found, 4);
    EXPECT_EQ(RISIGetAllJobNumbers(c_, "ACC-NONE", &rows, &status), kAccessionNotFound);
    EXPECT_TRUE(rows.empty());
}

TEST_P(JobAccession, growingListThatNeverFitsEndsBoundedWithNoRows)
{
    std::vector<_RISIJobIdList> rows(3);
    LONG status = 0;
    // Ever more rows wanted: the calls stop at the bound.
    EXPECT_EQ(RISIGetAllJobNumbers(c_, "ACC-GROWING", &rows, &status), kListTooSmall);
    EXPECT_TRUE(rows.empty());
    // A count no list may take: no room is made for it.
    rows.resize(3);
    EXPECT_EQ(RISIGetAllJobNumbers(c_, "ACC-HUGE", &rows, &status), kListTooSmall);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(RISIGetAllJobNumbers(c_, "ACC-SHARED", nullptr, &status), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(JobAccession, remoteDictationAndNormals)
{
    EXPECT_EQ(c_.CheckForRemoteDictation("MAIN", "jdoe", 1), 0);
    EXPECT_EQ(c_.CheckForRemoteDictation("MAIN", "asmith", 1), 1);
    _RemoteDictationBlock block;
    std::memset(&block, 0x7A, sizeof block);
    ASSERT_EQ(c_.GetRemoteDictation("MAIN", "jdoe", 4, &block), 0);
    EXPECT_EQ(block.Value0, 4);
    EXPECT_STREQ(block.Text2, "MAIN");
    EXPECT_STREQ(block.Text28, "jdoe");
    EXPECT_STREQ(block.Text54, "REMOTE");
    EXPECT_STREQ(block.Field[5], "F6");
    EXPECT_EQ(block.Value224, 1);
    ASSERT_EQ(c_.ClearRemoteDictation("MAIN", "jdoe", 1), 0);
    std::memset(&block, 0x7A, sizeof block);
    EXPECT_EQ(c_.GetRemoteDictation("MAIN", "jdoe", 4, &block), 1);
    EXPECT_EQ(block.Value0, 0);  // a failed call leaves a cleared block
    EXPECT_STREQ(block.Text2, "");

    std::vector<_RPC_NormalMapFixedRecord> rows(6);
    DWORD count = 0;
    ASSERT_EQ(c_.Normals(1, 10, 6, rows.data(), &count, 30), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(rows[3].Value0, 3);
    EXPECT_EQ(rows[3].Value4, 1);
    EXPECT_EQ(rows[3].Value8, 10);
    EXPECT_EQ(rows[3].Value12, 30);
    count = 999;  // the server reports more rows than were sent
    ASSERT_EQ(c_.Normals(1, 10, 2, rows.data(), &count, 30), 0);
    EXPECT_EQ(count, 2u);
}

ZAV_JOBS_INSTANTIATE(JobAccession);

}  // namespace

// The job list's permission masks across a reload of the rights that
// fails at each step (the server refuses the fetch, the call fails, the
// connection is lost mid-call): a query built while the reload runs still
// has the old masks, one built after the failure sends no statement and
// shows its message, and a good reload brings the masks back.  Also the
// query without any rights object.
#include "rightsclosed/rights_fixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A fetch through the real connection that first waits until the test lets
// it go, so that a query can be built while the reload is under way.
class HeldFetch {
public:
    SecurityRecordFetch Through(CServerRpcConnection* rpc)
    {
        return [this, rpc](const char* domain, const char* login, _SonvaleSecurityRecord* record) {
            std::unique_lock<std::mutex> lock(m_);
            entered_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
            lock.unlock();
            return FetchSonvaleSecurityRecord(rpc, domain, login, record);
        };
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return entered_; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false;
    bool released_ = false;
};

struct FailedStep {
    const char* name;
    const char* script;  // the second fetch's answer
    int status;          // what the reload's last status becomes (0: any failure)
};

class RightsReload : public RightsTest, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(RightsReload, noStatementWithoutTheMaskUntilTheRightsLoadAgain)
{
    const FailedStep step = GetParam();
    StartWith(std::string("0,") + step.script);
    if (HasFatalFailure()) return;
    const long siteOne = SqlCount(true);
    ASSERT_GT(siteOne, 0);
    ASSERT_LT(siteOne, SqlCount(false));

    ASSERT_EQ(rights_->LoadUser(), 1);
    size_t mark = server_.LogLines();
    EXPECT_EQ(QueryCount(rights_.get()), siteOne);
    std::vector<std::string> sent = JobStatements(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("DictatorSite = 1"), std::string::npos) << sent[0];

    // The reload is under way: the record held serves the query.
    HeldFetch held;
    rights_->SetRecordFetch(held.Through(&rpc_));
    std::thread reload([this] { rights_->LoadUser(); });
    ASSERT_TRUE(held.WaitEntered());
    EXPECT_EQ(rights_->UserLoaded(), 1);
    EXPECT_EQ(QueryCount(rights_.get()), siteOne);
    held.Release();
    reload.join();

    // The reload failed: no rights, no statement, the message once.
    EXPECT_EQ(rights_->UserLoaded(), 0);
    if (step.status) EXPECT_EQ(rights_->GetLastStatus(), step.status);
    else EXPECT_NE(rights_->GetLastStatus(), 0);
    _PermissionMaskStruct masks;
    EXPECT_EQ(rights_->GetPermissionMask(&masks), 0);
    mark = server_.LogLines();
    EXPECT_EQ(RefusalBoxes(), 0);
    EXPECT_EQ(QueryCount(rights_.get()), -1);
    EXPECT_TRUE(JobStatements(mark).empty());
    EXPECT_EQ(RefusalBoxes(), 1);

    // A good reload (over a new connection when the old one was lost).
    rights_->SetRecordFetch(nullptr);
    if (rights_->LoadUser() != 1) {
        ASSERT_TRUE(LogOn());
        ASSERT_EQ(rights_->LoadUser(), 1);
    }
    mark = server_.LogLines();
    EXPECT_EQ(QueryCount(rights_.get()), siteOne);
    sent = JobStatements(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("DictatorSite = 1"), std::string::npos) << sent[0];
    EXPECT_EQ(RefusalBoxes(), 1);
}

INSTANTIATE_TEST_SUITE_P(EachStep, RightsReload,
                         ::testing::Values(FailedStep{"fetchRefused", "-263", -263},
                                           FailedStep{"callFailed", "fault:1726", 0},
                                           FailedStep{"connectionLost", "lost", 0}),
                         [](const ::testing::TestParamInfo<FailedStep>& p) { return p.param.name; });

TEST_F(RightsTest, everyStepOfARunIsRefusedWithoutRightsOrBeforeTheyLoad)
{
    StartWith("-263");
    if (HasFatalFailure()) return;
    // No rights object at all.
    size_t mark = server_.LogLines();
    EXPECT_EQ(QueryCount(nullptr), -1);
    // Rights whose first fetch was refused.
    EXPECT_EQ(rights_->LoadUser(), 0);
    EXPECT_EQ(QueryCount(rights_.get()), -1);
    EXPECT_TRUE(JobStatements(mark).empty());
    EXPECT_EQ(RefusalBoxes(), 2);

    // Totals and the select into the temporary table are refused too, with
    // one message for the run.
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, MakeReport(kAllOnline, "0,10,13,10"), static_cast<CServerRpcConnection*>(nullptr),
                           rights_.get(), client_.pool()),
              0);
    CDBConnection c(client_.pool());
    uint64_t count = 0, sum = 0;
    EXPECT_EQ(m.CountJobs(c, count), 1);
    EXPECT_EQ(m.TotalJobs(c, AudioCol::Length, sum, count, FALSE), 1);
    EXPECT_EQ(m.SelectIntoTempTable(c), 0);
    EXPECT_EQ(m.RightsRefused(), 1);
    EXPECT_TRUE(m.GetSelectedColumns().empty());
    EXPECT_TRUE(JobStatements(mark).empty());
    EXPECT_EQ(RefusalBoxes(), 3);
}

}  // namespace

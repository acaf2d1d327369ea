// The rights record's administration password, which the server fills:
// once the record is taken it stands in the locked store only.  The record
// held and every copy handed out have the field blank, and the check of
// the logon password against it still answers, exactly.
#include "support/reportlist_support.h"

#include "rpcui/sonvale_security_rpc.h"
#include "ui/sonvale_security.h"

namespace {

bool Blank(const char* slot, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (slot[i] != 0) return false;
    return true;
}

class AdminPassword : public ReportListServerTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-rightsclosed2-admin-"); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ReportListServerTest::SetUp());
        InstallSonvaleSecurityRpcFetcher();
    }
};

TEST_F(AdminPassword, theTakenRecordAndItsCopiesHoldNoPasswordAndTheCheckStillAnswers)
{
    CClientSonvaleSecurity rights(client_.rpc(), 0, 2, "", "", "", nullptr, 3);
    ASSERT_EQ(rights.VerifyAndValidateUser(-1, "jdoe", "Secret1"), 1);
    const _SonvaleSecurityRecord record = rights.GetRecord();
    EXPECT_TRUE(Blank(record.User.AdminPassword, sizeof record.User.AdminPassword));
    EXPECT_STREQ(record.User.UserId, "jdoe");  // the rest of the record is there
    // The password matches the one the server sent, which the record no
    // longer shows; a copy of the object answers the same.
    EXPECT_EQ(rights.VerifyAndValidateUser(-1), 1);
    SonvaleSecurity copy(rights);
    EXPECT_TRUE(Blank(copy.GetRecord().User.AdminPassword, sizeof record.User.AdminPassword));
    SonvaleSecurity assigned(0, "", "", "", "", 3);
    assigned = rights;
    EXPECT_TRUE(Blank(assigned.GetRecord().User.AdminPassword, sizeof record.User.AdminPassword));

    // Exactly: a difference in case alone fails, and so does a prefix.
    for (const char* wrong : {"secret1", "Secret", "Secret12"}) {
        SCOPED_TRACE(wrong);
        ASSERT_EQ(rights.VerifyAndValidateUser(-1, "jdoe", wrong), 1);  // the record loads whatever the password
        EXPECT_EQ(rights.VerifyAndValidateUser(-1), 0);
        EXPECT_TRUE(Blank(rights.GetRecord().User.AdminPassword, sizeof record.User.AdminPassword));
    }
    // A failed load leaves nothing to compare with.
    CClientSonvaleSecurity stranger(client_.rpc(), 0, 2, "", "nobody", "Secret1", nullptr, 3);
    EXPECT_EQ(stranger.VerifyAndValidateUser(-1), 0);
    EXPECT_TRUE(boxes_.Calls().empty());
}

}  // namespace

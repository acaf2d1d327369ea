// A removal against a server that holds its foreign keys: the user's
// personalised profile is removed before the user row that names it, so
// with a foreign key from the user to the profile (made through the
// client's own administration call) the server refuses the profile's
// DELETE with 547 and the profile and the user both stay.
#include "common/records.h"
#include "dbclient/record_defaults.h"
#include "dbclient/record_lookups.h"
#include "dbclient/tmv_database.h"
#include "dbrecords/records_server_support.h"
#include "support/statement_log.h"

namespace {

class RemovalUnderKeys : public RecordsServerTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartServer("zav-dbrecords-keys-", true)); }
};

TEST_F(RemovalUnderKeys, aParentRemovedBeforeItsChildIsRefusedAndBothRowsStay)
{
    _VoiceUserProfileFixedRecord own = Profile("Keyed", 1);
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(own), 1);
    _VoiceUserMaskFixedRecord mask = MaskOf(own.UniqueId);
    ASSERT_EQ(InsertRow<CVoiceUserMaskTable>(mask), 1);
    _VoiceUserBioFixedRecord user = User("rkeyed", 1, own.UniqueId);
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(user), 1);

    CTMVDatabase db;
    long error = 0;
    {
        CDBConnection c(pool());
        ASSERT_EQ(db.AddPrimaryKeyConstraint(c, "SonvUserConfig", "VoiceUserProfile", "PK_VoiceUserProfile", "UniqueId", 1,
                                             &error), 1) << error;
        ASSERT_EQ(db.AddForeignKeyConstraint(c, "SonvUserConfig", "VoiceUserBio", "FK_UserProfile", "Profile1",
                                             "VoiceUserProfile", "UniqueId", &error), 1) << error;
    }
    const size_t logFrom = server_->LogLines();

    ExpectRemovalLeavesBothRows(user, own.UniqueId);
    // The profile's DELETE ran once and was refused with 547; the user's
    // was never sent.
    std::vector<std::string> refusals;
    for (const LoggedOperation& op : ReadStatementLog(server_->LogPath(), logFrom)) {
        if (op.operation != "SetCommand" && op.text.find("DELETE FROM SonvUserConfig.dbo.VoiceUserProfile") != std::string::npos)
            refusals.push_back(op.notes);
        EXPECT_EQ(op.text.find("DELETE FROM SonvUserConfig.dbo.VoiceUserBio"), std::string::npos) << op.text;
    }
    ASSERT_EQ(refusals.size(), 1u) << ::testing::PrintToString(refusals);
    EXPECT_NE(refusals[0].find("error=547"), std::string::npos) << refusals[0];
}

}  // namespace

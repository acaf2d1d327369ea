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
    _VoiceUserProfileFixedRecord own;
    SetupKPXDefaultVoiceUserProfileRecord(nullptr, &own, 1);
    std::strcpy(own.ProfileName, "Keyed");
    own.IsPersonalized = 1;
    own.DerivedFromProfile = -1;
    own.GeneralPromptLibrary = 1;
    own.VoicePath = 1;
    own.SectionalPromptLibrary = 1;
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(own), 1);
    _VoiceUserMaskFixedRecord mask;
    std::memset(&mask, 0, sizeof mask);
    SetupDefaultVoiceUserMask(&mask);
    mask.ProfileUniqueId = own.UniqueId;
    ASSERT_EQ(InsertRow<CVoiceUserMaskTable>(mask), 1);
    _VoiceUserBioFixedRecord user;
    InitializeVoiceUserBioFixedRecord(nullptr, &user, 1, own.UniqueId);
    std::strcpy(user.UserId, "rkeyed");
    std::strcpy(user.LastName, "Novak");
    std::strcpy(user.FirstName, "Rita");
    user.AdminGroupPointer = 1;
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

    CVoiceUserProfileTable p;
    CVoiceUserBioTable u;
    CVoiceUserMaskTable m;
    EXPECT_EQ(RemoveUser(&p, &u, &m, &user, pool()), -153);

    CVoiceUserBioTable users;
    _VoiceUserBioFixedRecord found;
    CDBConnection c(pool());
    const int32_t id = user.UniqueId;
    EXPECT_EQ(users.GetRow(&c, 0, &id, &found), 0);
    CVoiceUserProfileTable check;
    _VoiceUserProfileFixedRecord profile;
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&check, &profile, 1, own.UniqueId, pool()), 0);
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

// The "<Default>" lookups of the default records against the testserver
// program: a seeded catalogue holds the default site (2), user (7),
// profiles (1 for site 1, 2 for site 2), keypads (1 to 5 for site 1, 6 to
// 10 for site 2), prompt library (1) and voice path (1); an empty one holds
// none of them.
#include "dbclient/record_defaults.h"
#include "dbrecords/records_server_support.h"

// One server is started before the first test of this suite and shared by its tests, so an
// expected key such as site 2 or user 7 holds only while no test adds or changes default rows.
class SeededCatalogue : public RecordsServerTest {
protected:
    // The second argument is what separates the two suites: true here for the seeded rows, false
    // in EmptyCatalogue.
    static void SetUpTestSuite() { ASSERT_TRUE(StartServer("zav-dbrecords-seeded-", true)); }
};

class EmptyCatalogue : public RecordsServerTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartServer("zav-dbrecords-empty-", false)); }
};

TEST_F(SeededCatalogue, defaultRowsAreFound)
{
    EXPECT_EQ(GetSonvaleDefaultSiteUniqueId(pool()), 2);
    EXPECT_EQ(GetSonvaleDefaultBioUniqueId(pool(), "ignored"), 7);
    // The default site's Id is "DEFAULT", no number.
    EXPECT_EQ(GetSonvaleDefaultSiteId(pool()), 0);

    CVoicePathTable path;
    long out = 99;
    // The condition is handed over as ready SQL text with its own WHERE. The return value is only
    // a status; the key comes back through out, which starts at 99 so that the 1 must have been
    // written by the call.
    EXPECT_EQ(GetSonvaleDefaultUniqueId(pool(), &path, VoicePathCol::UniqueId, &out, " WHERE Name='<Default>' "), 0);
    EXPECT_EQ(out, 1);
    CVoicePathTable none;
    // A condition that matches no row gives -143 and sets out to -1, so the 1 of the lookup before
    // does not linger.
    EXPECT_EQ(GetSonvaleDefaultUniqueId(pool(), &none, VoicePathCol::UniqueId, &out, " WHERE Name='none' "), -143);
    EXPECT_EQ(out, -1);
    CVoicePathTable bad;
    // A statement the server cannot run has a code of its own, -153, and so stays distinct from a
    // missing row.
    EXPECT_EQ(GetSonvaleDefaultUniqueId(pool(), &bad, VoicePathCol::UniqueId, &out, " WHERE NoSuchColumn=1 "), -153);
    EXPECT_EQ(out, -1);
}

TEST_F(SeededCatalogue, defaultUserTakesTheDefaultSiteAndTheSitesProfile)
{
    _VoiceUserBioFixedRecord user;
    // The site argument only picks the profile; -1 as the last argument asks for that lookup. Site
    // 1 gives Profile1 1, while user.Site is 2, the catalogue's default site.
    EXPECT_EQ(InitializeVoiceUserBioFixedRecord(pool(), &user, 1, -1), 0);
    EXPECT_EQ(user.Site, 2);
    EXPECT_EQ(user.Profile1, 1);
    EXPECT_EQ(user.PasswordRetries, 3);
    EXPECT_EQ(InitializeVoiceUserBioFixedRecord(pool(), &user, 2, -1), 0);
    EXPECT_EQ(user.Profile1, 2);
    // A profile other than -1 is taken as given: the catalogue has no profile 5, and the call
    // still returns 0.
    EXPECT_EQ(InitializeVoiceUserBioFixedRecord(pool(), &user, 1, 5), 0);
    EXPECT_EQ(user.Profile1, 5);
    EXPECT_EQ(user.Site, 2);
    // Without a pool nothing is looked up.
    EXPECT_EQ(InitializeVoiceUserBioFixedRecord(nullptr, &user, 4, 9), 0);
    EXPECT_EQ(user.Site, 4);
    EXPECT_EQ(user.Profile1, 9);
}

TEST_F(SeededCatalogue, defaultProfileTakesTheSitesKeypadsLibraryAndVoicePath)
{
    _VoiceUserProfileFixedRecord profile;
    SetupKPXDefaultVoiceUserProfileRecord(pool(), &profile, 1);
    EXPECT_EQ(profile.DicKeypad, 1);
    EXPECT_EQ(profile.TrnKeypad, 2);
    EXPECT_EQ(profile.RevKeypad, 3);
    EXPECT_EQ(profile.EdiKeypad, 4);
    EXPECT_EQ(profile.ValKeypad, 5);
    EXPECT_EQ(profile.GeneralPromptLibrary, 1);
    EXPECT_EQ(profile.VoicePath, 1);
    // Unlike the user's Site, SitePointer is the site passed in, not the default site.
    EXPECT_EQ(profile.SitePointer, 1);
    EXPECT_STREQ(profile.ProfileName, "<Default>");
    EXPECT_EQ(profile.ContRew, 10.0);
    EXPECT_STREQ(profile.sovFootpedalLabelLeft, " FF");

    SetupKPXDefaultVoiceUserNoPrivilegesProfileRecord(pool(), &profile, 2);
    // Keys 6 and 10 are the first and last of site 2's keypads. The record is reused, so they also
    // show that the 1 and 5 of the first call were replaced.
    EXPECT_EQ(profile.DicKeypad, 6);
    EXPECT_EQ(profile.ValKeypad, 10);
    EXPECT_STREQ(profile.ProfileName, "<Default Administrator>");
    EXPECT_EQ(profile.DicMode, 0);
    EXPECT_EQ(profile.ValMode, 0);
    EXPECT_EQ(profile.DefInc, 0);
    EXPECT_EQ(profile.ManagementMode, 1);

    // A site without keypads of its own keeps 0 for every role.
    SetupKPXDefaultVoiceUserProfileRecord(pool(), &profile, 3);
    EXPECT_EQ(profile.DicKeypad, 0);
    EXPECT_EQ(profile.RevKeypad, 0);
    EXPECT_EQ(profile.GeneralPromptLibrary, 1);
}

TEST_F(SeededCatalogue, defaultChannelTakesTheDefaultLibraryAndSite)
{
    _ChannelFixedRecord channel;
    SetupDefaultChannel(pool(), &channel);
    EXPECT_EQ(channel.GeneralPromptLibrary, 1);
    EXPECT_EQ(channel.Site, 2);
    EXPECT_STREQ(channel.DeviceName, "dxxxB0C0");
    EXPECT_EQ(channel.PlayDRate, 6000);
    SetupDefaultChannel(nullptr, &channel);
    // Without a pool both keys become -1, replacing the 1 and 2 the record held.
    EXPECT_EQ(channel.GeneralPromptLibrary, -1);
    EXPECT_EQ(channel.Site, -1);
}

TEST_F(EmptyCatalogue, lookupsWithoutDefaultRowsLeaveTheirMarkers)
{
    EXPECT_EQ(GetSonvaleDefaultSiteUniqueId(pool()), 0);
    EXPECT_EQ(GetSonvaleDefaultBioUniqueId(pool(), nullptr), 0);
    EXPECT_EQ(GetSonvaleDefaultSiteId(pool()), 0);

    _VoiceUserBioFixedRecord user;
    // The missing profile is reported as -143, but the record is filled all the same:
    // GetProfileTimeout has its default 30, and Profile1 keeps the -1 passed in.
    EXPECT_EQ(InitializeVoiceUserBioFixedRecord(pool(), &user, 1, -1), -143);
    EXPECT_EQ(user.Profile1, -1);
    EXPECT_EQ(user.Site, 0);
    EXPECT_EQ(user.GetProfileTimeout, 30);

    _VoiceUserProfileFixedRecord profile;
    SetupKPXDefaultVoiceUserProfileRecord(pool(), &profile, 1);
    EXPECT_EQ(profile.DicKeypad, 0);
    EXPECT_EQ(profile.ValKeypad, 0);
    // The markers differ by column: a keypad not found is 0, a library or voice path not found is
    // -1.
    EXPECT_EQ(profile.GeneralPromptLibrary, -1);
    EXPECT_EQ(profile.VoicePath, -1);
    EXPECT_EQ(profile.NumberAccessionNumbers, 18);

    _ChannelFixedRecord channel;
    SetupDefaultChannel(pool(), &channel);
    EXPECT_EQ(channel.GeneralPromptLibrary, -1);
    // A site lookup that ran and found nothing leaves 0, whereas SetupDefaultChannel without a
    // pool leaves -1.
    EXPECT_EQ(channel.Site, 0);
}

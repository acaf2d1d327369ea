// The record getters, existence tests, derived-profile lists, removals,
// status rows and name look-up against the testserver program's seeded
// catalogue, with fixture rows inserted through the table classes; and a
// user removal whose mask delete the server is told to refuse.
#include "common/timestamp.h"
#include "common/records.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/record_defaults.h"
#include "dbclient/record_lookups.h"
#include "dbrecords/records_server_support.h"

// Runs the record functions against a live testserver process: a test inserts its rows, calls the
// function under test on the shared pool, then reads the rows back to see what changed. The return
// codes need care. A single-row getter gives 0 for a hit and -143 when no row matches, InsertRow
// gives 1, and the existence tests give 0 either way and answer through an out parameter. Rows
// that point at another row take its UniqueId from the record already inserted, so parents go in
// first. A second fixture starts its server with chosen deletes refused, to show what survives a
// failure part-way.
class RecordLookups : public RecordsServerTest {
protected:
    // Google Test calls this once, before the first test of the suite, and not once per test. A
    // server that fails to start is a fatal failure here.
    static void SetUpTestSuite() { ASSERT_TRUE(StartServer("zav-dbrecords-lookups-", true)); }

    // The user's row, -143 when it is gone.
    long UserRow(long uniqueId)
    {
        CVoiceUserBioTable t;
        _VoiceUserBioFixedRecord u;
        CDBConnection c(pool());
        // GetRow takes the key by address, so the value is first copied into a 32-bit local; a
        // long can be 64 bits wide on some platforms.
        const int32_t id = static_cast<int32_t>(uniqueId);
        return t.GetRow(&c, VoiceUserBioCol::UniqueId, &id, &u);
    }
};

TEST_F(RecordLookups, boardsAndChannelsAreFoundByTheirKeys)
{
    _BoardFixedRecord board;
    SetupDefaultBoard(&board);
    board.SystemPointer = 3;
    board.LogicalBoardNumber = 2;
    std::strcpy(board.DeviceName, "dxxxB2");
    ASSERT_EQ(InsertRow<CBoardTable>(board), 1);

    CBoardTable t1;
    _BoardFixedRecord found;
    // The two board overloads order their keys differently: by number it is system then board (3,
    // 2), by device name it is the device first and the system last.
    EXPECT_EQ(GetBoardFixedRecord(&t1, &found, 3, 2, pool()), 0);
    EXPECT_STREQ(found.DeviceName, "dxxxB2");
    // Not set by this test, so the 250 comes from SetupDefaultBoard and shows that defaults
    // survive the round trip through the table.
    EXPECT_EQ(found.MinOffHkTm, 250);
    CString device = "dxxxB2";
    CBoardTable t2;
    EXPECT_EQ(GetBoardFixedRecord(&t2, &found, device, 3, pool()), 0);
    EXPECT_EQ(found.LogicalBoardNumber, 2);
    CBoardTable t3;
    EXPECT_EQ(GetBoardFixedRecord(&t3, &found, 3, 7, pool()), -143);
    // The quotes must be matched as part of the name. Pasted unescaped into the statement, the OR
    // clause could match the board inserted above and turn the expected -143 into 0.
    CString quoted = "dxxx' OR '1'='1";
    CBoardTable t4;
    EXPECT_EQ(GetBoardFixedRecord(&t4, &found, quoted, 3, pool()), -143);

    _ChannelFixedRecord channel;
    SetupDefaultChannel(nullptr, &channel);
    channel.SystemPointer = 3;
    channel.ChannelNumber = 5;
    std::strcpy(channel.Notes, "fifth");
    ASSERT_EQ(InsertRow<CChannelTable>(channel), 1);
    CChannelTable t5;
    _ChannelFixedRecord foundChannel;
    EXPECT_EQ(GetChannelFixedRecord(&t5, &foundChannel, 3, 5, pool()), 0);
    EXPECT_STREQ(foundChannel.Notes, "fifth");
    CChannelTable t6;
    EXPECT_EQ(GetChannelFixedRecord(&t6, &foundChannel, 4, 5, pool()), -143);
}

TEST_F(RecordLookups, sitesProfilesAndCannedReports)
{
    CSiteTable sites;
    _SiteFixedRecord site;
    EXPECT_EQ(GetSiteFixedRecord(&sites, &site, 3, pool()), 0);
    EXPECT_STREQ(site.Id, "NORTH");
    CSiteTable sites2;
    EXPECT_EQ(GetSiteFixedRecord(&sites2, &site, 99, pool()), -143);

    CVoiceUserProfileTable profiles;
    _VoiceUserProfileFixedRecord profile;
    // A zero in either key does not make the call miss: 2 with 0 yields the profile whose UniqueId
    // is 2, and 0 with 1 yields one whose SitePointer is 1.
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&profiles, &profile, 2, 0, pool()), 0);
    EXPECT_EQ(profile.UniqueId, 2);
    EXPECT_STREQ(profile.ProfileName, "<Default>");
    CVoiceUserProfileTable profiles2;
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&profiles2, &profile, 0, 1, pool()), 0);
    EXPECT_EQ(profile.SitePointer, 1);

    _CannedReportFixedRecord report;
    std::memset(&report, 0, sizeof report);
    report.SitePointer = 4;
    report.Number = 12;
    std::strcpy(report.Description, "Monthly");
    ASSERT_EQ(InsertRow<CCannedReportTable>(report), 1);
    CCannedReportTable reports;
    _CannedReportFixedRecord found;
    std::memset(&found, 0, sizeof found);
    EXPECT_EQ(GetCannedReportFixedRecord(&reports, &found, 4, 12, pool()), 0);
    EXPECT_STREQ(found.Description, "Monthly");
    CCannedReportTable reports2;
    // Cleared again because the hit above left 12 and 4 in the record. After the miss it must hold
    // 13 and 4, so the getter leaves the requested keys there even when it finds no row.
    std::memset(&found, 0, sizeof found);
    EXPECT_EQ(GetCannedReportFixedRecord(&reports2, &found, 4, 13, pool()), -143);
    EXPECT_EQ(found.Number, 13);
    EXPECT_EQ(found.SitePointer, 4);
}

TEST_F(RecordLookups, usersAndSitesExistOrNot)
{
    CVoiceUserBioTable users;
    // Both outputs start at -5, a value no expectation below accepts, so a call that left them
    // untouched would fail the test.
    long id = -5;
    int exists = -5;
    EXPECT_EQ(DoesUserExist(&users, 1, "jdoe", &id, &exists, pool()), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(id, 1);
    CVoiceUserBioTable users2;
    // An unknown user is an answer and not an error: the call still returns 0, and it resets id
    // from the previous 1 to 0.
    EXPECT_EQ(DoesUserExist(&users2, 1, "nobody", &id, &exists, pool()), 0);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(id, 0);
    CVoiceUserBioTable users3;
    // The same name that was found under 1 is absent under 3, so a user id counts only together
    // with its site.
    EXPECT_EQ(DoesUserExist(&users3, 3, "jdoe", &id, &exists, pool()), 0);
    EXPECT_EQ(exists, 0);

    CSiteTable sites;
    EXPECT_EQ(DoesSiteExist(&sites, "NORTH", &exists, pool()), 0);
    EXPECT_EQ(exists, 1);
    CSiteTable sites2;
    EXPECT_EQ(DoesSiteExist(&sites2, "WEST", &exists, pool()), 0);
    EXPECT_EQ(exists, 0);
}

TEST_F(RecordLookups, derivedProfilesMakeAnInList)
{
    _VoiceUserProfileFixedRecord base = Profile("Base", 0);
    // Inserted before the derived profiles are built, since they carry base.UniqueId as their link
    // to it.
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(base), 1);
    _VoiceUserProfileFixedRecord a = Profile("DerivedA", 1, base.UniqueId);
    _VoiceUserProfileFixedRecord b = Profile("DerivedB", 1, base.UniqueId);
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(a), 1);
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(b), 1);

    CString list;
    CVoiceUserProfileTable t1;
    // With the flag at 1 the base profile leads the list and the text starts with a blank. The
    // comparison is exact, so both outer blanks matter to it.
    EXPECT_EQ(GetDerivedProfilesList(&t1, &list, base.UniqueId, 1, pool()), 0);
    CString expected;
    expected.Format(" (%d,%d,%d) ", base.UniqueId, a.UniqueId, b.UniqueId);
    EXPECT_STREQ(list, expected);
    CVoiceUserProfileTable t2;
    // With the flag at 0 the base is left out and so is the leading blank, while the trailing one
    // stays.
    EXPECT_EQ(GetDerivedProfilesList(&t2, &list, base.UniqueId, 0, pool()), 0);
    expected.Format("(%d,%d) ", a.UniqueId, b.UniqueId);
    EXPECT_STREQ(list, expected);
    CVoiceUserProfileTable t3;
    // Nothing derives from this profile, yet the call returns 0 and hands back empty brackets. A
    // caller has to look at the text, not the code, to notice the empty case.
    EXPECT_EQ(GetDerivedProfilesList(&t3, &list, a.UniqueId, 0, pool()), 0);
    EXPECT_STREQ(list, "() ");
}

TEST_F(RecordLookups, removingAUserRemovesOnlyItsPersonalisedProfiles)
{
    // A user of the shared "<Default>" profile: the profile stays.
    _VoiceUserBioFixedRecord shared = User("rshared", 1, 1);
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(shared), 1);
    CVoiceUserProfileTable p1;
    CVoiceUserBioTable u1;
    CVoiceUserMaskTable m1;
    // The record supplies both the user to delete and the profiles to consider, so it must hold
    // the row's UniqueId and profile pointers at this point.
    EXPECT_EQ(RemoveUser(&p1, &u1, &m1, &shared, pool()), 0);
    EXPECT_EQ(UserRow(shared.UniqueId), -143);
    CVoiceUserProfileTable check;
    _VoiceUserProfileFixedRecord profile;
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&check, &profile, 1, 1, pool()), 0);

    // A user with a personalised profile and its mask: all three go.
    _VoiceUserProfileFixedRecord own = Profile("Own", 1);
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(own), 1);
    // The mask is tied to its profile by the profile's UniqueId, so the profile has to be inserted
    // first.
    _VoiceUserMaskFixedRecord mask = MaskOf(own.UniqueId);
    ASSERT_EQ(InsertRow<CVoiceUserMaskTable>(mask), 1);
    _VoiceUserBioFixedRecord personal = User("rown", 1, own.UniqueId);
    personal.Profile3 = 1;  // and the shared profile too
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(personal), 1);
    CVoiceUserProfileTable p2;
    CVoiceUserBioTable u2;
    CVoiceUserMaskTable m2;
    // One call meets both kinds of profile: the user's own, which goes with its mask, and profile
    // 1 in Profile3, which check3 must still find afterwards.
    EXPECT_EQ(RemoveUser(&p2, &u2, &m2, &personal, pool()), 0);
    EXPECT_EQ(UserRow(personal.UniqueId), -143);
    CVoiceUserProfileTable check2;
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&check2, &profile, 1, own.UniqueId, pool()), -143);
    CVoiceUserMaskTable masks;
    _VoiceUserMaskFixedRecord foundMask;
    CDBConnection c(pool());
    const int32_t ownId = own.UniqueId;
    // Looks the mask up by its profile's id instead of its own, so a mask left behind by the
    // removed profile would show up here.
    EXPECT_EQ(masks.GetRow(&c, VoiceUserMaskCol::ProfileUniqueId, &ownId, &foundMask), -143);
    CVoiceUserProfileTable check3;
    EXPECT_EQ(GetVoiceUserProfileFixedRecord(&check3, &profile, 1, 1, pool()), 0);

    // A user whose profile cannot be read is kept, with the read's code.
    _VoiceUserBioFixedRecord dangling = User("rdangling", 1, 999);
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(dangling), 1);
    CVoiceUserProfileTable p3;
    CVoiceUserBioTable u3;
    CVoiceUserMaskTable m3;
    // The -143 comes from reading profile 999, which must therefore stay absent from the seeded
    // catalogue and from rows inserted by this suite. The 0 from UserRow then shows that the user
    // was not deleted.
    EXPECT_EQ(RemoveUser(&p3, &u3, &m3, &dangling, pool()), -143);
    EXPECT_EQ(UserRow(dangling.UniqueId), 0);
}

TEST_F(RecordLookups, statusRowsAndUserNames)
{
    CJobTransferStatusTable status;
    // Both texts are longer than what is stored: 40 characters for the script name, and 151 for
    // the status once the leading S is added.
    const std::string text(150, 's');
    EXPECT_EQ(CreateAndInsertJobTransferStatusFixedRecord(&status, CString(std::string(40, 'n').c_str()),
                                                          CString((std::string("S") + text).c_str()), pool()),
              1);
    CJobTransferStatusTable read;
    _JobTransferStatusFixedRecord row;
    // Starting from zeros means a year other than 0 can only have come from the fetched row, not
    // from leftover stack contents.
    std::memset(&row, 0, sizeof row);
    read.SetFullSelect(0, &row);
    {
        CDBConnection c(pool());
        ASSERT_EQ(read.ExecuteSelect(&c, __FILE__, __LINE__), 1);
        // Here -1 means that a row was fetched into the record bound by SetFullSelect; it is not a
        // failure code. SelectDone then ends the select while the connection is still in scope.
        ASSERT_EQ(read.SelectNext(&c), -1);
        read.SelectDone(&c);
    }
    // Long input is cut instead of rejected: the status keeps its first 120 characters, S and 119
    // more, and the script name its first 30.
    EXPECT_EQ(std::string(row.StatusString), "S" + std::string(119, 's'));
    EXPECT_EQ(std::string(row.ExecutedScriptName), std::string(30, 'n'));
    EXPECT_NE(row.DateInitiated.year, 0);
    // Both dates of a new status row must be identical. A byte comparison covers the whole
    // timestamp, fractions included.
    EXPECT_EQ(std::memcmp(&row.DateInitiated, &row.DateCompleted, sizeof row.DateCompleted), 0);

    _VoiceUserBioFixedRecord padded = User("", 4, 1);
    // Right-aligned to 25 characters, so "rnovak" is stored behind 19 blanks. The look-up passes
    // it with two blanks before and one after, and must still find the row.
    std::snprintf(padded.UserId, sizeof padded.UserId, "%25s", "rnovak");
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(padded), 1);
    CString out = "Job 5001";
    LoadUserNameFromSiteAndIdOntoOutputString(pool(), nullptr, 4, "  rnovak ", out);
    EXPECT_STREQ(out, "Job 5001 <Novak> <Rita>");
    // The text is appended to what out already holds, so the first result remains. Site 1 has no
    // such user, which adds two <Unknown> marks and no error.
    LoadUserNameFromSiteAndIdOntoOutputString(pool(), nullptr, 1, "rnovak", out);
    EXPECT_STREQ(out, "Job 5001 <Novak> <Rita> <Unknown> <Unknown>");
}

// Same kind of fixture, but its server refuses three deletes. The mask fault serves the user
// removal, the other two serve the clean-up of a job's companion rows.
class MaskDeleteRefused : public RecordsServerTest {
protected:
    static void SetUpTestSuite()
    {
        // Each --db-fault names the start of a statement and is followed by its own
        // --db-fault-error, so the arguments must stay in these pairs.
        ASSERT_TRUE(StartServer("zav-dbrecords-fault-", true,
                                {"--db-fault", "DELETE FROM SonvUserConfig.dbo.VoiceUserMask", "--db-fault-error", "1105",
                                 "--db-fault", "DELETE FROM SonvOnline.dbo.Bookmarks", "--db-fault-error", "1105",
                                 "--db-fault", "DELETE FROM SonvOnline.dbo.RelatedDocument", "--db-fault-error",
                                 "1105"}));
    }
};

// Removal has to work from the outside in: mask, then profile, then user. With the first step
// refused, the later two must not be attempted, or a user could vanish while its profile remained.
TEST_F(MaskDeleteRefused, theUserRowStaysWhenItsProfileCannotBeRemoved)
{
    _VoiceUserProfileFixedRecord own = Profile("Own", 1);
    ASSERT_EQ(InsertRow<CVoiceUserProfileTable>(own), 1);
    _VoiceUserBioFixedRecord user = User("rfault", 1, own.UniqueId);
    ASSERT_EQ(InsertRow<CVoiceUserBioTable>(user), 1);
    // Taken after the inserts, so the loop below examines only what the server logged from the
    // removal onwards.
    const size_t logFrom = server_->LogLines();
    ExpectRemovalLeavesBothRows(user, own.UniqueId);
    // Neither the profile nor the user was sent a DELETE.
    for (const std::string& op : server_->Operations(logFrom)) {
        // The refused mask delete may well be in the log; it names another table, so neither
        // search matches it.
        EXPECT_EQ(op.find("DELETE FROM SonvUserConfig.dbo.VoiceUserProfile"), std::string::npos) << op;
        EXPECT_EQ(op.find("DELETE FROM SonvUserConfig.dbo.VoiceUserBio"), std::string::npos) << op;
    }
}

TEST_F(RecordLookups, systemMsiT1E1PromptAndAuditRowsByTheirKeys)
{
    _SystemFixedRecord system;
    InitializeSystemFixedRecord(&system);
    std::strcpy(system.Name, "VOX1");
    system.Channels = 24;
    // The system goes in first because the boards and channels below use its UniqueId as half of
    // their key.
    ASSERT_EQ(InsertRow<CSystemTable>(system), 1);
    CString name = "VOX1";
    CSystemTable st;
    _SystemFixedRecord foundSystem;
    EXPECT_EQ(GetSystemFixedRecord(&st, &foundSystem, name, pool()), 0);
    EXPECT_EQ(foundSystem.Channels, 24);

    _MSIBoardFixedRecord msi;
    SetupDefaultMSIBoard(&msi);
    msi.SystemPointer = system.UniqueId;
    msi.LogicalBoardNumber = 3;
    ASSERT_EQ(InsertRow<CMSIBoardTable>(msi), 1);
    CMSIBoardTable mt;
    _MSIBoardFixedRecord foundMsi;
    EXPECT_EQ(GetMSIBoardFixedRecord(&mt, &foundMsi, system.UniqueId, 3, pool()), 0);
    EXPECT_EQ(foundMsi.DebounceOnTime, 15);
    // This test does not set the board's device name, so finding it by "msiB0" depends on the name
    // that SetupDefaultMSIBoard gives.
    CString msiDevice = "msiB0";
    CMSIBoardTable mt2;
    EXPECT_EQ(GetMSIBoardFixedRecord(&mt2, &foundMsi, msiDevice, system.UniqueId, pool()), 0);
    _MSIChannelFixedRecord msiChannel;
    SetupDefaultMSIChannel(&msiChannel);
    msiChannel.SystemPointer = system.UniqueId;
    msiChannel.ChannelNumber = 9;
    ASSERT_EQ(InsertRow<CMSIChannelTable>(msiChannel), 1);
    CMSIChannelTable mc;
    _MSIChannelFixedRecord foundMsiChannel;
    EXPECT_EQ(GetMSIChannelFixedRecord(&mc, &foundMsiChannel, system.UniqueId, 9, pool()), 0);
    // The name is still the default although the channel number was changed to 9: setting the
    // number does not rename the device.
    EXPECT_STREQ(foundMsiChannel.DeviceName, "msiB0C0");

    _DialogicT1E1BoardFixedRecord t1;
    SetupMasterT1E1Board(&t1);
    t1.P_System = system.UniqueId;
    t1.PhysicalBoardNumber = 2;
    ASSERT_EQ(InsertRow<CDialogicT1E1BoardTable>(t1), 1);
    CDialogicT1E1BoardTable tt;
    _DialogicT1E1BoardFixedRecord foundT1;
    EXPECT_EQ(GetT1E1BoardFixedRecord(&tt, &foundT1, system.UniqueId, 2, pool()), 0);
    EXPECT_EQ(foundT1.IsMaster, 1);
    _DialogicT1E1ChannelOptionsFixedRecord t1c;
    SetupDefaultT1E1Channel(&t1c);
    t1c.P_System = system.UniqueId;
    t1c.ChannelNumber = 30;
    ASSERT_EQ(InsertRow<CDialogicT1E1ChannelOptionsTable>(t1c), 1);
    CDialogicT1E1ChannelOptionsTable tc;
    _DialogicT1E1ChannelOptionsFixedRecord foundT1c;
    EXPECT_EQ(GetT1E1ChannelOptionsFixedRecord(&tc, &foundT1c, system.UniqueId, 30, pool()), 0);
    CDialogicT1E1ChannelOptionsTable tc2;
    EXPECT_EQ(GetT1E1ChannelOptionsFixedRecord(&tc2, &foundT1c, system.UniqueId, 31, pool()), -143);

    _PromptLibraryFixedRecord sectional;
    InitializePromptLibraryFixedRecord(&sectional);
    std::strcpy(sectional.Name, "Sectional 4");
    sectional.Type = 2;
    sectional.SectionalTrailNumber = 4;
    sectional.P_Site = 1;
    ASSERT_EQ(InsertRow<CPromptLibraryTable>(sectional), 1);
    CPromptLibraryTable pt;
    _PromptLibraryFixedRecord foundLibrary;
    // The key is SectionalTrailNumber, not UniqueId or the digit in the name; 4 was stored above
    // and 5 was not.
    EXPECT_EQ(GetSectionalPromptLibraryFixedRecordByNumber(&pt, &foundLibrary, 4, pool()), 0);
    EXPECT_STREQ(foundLibrary.Name, "Sectional 4");
    CPromptLibraryTable pt2;
    EXPECT_EQ(GetSectionalPromptLibraryFixedRecordByNumber(&pt2, &foundLibrary, 5, pool()), -143);

    _AuditTopicFixedRecord topic;
    std::memset(&topic, 0, sizeof topic);
    topic.Value = 77;
    std::strcpy(topic.Name, "Logons");
    ASSERT_EQ(InsertRow<CAuditTopicTable>(topic), 1);
    CAuditTopicTable at;
    _AuditTopicFixedRecord foundTopic;
    // Topics are found by name, and the stored value 77 comes back with the row.
    EXPECT_EQ(GetAuditTopicFixedRecord(&at, &foundTopic, "Logons", pool()), 0);
    EXPECT_EQ(foundTopic.Value, 77);
    CAuditTopicTable at2;
    EXPECT_EQ(GetAuditTopicFixedRecord(&at2, &foundTopic, "Nothing", pool()), -143);
}

TEST_F(RecordLookups, archiveStatusIsInsertedAndStatisticsUpdated)
{
    _ArchivalScriptFixedRecord script;
    InitializeArchivalScriptFixedRecord(&script);
    std::strcpy(script.Description, "Nightly archive");
    script.Type = 1;
    _ArchiveStatusFixedRecord status;
    // Copies the script's description into the status as the executed script's name, so the
    // description must be filled in before this call.
    InitializeArchiveStatusFixedRecord(&status, &script);
    status.JobsArchived = 12;
    GetLocalBiasedTime(&status.DateInitiated);
    status.DateCompleted = status.DateInitiated;
    // Success is 0 here, unlike InsertRow's 1. The record must then hold the new row's UniqueId,
    // which the read below uses as its key.
    EXPECT_EQ(InsertArchiveStatusFixedRecord(pool(), nullptr, &status), 0);
    CArchiveStatusTable st;
    _ArchiveStatusFixedRecord read;
    {
        CDBConnection c(pool());
        const int32_t id = status.UniqueId;
        ASSERT_EQ(st.GetRow(&c, ArchiveStatusCol::UniqueId, &id, &read), 0);
    }
    EXPECT_STREQ(read.ExecutedScriptName, "Nightly archive");
    EXPECT_EQ(read.JobsArchived, 12);

    _ArchiveStatisticsFixedRecord statistics;
    InitializeArchiveStatisticsFixedRecord(&statistics);
    statistics.JobCount = 5;
    ASSERT_EQ(InsertRow<CArchiveStatisticsTable>(statistics), 1);
    statistics.JobCount = 6;
    // The apostrophe checks that the update carries a quote through its statement; the text must
    // come back unchanged.
    std::strcpy(statistics.MinField1, "A'1");
    CArchiveStatisticsTable update;
    // Returns 1 on success. The same record is reused after its insert, so its UniqueId points the
    // update at the existing row.
    EXPECT_EQ(UpdateArchiveStatisticsFixedRecord(&update, &statistics, pool()), 1);
    CArchiveStatisticsTable check;
    _ArchiveStatisticsFixedRecord after;
    CDBConnection c(pool());
    const int32_t id = statistics.UniqueId;
    ASSERT_EQ(check.GetRow(&c, ArchiveStatisticsCol::UniqueId, &id, &after), 0);
    EXPECT_EQ(after.JobCount, 6);
    EXPECT_STREQ(after.MinField1, "A'1");
}

TEST_F(MaskDeleteRefused, aFailingCompanionDeleteIsReportedAndTheOthersStillRun)
{
    _AccessionNumberList list;
    std::memset(&list, 0, sizeof list);
    std::strcpy(list.AccessionNumber[0], "ACC-9");
    list.Count = 1;
    // Gives the job a companion row whose delete is not refused and falls between the two that
    // are, so its disappearance proves that the work went on after the first failure.
    ASSERT_EQ(InsertAccessionNumbers(pool(), nullptr, 9301, &list), 0);
    _AudioFixedRecord job;
    std::memset(&job, 0, sizeof job);
    job.JobId = 9301;
    job.Flags = 0x200;
    const size_t logFrom = server_->LogLines();
    CString message;
    // The result is 0 even though two deletes were refused, so only the message tells a caller
    // that something failed. Bookmarks fails first, but its text is replaced when RelatedDocument
    // fails.
    EXPECT_EQ(DeleteAssociatedRecords(pool(), nullptr, &job, message), 0);
    // The last failing step is the one reported.
    EXPECT_STREQ(message, "RelatedDocument delete failed for JobId (9301)");
    CAccessionNumberTable t;
    _AccessionNumberList after;
    // No rows left is still a success with Count 0. The record was not cleared beforehand, so that
    // 0 was written by the call.
    EXPECT_EQ(GetAccessionNumbers(&t, &after, 9301, pool()), 0);
    EXPECT_EQ(after.Count, 0);
    // Every step was sent, in order, after the failures.
    std::vector<std::string> deletes;
    // The prefix "Exec DELETE FROM " is 17 characters long, so the table name starts at index 17
    // and runs to the next blank. Other logged operations are skipped.
    for (const std::string& op : server_->Operations(logFrom))
        if (op.rfind("Exec DELETE FROM ", 0) == 0) deletes.push_back(op.substr(17, op.find(' ', 17) - 17));
    // Order matters in this comparison. Refused statements are logged too, so Bookmarks and
    // RelatedDocument appear, and the two entries after RelatedDocument show that the last failure
    // did not stop the run.
    const std::vector<std::string> expected = {
        "SonvOnline.dbo.Bookmarks",      "SonvOnline.dbo.ReviewAccesses",  "SonvOnline.dbo.InterruptedPosition",
        "SonvOnline.dbo.NormalMap",      "SonvOnline.dbo.RISIFieldMapping", "SonvOnline.dbo.AccessionNumber",
        "SonvOnline.dbo.RelatedDocument", "SonvUserConfig.dbo.DJTValidation", "SonvOnline.dbo.StickyNote"};
    EXPECT_EQ(deletes, expected);
}

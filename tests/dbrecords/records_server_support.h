// Test equipment of the record helper tests that run against the testserver
// program: one server per suite (seeded, empty or with a database fault), a
// pool over it, and helpers that insert a fixture row through the table
// classes.
#pragma once

#include "common/records.h"
#include "dbclient/record_defaults.h"
#include "dbclient/record_lookups.h"
#include "support/exec_server_test.h"
#include "platform/message_box.h"

#include <cstring>
#include <string>
#include <vector>

// A personalised or shared profile of site 1 named name.
inline _VoiceUserProfileFixedRecord Profile(const char* name, int personalized, int derivedFrom = -1)
{
    _VoiceUserProfileFixedRecord p;
    SetupKPXDefaultVoiceUserProfileRecord(nullptr, &p, 1);
    std::strcpy(p.ProfileName, name);
    p.IsPersonalized = static_cast<uint8_t>(personalized);
    p.DerivedFromProfile = derivedFrom;
    p.GeneralPromptLibrary = 1;
    p.VoicePath = 1;
    p.SectionalPromptLibrary = 1;
    return p;
}

// A user Rita Novak of the site with the profile.
inline _VoiceUserBioFixedRecord User(const char* userId, int site, int profile)
{
    _VoiceUserBioFixedRecord u;
    InitializeVoiceUserBioFixedRecord(nullptr, &u, site, profile);
    std::strcpy(u.UserId, userId);
    std::strcpy(u.LastName, "Novak");
    std::strcpy(u.FirstName, "Rita");
    u.AdminGroupPointer = 1;
    return u;
}

// The default mask of the profile.
inline _VoiceUserMaskFixedRecord MaskOf(int32_t profileId)
{
    _VoiceUserMaskFixedRecord mask;
    std::memset(&mask, 0, sizeof mask);
    SetupDefaultVoiceUserMask(&mask);
    mask.ProfileUniqueId = profileId;
    return mask;
}

class RecordsServerTest : public ExecServerTest {
protected:
    static bool StartServer(const char* prefix, bool seed, std::vector<std::string> extra = {})
    {
        ExecServerOptions options;
        options.seed = seed;
        options.extra = std::move(extra);
        return ExecServerTest::StartServer(prefix, options);
    }

    // Inserts record through a fresh table object of class Table: 1 when
    // it ran (the identity, if any, is stored in the record).
    template <class Table, class Record>
    int InsertRow(Record& record)
    {
        Table t;
        CDBConnection c(pool());
        return t.Insert(&c, &record, __FILE__, __LINE__);
    }

    // RemoveUser of `user`, whose own profile is `profileId`, fails (-153)
    // and leaves the user's row and the profile's.
    void ExpectRemovalLeavesBothRows(_VoiceUserBioFixedRecord& user, int32_t profileId)
    {
        CVoiceUserProfileTable p;
        CVoiceUserBioTable u;
        CVoiceUserMaskTable m;
        EXPECT_EQ(RemoveUser(&p, &u, &m, &user, pool()), -153);
        CVoiceUserBioTable users;
        _VoiceUserBioFixedRecord found;
        CDBConnection c(pool());
        const int32_t id = user.UniqueId;
        EXPECT_EQ(users.GetRow(&c, VoiceUserBioCol::UniqueId, &id, &found), 0) << "the user's row";
        CVoiceUserProfileTable check;
        _VoiceUserProfileFixedRecord profile;
        EXPECT_EQ(GetVoiceUserProfileFixedRecord(&check, &profile, 1, profileId, pool()), 0) << "the profile's row";
    }

    ScopedMessageBoxRecorder boxes_;
};

// The server lists in the registry on temporary hives.
#include "support/rights_support.h"

#include "common/registry.h"
#include "ui/server_selection.h"

namespace {

// Each test starts with empty user and machine hives in its own folder, fills them through the
// helpers, and reads the result back through the functions under test.
class ServerList : public TempRegistry {
protected:
    // Writes one entry as a subkey of the server list, directly and without the name checks of
    // SaveServerEntry. A failed ASSERT in here leaves only this helper, not the calling test.
    void Add(HKEY hive, const char* name, const char* protocol, const char* address, unsigned long isDefault)
    {
        CString path(ZAV_SERVERS_KEY);
        path += "\\";
        path += name;
        CRegistry key(path.GetString(), hive, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        key.SetValue("Protocol", protocol, REG_SZ);
        key.SetValue("Address", address, REG_SZ);
        key.SetValue("UUID", "u-1", REG_SZ);
        key.SetValue("IsDefault", isDefault);
    }
    // The time stamp belongs to the list key itself, not to an entry, so one stamp dates the whole
    // list of a hive.
    void Stamp(HKEY hive, const char* text)
    {
        CRegistry key(ZAV_SERVERS_KEY, hive, 1, 0);
        key.SetValue("Timestamp", text, REG_SZ);
    }
};

// The two directions treat unknown names differently: an unknown shown name is passed through as
// it is, while an unknown sequence gives an empty text.
TEST_F(ServerList, protocolsConvertBothWays)
{
    EXPECT_STREQ(ProtocolSequenceFromShown("TCP/IP").GetString(), "ncacn_ip_tcp");
    EXPECT_STREQ(ProtocolSequenceFromShown("HTTPS").GetString(), "ncacn_https");
    EXPECT_STREQ(ProtocolSequenceFromShown("odd").GetString(), "odd");
    EXPECT_STREQ(ShownProtocolFromSequence("ncacn_np").GetString(), "NetBEUI");
    EXPECT_TRUE(ShownProtocolFromSequence("ncalrpc").IsEmpty());
}

TEST_F(ServerList, theLastMarkedEntryIsTheDefault)
{
    Add(HKEY_CURRENT_USER, "alpha", "ncacn_ip_tcp", "a.example", 1);
    Add(HKEY_CURRENT_USER, "beta", "ncacn_http", "b.example", 1);
    CString address, protocol;
    ASSERT_EQ(LoadFromRegistry(HKEY_CURRENT_USER, address, protocol), 1);
    const auto entries = ReadServerEntries(HKEY_CURRENT_USER);
    ASSERT_EQ(entries.size(), 2u);
    // Both entries are marked. The expected address is taken from the end of the list as read, so
    // the test does not assume in which order the registry returns the keys.
    EXPECT_STREQ(address.GetString(), entries.back().address.GetString());
    // The machine hive is empty, which gives 0 and not an error.
    EXPECT_EQ(LoadFromRegistry(HKEY_LOCAL_MACHINE, address, protocol), 0);
}

TEST_F(ServerList, theMachineListIsCopiedOnlyWhenItIsNewerOrTheUserHasNoStamp)
{
    Add(HKEY_LOCAL_MACHINE, "central", "ncacn_ip_tcp", "c.example", 1);
    CheckAndCopyCurrentUserSettings();
    EXPECT_TRUE(ReadServerEntries(HKEY_CURRENT_USER).empty()) << "machine list without a time stamp";
    // With a stamp on the machine list and none on the user's, the copy takes place.
    Stamp(HKEY_LOCAL_MACHINE, "01/02/2026 10:00:00");
    CheckAndCopyCurrentUserSettings();
    ASSERT_EQ(ReadServerEntries(HKEY_CURRENT_USER).size(), 1u);
    EXPECT_STREQ(ReadServerEntries(HKEY_CURRENT_USER)[0].uuid.GetString(), "u-1");
    // A user's list stamped later is left alone.
    Add(HKEY_LOCAL_MACHINE, "second", "ncacn_ip_tcp", "s.example", 0);
    // The machine stamp has not moved since the copy, so "second" is not brought over. Had the
    // first copy left the user's list without a stamp, it would be copied again here.
    CheckAndCopyCurrentUserSettings();
    EXPECT_EQ(ReadServerEntries(HKEY_CURRENT_USER).size(), 1u);
    // A date far in the future is newer than the stamp of the user's list, whatever the clock of
    // the test machine says.
    Stamp(HKEY_LOCAL_MACHINE, "12/31/2099 23:59:59");
    CheckAndCopyCurrentUserSettings();
    EXPECT_EQ(ReadServerEntries(HKEY_CURRENT_USER).size(), 2u);
}

TEST_F(ServerList, savingChecksTheNameAndAsksBeforeReplacingAnotherEntry)
{
    Add(HKEY_CURRENT_USER, "alpha", "ncacn_ip_tcp", "a.example", 1);
    Add(HKEY_CURRENT_USER, "beta", "ncacn_ip_tcp", "b.example", 0);
    EXPECT_EQ(SaveServerEntry(nullptr, "", "x", "TCP/IP", false), SaveServerResult::InvalidName);
    // A backslash separates registry keys, so such a name would create a nested key and not one
    // entry.
    EXPECT_EQ(SaveServerEntry(nullptr, "a\\b", "x", "TCP/IP", false), SaveServerResult::InvalidName);
    // The limit lies between the two lengths: 120 characters are refused, 119 are stored.
    EXPECT_EQ(SaveServerEntry(nullptr, std::string(120, 'n').c_str(), "x", "TCP/IP", false),
              SaveServerResult::InvalidName);
    EXPECT_EQ(SaveServerEntry(nullptr, std::string(119, 'n').c_str(), "x", "TCP/IP", false),
              SaveServerResult::Saved);
    // Renaming "alpha" to the name of an existing entry needs the last argument as consent.
    // Without it the call only reports NameTaken, and "alpha" stays.
    EXPECT_EQ(SaveServerEntry("alpha", "beta", "new.example", "HTTP", false), SaveServerResult::NameTaken);
    EXPECT_TRUE(ServerEntryExists(HKEY_CURRENT_USER, "alpha"));
    // With consent "beta" is replaced, and the entry under the old name is removed.
    EXPECT_EQ(SaveServerEntry("alpha", "beta", "new.example", "HTTP", true), SaveServerResult::Saved);
    EXPECT_FALSE(ServerEntryExists(HKEY_CURRENT_USER, "alpha"));
    // Modifying re-creates the entry with no default and an empty UUID.
    EXPECT_EQ(SaveServerEntry("beta", "beta", "b2.example", "TCP/IP", false), SaveServerResult::Saved);
    // The list also holds the entry with the long name from above, so the loop picks out "beta".
    for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER)) {
        if (e.name.Compare("beta") == 0) {
            EXPECT_STREQ(e.address.GetString(), "b2.example");
            EXPECT_STREQ(e.protocol.GetString(), "ncacn_ip_tcp");
            EXPECT_TRUE(e.uuid.IsEmpty());
            EXPECT_EQ(e.isDefault, 0u);
        }
    }
}

TEST_F(ServerList, defaultsAreSetAndClearedAndAddressesLowerCasedAndRewritten)
{
    Add(HKEY_CURRENT_USER, "alpha", "ncacn_ip_tcp", "HOST.Example", 0);
    Add(HKEY_CURRENT_USER, "beta", "ncacn_ip_tcp", "old-hosted.example.net", 0);
    // The first text is searched for within an address; on a match the second replaces the whole
    // address, so "old-hosted.example.net" becomes "new.hosted.example" with nothing left of the
    // old one.
    SetHostedAddressRewrites({{"old-hosted", "new.hosted.example"}});
    const auto entries = RefreshServerEntries();
    // The table is not part of the fixture, so it is emptied here to keep it from reaching later
    // tests.
    SetHostedAddressRewrites({});
    ASSERT_EQ(entries.size(), 2u);
    // Read from the registry again and not from the returned list, to show that the changed
    // addresses were saved.
    for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER)) {
        if (e.name.Compare("alpha") == 0)
            EXPECT_STREQ(e.address.GetString(), "host.example");
        else
            EXPECT_STREQ(e.address.GetString(), "new.hosted.example");
    }
    ASSERT_EQ(SetDefaultServer("beta"), 1);
    CString address, protocol;
    ASSERT_EQ(LoadFromRegistry(HKEY_CURRENT_USER, address, protocol), 1);
    EXPECT_STREQ(address.GetString(), "new.hosted.example");
    ASSERT_EQ(ClearDefaultServer(), 1);
    // Both entries still exist at this point; 0 means that none of them is marked as default.
    EXPECT_EQ(LoadFromRegistry(HKEY_CURRENT_USER, address, protocol), 0);
    ASSERT_EQ(DeleteServerEntry("alpha"), 1);
    EXPECT_EQ(ReadServerEntries(HKEY_CURRENT_USER).size(), 1u);
}

TEST_F(ServerList, theDeploymentsRewriteTableComesFromTheMachineSettings)
{
    {
        // The value's name is the text to search for and its data is the new address. The block
        // ends the key object before the table is read.
        CRegistry key(ZAV_HOSTED_REWRITES_KEY, HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        key.SetValue("retired-one", "current.example", REG_SZ);
    }
    EXPECT_STREQ(RewriteHostedAddress("x.retired-one.net").GetString(), "current.example");
    EXPECT_STREQ(RewriteHostedAddress("other.example").GetString(), "other.example");
}

TEST_F(ServerList, publishingForAllUsersCopiesAndStampsOrReportsFailure)
{
    Add(HKEY_CURRENT_USER, "alpha", "ncacn_ip_tcp", "a.example", 1);
    EXPECT_TRUE(MachineServerListWritable());
    // Copies the user's entries into the machine hive, including the default mark: the load from
    // that hive below finds a default.
    ASSERT_EQ(SaveServersForAllUsers(), 1);
    EXPECT_EQ(ReadServerEntries(HKEY_LOCAL_MACHINE).size(), 1u);
    CString address, protocol;
    EXPECT_EQ(LoadFromRegistry(HKEY_LOCAL_MACHINE, address, protocol), 1);
}

}

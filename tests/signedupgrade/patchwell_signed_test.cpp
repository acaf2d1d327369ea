// The auto-upgrade client with signed packages on the test server: the
// signature of an item is fetched with it (whatever the local state) and
// kept beside it, never listed for the watcher; a file that cannot be
// trusted leaves nothing of the step in the list or the holding folder,
// stops the later packages and tells the user once.
#include "support/au_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class PatchwellSigned : public AutoUpgradeFixture {
protected:
    void SetUp() override
    {
        AutoUpgradeFixture::SetUp();
        ASSERT_TRUE(signer.Create(root + "/packager"));
        ASSERT_TRUE(signer.TrustThisKey());
    }
    void AddSigned(const std::string& application, const std::string& name, const std::string& version,
                   bool required, const std::string& bytes)
    {
        AddItem("ZAV", application, name, version, required, bytes);
        ASSERT_TRUE(signer.SignItem(store + "/ZAV/" + application, name, version));
    }
    Strings Run(CAutoUpgradeRpcConnection& c, const char* application)
    {
        CStringArray files;
        int word = 0;
        c.UpgradeThisPackage("ZAV", application, 0, 0, files, word);
        Strings out;
        for (const CString& f : files) out.push_back(f.GetString());
        return out;
    }
    int UntrustedBoxes() const
    {
        int n = 0;
        for (const MessageBoxCall& call : boxes.Calls())
            n += std::string(call.text.GetString()).find("not signed with a key this computer trusts") != std::string::npos;
        return n;
    }
    UpgradeSigner signer;
};

TEST_F(PatchwellSigned, theSignatureComesWithItsItemAndIsNeverListed)
{
    // A required file with no local copy: its signature item is neither
    // required nor present here, and comes all the same.
    AddSigned("Signed", "notes.dat", "1.0.0.0", true, TestBytes(40000, 3));
    // A signature whose item is not in the package is nothing to fetch.
    AddManifestLine("ZAV", "Signed", "orphan.dat.minisig\t1.0.0.0\t1\t-\t-\t-\tnotes.dat.minisig");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    EXPECT_EQ(Run(c, "Signed"), Strings{"\"notes.dat\""});
    EXPECT_FALSE(c.IsUntrusted());
    EXPECT_EQ(ReadFile(Holding("notes.dat")), TestBytes(40000, 3));
    EXPECT_EQ(ReadFile(Holding("notes.dat.minisig")), ReadFile(store + "/ZAV/Signed/notes.dat.minisig"));
    EXPECT_FALSE(fs::exists(Holding("orphan.dat.minisig")));
    EXPECT_FALSE(fs::exists(client + "/notes.dat.minisig"));
    EXPECT_EQ(UntrustedBoxes(), 0);
}

TEST_F(PatchwellSigned, aFileThatCannotBeTrustedLeavesNothingOfTheStepAndIsToldOnce)
{
    AddSigned("Mixed", "good.dat", "1.0.0.0", true, "a signed file");
    AddItem("ZAV", "Mixed", "bad.dat", "1.0.0.0", true, "#!/bin/sh\necho a server's script\n");
    AddSigned("Later", "later.dat", "1.0.0.0", true, "a later package's file");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    EXPECT_EQ(Run(c, "Mixed"), Strings{});
    EXPECT_TRUE(c.IsUntrusted());
    EXPECT_FALSE(c.IsCancelled()) << "the program goes on: it is no cancellation";
    // Nothing of the step is left for anyone to install.
    for (const char* name : {"good.dat", "good.dat.minisig", "bad.dat", "bad.dat.minisig"})
        EXPECT_FALSE(fs::exists(Holding(name))) << name;
    // The later packages of the step do nothing.
    EXPECT_EQ(Run(c, "Later"), Strings{});
    EXPECT_FALSE(fs::exists(Holding("later.dat")));
    EXPECT_EQ(UntrustedBoxes(), 1);
    // Another step of the same run is refused as well, but not told again.
    CAutoUpgradeRpcConnection again("unit-client");
    Bind(again);
    EXPECT_EQ(Run(again, "Mixed"), Strings{});
    EXPECT_EQ(UntrustedBoxes(), 1);
}

}  // namespace

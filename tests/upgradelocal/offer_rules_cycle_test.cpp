// What an offer may make the client fetch and install, from end to end on
// a display: an item declared as 4 GB whose signature is damaged, made
// with a foreign key or for another version fetches nothing of the item;
// an item that cannot be installed (empty, another case of an installed
// name, a codec item whose folder is a plain file) never restarts the
// program more than once; and a file once signed cannot be served again to
// go back, for a data file and for the watcher, also on an installation
// that has no installed state yet.
#include "local_world.h"
#include "support/versioned_binary.h"

namespace fs = std::filesystem;

namespace {

// Line() writes a manifest entry as given, with no file or signature made for it, so a test can
// declare a size or pair a signature that Offer() would not produce. EmptyPackage() truncates the
// manifest, so it has to run before any Line() whose entry should last.
class OfferRules : public LocalWorld {
protected:
    // The state file lies inside the installation folder, yet the snapshots expected below never
    // list it; what an upgrade recorded is checked through this text instead.
    std::string State() const { return ReadBytes(install_ + "/.vigilo-installed"); }
    // A manifest line of the client package.
    void Line(const std::string& line) const { std::ofstream(Clients() + "/manifest.tsv", std::ios::app) << line << '\n'; }
};

// `name` selects the signature to build by its exact text, and any name the test does not compare
// falls to the last branch. `logged` is the reason that follows "is not installed: " in the client
// log.
struct SignatureCase {
    const char* name;
    const char* logged;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name rather than the
// raw bytes of the struct.
void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.name; }

class SignatureFirst : public OfferRules, public ::testing::WithParamInterface<SignatureCase> {};

// In each case the item's name, version and declared size stay the same and only the signature is
// bad, so the refusal must come from the signature, before a block of the item is asked for.
TEST_P(SignatureFirst, aFourGigabyteItemWithABadSignatureFetchesNothingOfTheItem)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    EmptyPackage();
    const std::string file = Clients() + "/BIG.DAT";
    WriteBytes(file, "a few bytes that claim to be four gigabytes");
    // The declared size is 4294967295, the largest 32-bit unsigned value, while the file itself
    // holds a few dozen bytes; the claim stands in the manifest alone.
    Line("BIG.DAT\t2.0.0.0\t1\t-\t-\t-\tBIG.DAT\tsize:4294967295");
    const std::string kind = GetParam().name;
    const std::string signature = file + ".minisig";
    if (kind == "garbage") {
        WriteBytes(signature, "untrusted comment: nothing\nthis is not a signature\n");
    } else if (kind == "foreign key") {
        // A second key pair signs the right file under the right name and version, which leaves
        // the key as the only thing wrong.
        UpgradeSigner other;
        ASSERT_TRUE(other.Create(root_ + "/stranger"));
        ASSERT_TRUE(other.Sign(file, "BIG.DAT", "2.0.0.0"));
    } else {
        ASSERT_TRUE(signer_.SignWithComment(file, signature, UpgradeSigner::Comment("BIG.DAT", "1.0.0.0")));
    }
    // The signature is a package entry of its own, so the store counts its blocks apart from the
    // item's.
    Line("BIG.DAT.minisig\t2.0.0.0\t0\t-\t-\t-");
    ASSERT_TRUE(StartServer());

    const ClientRun run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_TRUE(run.Has(std::string("BIG.DAT v2.0.0.0 is not installed: ") + GetParam().logged)) << run.Text();
    EXPECT_GE(Served("BIG.DAT.minisig"), 1) << "the signature is fetched";
    // Served() looks for the name followed by a tab, so the blocks of BIG.DAT.minisig are not
    // counted for BIG.DAT.
    EXPECT_EQ(Served("BIG.DAT"), 0) << "not a block of the item is fetched";
    EXPECT_FALSE(Exists(Holding())) << "nothing was fetched, so no holding folder was made";
    EXPECT_TRUE(Snapshot() == old);
    EXPECT_FALSE(run.Has("cancelled by user")) << run.Text();
}

INSTANTIATE_TEST_SUITE_P(Signatures, SignatureFirst,
                         ::testing::Values(SignatureCase{"garbage", "the signature file is damaged"},
                                           SignatureCase{"foreign key", "it is signed with a key this computer does"},
                                           SignatureCase{"wrong comment", "the signature belongs to another file"}),
                         [](const ::testing::TestParamInfo<SignatureCase>& c) { return CaseName(c.param.name); });

struct RuleCase {
    const char* name;
    int upgrades;       // starts that end -12 to upgrade (of four)
    const char* logged; // in the first start's log
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class InstallRule : public OfferRules, public ::testing::WithParamInterface<RuleCase> {};

// An item that is offered again at every start could restart the program for ever. Four starts
// against an unchanged package show that it does not: the starts that end with -12 are counted and
// must match the case's number.
TEST_P(InstallRule, anItemThatCannotBeInstalledOrIsInstalledUnderAnotherCaseRestartsTheProgramAtMostOnce)
{
    const RuleCase& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    EmptyPackage();
    const std::string kind = c.name;
    if (kind == "empty item") {
        Offer("EMPTY.DAT", "1.0.1.0", true, "");
    } else if (kind == "another case") {
        WriteBytes(install_ + "/data.bin", "the installed data");
        // The installed file is dated a year back and the offer 2030, so the offer is the newer
        // one by date and the differing case of the name is what the test is about.
        fs::last_write_time(install_ + "/data.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        Offer("DATA.BIN", "1.0.1.0", true, "the new data", "2030-01-01 00:00:00");
    } else {
        WriteBytes(install_ + "/ziduzor", "a plain file where the codec folder belongs");
        Offer("ZIDUZOR.ACM", "1.0.1.0", true, "a codec");
    }
    // Taken after the case's own files are planted, so that the data file or the plain file in the
    // codec folder's place counts as part of the starting installation.
    const Files old = Snapshot();
    ASSERT_TRUE(StartServer());

    int upgrades = 0;
    for (int start = 1; start <= 4; ++start) {
        const ClientRun run = Start(kLocalAnswers);
        ASSERT_TRUE(run.ended) << "start " << start << "\n" << run.Text();
        // Only the first start is held to this text: in the other-case run the item is brought
        // back once, and the later starts have nothing to report.
        if (start == 1) {
            EXPECT_TRUE(run.Has(c.logged)) << run.Text();
        }
        EXPECT_FALSE(run.Has("cancelled by user")) << run.Text();
        if (run.Result() == -12) {
            ++upgrades;
            // The watcher has to end before the loop starts the program again, or the next start
            // would meet an installation still being changed.
            ExpectWatcherDone("start " + std::to_string(start));
        } else {
            EXPECT_EQ(run.Result(), 0) << "start " << start << "\n" << run.Text();
        }
    }
    EXPECT_EQ(upgrades, c.upgrades);
    Files expected = old;
    // The new bytes land under the installed spelling, data.bin, and the backup takes that
    // spelling too; a DATA.BIN beside it would make the snapshots differ. In the other two cases
    // nothing may change.
    if (kind == "another case") {
        expected["data.bin"] = "the new data";
        expected["BACKUP_data.bin"] = "the installed data";
    }
    EXPECT_TRUE(Snapshot() == expected) << "the installed file under its own name, nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InstallRule,
    ::testing::Values(RuleCase{"empty item", 0, "EMPTY.DAT v1.0.1.0 cannot be installed: it is empty"},
                      RuleCase{"another case", 1, "brought back <\"DATA.BIN\">"},
                      RuleCase{"codec folder a plain file", 0, "ZIDUZOR.ACM v1.0.1.0 cannot be installed: its folder"}),
    [](const ::testing::TestParamInfo<RuleCase>& c) { return CaseName(c.param.name); });

TEST_F(OfferRules, anOlderSignedDataFileServedWithANewerDateIsRefusedAndANewerOneInstalls)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    WriteBytes(install_ + "/data.bin", "data as shipped");
    // About 25 years back, so that even the offer dated 2024-01-01 is newer than the installed
    // file; a file dated now would be the later of the two.
    fs::last_write_time(install_ + "/data.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25));
    ASSERT_FALSE(Exists(install_ + "/.vigilo-installed")) << "an installation from before the installed state";
    EmptyPackage();
    Offer("data.bin", "1.0.1.0", false, "data 1.0.1.0", "2024-01-01 00:00:00");
    ASSERT_TRUE(StartServer());

    // Without the state the first upgrade installs, and records its version.
    ClientRun run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    ASSERT_EQ(run.Result(), -12) << run.Text();
    ExpectWatcherDone("the first upgrade");
    EXPECT_EQ(ReadBytes(install_ + "/data.bin"), "data 1.0.1.0");
    // The whole text is compared, so the record must hold exactly one item line, with the version
    // before the name.
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 1.0.1.0 data.bin\nend\n");
    const Files upgraded = Snapshot();

    // An older file, signed once, served again with a later date.
    EmptyPackage();
    Offer("data.bin", "1.0.0.5", false, "data 1.0.0.5", "2030-01-01 00:00:00");
    // The second start shows that refusing the item once leaves the record in force.
    for (int start = 1; start <= 2; ++start) {
        run = Start(kLocalAnswers);
        ExpectPlainStart(run, upgraded, "the replay, start " + std::to_string(start));
        EXPECT_TRUE(run.Has("data.bin v1.0.0.5 is not installed: v1.0.1.0 was installed")) << run.Text();
    }
    // The count runs on across starts, since EmptyPackage() rewrites the manifest and leaves
    // served.tsv alone; it would exceed 1 if either replay had fetched a block.
    EXPECT_EQ(Served("data.bin"), 1) << "the replayed item is never fetched (one block of the first upgrade)";

    // A newer one installs.
    EmptyPackage();
    Offer("data.bin", "1.0.2.0", false, "data 1.0.2.0", "2031-01-01 00:00:00");
    run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    ExpectWatcherDone("the newer upgrade");
    EXPECT_EQ(ReadBytes(install_ + "/data.bin"), "data 1.0.2.0");
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 1.0.2.0 data.bin\nend\n");
}

TEST_F(OfferRules, anOlderSignedWatcherServedWithANewerDateIsRefusedAndANewerOneInstalls)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    const std::string watcher = root_ + "/watchers";
    // Makes a copy of the watcher that carries the given version, offers it as the package's only
    // item and returns its bytes for the later comparison with the installed file.
    auto offerWatcher = [&](const std::string& version, const std::string& date) {
        EmptyPackage();
        EXPECT_TRUE(CopyBinaryWithVersion(ZAV_VIGILO_PATH, watcher + "/" + version, version));
        const std::string bytes = ReadBytes(watcher + "/" + version);
        Offer("VIGILOB5.EXE", version, false, bytes, date);
        return bytes;
    };
    // No upgrade has run yet, so this refusal rests on the version record inside the installed
    // watcher, not on an installed state.
    offerWatcher("0.9.0.0", "2030-01-01 00:00:00");
    ASSERT_TRUE(StartServer());
    ClientRun run = Start(kLocalAnswers);
    ExpectPlainStart(run, old, "an older watcher than the installed one's version record");

    const std::string fresh = offerWatcher("2.0.0.0", "2030-01-01 00:00:00");
    run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_TRUE(run.Has("brought back <\"VIGILOB5.EXE\">")) << run.Text();
    Files expected = old;
    // The item VIGILOB5.EXE is installed under the name vigilo, while the state keeps the item's
    // name.
    expected["vigilo"] = fresh;
    expected["BACKUP_vigilo"] = old.at("vigilo");
    EXPECT_TRUE(Snapshot() == expected) << "the new watcher and its backup";
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 2.0.0.0 VIGILOB5.EXE\nend\n");

    offerWatcher("1.5.0.0", "2031-01-01 00:00:00");
    run = Start(kLocalAnswers);
    ExpectPlainStart(run, expected, "a watcher older than the one put in place");
}

// A store that lists 1,000 items (only the first 75 are read): the
// program and 30 installed data files offered newer, signed, then items
// the installation does not have.  One start upgrades; the next three find
// everything current.
TEST_F(OfferRules, aStoreListingAThousandItemsUpgradesOnceAndThenFindsEverythingCurrent)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    EmptyPackage();
    // OfferProgram() empties the package itself, so it has to come before the data files are
    // offered.
    const std::string fresh = OfferProgram("1.0.1.0");
    Files expected = Snapshot();
    // The backup entry must be copied before the next line overwrites "quillet"; the other way
    // round it would expect the new program as its own backup.
    expected["BACKUP_quillet"] = expected.at("quillet");
    expected["quillet"] = fresh;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "data%03d.bin", i);
        WriteBytes(install_ + "/" + name, std::string("old ") + name);
        fs::last_write_time(install_ + "/" + name,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25));
        Offer(name, "1.0.1.0", false, std::string("new ") + name, "2024-01-01 00:00:00");
        expected[std::string("BACKUP_") + name] = std::string("old ") + name;
        expected[name] = std::string("new ") + name;
    }
    WriteBytes(Clients() + "/filler.dat", "not installed here");
    // The program and 30 data files, each with a signature entry, take 62 of the 1,000 entries,
    // which keeps them within the first 75; the loop adds the other 938. They all name the one
    // filler.dat as their file.
    for (int i = 0; i < 1000 - 62; ++i)
        Line("extra" + std::to_string(i) + ".dat\t1.0.1.0\t0\t-\t-\t-\tfiller.dat");
    ASSERT_TRUE(StartServer());

    int upgrades = 0;
    for (int start = 1; start <= 4; ++start) {
        const ClientRun run = Start(kLocalAnswers);
        ASSERT_TRUE(run.ended) << "start " << start << "\n" << run.Text();
        EXPECT_FALSE(run.Has("cancelled by user")) << run.Text();
        if (run.Result() == -12) {
            ++upgrades;
            // This rejects an upgrade at a later start, and the count after the loop rejects none
            // at all; together they pin the one upgrade to the first start.
            EXPECT_EQ(start, 1) << "only the first start upgrades\n" << run.Text();
            ExpectWatcherDone("start " + std::to_string(start));
        } else {
            EXPECT_EQ(run.Result(), 0) << "start " << start << "\n" << run.Text();
            EXPECT_FALSE(run.Has("brought back")) << run.Text();
        }
    }
    EXPECT_EQ(upgrades, 1);
    EXPECT_TRUE(Snapshot() == expected) << "every offered file in place once";
}

}  // namespace

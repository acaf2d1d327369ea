// One package against the test server's store: what is downloaded, asked
// or skipped, the bytes that arrive, and every way a download can fail
// without leaving a listed file or a part file behind.
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/au_fixture.h"
#include "support/scoped_time_zone.h"
#include "autoupgrade/patchwell.h"
#include "common/version_info.h"
#include "support/wait_until.h"

namespace {

// The tests fill the server's store with items, start the server, run a package through a client
// connection, and compare the returned file list with what lies in the holding folder. Installed
// files are played by files in the client folder, whose version or modification time decides
// whether an item is newer. Items and the answers to message boxes are set up before the package
// runs, and the recorded boxes then show what the user was asked. Downloads land in the holding
// folder and nothing here installs them, so a test that runs a package twice clears that folder
// itself. Listed names carry double quotes.
std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), n);
}

// Copies the list into standard strings so that one comparison covers both content and order, and
// a failure prints the whole list.
std::vector<std::string> Entries(const CStringArray& files)
{
    std::vector<std::string> out;
    for (const CString& f : files) out.push_back(f.GetString());
    return out;
}

using Strings = std::vector<std::string>;

class AutoUpgradeDownload : public AutoUpgradeFixture {
protected:
    // Runs one package; the file list it leaves.
    Strings RunPackage(const char* application, int* status = nullptr, bool tunnel = false, int* result = nullptr)
    {
        // A new connection for each call, so a cancellation kept in one object cannot affect the
        // next run.
        CAutoUpgradeRpcConnection c("unit-client");
        Bind(c, tunnel);
        CStringArray files;
        int word = 0;
        int r = c.UpgradeThisPackage("ZAV", application, 0, 0, files, word);
        if (status) *status = word;
        if (result) *result = r;
        return Entries(files);
    }
};

TEST_F(AutoUpgradeDownload, filesArriveByteIdenticalOverTcpAndTunnel)
{
    // One exact block (ends with an empty block) and two blocks and a byte;
    // an empty item has nothing to install and is left out.
    const std::string empty, exact = TestBytes(32768, 1), longer = TestBytes(65537, 2);
    AddItem("ZAV", "Sizes", "empty.dat", "1.0.0.0", true, empty);
    AddItem("ZAV", "Sizes", "exact.dat", "1.0.0.0", true, exact);
    AddItem("ZAV", "Sizes", "longer.dat", "1.0.0.0", true, longer, "2025-01-02 03:04:05");
    ASSERT_TRUE(StartServer());
    for (bool tunnel : {false, true}) {
        SCOPED_TRACE(tunnel ? "tunnel" : "tcp");
        // Without this the second pass could find the files of the first and pass with no download
        // through the tunnel.
        fs::remove_all(Holding());
        int result = 0;
        EXPECT_EQ(RunPackage("Sizes", nullptr, tunnel, &result),
                  (Strings{"\"exact.dat\"", "\"longer.dat\""}));
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(fs::exists(Holding("empty.dat")));
        // Comparing digests keeps a failure report to 32 bytes instead of the whole file.
        EXPECT_EQ(Sha256(ReadFile(Holding("exact.dat"))), Sha256(exact));
        EXPECT_EQ(Sha256(ReadFile(Holding("longer.dat"))), Sha256(longer));
        // The item's modification time (GMT) is the file's.
        EXPECT_EQ(MTime(Holding("longer.dat")), time_t(1735787045));
        struct stat st = {};
        stat(Holding("longer.dat").c_str(), &st);
        // The mask drops the file type bits. The downloaded file may be read and written by its
        // owner and nobody else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Two files and no more: no part file and no trace of the empty item.
        EXPECT_EQ(HoldingFiles().size(), 2u);
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AutoUpgradeDownload, requiredMissingComesUnaskedOptionalMissingIsSkipped)
{
    AddItem("ZAV", "Mixed", "needed.dat", "1.0.0.0", true, "needed");
    AddItem("ZAV", "Mixed", "optional.dat", "1.0.0.0", false, "optional");
    // As a path, ".." names a folder that exists, so it could pass for an installed file. It must
    // lead to neither a question nor a list entry.
    AddItem("ZAV", "Mixed", "..", "1.0.0.0", false, "dots");
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(RunPackage("Mixed"), (Strings{"\"needed.dat\""}));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(fs::exists(Holding("optional.dat")));
}

TEST_F(AutoUpgradeDownload, newerItemIsAskedOnceYesFetchesEveryNewerItem)
{
    WriteFile(client + "/a.dat", "old a");
    WriteFile(client + "/b.dat", "old b");
    WriteFile(client + "/c.dat", "current c");
    // 1000000000 falls in 2001 and 1900000000 in 2030, on either side of the items' date in 2026.
    // The items carry no version, so the times decide: a.dat and b.dat are older, c.dat is
    // current.
    SetMTime(client + "/a.dat", 1000000000);
    SetMTime(client + "/b.dat", 1000000000);
    SetMTime(client + "/c.dat", 1900000000);
    AddItem("ZAV", "Newer", "a.dat", "", false, "new a", "2026-01-01 00:00:00");
    AddItem("ZAV", "Newer", "b.dat", "", false, "new b", "2026-01-01 00:00:00");
    AddItem("ZAV", "Newer", "c.dat", "", false, "new c", "2026-01-01 00:00:00");
    ASSERT_TRUE(StartServer());
    // One answer is queued for two newer items; the first Yes has to cover b.dat as well.
    boxes.QueueAnswer(IDYES);
    EXPECT_EQ(RunPackage("Newer"), (Strings{"\"a.dat\"", "\"b.dat\""}));
    auto calls = boxes.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].caption, "Information");
    // The low four bits of a message box style hold its set of buttons, so icon and other flags do
    // not matter here.
    EXPECT_EQ(calls[0].style & 0xF, UINT(MB_YESNO));
    EXPECT_NE(std::string(calls[0].text).find("There is newer software available"), std::string::npos);
}

TEST_F(AutoUpgradeDownload, noSkipsNewerItemsButNotRequiredMissingOnesAndStopsTheChain)
{
    WriteFile(client + "/a.dat", "old a");
    SetMTime(client + "/a.dat", 1000000000);
    // The sibling client is installed: the client package pulls its extras.
    WriteFile(client + "/brisa", "sibling");
    AddItem("ZAV", "Clients", "a.dat", "", false, "new a", "2026-01-01 00:00:00");
    AddItem("ZAV", "Clients", "needed.dat", "1.0.0.0", true, "needed");
    AddItem("ZAV", "BrisaExtras", "extra.dat", "1.0.0.0", true, "extra");
    ASSERT_TRUE(StartServer());
    boxes.QueueAnswer(IDNO);
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    CStringArray files;
    int status = 0;
    // A refusal is not a failure: the result is 1, as for a package that was fully downloaded, and
    // the required file still comes.
    EXPECT_EQ(c.UpgradeClients("ZAV", "Clients", 0, 0, files, status), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Entries(files), (Strings{"\"needed.dat\""}));
    EXPECT_FALSE(fs::exists(Holding("extra.dat")));

    // Without the refusal the extras come too.
    boxes.Clear();
    // The same connection is used again, so this also shows that the earlier No does not stick to
    // the object. a.dat in the client folder is still the old one, which makes the question come
    // up again.
    boxes.QueueAnswer(IDYES);
    fs::remove_all(Holding());
    CStringArray again;
    status = 0;
    c.UpgradeClients("ZAV", "Clients", 0, 0, again, status);
    // The extras are appended to the same list, after the files of the client package.
    EXPECT_EQ(Entries(again), (Strings{"\"a.dat\"", "\"needed.dat\"", "\"extra.dat\""}));
}

TEST_F(AutoUpgradeDownload, localVersionDecidesNumberByNumber)
{
    // Versions are compared one number at a time from the left. With a weight of 1000, 4 * 1000 +
    // 1626 and 5 * 1000 + 626 both give 5626, while number by number 4 is below 5 and settles it.
    struct {
        const char* local;
        const char* item;
        bool newer;
    } cases[] = {
        {"1.2.3", "1.2.3.0", true},         // three numbers against four is older
        {"1.2.3", "1.2.4", true},
        {"1.2.3.4", "1.2.3", false},        // four against three is current
        {"80.4.1626", "80.5.626", true},    // a weighted sum made these two equal
        {"80.5.626", "80.4.1626", false},
        {"1.0.0.0", "1.0.0.0", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "program" + std::to_string(n++) + ".bin";
        ASSERT_TRUE(WriteVersionedProgram(client + "/" + name, c.local));
        AddItem("ZAV", "Versions", name, c.item, false, "new " + name);
    }
    ASSERT_TRUE(StartServer());
    // A default answer, not a queued one, so that a second box would also be answered and then
    // show up in the count below.
    boxes.SetDefaultAnswer(IDYES);
    Strings expected;
    n = 0;
    for (const auto& c : cases) {
        // The numbering must follow the first loop, where the file names were made. For this table
        // the list is program0, program1 and program3.
        if (c.newer) expected.push_back("\"program" + std::to_string(n) + ".bin\"");
        ++n;
    }
    EXPECT_EQ(RunPackage("Versions"), expected);
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(AutoUpgradeDownload, ourProgramsAreComparedUnderTheirFileNamesHere)
{
    // "QUILLET.EXE" is the file "quillet" here, "portico.dll" the file
    // "libPortico.so"; a file under the upgrade name is not ours.
    ASSERT_TRUE(WriteVersionedProgram(client + "/quillet", "1.0.0.0"));
    ASSERT_TRUE(WriteVersionedProgram(client + "/libPortico.so", "1.0.1.0"));
    // An old version under the upgrade name. If it were taken for the installed library, the item
    // would count as newer and be fetched; as an optional item that is not installed, it is
    // skipped.
    ASSERT_TRUE(WriteVersionedProgram(client + "/PATCHWELL.DLL", "1.0.0.0"));
    AddItem("ZAV", "Names", "QUILLET.EXE", "1.0.1.0", false, "new program");
    AddItem("ZAV", "Names", "portico.dll", "1.0.1.0", false, "same library");
    AddItem("ZAV", "Names", "patchwell.dll", "1.0.1.0", false, "library not installed");
    ASSERT_TRUE(StartServer());
    boxes.SetDefaultAnswer(IDYES);
    // The list and the holding folder use the item's name, although the comparison used the local
    // file name.
    EXPECT_EQ(RunPackage("Names"), (Strings{"\"QUILLET.EXE\""}));
    EXPECT_EQ(ReadFile(Holding("QUILLET.EXE")), "new program");
}

TEST_F(AutoUpgradeDownload, selfUpgradePullsTheHotfixOnlyForTheExactVersions)
{
    // Optional and not installed, so the self-upgrade package adds nothing to the list and a
    // nonempty list can come from the hotfix alone.
    AddItem("AutoUpgradeInterface2", "Patchwell", "patchwell.bin", "1.0.0.0", false, "self");
    AddItem("ZAV", "Hotfix/6_2_2_7Client", "hotfix.dat", "1.0.0.0", true, "hotfix");
    ASSERT_TRUE(WriteVersionedProgram(client + "/libPortico.so", "80.4.1626"));
    // One build short of the 80.4.1628 written further down. A near match must not bring the
    // hotfix.
    ASSERT_TRUE(WriteVersionedProgram(client + "/libZAVCommon.so", "80.4.1627"));
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    CStringArray files;
    c.PerformUpgrade(24, "AutoUpgradeInterface2", "Patchwell", files);
    EXPECT_TRUE(files.IsEmpty());
    ASSERT_TRUE(WriteVersionedProgram(client + "/libZAVCommon.so", "80.4.1628"));
    // Other letter case in both names, which must still be recognized as the self-upgrade package.
    c.PerformUpgrade(24, "autoupgradeinterface2", "PATCHWELL", files);
    EXPECT_EQ(Entries(files), (Strings{"\"hotfix.dat\""}));
}

TEST_F(AutoUpgradeDownload, equalTimesAreCurrentInEveryZone)
{
    WriteFile(client + "/plain.dat", "local");
    WriteFile(store + "/ZAV/Times/plain.dat", "server");
    SetMTime(client + "/plain.dat", 1767225600);  // 2026-01-01 00:00:00 GMT
    // The version field is left empty so that the modification time decides.
    AddManifestLine("ZAV", "Times", "plain.dat\t\t0\t2026-01-01 00:00:00\t-\t-");
    ASSERT_TRUE(StartServer());
    // The zones lie on both sides of GMT. Read as New York time, the item's date would be 05:00
    // GMT and look newer than the file; an error in the other direction would show up in Kolkata.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        EXPECT_TRUE(RunPackage("Times").empty());
    }
    // An empty list could also follow from a refusal; no box at all shows that the item was taken
    // as current.
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AutoUpgradeDownload, anItemStillMissingIsFetchedAgainByEveryStep)
{
    AddItem("ZAV", "Loop", "needed.dat", "1.0.0.0", true, "needed");
    ASSERT_TRUE(StartServer());
    // The watcher never installed it (killed before it began): the file
    // stays missing, and every step fetches it again.
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(RunPackage("Loop"), (Strings{"\"needed.dat\""})) << "step " << step;
        fs::remove_all(Holding());
    }
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct FailureCase {
    const char* name;
    std::vector<std::string> switches;
};

class AutoUpgradeFailures : public AutoUpgradeDownload, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AutoUpgradeFailures, abandonTheStepWithNothingListedAndNoPartFile)
{
    AddItem("ZAV", "Broken", "first.dat", "1.0.0.0", true, TestBytes(100));
    // 70000 bytes need three blocks of 32768, so a failure after one block strikes in the middle
    // of this file.
    AddItem("ZAV", "Broken", "second.dat", "1.0.0.0", true, TestBytes(70000));
    AddItem("ZAV", "Broken", "third.dat", "1.0.0.0", true, TestBytes(100));
    ASSERT_TRUE(StartServer(GetParam().switches));
    // Starts at a value the check does not accept, so the 0 below must come from the call.
    int result = -1;
    // first.dat may already have arrived in full, but a step that fails lists none of its files.
    EXPECT_TRUE(RunPackage("Broken", nullptr, false, &result).empty());
    EXPECT_EQ(result, 0);
    // No part file is left, and nothing after the failed item came.
    for (const std::string& name : HoldingFiles()) EXPECT_EQ(name, "first.dat");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AutoUpgradeFailures,
    ::testing::Values(FailureCase{"transferFailsAfterOneBlock", {"--au-fail-after", "1"}},
                      FailureCase{"countBeyondTheBuffer", {"--au-count-beyond-buffer"}}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(AutoUpgradeDownload, serverKilledMidTransferLeavesNothing)
{
    // Six full blocks from a slowed server leave time for the kill to land while the file is still
    // incomplete.
    AddItem("ZAV", "Slow", "big.dat", "1.0.0.0", true, TestBytes(6 * 32768));
    ASSERT_TRUE(StartServer({"--au-slow-ms", "150"}));
    // Killed once the download has written part of its file.
    std::thread killer([&] {
        WaitUntil(
            [&] {
                // A file can vanish between the listing and the size query. The error code keeps
                // that from throwing, and since a failed query returns the largest value, which is
                // above 0, the code has to be checked as well.
                std::error_code ec;
                for (const std::string& name : HoldingFiles())
                    if (fs::file_size(Holding(name), ec) > 0 && !ec) return true;
                return false;
            },
            20000, 5);
        server.child.Stop(SIGKILL);
    });
    Strings files = RunPackage("Slow");
    // Joined before the folder is examined and before the locals the thread refers to go out of
    // scope.
    killer.join();
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(HoldingFiles().empty());
}

TEST_F(AutoUpgradeDownload, hostileNamesAndOverlongCountsAreRefused)
{
    AddItem("ZAV", "Hostile", "fine.dat", "1.0.0.0", true, "fine");
    // A parent path, a leading dash, both kinds of slash and a double dot inside a name. Each line
    // points to the contents of fine.dat, so the name is the one reason to leave the item out.
    for (const char* name : {"../escape.dat", "-rf", "sub/file.dat", "back\\slash.dat", "a..b"})
        AddManifestLine("ZAV", "Hostile", std::string(name) + "\t1.0.0.0\t1\t-\t-\t-\tfine.dat");
    // The package block has room for 75 items, so a count of 4000 must not lead the client past
    // its end.
    ASSERT_TRUE(StartServer({"--au-item-count", "4000"}));
    EXPECT_EQ(RunPackage("Hostile"), (Strings{"\"fine.dat\""}));
    EXPECT_FALSE(fs::exists(client + "/escape.dat"));
    EXPECT_EQ(HoldingFiles(), (Strings{"fine.dat"}));
}

TEST_F(AutoUpgradeDownload, fileThatCannotBeSavedShowsTheMessageAndListsNothing)
{
    AddItem("ZAV", "Blocked", "first.dat", "1.0.0.0", true, "first");
    AddItem("ZAV", "Blocked", "blocked.dat", "1.0.0.0", true, "blocked");
    AddItem("ZAV", "Blocked", "last.dat", "1.0.0.0", true, "last");
    // A folder that is not empty stands where the file should go. Unlike missing permissions, this
    // also stops a save when the tests run as root.
    fs::create_directories(Holding("blocked.dat") + "/inside");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    CStringArray files;
    int status = 0;
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Blocked", 0, 0, files, status), 0);
    // first.dat came before the failure, yet it is not listed either.
    EXPECT_TRUE(files.IsEmpty());
    EXPECT_TRUE(c.IsCancelled());
    auto calls = boxes.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].caption, "Error");
    EXPECT_EQ(std::string(calls[0].text),
              "Autoupgrade could not save file (" + Holding("blocked.dat") +
                  ") to the local PC; normally this is because your user account does not have access rights to "
                  "the folder shown.  Autoupgrade cannot continue; a user with create/write permissions to the "
                  "specified folder will have to perform the autoupgrade.");
    EXPECT_FALSE(fs::exists(Holding("last.dat")));
    // Every later package of the object does nothing.
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Blocked", 0, 0, files, status), 0);
    // Still the one box from before: the cancelled object returns without showing the message
    // again.
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(AutoUpgradeDownload, holdingFolderThatIsALinkIsRefused)
{
    fs::create_directories(root + "/elsewhere");
    // The link can be created only while the holding folder does not exist yet. A download that
    // followed it would write into the other folder, which must stay empty.
    fs::create_directory_symlink(root + "/elsewhere", Holding());
    AddItem("ZAV", "Link", "needed.dat", "1.0.0.0", true, "needed");
    ASSERT_TRUE(StartServer());
    EXPECT_TRUE(RunPackage("Link").empty());
    EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(AutoUpgradeDownload, upgradePackageReportsTheSessionsStatus)
{
    ASSERT_TRUE(StartServer({"--au-connect-status", "-54"}));
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    EXPECT_EQ(c.UpgradePackage(24, "ZAV", "Clients"), -54);
    // The same connection is used after a refusal, and the server's status again comes back
    // unchanged.
    EXPECT_EQ(c.UpgradeSelf(24), -54);
}

TEST_F(AutoUpgradeDownload, upgradePackageOfAMissingPackageIsAnotherFailure)
{
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    // No connect status is forced here, so this code belongs to the missing package and differs
    // from the -54 above.
    EXPECT_EQ(c.UpgradePackage(24, "ZAV", "NoSuchPackage"), -295);
}

}  // namespace

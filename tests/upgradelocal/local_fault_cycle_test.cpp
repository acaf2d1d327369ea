// Faults of the user's own machine from end to end, as real processes on a
// display: a read-only installation (a read-only mount, and the program
// run as an unprivileged user against root's installation), a plain file
// where the holding folder belongs, and a holding folder whose file system
// fills during an 8 MB item.  With nothing to fetch every start runs and
// never says cancelled; with an item offered nothing partial is installed,
// the log names the real cause, a full disk is a failed download the next
// start tries again, and the next start with the fault gone upgrades.
#include <grp.h>

#include <random>

#include "local_world.h"
#include "support/private_world.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

struct LocalFault {
    const char* name;
    const char* cause;  // in the client log once an item is offered
    bool blocksFetch;   // the item's file cannot be made: the step ends (-12)
};

void PrintTo(const LocalFault& c, std::ostream* out) { *out << c.name; }

class LocalFaultCycle : public LocalWorld, public ::testing::WithParamInterface<LocalFault> {
protected:
    // Everything of the test but the installation belongs to the
    // unprivileged user, who then runs the program: root's
    // installation is theirs to read, not to write.
    bool BecomeNobody()
    {
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
            const std::string path = it->path().string();
            if (path == install_) {
                it.disable_recursion_pending();
                continue;
            }
            if (::lchown(path.c_str(), kNobody, kNobody) != 0) return false;
        }
        if (::chown(root_.c_str(), kNobody, kNobody) != 0) return false;
        // The machine settings stay the administrator's: a hive in the
        // user's own folder does not count for them, so root's copy stands
        // in the fixed folder, bound there in this case's mount namespace
        // over the test program's own view of it (the host's is neither
        // read nor changed).
        if (!MachineFolderIsPrivate()) {
            ADD_FAILURE() << "the fixed machine folder is the host's: " << MachineFolderNotPrivateBecause();
            return false;
        }
        const std::string machine = root_ + "/machine";
        fs::create_directories(machine);
        ::chmod(machine.c_str(), 0755);
        fs::copy_file(root_ + "/HKLM.db", machine + "/HKLM.db");
        if (fs::exists(root_ + "/HKLM.db-wal")) fs::copy_file(root_ + "/HKLM.db-wal", machine + "/HKLM.db-wal");
        if (std::system(("sqlite3 '" + machine + "/HKLM.db' 'PRAGMA journal_mode=DELETE;' >/dev/null").c_str()) != 0)
            return false;
        ::chmod((machine + "/HKLM.db").c_str(), 0644);
        fs::create_directories("/var/lib/orvanta/registry");
        if (::mount(machine.c_str(), "/var/lib/orvanta/registry", nullptr, MS_BIND, nullptr) != 0) return false;
        // The workstation's identity for encrypted calls, as the user's own.
        if (const char* identity = std::getenv("ORVANTA_RPC_IDENTITY_FILE")) {
            WriteBytes(root_ + "/rpc_identity", ReadBytes(identity), 0600);
            if (::chown((root_ + "/rpc_identity").c_str(), kNobody, kNobody) != 0) return false;
            setenv("ORVANTA_RPC_IDENTITY_FILE", (root_ + "/rpc_identity").c_str(), 1);
        }
        // The display's cookie and a home of the user's.
        if (const char* cookie = std::getenv("XAUTHORITY")) {
            WriteBytes(root_ + "/Xauthority", ReadBytes(cookie), 0600);
            if (::chown((root_ + "/Xauthority").c_str(), kNobody, kNobody) != 0) return false;
            setenv("XAUTHORITY", (root_ + "/Xauthority").c_str(), 1);
        }
        // The sanitizers' list of the toolkit's leaks, where the user reads it.
        WriteBytes(root_ + "/leaks.supp", ReadBytes(ZAV_TOOLKIT_LEAKS));
        setenv("LSAN_OPTIONS", ("suppressions=" + root_ + "/leaks.supp:print_suppressions=0").c_str(), 1);
        fs::create_directories(root_ + "/home");
        if (::chown((root_ + "/home").c_str(), kNobody, kNobody) != 0) return false;
        setenv("HOME", (root_ + "/home").c_str(), 1);
        return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
               ::setresuid(kNobody, kNobody, kNobody) == 0;
    }
    bool MakeFault(const std::string& kind)
    {
        if (kind == "read-only mount") return ReadOnlyBind(install_);
        if (kind == "run as another user") return BecomeNobody();
        WriteBytes(Holding(), "a leftover file where the holding folder belongs");
        return true;
    }
};

TEST_P(LocalFaultCycle, nothingToFetchNeverEndsAStartAndAnOfferedItemFailsWithItsCauseUntilTheFaultIsGone)
{
    const LocalFault& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferNothingNew();
    ASSERT_TRUE(StartServer());
    // Made here: the child may not read the build's files.
    const std::string fresh = PrepareProgram("1.0.1.0");
    InPrivateMounts([&] {
        ASSERT_TRUE(MakeFault(c.name)) << std::strerror(errno);
        for (int start = 1; start <= 2; ++start) {
            const ClientRun run = Start(kLocalAnswers);
            ExpectPlainStart(run, old, "nothing offered, start " + std::to_string(start));
        }
        if (std::string(c.name) == "a plain file named UPD_TEMP") {
            EXPECT_TRUE(fs::is_regular_file(Holding())) << "nothing was fetched, so nothing was set aside";
        }

        OfferProgram("1.0.1.0");
        const ClientRun run = Start(kLocalAnswers);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_TRUE(run.Has(c.cause)) << run.Text();
        if (c.blocksFetch) {
            EXPECT_EQ(run.Result(), -12) << run.Text();
            EXPECT_TRUE(run.Has("Autoupgrade could not save file")) << run.Text();
            EXPECT_FALSE(run.Has("Spawning vigilo")) << run.Text();
            EXPECT_TRUE(Snapshot() == old) << "nothing partial is installed";
            EXPECT_EQ(Served("QUILLET.EXE"), 0) << "nothing of the item is fetched";
        } else {
            EXPECT_EQ(run.Result(), -12) << run.Text();
            EXPECT_TRUE(run.Has("brought back <\"QUILLET.EXE\">")) << run.Text();
            ExpectWatcherDone("the upgrade past the set-aside file");
        }
    });
    // The test's files are root's again (the run-time folder of the named
    // mutexes must be the user's own).
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), 0, 0), 0) << it->path();
    ASSERT_EQ(::chown(root_.c_str(), 0, 0), 0);
    if (!c.blocksFetch) {
        Files expected = old;
        expected["BACKUP_quillet"] = old.at("quillet");
        expected["quillet"] = fresh;
        EXPECT_TRUE(Snapshot() == expected) << "the new program and its backup; " << Differences(Snapshot(), expected);
        return;
    }
    // The fault is gone with the child's mounts and user.
    const ClientRun run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_TRUE(run.Has("brought back <\"QUILLET.EXE\">")) << run.Text();
    ExpectWatcherDone("the upgrade with the fault gone");
    Files expected = old;
    expected["BACKUP_quillet"] = old.at("quillet");
    expected["quillet"] = fresh;
    EXPECT_TRUE(Snapshot() == expected) << "the new program and its backup; " << Differences(Snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LocalFaultCycle,
    ::testing::Values(LocalFault{"read-only mount", "cannot be made or opened (error 30: Read-only file system)", true},
                      LocalFault{"run as another user", "cannot be made or opened (error 13: Permission denied)", true},
                      LocalFault{"a plain file named UPD_TEMP", "was not a folder; it is set aside as", false}),
    [](const ::testing::TestParamInfo<LocalFault>& c) { return CaseName(c.param.name); });

TEST_F(LocalWorld, aDiskThatFillsDuringADownloadIsAFailedDownloadThatTheNextStartTriesAgain)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    std::string big(8u << 20, '\0');
    std::mt19937 random(7);
    for (char& b : big) b = char(random());
    ASSERT_TRUE(StartServer());
    InPrivateMounts([&] {
        ASSERT_EQ(::mkdir(Holding().c_str(), 0755), 0);
        ASSERT_EQ(::mount("tmpfs", Holding().c_str(), "tmpfs", 0, "size=12m"), 0) << std::strerror(errno);
        OfferNothingNew();
        ExpectPlainStart(Start(kLocalAnswers), old, "nothing offered");

        EmptyPackage();
        Offer("BIG.DAT", "1.0.1.0", true, big);
        ChildProcess program;
        ClientRun run;
        ASSERT_TRUE(Launch(program, kLocalAnswers));
        ASSERT_TRUE(WaitUntil([&] { return Served("BIG.DAT") >= 8; }, 60000)) << "the download never began";
        // The rest of the file system is taken while the item comes in.
        {
            std::ofstream filler(Holding("filler"), std::ios::binary);
            const std::string chunk(1u << 16, 'f');
            while (filler.write(chunk.data(), std::streamsize(chunk.size())) && filler.flush()) {
            }
        }
        Finish(program, run, 90000);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.Result(), 0) << run.Text();
        EXPECT_TRUE(run.Has("error 28: No space left on device")) << run.Text();
        EXPECT_TRUE(run.Has("could not be downloaded")) << run.Text();
        EXPECT_FALSE(run.Has("cancelled by user")) << run.Text();
        EXPECT_FALSE(run.Has("Spawning vigilo")) << run.Text();
        EXPECT_TRUE(Snapshot() == old) << "nothing partial is installed";
        EXPECT_EQ(HoldingFiles(), std::vector<std::string>{"filler"}) << "no part file is left";

        // The disk still full: the next start tries again and finds, before
        // fetching anything, that the item cannot fit.
        const long served = Served("BIG.DAT");
        const ClientRun again = Start(kLocalAnswers);
        ASSERT_TRUE(again.ended) << again.Text();
        EXPECT_EQ(again.Result(), 0) << again.Text();
        EXPECT_TRUE(again.Has("bytes and the file system of " + Holding() + " has")) << again.Text();
        EXPECT_EQ(Served("BIG.DAT"), served) << "nothing of the item is fetched";
        EXPECT_TRUE(Snapshot() == old);
    });
    // The disk has room again.
    const ClientRun run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_TRUE(run.Has("brought back <\"BIG.DAT\">")) << run.Text();
    ExpectWatcherDone("the upgrade with room on the disk");
    Files expected = old;
    expected["BIG.DAT"] = big;
    EXPECT_TRUE(Snapshot() == expected) << "the item in place";
}

}  // namespace

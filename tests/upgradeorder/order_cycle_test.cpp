// What the client decides before it fetches an item, from end to end on a
// display: an item whose installed name is not a file (a folder, a pipe, a
// link to a folder, a device) is never fetched; an install that does not
// fit the client folder's file system (the download, the watcher's copy
// and the backup) is a failed download found before a byte is fetched; a
// signed version newer than the recorded one installs once, an older one
// is refused, and one that is not 1 to 4 whole numbers is refused before
// it is fetched; a signed version equal to the recorded one is current.
// No case restarts the program more than once in four starts.  A folder
// the upgrade cannot write stops it (-12) as such, never as the user's
// cancellation.
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <random>

#include "upgradelocal/local_world.h"

namespace fs = std::filesystem;

namespace {

class OrderWorld : public LocalWorld {
protected:
    std::string State() const { return ReadBytes(install_ + "/.vigilo-installed"); }

    // Four starts: how many ended -12 (each such watcher waited for); every
    // other ends 0, none says cancelled.  `check` looks at each start.
    int FourStarts(const std::function<void(int, const ClientRun&)>& check = nullptr)
    {
        int upgrades = 0;
        for (int start = 1; start <= 4; ++start) {
            const ClientRun run = Start(kLocalAnswers);
            EXPECT_TRUE(run.ended) << "start " << start << "\n" << run.Text();
            if (!run.ended) break;
            EXPECT_FALSE(run.Has("cancelled by user")) << "start " << start << "\n" << run.Text();
            if (run.Result() == -12) {
                ++upgrades;
                ExpectWatcherDone("start " + std::to_string(start));
            } else {
                EXPECT_EQ(run.Result(), 0) << "start " << start << "\n" << run.Text();
            }
            if (check) check(start, run);
        }
        return upgrades;
    }
};

// How many times the log holds `text`.
int Count(const std::string& log, const std::string& text)
{
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

struct TargetCase {
    const char* name;
    const char* item;  // the offered item; what stands at its name is made by the case
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

class NotAFileTarget : public OrderWorld, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(NotAFileTarget, isRefusedBeforeFetchingLoggedOnceAStartAndNeverRestartsTheProgram)
{
    const TargetCase& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const std::string kind = c.name;
    std::string standing;
    if (kind == "the codec folder") {
        // "ZIDUZOR" is no codec item: its name is the codec folder's.
        WriteBytes(install_ + "/ziduzor/ZIDUZOR.ACM", "the installed codec");
        standing = install_ + "/ziduzor";
    } else if (kind == "a pipe") {
        standing = install_ + "/data.bin";
        ASSERT_EQ(::mkfifo(standing.c_str(), 0644), 0) << std::strerror(errno);
    } else if (kind == "a link to a folder") {
        fs::create_directories(root_ + "/elsewhere");
        standing = install_ + "/data.bin";
        fs::create_directory_symlink(root_ + "/elsewhere", standing);
    } else {
        standing = install_ + "/data.bin";
        if (::mknod(standing.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no device can be made here (" << std::strerror(errno) << "): the case needs root";
    }
    const Files old = Snapshot();
    EmptyPackage();
    Offer(c.item, "1.0.1.0", true, "the new item", "2030-01-01 00:00:00");
    ASSERT_TRUE(StartServer());

    const std::string logged = std::string(c.item) + " v1.0.1.0 cannot be installed: " + standing + " is not a file";
    const int upgrades = FourStarts([&](int start, const ClientRun& run) {
        EXPECT_EQ(Count(run.log, logged), 1) << "start " << start << "\n" << run.Text();
    });
    EXPECT_EQ(upgrades, 0);
    EXPECT_EQ(Served(c.item), 0) << "not a block of the item is fetched";
    EXPECT_FALSE(Exists(Holding())) << "nothing was fetched, so no holding folder was made";
    EXPECT_TRUE(Snapshot() == old) << Differences(Snapshot(), old);
    struct stat st;
    ASSERT_EQ(::lstat(standing.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "what stood there still stands";
}

INSTANTIATE_TEST_SUITE_P(Targets, NotAFileTarget,
                         ::testing::Values(TargetCase{"the codec folder", "ZIDUZOR"}, TargetCase{"a pipe", "data.bin"},
                                           TargetCase{"a link to a folder", "data.bin"},
                                           TargetCase{"a device", "data.bin"}),
                         [](const ::testing::TestParamInfo<TargetCase>& c) { return CaseName(c.param.name); });

// The installation on a file system of its own with 12 MB free: an 8 MB
// item (its download, the watcher's copy beside it) cannot fit and is never
// fetched; a 3 MB one installs.
TEST_F(OrderWorld, anInstallThatCannotFitIsAFailedDownloadBeforeFetchingAndOneThatFitsInstalls)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    auto bytes = [](size_t size, unsigned seed) {
        std::string data(size, '\0');
        std::mt19937 random(seed);
        for (char& b : data) b = char(random());
        return data;
    };
    const std::string big = bytes(8u << 20, 7), small = bytes(3u << 20, 11);
    const std::string copy = root_ + "/install-copy";
    fs::copy(install_, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ASSERT_TRUE(StartServer());
    InPrivateMounts([&] {
        ASSERT_EQ(::mount("tmpfs", install_.c_str(), "tmpfs", 0, "size=256m,mode=0755"), 0) << std::strerror(errno);
        fs::copy(copy, install_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The file system shrunk to what the installation holds and 12 MB.
        struct statvfs space;
        ASSERT_EQ(::statvfs(install_.c_str(), &space), 0);
        const uint64_t used = uint64_t(space.f_blocks - space.f_bfree) * space.f_frsize;
        const std::string size = "size=" + std::to_string(used + (12u << 20));
        ASSERT_EQ(::mount("tmpfs", install_.c_str(), "tmpfs", MS_REMOUNT, size.c_str()), 0) << std::strerror(errno);
        ASSERT_EQ(::statvfs(install_.c_str(), &space), 0);
        const uint64_t left = uint64_t(space.f_bavail) * space.f_frsize;
        ASSERT_GE(left, uint64_t(12u << 20) - 65536);
        ASSERT_LE(left, uint64_t(12u << 20) + 65536);
        Files before = Snapshot();

        EmptyPackage();
        Offer("BIG.DAT", "1.0.1.0", true, big);
        const int upgrades = FourStarts([&](int start, const ClientRun& run) {
            const std::string when = "start " + std::to_string(start) + "\n" + run.Text();
            EXPECT_TRUE(run.Has("BIG.DAT failed: its install needs")) << when;
            EXPECT_TRUE(run.Has("bytes and the file system of " + Holding() + " has")) << when;
            EXPECT_EQ(LinesWith(run, "could not be downloaded"), 1) << "the user is told once a start\n" << when;
            EXPECT_FALSE(run.Has("Spawning vigilo")) << when;
        });
        EXPECT_EQ(upgrades, 0);
        EXPECT_EQ(Served("BIG.DAT"), 0) << "not a block of the item is fetched";
        EXPECT_TRUE(Snapshot() == before) << Differences(Snapshot(), before);

        EmptyPackage();
        Offer("BIG.DAT", "1.0.2.0", true, small);
        EXPECT_EQ(FourStarts(), 1);
        before["BIG.DAT"] = small;
        EXPECT_TRUE(Snapshot() == before) << "the item that fits in place; " << Differences(Snapshot(), before);
    });
    EXPECT_TRUE(Snapshot() == old) << "the installation outside the case's mount is as it was";
}

enum class Outcome { Installed, Older, NotAVersion };

struct OrderCase {
    const char* installed;  // signed and installed first
    const char* offered;    // then offered signed, with a later date
    Outcome outcome;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.installed << " then " << c.offered; }

class SignedOrder : public OrderWorld, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SignedOrder, aNewerVersionInstallsOnceAnOlderOneIsRefusedAndANonVersionIsNeverFetched)
{
    const OrderCase& c = GetParam();
    const std::string installed = c.installed, offered = c.offered;
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    WriteBytes(install_ + "/data.bin", "data as shipped");
    fs::last_write_time(install_ + "/data.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25));
    EmptyPackage();
    Offer("data.bin", installed, false, "data " + installed, "2024-01-01 00:00:00");
    ASSERT_TRUE(StartServer());
    const ClientRun first = Start(kLocalAnswers);
    ASSERT_TRUE(first.ended) << first.Text();
    ASSERT_EQ(first.Result(), -12) << first.Text();
    ExpectWatcherDone("the first upgrade");
    ASSERT_EQ(ReadBytes(install_ + "/data.bin"), "data " + installed);
    const std::string recorded = State();
    ASSERT_NE(recorded.find("item " + installed + " data.bin\n"), std::string::npos) << recorded;
    const Files upgraded = Snapshot();
    const long served = Served("data.bin");

    EmptyPackage();
    Offer("data.bin", offered, false, "data " + offered, "2030-01-01 00:00:00");
    const std::string refusal =
        c.outcome == Outcome::Older
            ? "data.bin v" + offered + " is not installed: v" + installed + " was installed"
            : "data.bin v" + offered + " is not installed: its signed version is not 1 to 4 whole numbers";
    const int upgrades = FourStarts([&](int start, const ClientRun& run) {
        if (c.outcome != Outcome::Installed) {
            EXPECT_TRUE(run.Has(refusal)) << "start " << start << "\n" << run.Text();
        }
    });
    if (c.outcome == Outcome::Installed) {
        EXPECT_EQ(upgrades, 1);
        EXPECT_EQ(ReadBytes(install_ + "/data.bin"), "data " + offered);
        EXPECT_NE(State().find("item " + offered + " data.bin\n"), std::string::npos) << State();
        return;
    }
    EXPECT_EQ(upgrades, 0);
    EXPECT_EQ(Served("data.bin"), served) << "the refused item is never fetched";
    EXPECT_TRUE(Snapshot() == upgraded) << Differences(Snapshot(), upgraded);
    EXPECT_EQ(State(), recorded) << "the record is the installed version's alone";
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SignedOrder,
    ::testing::Values(OrderCase{"1.10", "1.9", Outcome::Older}, OrderCase{"1.9", "1.10", Outcome::Installed},
                      OrderCase{"1.2.4", "1.2.3.9", Outcome::Older},
                      OrderCase{"1.2.3.9", "1.2.4", Outcome::Installed},
                      OrderCase{"1.0.1.0", "1.0.0.5.1", Outcome::NotAVersion},
                      OrderCase{"2.0", "1.0", Outcome::Older}, OrderCase{"1.0.1", "1.0.0.9", Outcome::Older},
                      OrderCase{"1.0", "1.0.1.0beta", Outcome::NotAVersion},
                      OrderCase{"1.0", "1.0.1-rc1", Outcome::NotAVersion},
                      OrderCase{"1.0", "1.0.1.0 beta", Outcome::NotAVersion},
                      OrderCase{"1.0", "1.0.4294967296", Outcome::NotAVersion},
                      OrderCase{"1.0", "1.2147483647", Outcome::Installed}),
    [](const ::testing::TestParamInfo<OrderCase>& c) {
        return "n" + std::to_string(c.index) + "_" + CaseName(c.param.installed) + "then" +
               CaseName(c.param.offered);
    });

// The installed program's own version record says 1.2.4, three numbers,
// against a signed item 1.2.4.0 whose bytes differ: the local comparison
// counts three numbers against four as older, so only the installed state
// stops a loop.  Without a record the item installs once (and is recorded);
// with a record of 1.2.4 it is current at once.
struct RecordCase {
    const char* name;
    bool recordFirst;  // 1.2.4 installed and recorded by an upgrade first
    int upgrades;      // then, of four starts with 1.2.4.0 offered
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class EqualToRecord : public OrderWorld, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(EqualToRecord, aSignedVersionEqualToTheRecordedOneNeverLoops)
{
    const RecordCase& c = GetParam();
    std::string program;
    if (c.recordFirst) {
        // 1.2.3 upgraded to a signed 1.2.4, which is recorded.
        Install("1.2.3", ZAV_VIGILO_PATH);
        program = PrepareProgram("1.2.4");
        EmptyPackage();
        Offer("QUILLET.EXE", "1.2.4", false, program + "1");
        ASSERT_TRUE(StartServer());
        const ClientRun first = Start(kLocalAnswers);
        ASSERT_TRUE(first.ended) << first.Text();
        ASSERT_EQ(first.Result(), -12) << first.Text();
        ExpectWatcherDone("the upgrade to 1.2.4");
        ASSERT_NE(State().find("item 1.2.4 QUILLET.EXE\n"), std::string::npos) << State();
    } else {
        Install("1.2.4", ZAV_VIGILO_PATH);
        program = ReadBytes(install_ + "/quillet");
        ASSERT_TRUE(StartServer());
    }
    // The same program (its version record 1.2.4) with other bytes.
    EmptyPackage();
    Offer("QUILLET.EXE", "1.2.4.0", false, program + "2");
    EXPECT_EQ(FourStarts(), c.upgrades);
}

INSTANTIATE_TEST_SUITE_P(Records, EqualToRecord,
                         ::testing::Values(RecordCase{"no record", false, 1}, RecordCase{"recorded 1.2.4", true, 0}),
                         [](const ::testing::TestParamInfo<RecordCase>& c) { return CaseName(c.param.name); });

// A folder the upgrade cannot write stops it as such: the box that the
// file could not be saved, then the one that the upgrade stopped because
// the folder cannot be written (never that the user cancelled); the
// program ends (-12) and nothing of the item is fetched.
struct FolderCase {
    const char* name;
    bool holdingExists;  // the holding folder is there, read-only; else the client folder is
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class UnwritableFolder : public OrderWorld, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UnwritableFolder, stopsTheUpgradeSayingTheFolderCannotBeWrittenNotThatTheUserCancelled)
{
    const FolderCase& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    EmptyPackage();
    Offer("BIG.DAT", "1.0.1.0", true, "the new item");
    ASSERT_TRUE(StartServer());
    if (c.holdingExists) {
        ASSERT_EQ(::mkdir(Holding().c_str(), 0755), 0);
    }
    InPrivateMounts([&] {
        ASSERT_TRUE(ReadOnlyBind(c.holdingExists ? Holding() : install_)) << std::strerror(errno);
        for (int start = 1; start <= 2; ++start) {
            const ClientRun run = Start(kLocalAnswers);
            const std::string when = "start " + std::to_string(start) + "\n" + run.Text();
            ASSERT_TRUE(run.ended) << when;
            EXPECT_EQ(run.Result(), -12) << when;
            EXPECT_TRUE(run.Has("Autoupgrade could not save file")) << when;
            EXPECT_TRUE(run.Has("the upgrade stopped: the folder " + Holding() + " cannot be written")) << when;
            EXPECT_TRUE(run.Has("Auto upgrade stopped: the folder <" + Holding() + "> cannot be written")) << when;
            EXPECT_TRUE(run.Has("Autoupgrade stopped: the folder <" + Holding() + "> cannot be written.")) << when;
            EXPECT_FALSE(run.Has("cancelled")) << when;
            EXPECT_FALSE(run.Has("Spawning vigilo")) << when;
        }
        EXPECT_EQ(Served("BIG.DAT"), 0) << "not a block of the item is fetched";
        EXPECT_TRUE(Snapshot() == old) << Differences(Snapshot(), old);
    });
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder,
                         ::testing::Values(FolderCase{"the holding folder cannot be made", false},
                                           FolderCase{"an items file cannot be made", true}),
                         [](const ::testing::TestParamInfo<FolderCase>& c) { return CaseName(c.param.name); });

}  // namespace

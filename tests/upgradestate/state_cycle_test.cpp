// The installed state from end to end on a display (the demonstration
// program, the test server's package store, the real watcher): a damaged
// state, or a folder or a link in its place, is set aside when the
// upgrade records, its well-formed records go on and the client log names
// the set-aside; a state whose file system is full is recorded again by
// the next start's recovery, which then lets the program start, so four
// starts end -12 at most twice.
#include <sys/statvfs.h>

#include "upgradelocal/local_world.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kOtherRecords[] = "item 1.0.1.0 other.dat\nitem 2.0.0.0 more.dat\n";

struct StateCase {
    const char* name;
    bool keepsOthers;  // its records of other.dat and more.dat are kept
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class StateCycle : public LocalWorld {
protected:
    std::string StatePath() const { return install_ + "/.vigilo-installed"; }
    std::string ClientLogText() const { return ReadBytes(root_ + "/Orvanta/ZAVClientLog/GeneralLog.txt"); }
    std::vector<std::string> SetAsideNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(install_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".vigilo-installed.set-aside-", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The data item as the store offers it, dated so that once installed
    // it is current.
    void OfferData()
    {
        EmptyPackage();
        Offer("data.bin", "1.0.1.0", true, "data 1.0.1.0", "2024-01-01 00:00:00");
    }
};

class DamagedStateCycle : public StateCycle, public ::testing::WithParamInterface<StateCase> {};

TEST_P(DamagedStateCycle, theUpgradeSetsItAsideKeepsItsWellFormedRecordsAndTheLogNamesIt)
{
    const StateCase& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const std::string good = std::string("vigilo-installed 1\n") + kOtherRecords + "end\n";
    const std::string kind = c.name;
    if (kind == "cut short") WriteBytes(StatePath(), good.substr(0, good.size() - 2));
    else if (kind == "emptied") WriteBytes(StatePath(), "");
    else if (kind == "garbage") WriteBytes(StatePath(), "\x01\x02 not a state at all \xff\n");
    else if (kind == "one bad line among good ones")
        WriteBytes(StatePath(), std::string("vigilo-installed 1\n") + kOtherRecords + "item 1.0 beta ../x\nend\n");
    else if (kind == "a folder") fs::create_directories(StatePath() + "/inside");
    else fs::create_symlink(root_ + "/elsewhere", StatePath());
    const Files old = Snapshot();
    OfferData();
    ASSERT_TRUE(StartServer());

    const ClientRun run = Start(kLocalAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    ASSERT_EQ(run.Result(), -12) << run.Text();
    ExpectWatcherDone("the upgrade over the damaged state");
    EXPECT_EQ(ReadBytes(install_ + "/data.bin"), "data 1.0.1.0");
    EXPECT_EQ(ReadBytes(StatePath()), std::string("vigilo-installed 1\n") + (c.keepsOthers ? kOtherRecords : "") +
                                          "item 1.0.1.0 data.bin\nend\n");
    const std::vector<std::string> aside = SetAsideNames();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(ClientLogText().find("is set aside as " + install_ + "/" + aside[0]), std::string::npos)
        << ClientLogText();

    Files expected = old;
    expected["data.bin"] = "data 1.0.1.0";
    Files now = Snapshot();
    for (auto it = now.begin(); it != now.end();)
        it = it->first.rfind(".vigilo-installed.set-aside-", 0) == 0 ? now.erase(it) : std::next(it);
    EXPECT_TRUE(now == expected) << Differences(now, expected);

    // Installed and recorded: the next start has nothing to do.
    const Files upgraded = Snapshot();
    ExpectPlainStart(Start(kLocalAnswers), upgraded, "the start after the upgrade");
    EXPECT_EQ(SetAsideNames().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(States, DamagedStateCycle,
                         ::testing::Values(StateCase{"cut short", true}, StateCase{"emptied", false},
                                           StateCase{"garbage", false},
                                           StateCase{"one bad line among good ones", true},
                                           StateCase{"a folder", false}, StateCase{"a link", false}),
                         [](const ::testing::TestParamInfo<StateCase>& c) { return CaseName(c.param.name); });

struct FullCase {
    const char* name;
    bool roomAfterFirstStart;  // the disk has room again from the second start on
};

void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

class FullStateCycle : public StateCycle, public ::testing::WithParamInterface<FullCase> {
protected:
    // The installation on a file system of its own (tmpfs) that holds it, a
    // state of `records` long records and `freeBytes` more; the holding
    // folder on another, so that only the client folder's writes count.
    void InstallationOnASmallDisk(const std::string& records, size_t freeBytes)
    {
        const std::string copy = root_ + "/install-copy";
        fs::copy(install_, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        uintmax_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(copy))
            if (e.is_regular_file()) used += (e.file_size() + 4095) / 4096 * 4096;
        used += (records.size() + 4095) / 4096 * 4096;
        const std::string size = "size=" + std::to_string(used + freeBytes + (8u << 20));
        ASSERT_EQ(::mount("tmpfs", install_.c_str(), "tmpfs", 0, size.c_str()), 0) << std::strerror(errno);
        for (const auto& e : fs::directory_iterator(copy))
            fs::copy(e.path(), install_ + "/" + e.path().filename().string(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        WriteBytes(StatePath(), records);
        ASSERT_EQ(::mkdir(Holding().c_str(), 0755), 0);
        ASSERT_EQ(::mount("tmpfs", Holding().c_str(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
        // The rest of the disk is taken.
        struct statvfs st {};
        ASSERT_EQ(::statvfs(install_.c_str(), &st), 0);
        const uintmax_t available = uintmax_t(st.f_bavail) * st.f_frsize;
        ASSERT_GT(available, freeBytes);
        std::ofstream filler(Filler(), std::ios::binary);
        const std::string chunk(4096, 'f');
        for (uintmax_t n = 0; n + freeBytes < available; n += chunk.size())
            ASSERT_TRUE(filler.write(chunk.data(), std::streamsize(chunk.size()))) << "the filler stopped";
        filler.close();
        ASSERT_EQ(::statvfs(install_.c_str(), &st), 0);
        ASSERT_EQ(uintmax_t(st.f_bavail) * st.f_frsize, freeBytes);
    }
    std::string Filler() const { return install_ + "/filler"; }
};

TEST_P(FullStateCycle, theNextStartsRecoveryRecordsAgainAndFourStartsEndMinus12AtMostTwice)
{
    const FullCase& c = GetParam();
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    // A state of 2,000 long records (about 500 KB) that a disk with 256 KB
    // free cannot take again, while the watcher's copy and journal fit.
    std::string records = "vigilo-installed 1\n";
    for (int i = 0; i < 2000; ++i)
        records += "item 1.0.0." + std::to_string(i) + " record-" + std::to_string(i) + "-" + std::string(230, 'r') +
                   ".dat\n";
    records += "end\n";
    OfferData();
    ASSERT_TRUE(StartServer());
    InPrivateMounts([&] {
        InstallationOnASmallDisk(records, 256u << 10);
        int upgrades = 0;
        for (int start = 1; start <= 4; ++start) {
            const std::string when = "start " + std::to_string(start);
            const ClientRun run = Start(kLocalAnswers);
            ASSERT_TRUE(run.ended) << when << "\n" << run.Text();
            EXPECT_FALSE(run.Has("cancelled by user")) << when << "\n" << run.Text();
            if (run.Result() == -12) {
                ++upgrades;
                const int status = WaitForWatcher(40000);
                ASSERT_TRUE(WIFEXITED(status)) << when << ": watcher status " << status << "\n" << DescribeWatchers();
                const bool recorded = start > 1 && c.roomAfterFirstStart;
                // Every file in place; 6: not recorded.
                EXPECT_EQ(WEXITSTATUS(status), recorded ? 0 : 6) << when;
                if (start == 1) {
                    // Its box says so too (closed as a user would by the wait).
                    EXPECT_TRUE(Exists(install_ + "/.vigilo-journal")) << "the journal stays for the recovery";
                    EXPECT_NE(ClientLogText().find("cannot be written.  The upgrade is finished at the next start"),
                              std::string::npos)
                        << ClientLogText();
                }
            } else {
                EXPECT_EQ(run.Result(), 0) << when << "\n" << run.Text();
            }
            EXPECT_EQ(ReadBytes(install_ + "/data.bin"), "data 1.0.1.0") << when;
            if (start == 1 && c.roomAfterFirstStart) fs::remove(Filler());
        }
        EXPECT_LE(upgrades, 2);
        EXPECT_FALSE(Exists(install_ + "/.vigilo-journal")) << "the recovery ended the journal";
        const std::string log = ClientLogText();
        EXPECT_NE(log.find("cannot be written (error 28: No space left on device)"), std::string::npos) << log;
        const std::string state = ReadBytes(StatePath());
        if (c.roomAfterFirstStart) {
            EXPECT_EQ(state, records.substr(0, records.size() - 4) + "item 1.0.1.0 data.bin\nend\n")
                << "the recovery recorded the new item beside the old records";
        } else {
            EXPECT_EQ(state, records) << "the old records stay as they were";
        }
        EXPECT_TRUE(SetAsideNames().empty());
    });
}

INSTANTIATE_TEST_SUITE_P(Disks, FullStateCycle,
                         ::testing::Values(FullCase{"the disk stays full", false},
                                           FullCase{"room after the first start", true}),
                         [](const ::testing::TestParamInfo<FullCase>& c) { return CaseName(c.param.name); });

}  // namespace

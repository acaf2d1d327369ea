// The installed state on real folders: the reader and writer themselves,
// two writer processes with readers at once, and real watcher runs.  A
// state that cannot be read whole (cut short, emptied, garbage, one bad
// line among good ones, a folder or a link in its place) is set aside, never
// written over, and its well-formed records go on; a record that would not
// read back is refused; no write of two writers at once is lost and no
// reader meets a torn state; the watcher says what it set aside, leaves a
// journal this user cannot read alone, and removes an empty holding folder.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "autoupgrade/au_installed.h"
#include "support/watcher_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;
using patchwell::InstalledItem;
using patchwell::InstalledState;

constexpr const char kGoodState[] = "vigilo-installed 1\nitem 1.0.1.0 one.dat\nitem 2.0.0.0 QUILLET.EXE\nend\n";

struct DamageCase {
    const char* name;
    // What stands at ".vigilo-installed" (see Plant), and the records of
    // it that are kept.
    std::vector<InstalledItem> kept;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const char* text)
{
    std::string name;
    for (const char* p = text; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

const DamageCase kDamages[] = {
    {"cut short in a record", {{"one.dat", "1.0.1.0"}}},
    {"cut short before its end", {{"one.dat", "1.0.1.0"}, {"QUILLET.EXE", "2.0.0.0"}}},
    {"emptied", {}},
    {"garbage", {}},
    {"one bad line among good ones", {{"one.dat", "1.0.1.0"}, {"QUILLET.EXE", "2.0.0.0"}}},
    {"a folder", {}},
    {"a link to a good state", {}},
    {"a dangling link", {}},
};

class StateFiles : public WatcherFixture {
protected:
    std::string StatePath() const { return client + "/.vigilo-installed"; }
    // Puts the damage `kind` at the state's name; what a set-aside copy
    // must then hold ("" for a folder or a link).
    std::string Plant(const std::string& kind)
    {
        const std::string good = kGoodState;
        std::string bytes;
        if (kind == "cut short in a record") bytes = good.substr(0, good.find("QUILLET") + 3);
        else if (kind == "cut short before its end") bytes = good.substr(0, good.size() - 4);
        else if (kind == "emptied") bytes = "";
        else if (kind == "garbage") bytes = std::string("\x7f" "ELF\x02\x01\x01\0\0 not a state\n", 22);
        else if (kind == "one bad line among good ones")
            bytes = "vigilo-installed 1\nitem 1.0.1.0 one.dat\nitem 1.0 beta ../escape\nitem\nitem 2.0.0.0 QUILLET.EXE\n"
                    "item 9.9.9.9 one.dat\nend\n";
        if (kind == "a folder") {
            fs::create_directories(StatePath() + "/inside");
            return "";
        }
        if (kind == "a link to a good state") {
            WriteFile(root + "/elsewhere", good);
            fs::create_symlink(root + "/elsewhere", StatePath());
            return "";
        }
        if (kind == "a dangling link") {
            fs::create_symlink(root + "/nowhere", StatePath());
            return "";
        }
        WriteFile(StatePath(), bytes);
        return bytes;
    }
    std::vector<std::string> SetAsideNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(client)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".vigilo-installed.set-aside-", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The set-aside copy is what was planted: the same bytes, the folder
    // with its content, the link itself.
    void ExpectSetAsideIs(const std::string& kind, const std::string& bytes, const std::string& aside) const
    {
        const std::string path = client + "/" + aside;
        if (kind == "a folder") {
            EXPECT_TRUE(fs::is_directory(path + "/inside")) << aside;
        } else if (kind.find("link") != std::string::npos) {
            EXPECT_TRUE(fs::is_symlink(path)) << aside;
        } else {
            EXPECT_EQ(ReadFile(path), bytes) << aside;
        }
        if (kind == "a link to a good state") {
            EXPECT_EQ(ReadFile(root + "/elsewhere"), kGoodState);
        }
    }
    static std::string Records(const std::vector<InstalledItem>& items)
    {
        std::string text = "vigilo-installed 1\n";
        for (const InstalledItem& i : items) text += "item " + i.version + " " + i.name + "\n";
        return text + "end\n";
    }
    // The client folder's regular files (never through a link) without the
    // installed state and what was set aside of it.
    Files PlainFiles() const
    {
        Files files;
        for (const auto& e : fs::directory_iterator(client)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".vigilo-installed", 0) == 0 || !fs::is_regular_file(e.symlink_status())) continue;
            files[name] = ReadFile(e.path().string());
        }
        return files;
    }
    static std::string ClientLog()
    {
        const char* appData = std::getenv("APPDATA");
        return appData ? ReadFile(std::string(appData) + "/Orvanta/ZAVClientLog/GeneralLog.txt") : "";
    }
};

class StateDamage : public StateFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StateDamage, isReadAsItsWellFormedRecordsAndSetAsideByTheWriterNeverWrittenOver)
{
    const DamageCase& c = GetParam();
    const std::string bytes = Plant(c.name);
    InstalledState read;
    EXPECT_EQ(patchwell::ReadInstalledState(client, &read), -1);
    EXPECT_EQ(Records(read.items), Records(c.kept)) << "the reader keeps what still bars going back";
    EXPECT_TRUE(SetAsideNames().empty()) << "a read changes nothing";

    const patchwell::InstalledStateUpdate update =
        patchwell::UpdateInstalledState(client, {{"new.dat", "3.0.0.0"}});
    ASSERT_EQ(update.error, 0);
    EXPECT_TRUE(update.damaged);
    EXPECT_EQ(update.kept, c.kept.size());
    std::vector<InstalledItem> expected = c.kept;
    expected.push_back({"new.dat", "3.0.0.0"});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(StatePath())));
    EXPECT_EQ(ReadFile(StatePath()), Records(expected));
    const std::vector<std::string> aside = SetAsideNames();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(client + "/" + aside[0], update.setAside);
    ExpectSetAsideIs(c.name, bytes, aside[0]);
    const std::vector<std::string> notes = patchwell::InstalledStateNotes(client, update);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("set aside as " + update.setAside), std::string::npos) << notes[0];

    // Whole again: the next write sets nothing aside.
    const patchwell::InstalledStateUpdate next = patchwell::UpdateInstalledState(client, {{"new.dat", "3.0.1.0"}});
    EXPECT_EQ(next.error, 0);
    EXPECT_FALSE(next.damaged);
    EXPECT_EQ(SetAsideNames().size(), 1u);
    EXPECT_TRUE(patchwell::InstalledStateNotes(client, next).empty());
}

// The real watcher installs an item over each damage: the other items'
// records survive, and its client log names the set-aside state.
TEST_P(StateDamage, theWatcherRecordsOverItKeepingTheOtherRecordsAndLogsTheSetAside)
{
    const DamageCase& c = GetParam();
    const std::string bytes = Plant(c.name);
    WriteDownload("new.dat", "new data", 0600, "3.0.0.0");
    EXPECT_EQ(Run({"/2", "new.dat"}), 0u);
    EXPECT_EQ(PlainFiles(), (Files{{"new.dat", "new data"}}));
    std::vector<InstalledItem> expected = c.kept;
    expected.push_back({"new.dat", "3.0.0.0"});
    EXPECT_EQ(ReadFile(StatePath()), Records(expected));
    const std::vector<std::string> aside = SetAsideNames();
    ASSERT_EQ(aside.size(), 1u);
    ExpectSetAsideIs(c.name, bytes, aside[0]);
    EXPECT_NE(ClientLog().find("is set aside as " + client + "/" + aside[0]), std::string::npos) << ClientLog();
}

INSTANTIATE_TEST_SUITE_P(Damages, StateDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<DamageCase>& c) { return CaseName(c.param.name); });

TEST_F(StateFiles, aMissingStateIsNoRecordAndNoBar)
{
    InstalledState read;
    read.items.push_back({"stale.dat", "1.0"});
    EXPECT_EQ(patchwell::ReadInstalledState(client, &read), 0);
    EXPECT_TRUE(read.items.empty());
    std::string recorded;
    EXPECT_FALSE(patchwell::OlderThanInstalled(read, "data.bin", "0.0.0.1", &recorded));
    const patchwell::InstalledStateUpdate update = patchwell::UpdateInstalledState(client, {{"data.bin", "1.0"}});
    EXPECT_EQ(update.error, 0);
    EXPECT_FALSE(update.damaged);
    EXPECT_EQ(ReadFile(StatePath()), "vigilo-installed 1\nitem 1.0 data.bin\nend\n");
    EXPECT_TRUE(SetAsideNames().empty());
}

TEST_F(StateFiles, theWriterRefusesARecordItsReaderWouldNotReadBack)
{
    WriteFile(StatePath(), kGoodState);
    const std::vector<InstalledItem> changes = {
        {"data.bin", "1.0.1.0 beta"}, {"beta data.bin", "1.0\t1"}, {"../escape", "1.0"}, {".hidden", "1.0"},
        {"line\nbreak", "1.0"},       {"one.dat", std::string(65, '1')}, {"good.dat", "4.0"}};
    const patchwell::InstalledStateUpdate update = patchwell::UpdateInstalledState(client, changes);
    EXPECT_EQ(update.error, 0);
    EXPECT_EQ(update.refused, (std::vector<std::string>{"data.bin", "beta data.bin", "../escape", ".hidden",
                                                        "line\nbreak", "one.dat"}));
    EXPECT_EQ(ReadFile(StatePath()),
              "vigilo-installed 1\nitem 1.0.1.0 one.dat\nitem 2.0.0.0 QUILLET.EXE\nitem 4.0 good.dat\nend\n");
    InstalledState read;
    EXPECT_EQ(patchwell::ReadInstalledState(client, &read), 1);
}

// Two writer processes at once, each recording its own items one update at
// a time, while two readers read: every record of both is there at the
// end, and no read met a state it could not read whole.
TEST_F(StateFiles, twoWriterProcessesAtOnceLoseNoWriteAndNoReaderMeetsATornState)
{
    constexpr int kWrites = 200;
    const std::string stop = root + "/stop";
    std::vector<HANDLE> readers, writers;
    for (int i = 0; i < 2; ++i) {
        HANDLE h = nullptr;
        ASSERT_EQ(StartProcess({ZAV_STATE_WRITER_PATH, "read", client, stop}, client, 0, &h), 0u);
        readers.push_back(h);
    }
    for (const char* prefix : {"first", "second"}) {
        HANDLE h = nullptr;
        ASSERT_EQ(StartProcess({ZAV_STATE_WRITER_PATH, "write", client, prefix, std::to_string(kWrites)}, client, 0,
                               &h),
                  0u);
        writers.push_back(h);
    }
    for (HANDLE h : writers) {
        ASSERT_EQ(WaitForSingleObject(h, 100000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(h, &code);
        EXPECT_EQ(code, 0u) << "a writer's update failed";
        CloseHandle(h);
    }
    WriteFile(stop, "");
    for (HANDLE h : readers) {
        ASSERT_EQ(WaitForSingleObject(h, 20000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(h, &code);
        EXPECT_EQ(code, 0u) << "a reader met a state it could not read whole";
        CloseHandle(h);
    }
    InstalledState state;
    ASSERT_EQ(patchwell::ReadInstalledState(client, &state), 1);
    std::set<std::string> records;
    for (const InstalledItem& item : state.items) records.insert(item.name + " " + item.version);
    std::set<std::string> expected;
    for (const char* prefix : {"first", "second"})
        for (int i = 0; i < kWrites; ++i)
            expected.insert(prefix + std::to_string(i) + " 1.0." + std::to_string(i));
    EXPECT_EQ(records.size(), expected.size());
    EXPECT_TRUE(records == expected) << "a write was lost";
    // No part file is left beside the state.
    for (const auto& e : fs::directory_iterator(client))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(StateFiles, theRecoveryRunRemovesStalePartFilesOfTheStateAndTheJournalByTheirPrefix)
{
    WriteFile(StatePath(), kGoodState);
    const std::vector<std::string> stale = {"..vigilo-installed.part-0a1b2c3d", "..vigilo-journal.part-deadbeef",
                                            ".vigilo-installed.part", ".vigilo-journal.part"};
    for (const std::string& name : stale) WriteFile(client + "/" + name, "vigilo-installed 1\nit");
    // Not part files of theirs: left alone.
    WriteFile(client + "/..vigilo-installed.part-keep", "other");
    WriteFile(client + "/notes.part", "other");
    EXPECT_EQ(Run({"/2"}), 0u);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(client + "/" + name)) << name;
    EXPECT_EQ(Snapshot(), (Files{{"..vigilo-installed.part-keep", "other"}, {"notes.part", "other"}}));
    EXPECT_EQ(ReadFile(StatePath()), kGoodState);
}

TEST_F(StateFiles, theRecoveryRunRemovesAnEmptyHoldingFolderAndKeepsOneWithFiles)
{
    ASSERT_TRUE(fs::is_directory(Holding()));
    EXPECT_EQ(Run({"/2"}), 0u);
    EXPECT_FALSE(fs::exists(Holding()));

    fs::create_directories(Holding());
    WriteFile(Holding("partial.dat"), "a download that stopped");
    EXPECT_EQ(Run({"/2"}), 0u);
    EXPECT_EQ(ReadFile(Holding("partial.dat")), "a download that stopped");
}

// A journal an ordinary user may not read (root's, mode 0600): the
// watcher run as that user says it cannot read it, leaves it as it is and
// never says it was set aside or removed.
TEST_F(StateFiles, aJournalThisUserCannotReadIsLoggedAsUnreadableAndLeftAlone)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the watcher as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string journal = "vigilo-journal 2\nclient 2\nphase replace\nend\n";
    WriteFile(Journal(), journal, 0600);
    // The user runs a copy the test's folder holds: the build's may be
    // closed to them.
    const std::string program = root + "/vigilo";
    fs::copy_file(ZAV_VIGILO_PATH, program);
    ::chmod(program.c_str(), 0755);
    const std::string appData = root + "/nobody-data";
    fs::create_directories(appData);
    for (const std::string& path : {client, Holding(), appData, root + "/run"})
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
    ::chmod(root.c_str(), 0755);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("APPDATA", appData.c_str(), 1);
        if (::chdir(client.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
            ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
            ::_exit(90);
        ::execl(program.c_str(), program.c_str(), "/2", static_cast<char*>(nullptr));
        ::_exit(91);
    }
    int status = -1;
    ASSERT_TRUE(WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(Journal()), journal) << "left as it is";
    for (const auto& e : fs::directory_iterator(client))
        EXPECT_EQ(e.path().filename().string().find("set-aside"), std::string::npos) << e.path();
    const std::string log = ReadFile(appData + "/Orvanta/ZAVClientLog/GeneralLog.txt");
    EXPECT_NE(log.find("cannot be read by this user (error 13: Permission denied); it is left as it is"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("(removed)"), std::string::npos) << log;
    EXPECT_EQ(log.find("set aside"), std::string::npos) << log;
}

}  // namespace

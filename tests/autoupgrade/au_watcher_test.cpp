// The start of the upgrade watcher: until the watcher program exists, a
// script in its place records the argument vector it was started with; a
// downloaded watcher replaces the old one by rename.  And Patchwell as a
// library: a plain C program runs DoUpgrade and the AU_ functions.
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "support/au_fixture.h"
#include "autoupgrade/patchwell.h"
#include "common/registry.h"
#include "support/child_process.h"
#include "support/running_processes.h"
#include "support/wait_until.h"

namespace {

using Strings = std::vector<std::string>;

class AutoUpgradeWatcher : public AutoUpgradeFixture {
protected:
    // A watcher that writes its arguments, one a line, and its folder.
    void InstallRecordingWatcher(const std::string& path)
    {
        WriteFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + Record() +
                            ".tmp\"\nmv \"" + Record() + ".tmp\" \"" + Record() + "\"\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Record() const { return root + "/watcher-args"; }
    Strings WaitForRecord()
    {
        WaitUntil([&] { return fs::exists(Record()); }, 10000, 20);
        Strings lines;
        std::ifstream in(Record());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(AutoUpgradeWatcher, startsTheWatcherWithOneArgumentPerFileAndNoShell)
{
    InstallRecordingWatcher(client + "/vigilo");
    CStringArray files;
    for (const char* entry : {"\"QUILLET.EXE\"", "\"two words.dat\"", "\"$(touch x);.dat\"", "\"-dash.dat\""})
        files.Add(entry);
    EXPECT_EQ(SpawnUpgradeWatch(files, 24), 1);
    EXPECT_EQ(WaitForRecord(),
              (Strings{client, "/24", "QUILLET.EXE", "two words.dat", "$(touch x);.dat", "-dash.dat"}));
    EXPECT_FALSE(fs::exists(client + "/x"));
}

TEST_F(AutoUpgradeWatcher, emptyListStartsNothing)
{
    InstallRecordingWatcher(client + "/vigilo");
    CStringArray files;
    EXPECT_EQ(SpawnUpgradeWatch(files, 2), 0);
    // A watcher is started before the call returns: none runs now, and none
    // has run (it would have written its record before it ended).
    EXPECT_FALSE(ProcessMentioning(client + "/vigilo"));
    EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(AutoUpgradeWatcher, downloadedWatcherReplacesTheOldByRenameAndKeepsABackup)
{
    InstallRecordingWatcher(Holding("VIGILOB5.EXE"));
    WriteFile(client + "/vigilo", "old watcher");
    CStringArray files;
    files.Add("\"vigilob5.exe\"");
    // The watcher alone: refreshed, nothing started.
    EXPECT_EQ(SpawnUpgradeWatch(files, 2), 0);
    EXPECT_EQ(ReadFile(client + "/BACKUP_vigilo"), "old watcher");
    EXPECT_NE(ReadFile(client + "/vigilo").find("#!/bin/sh"), std::string::npos);
    EXPECT_FALSE(fs::exists(Holding("VIGILOB5.EXE")));
    // The next step's files are handed to the new watcher.
    files.RemoveAll();
    files.Add("\"QUILLET.EXE\"");
    EXPECT_EQ(SpawnUpgradeWatch(files, 2), 1);
    EXPECT_EQ(WaitForRecord(), (Strings{client, "/2", "QUILLET.EXE"}));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AutoUpgradeWatcher, upgradePackageStartsTheWatcherAndAsksTheProgramToEnd)
{
    InstallRecordingWatcher(client + "/vigilo");
    AddItem("ZAV", "Clients", "QUILLET.EXE", "1.0.0.0", true, "new program");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    EXPECT_EQ(c.UpgradePackage(2, "ZAV", "Clients"), -12);
    EXPECT_EQ(WaitForRecord(), (Strings{client, "/2", "QUILLET.EXE"}));
    EXPECT_EQ(c.GetUpdatedFileCount(), 1);
}

TEST(AutoUpgradeVersions, compareNumberByNumber)
{
    struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"80.4.1626", "80.5.626", -1},  // the weighted sum made these equal
        {"80.5.626", "80.4.1626", 1},
        {"1.2.3", "1.2.3.0", -1},       // three numbers against four is lower
        {"1.2.3.1", "1.2.3", 0},        // four against three says nothing
        {"1.2.3.4", "1.2.3.4", 0},
        {"2.0.0.0", "10.0.0.0", -1},
        {"1.0.0.999999", "1.0.1.0", -1},
        {"", "1.0.0.0", 0},
        {"abc", "1.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.expected) << c.a << " / " << c.b;
    CString folder;
    EXPECT_TRUE(GetIsACodecFile("ziduzor.ax", folder));
    EXPECT_STREQ(folder, "ziduzor");
    EXPECT_FALSE(GetIsACodecFile("ZIVI.INI", folder));
}

// The library and a program in C that knows it only by its plain functions.
class PatchwellLibrary : public AutoUpgradeWatcher {};

TEST_F(PatchwellLibrary, exportsOnlyItsInterface)
{
    void* library = dlopen(ZAV_PATCHWELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"AU_Connect", "AU_Upgrade", "AU_GetUpdatedFileCount", "AU_Disconnect", "DoUpgrade",
                             "AddPatchwellDLLToResourceChain"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Its own copies of the shared code stay inside it.
    for (const char* name : {"_Z18FindResourceStringj", "_Z14ShowMessageBoxP6HWND__PKcS2_j",
                             "_ZN20CClientRpcConnection13CreateBindingEv", "_Z9ClientLogPKcz"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST_F(PatchwellLibrary, plainProgramRunsTheExportsAndDoUpgrade)
{
    // The plain functions find the server through the machine's port offset.
    AddItem("AutoUpgradeInterface2", "Patchwell", "patchwell.bin", "1.0.0.0", true, "self");
    AddItem("ZAV", "Clients", "QUILLET.EXE", "1.0.0.0", true, "program");
    ASSERT_TRUE(StartServer());
    {
        CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(machine.SetValue("EndpointPortOffset", (unsigned long)(server.rpcPort - 4052)));
    }
    std::string output;
    ASSERT_EQ(RunProgram({ZAV_AU_PLAIN_CLIENT, "exports", "127.0.0.1", "ZAV", "Clients"}, 60000, &output), 0)
        << output;
    EXPECT_EQ(output, "before -324\nconnect 0\nupgrade 0\ncount 0 2\ndisconnect 0\n");
    EXPECT_EQ(ReadFile(Holding("QUILLET.EXE")), "program");
    EXPECT_EQ(ReadFile(Holding("patchwell.bin")), "self");

    // DoUpgrade reads the server from the registry and starts the watcher.
    fs::remove_all(Holding());
    {
        CRegistry guard("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 1, 0);
        guard.DeleteSubKey("AutoUpgrade");
        CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.SetValue("ServerRpcAddress", "127.0.0.1", REG_SZ));
        ASSERT_TRUE(key.SetValue("RpcProtocol", "ncacn_ip_tcp", REG_SZ));
    }
    InstallRecordingWatcher(client + "/vigilo");
    output.clear();
    ASSERT_EQ(RunProgram({ZAV_AU_PLAIN_CLIENT, "doupgrade", "2", "ZAV", "Clients"}, 60000, &output), 0) << output;
    EXPECT_EQ(output, "doupgrade 0\n");
    EXPECT_EQ(WaitForRecord(), (Strings{client, "/2", "QUILLET.EXE"}));
}

}  // namespace

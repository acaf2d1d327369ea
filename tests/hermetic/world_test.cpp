// A test program's world: its home, settings and run-time folders lie in the
// run's temporary folder, so the client log and the user's settings (the
// system id) never reach the home of the user who runs the tests; a machine
// hive written with no settings folder of the test's lands in the test
// program's own view of the fixed machine folder and the host's stays as it
// was; the helpers that write machine settings refuse any hive but the
// test's own.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/client_log.h"
#include "common/registry.h"
#include "platform/registry_api.h"
#include "rpc/wire_privacy.h"
#include "support/machine_settings_guard.h"
#include "support/private_world.h"
#include "support/temp_folder.h"
#include "support/testserver_process.h"
#include "support/upgrade_signing.h"

namespace fs = std::filesystem;

namespace {

// A minisign public key line (key id 01..08).
constexpr const char* kKey = "RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD";

std::string TempRoot()
{
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : dir).string();
}

bool Inside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Every entry under `folder` and its bytes ("" for a folder).
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream bytes;
        if (it->is_regular_file()) bytes << in.rdbuf();
        files[it->path().string()] = bytes.str();
    }
    return files;
}

TEST(World, theHomeTheSettingsAndTheRunTimeFolderLieInTheRunsTemporaryFolder)
{
    const std::string world = PrivateWorldFolder();
    ASSERT_FALSE(world.empty());
    EXPECT_TRUE(Inside(world, TempRoot())) << world;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "APPDATA",
                             "XDG_RUNTIME_DIR", "ORVANTA_REGISTRY_DIR", "ORVANTA_SYSLOG_SOCKET"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(Inside(value, world)) << name << "=" << value;
    }
    // What a run wrote in the user's home before: the client log and the
    // system id in the user's own settings (their default place, with no
    // settings folder named).
    ClientLog("a line of the world's log");
    EXPECT_TRUE(Inside(GetGlobalLogFileName().GetString(), world)) << GetGlobalLogFileName().GetString();
    const std::string registry = std::getenv("ORVANTA_REGISTRY_DIR");
    unsetenv("ORVANTA_REGISTRY_DIR");
    RegCloseHives();
    CString id;
    EXPECT_GT(GenerateAndFetchSystemUUID(id), 0u);
    const std::string userHive = RegHiveFile(HKEY_CURRENT_USER);
    EXPECT_TRUE(Inside(userHive, world)) << userHive;
    EXPECT_TRUE(fs::exists(userHive)) << userHive;
    RegCloseHives();
    RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
    EXPECT_EQ(std::getenv("ORVANTA_REGISTRY_DIR"), registry);
}

TEST(World, aMachineHiveWrittenWithoutASettingsFolderStaysInTheTestsOwnView)
{
    if (!MachineFolderIsPrivate()) GTEST_SKIP() << "no view of its own: " << MachineFolderNotPrivateBecause();
    const std::string host = HostMachineFolder();
    ASSERT_FALSE(host.empty());
    const bool hostHadOne = fs::exists(host);
    const auto hostBefore = Contents(host);
    // The view is empty whatever the host holds.
    EXPECT_TRUE(Contents(kFixedMachineFolder).empty());

    unsetenv("ORVANTA_REGISTRY_DIR");
    RegCloseHives();
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), std::string(kFixedMachineFolder) + "/registry/HKLM.db");
    CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
    const bool written = machine.SetValue("AllowPlainRpc", 1ul) == 1;
    RegCloseHives();
    if (geteuid() == 0) {
        EXPECT_TRUE(written);
        EXPECT_TRUE(fs::exists(std::string(kFixedMachineFolder) + "/registry/HKLM.db"));
    }
    RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
    RegCloseHives();
    EXPECT_EQ(fs::exists(host), hostHadOne);
    EXPECT_TRUE(Contents(host) == hostBefore) << "the host's " << kFixedMachineFolder << " changed";
}

struct RefusalCase {
    const char* name;
    // Points the registry somewhere for the case; the folder it made.
    std::string (*point)(const std::string& scratch);
    bool written;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MachineSettingsWriters : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override
    {
        std::string pattern = TempFolderPattern("zav-hermetic-");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override
    {
        RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
        RegCloseHives();
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    std::string scratch_;
};

TEST_P(MachineSettingsWriters, writeOnlyIntoTheTestsOwnSettingsFolder)
{
    const RefusalCase& c = GetParam();
    const std::string folder = c.point(scratch_);
    RegCloseHives();
    const std::string fixed = std::string(kFixedMachineFolder) + "/registry/HKLM.db";
    const bool fixedBefore = fs::exists(fixed);
    if (c.written) {
        EXPECT_TRUE(MachineHiveIsTheTests());
        EXPECT_TRUE(TestWireIdentity::AllowPlain(true));
        EXPECT_TRUE(PlainRpcAllowedByMachine());
        EXPECT_TRUE(UpgradeSigner::SetTrust(kKey, false));
        EXPECT_TRUE(fs::exists(folder + "/HKLM.db"));
        return;
    }
    const ::testing::AssertionResult own = MachineHiveIsTheTests();
    EXPECT_FALSE(own);
    EXPECT_NE(std::string(own.message()).find(fixed), std::string::npos) << own.message();
    bool plain = true, trust = true;
    EXPECT_NONFATAL_FAILURE(plain = TestWireIdentity::AllowPlain(true), "AllowPlainRpc is not written");
    EXPECT_FALSE(plain);
    EXPECT_NONFATAL_FAILURE(trust = UpgradeSigner::SetTrust(kKey, true), "the trusted keys are not written");
    EXPECT_FALSE(trust);
    RegCloseHives();
    EXPECT_FALSE(PlainRpcAllowedByMachine());
    EXPECT_EQ(fs::exists(fixed), fixedBefore) << "the fixed machine hive was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineSettingsWriters,
    ::testing::Values(RefusalCase{"noSettingsFolder",
                                  [](const std::string&) {
                                      unsetenv("ORVANTA_REGISTRY_DIR");
                                      return std::string();
                                  },
                                  false},
                      RefusalCase{"aFolderItsGroupMayWrite",
                                  [](const std::string& scratch) {
                                      const std::string folder = scratch + "/shared";
                                      ::mkdir(folder.c_str(), 0700);
                                      ::chmod(folder.c_str(), 0770);
                                      setenv("ORVANTA_REGISTRY_DIR", folder.c_str(), 1);
                                      return folder;
                                  },
                                  false},
                      RefusalCase{"theTestsOwnFolder",
                                  [](const std::string& scratch) {
                                      const std::string folder = scratch + "/own";
                                      ::mkdir(folder.c_str(), 0700);
                                      setenv("ORVANTA_REGISTRY_DIR", folder.c_str(), 1);
                                      return folder;
                                  },
                                  true}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return p.param.name; });

}  // namespace

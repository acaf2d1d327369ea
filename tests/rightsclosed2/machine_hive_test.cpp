// Machine settings only an administrator can set: a machine hive that
// ORVANTA_REGISTRY_DIR names counts only when its file and its folder (the
// folder alone before the file exists) belong to root or to the owner of
// the program's folder and nobody else may write them.  Otherwise the
// clear-text setting and the trusted upgrade keys written there are
// ignored, the fixed machine hive is read, and the client log says why.
#include "support/machine_settings_guard.h"
#include "support/private_world.h"
#include "support/registry_folder.h"

#include "autoupgrade/au_trust.h"
#include "platform/registry_api.h"
#include "rpc/wire_privacy.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A minisign public key line (key id 01..08).
constexpr const char* kTrustedKey = "RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD";
constexpr uid_t kOtherUser = 65534;

enum class Change { None, FileOwner, FolderOwner, FileOpenToOthers, FolderOpenToGroup };

struct HiveCase {
    const char* name;
    bool withFile;  // the settings are written before the change
    Change change;
    bool honoured;
};

bool WriteMachineSettings()
{
    if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
        ADD_FAILURE() << "the machine settings are not written: " << own.message();
        return false;
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPlainRpcSettingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    bool ok = RegSetValueEx(key, kPlainRpcSettingValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                            sizeof one) == ERROR_SUCCESS;
    ok = RegSetValueEx(key, patchwell::kTrustedKeysValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kTrustedKey),
                       DWORD(std::strlen(kTrustedKey) + 1)) == ERROR_SUCCESS && ok;
    RegCloseKey(key);
    RegCloseHives();
    return ok;
}

bool Apply(Change change, const std::string& folder, const std::string& file)
{
    struct stat st{};
    switch (change) {
    case Change::None: return true;
    case Change::FileOwner: return chown(file.c_str(), kOtherUser, kOtherUser) == 0;
    case Change::FolderOwner: return chown(folder.c_str(), kOtherUser, kOtherUser) == 0;
    case Change::FileOpenToOthers:
        return stat(file.c_str(), &st) == 0 && chmod(file.c_str(), (st.st_mode & 07777) | S_IWOTH) == 0;
    case Change::FolderOpenToGroup:
        return stat(folder.c_str(), &st) == 0 && chmod(folder.c_str(), (st.st_mode & 07777) | S_IWGRP) == 0;
    }
    return false;
}

// Cases print by name.
void PrintTo(const HiveCase& c, std::ostream* os) { *os << c.name; }

class MachineHive : public ::testing::TestWithParam<HiveCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry_.Create("zav-rightsclosed2-hive-"));
        std::string pattern = TempFolderPattern("zav-rightsclosed2-appdata-");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        appdata_ = pattern;
        setenv("APPDATA", appdata_.c_str(), 1);
    }
    void TearDown() override
    {
        registry_.Remove();
        unsetenv("APPDATA");
        std::error_code ec;
        std::filesystem::remove_all(appdata_, ec);
    }
    std::string LogText() const
    {
        std::ifstream in(appdata_ + "/Orvanta/ZAVClientLog/GeneralLog.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempRegistryFolder registry_;
    std::string appdata_;
};

TEST_P(MachineHive, settingsCountOnlyFromAHiveNobodyElseCouldWrite)
{
    const HiveCase& c = GetParam();
    const bool changesOwner = c.change == Change::FileOwner || c.change == Change::FolderOwner;
    if (changesOwner && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    // A refused hive gives way to the fixed one, which must be this test's
    // own view for the result to be the test's and not the host's.
    if (!c.honoured && !MachineFolderIsPrivate() && std::filesystem::exists("/var/lib/orvanta/registry"))
        GTEST_SKIP() << "the host's machine settings would be read: " << MachineFolderNotPrivateBecause();
    const std::string folder = registry_.path();
    const std::string file = folder + "/HKLM.db";
    if (c.withFile) {
        ASSERT_TRUE(WriteMachineSettings());
    }
    ASSERT_TRUE(Apply(c.change, folder, file));
    RegCloseHives();

    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), c.honoured ? file : "/var/lib/orvanta/registry/HKLM.db");
    EXPECT_EQ(PlainRpcAllowedByMachine(), c.honoured && c.withFile);
    const patchwell::UpgradeTrust trust = patchwell::LoadUpgradeTrust();
    EXPECT_FALSE(trust.keysDamaged);
    EXPECT_EQ(trust.keys.size(), c.honoured && c.withFile ? 1u : 0u);
    // The user's own hive in the same folder is not touched by the rule.
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), folder + "/HKCU.db");

    const std::string log = LogText();
    const std::string notice = "The machine settings in " + file + " are not used: ";
    if (c.honoured) {
        EXPECT_EQ(log.find(notice), std::string::npos) << log;
        return;
    }
    const size_t at = log.find(notice);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string why = log.substr(at + notice.size(), log.find('\n', at) - at - notice.size());
    const bool ownerFault = changesOwner;
    EXPECT_NE(why.find(ownerFault ? "belongs to user 65534" : "may be written by users other than its owner"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("those in /var/lib/orvanta/registry/HKLM.db are."), std::string::npos) << why;
    // Once per process, however often the hive is looked for.
    PlainRpcAllowedByMachine();
    EXPECT_EQ(LogText().find(notice, at + 1), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineHive,
    ::testing::Values(HiveCase{"ownHive", true, Change::None, true},
                      HiveCase{"fileOfAnotherUser", true, Change::FileOwner, false},
                      HiveCase{"folderOfAnotherUser", true, Change::FolderOwner, false},
                      HiveCase{"fileWritableByOthers", true, Change::FileOpenToOthers, false},
                      HiveCase{"folderWritableByItsGroup", true, Change::FolderOpenToGroup, false},
                      HiveCase{"noFileYetInOwnFolder", false, Change::None, true},
                      HiveCase{"noFileYetInAFolderOfAnotherUser", false, Change::FolderOwner, false},
                      HiveCase{"noFileYetInAFolderOpenToOthers", false, Change::FolderOpenToGroup, false}),
    [](const ::testing::TestParamInfo<HiveCase>& p) { return p.param.name; });

}  // namespace

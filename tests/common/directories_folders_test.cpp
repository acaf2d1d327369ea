// The installation's well-known folders: below the installation root, and
// the three named in the machine-wide settings.
#include "common/directories.h"
#include "common/directories_table.h"
#include "common/registry.h"

#include "directories_test_support.h"
#include "support/registry_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Gives each test a registry folder and an installation root of its own, so folders can be looked
// up and machine-wide settings changed without touching the real installation.
class ZavDirectories : public RegistryFolder {
protected:
    // Must be declared before rootEnv: members are built in order of declaration, and rootEnv
    // reads the path of this folder.
    DirTempFolder root;
    ScopedEnv rootEnv{"ORVANTA_ROOT", root.str()};

    // Returns void because the ASSERT macros need it. A failed ASSERT here ends only this helper,
    // and the calling test goes on.
    static void SetMachineValue(const char* key, const char* name, const char* text)
    {
        CRegistry reg(CString(ZAV_REGISTRY_ROOT) + "\\" + key, HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(reg.GetOpened());
        ASSERT_TRUE(reg.SetValue(name, text, REG_SZ));
    }
};

TEST_F(ZavDirectories, fixedFoldersLieBelowTheRoot)
{
    // Kinds 1 and 2 are the root itself, and 21 to 23 share one folder. A folder text is appended
    // to the root as it stands, so it brings its own leading slash.
    const struct {
        int kind;
        const char* folder;
    } cases[] = {
        {0, "/APPLICATIONS"}, {1, ""},  {2, ""},  {3, "/AUDIO"}, {4, "/TRACEDUMP"},
        {6, "/PROMPTS"}, {9, "/ARCHIVE"}, {13, "/Murelle"}, {16, "/DJT_INPROGRESS"},
        {20, "/FILEBASEDMISLINK"}, {21, "/SQL60/Data"}, {22, "/SQL60/Data"}, {23, "/SQL60/Data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetZavDirectory(c.kind)), root.str() + c.folder) << c.kind;
    // The first kind past the table and a negative one both give an empty text, not a null
    // pointer.
    EXPECT_STREQ(GetZavDirectory(27), "");
    EXPECT_STREQ(GetZavDirectory(-1), "");
}

TEST_F(ZavDirectories, everyKindHasARow)
{
    // The ASSERT protects the loop below, which would read past a shorter table. The loop then
    // checks that a kind is also the index of its row.
    ASSERT_EQ(g_zavDirectories_count, 27u);
    for (int kind = 0; kind < 27; ++kind)
        EXPECT_EQ(g_zavDirectories[kind].kind, kind);
}

TEST_F(ZavDirectories, settingsFoldersAndTheirDefaults)
{
    // Asked before any setting is written: kinds 24 and 25 have no default and give an empty text,
    // while 26 falls back to a folder below the root.
    EXPECT_STREQ(GetZavDirectory(24), "");
    EXPECT_STREQ(GetZavDirectory(25), "");
    EXPECT_EQ(std::string(GetZavDirectory(26)), root.str() + "/ZASAdaptationDefault");
    SetMachineValue("AutoUpgrade", "FileStorageDirectory", "/srv/upgrades");
    SetMachineValue("BackupLoader", "LoadingDirectory", "/srv/loading");
    SetMachineValue("Server", "ZASAdaptationFolder", "/srv/adapt");
    // The same kinds were asked a moment ago, so this also shows that the earlier answers are not
    // kept.
    EXPECT_STREQ(GetZavDirectory(24), "/srv/upgrades");
    EXPECT_STREQ(GetZavDirectory(25), "/srv/loading");
    EXPECT_STREQ(GetZavDirectory(26), "/srv/adapt");
}

TEST_F(ZavDirectories, userWhoMayNotWriteTheMachineSettingsGetsTheDefaults)
{
    SetMachineValue("AutoUpgrade", "FileStorageDirectory", "/srv/upgrades");
    SetMachineValue("Server", "ZASAdaptationFolder", "/srv/adapt");
    // The settings must be stored before this, as the file is read-only from here on. The values
    // are still in it, and yet the lookups below have to give the defaults.
    ASSERT_EQ(::chmod((Dir() + "/HKLM.db").c_str(), 0444), 0);
    EXPECT_STREQ(GetZavDirectory(24), "");
    EXPECT_EQ(std::string(GetZavDirectory(26)), root.str() + "/ZASAdaptationDefault");
    ::chmod((Dir() + "/HKLM.db").c_str(), 0644);
}

TEST_F(ZavDirectories, rootFromTheMachineSettingsThenTheDefault)
{
    // Hides the root set by the fixture until the test ends. With it in place the settings would
    // not be consulted.
    ScopedEnv noRoot("ORVANTA_ROOT", nullptr);
    EXPECT_STREQ(GetZavInstallationRoot(), "/opt/orvanta");
    EXPECT_STREQ(GetZavDirectory(3), "/opt/orvanta/AUDIO");
    CRegistry reg(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 1, 0);
    ASSERT_TRUE(reg.SetValue(ZAV_INSTALLATION_ROOT_VALUE, "/srv/orvanta", REG_SZ));
    EXPECT_STREQ(GetZavDirectory(3), "/srv/orvanta/AUDIO");
    EXPECT_STREQ(GetZavDirectory(1), "/srv/orvanta");
}

} // namespace

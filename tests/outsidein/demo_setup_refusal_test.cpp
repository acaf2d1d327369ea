// The demonstration's setup tool writes machine settings (the server, the
// trusted upgrade key) only into a machine hive that counts: named a folder
// whose machine hive is refused, it writes nothing, neither there nor in
// the fixed machine hive, and exits non-zero saying why.  A copy of the tool
// in a folder of another user makes that user its installer, whose folders
// then count.  Run where the fixed machine folder is this program's own
// view (a mount namespace of its own), so the fixed hive the tool would
// write is the test's.
#include "outsidein/hive_layout.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace {

constexpr const char* kKey = "RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD";

struct SetupCase {
    const char* name;
    // Makes the registry folder under the scratch folder; answers it.
    std::function<std::string(const std::string& scratch)> folder;
    bool copyForAnotherUser;  // the tool runs from a copy in a folder of kOtherUser
    bool needsRoot;
    const char* why;  // nullptr: the settings are written
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

std::string Made(const std::string& path, mode_t mode)
{
    return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0 ? path : std::string();
}

// The machine values in a hive file, read with SQLite itself: the test's
// own registry would refuse a hive of another user.
int MachineValues(const std::string& file)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(("file:" + file + "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vals", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

class DemoSetupHive : public ::testing::TestWithParam<SetupCase> {
protected:
    void SetUp() override
    {
        std::string pattern = TempFolderPattern("zav-outsidein-setup-");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        ASSERT_EQ(chmod(scratch_.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
        RegCloseHives();
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }

    std::string scratch_;
};

TEST_P(DemoSetupHive, writesMachineSettingsOnlyWhereTheyCount)
{
    const SetupCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    if (!MachineFolderIsPrivate()) GTEST_SKIP() << "the fixed machine hive would be the host's: " << MachineFolderNotPrivateBecause();
    const std::string folder = c.folder(scratch_);
    ASSERT_FALSE(folder.empty());
    std::string program = ZAV_DEMO_SETUP_PATH;
    if (c.copyForAnotherUser) {
        const std::string bin = Made(scratch_ + "/bin", 0755);
        ASSERT_FALSE(bin.empty());
        program = bin + "/quillet_demo_setup";
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::copy_file(ZAV_DEMO_SETUP_PATH, program, ec)) << ec.message();
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        ASSERT_EQ(chown(bin.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(chown(program.c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::optional<std::string> fixedBefore = FileBytes(kFixedMachineHive);
    setenv("ORVANTA_REGISTRY_DIR", folder.c_str(), 1);
    std::string output, errors;
    const int status = RunProgram({program, "--port-offset", "100", "--trusted-key", kKey}, 60000, &output, &errors);
    RestoreWorldVariable("ORVANTA_REGISTRY_DIR");

    EXPECT_EQ(FileBytes(kFixedMachineHive), fixedBefore) << "the fixed machine hive was written";
    if (!c.why) {
        EXPECT_EQ(status, 0) << errors;
        EXPECT_GE(MachineValues(folder + "/HKLM.db"), 2) << "the server and the trusted key are not there";
        return;
    }
    EXPECT_NE(status, 0) << "the tool said it wrote the settings";
    EXPECT_NE(status, -1) << "the tool did not end";
    EXPECT_NE(errors.find("quillet_demo_setup: nothing is written: the machine settings under " + folder +
                          " would not be used: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
    // Nothing at all: not the machine hive, not the user's.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_, ec))
        EXPECT_EQ(entry.path().filename().string().rfind("HK", 0), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoSetupHive,
    ::testing::Values(
        SetupCase{"aFolderItsGroupMayWrite", [](const std::string& s) { return Made(s + "/registry", 0770); }, false,
                  false, "may be written by users other than its owner"},
        SetupCase{"aLinkToAFolderThatWouldCount",
                  [](const std::string& s) {
                      const std::string real = Made(s + "/real", 0755);
                      const std::string link = s + "/registry";
                      return !real.empty() && symlink(real.c_str(), link.c_str()) == 0 ? link : std::string();
                  },
                  false, false, "is a symbolic link"},
        SetupCase{"aFolderOfAnotherUser",
                  [](const std::string& s) {
                      const std::string f = Made(s + "/registry", 0755);
                      return !f.empty() && chown(f.c_str(), kOtherUser, kOtherUser) == 0 ? f : std::string();
                  },
                  false, true, "belongs to user 65534"},
        SetupCase{"theFolderOfTheCopysInstaller",
                  [](const std::string& s) {
                      const std::string f = Made(s + "/registry", 0755);
                      return !f.empty() && chown(f.c_str(), kOtherUser, kOtherUser) == 0 ? f : std::string();
                  },
                  true, true, nullptr},
        SetupCase{"itsOwnFolder", [](const std::string& s) { return Made(s + "/registry", 0755); }, false, false,
                  nullptr}),
    [](const ::testing::TestParamInfo<SetupCase>& p) { return p.param.name; });

}  // namespace

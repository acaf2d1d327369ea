// The machine hive that ORVANTA_REGISTRY_DIR names counts only when every
// folder of its path from "/" is no link, belongs to root or to the owner
// of the program's folder, and is written by nobody else (a folder above
// it that others may write only when sticky and its entry is root's or
// that owner's), and its file is no link and nobody else may write it.
// What is read is what was checked: a folder or file swapped in between
// the check and the open is never read.  A refused hive gives way to the
// fixed one for reading, and no machine setting is written anywhere.
#include "outsidein/hive_layout.h"

#include "platform/registry_store.h"
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace {

std::mutex g_noticeLock;
std::vector<std::string> g_notices;

void KeepNotice(const char* line)
{
    std::lock_guard<std::mutex> guard(g_noticeLock);
    g_notices.emplace_back(line);
}

// The notices given so far that contain `text`.
size_t NoticesWith(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_noticeLock);
    size_t n = 0;
    for (const std::string& line : g_notices) n += line.find(text) != std::string::npos;
    return n;
}

bool Link(const HiveLayout& l, const std::string& path)
{
    return rename(path.c_str(), l.Aside(path).c_str()) == 0 && symlink(l.Other(path).c_str(), path.c_str()) == 0;
}

bool AddMode(const std::string& path, mode_t bits)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && chmod(path.c_str(), (st.st_mode & 07777) | bits) == 0;
}

bool GiveTo(const std::string& path, uid_t user) { return chown(path.c_str(), user, user) == 0; }

uid_t ProgramOwner()
{
    struct stat st{};
    return stat(GetProgramFolder().c_str(), &st) == 0 ? st.st_uid : 0;
}

enum class Level { None, Top, Mid, Reg, File };

struct PathCase {
    const char* name;
    std::function<bool(const HiveLayout&)> change;
    bool needsRoot;
    Level faultAt;    // Level::None: the hive counts
    const char* why;  // what the refusal says of that path
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string PathAt(const HiveLayout& l, Level level)
{
    switch (level) {
    case Level::Top: return l.Top();
    case Level::Mid: return l.Mid();
    case Level::Reg: return l.Reg();
    case Level::File: return l.File();
    case Level::None: break;
    }
    return {};
}

class MachineHivePath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(layout_.Create("zav-outsidein-path-"));
        RegSetNoticeSink(&KeepNotice);
    }
    void TearDown() override
    {
        RegSetNoticeSink(nullptr);
        layout_.Remove();
    }

    HiveLayout layout_;
};

TEST_P(MachineHivePath, countsOnlyWhenNoOtherUserCouldHaveChosenIt)
{
    const PathCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const bool honoured = c.faultAt == Level::None;
    // A refused hive gives way to the fixed one, which must be this test's
    // own view for the result to be the test's and not the host's.
    if (!honoured && !MachineFolderIsPrivate() && std::filesystem::exists("/var/lib/orvanta/registry"))
        GTEST_SKIP() << "the host's machine settings would be read: " << MachineFolderNotPrivateBecause();
    ASSERT_TRUE(c.change(layout_));
    RegCloseHives();
    const std::optional<std::string> fixedBefore = FileBytes(kFixedMachineHive);
    const std::optional<std::string> namedBefore = FileBytes(layout_.File());

    if (honoured) {
        EXPECT_EQ(RegMachineHiveRefusal(), "");
        EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), layout_.File());
        EXPECT_EQ(ReadOrigin(), "checked");
        // Written where it is read from.
        EXPECT_TRUE(WriteOrigin(layout_.Reg(), "written"));
        EXPECT_EQ(ReadOrigin(), "written");
    } else {
        const std::string refusal = RegMachineHiveRefusal();
        const std::string expected = PathAt(layout_, c.faultAt) + c.why;
        EXPECT_EQ(refusal.rfind(expected, 0), 0u) << refusal << "\nexpected: " << expected;
        EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), kFixedMachineHive);
        EXPECT_EQ(ReadOrigin(), "") << "another hive was read";
        EXPECT_EQ(NoticesWith("The machine settings in " + layout_.File() + " are not used: " + expected), 1u);
        // Nothing is written: not there, and not in the fixed hive instead.
        EXPECT_FALSE(RegHiveWritable(HKEY_LOCAL_MACHINE));
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kOriginKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
        const char text[] = "written";
        EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "Origin", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegSetValueEx(HKEY_CLASSES_ROOT, "Origin", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(NoticesWith("The machine settings are not written: those in ORVANTA_REGISTRY_DIR are not used (" +
                              refusal + "), and " + kFixedMachineHive + " is not written in their place."),
                  1u);
        RegCloseHives();
        EXPECT_EQ(FileBytes(kFixedMachineHive), fixedBefore) << "the fixed machine hive was written";
        EXPECT_EQ(FileBytes(layout_.File()), namedBefore) << "the refused hive was written";
    }
    // The user's own hive in the same folder is not touched by the rule.
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), layout_.Reg() + "/HKCU.db");
}

constexpr const char* kLink = " is a symbolic link";
constexpr const char* kOpen = " may be written by users other than its owner";
constexpr const char* kForeign = " belongs to user 65534, not to root or the owner of the program's folder";

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineHivePath,
    ::testing::Values(
        PathCase{"ownPath", [](const HiveLayout&) { return true; }, false, Level::None, nullptr},
        PathCase{"pathOfTheProgramsOwner",
                 [](const HiveLayout& l) {
                     const uid_t owner = ProgramOwner();
                     return GiveTo(l.Top(), owner) && GiveTo(l.Mid(), owner) && GiveTo(l.Reg(), owner) &&
                            GiveTo(l.File(), owner);
                 },
                 true, Level::None, nullptr},
        PathCase{"linkAtTheTop", [](const HiveLayout& l) { return Link(l, l.Top()); }, false, Level::Top, kLink},
        PathCase{"linkInTheMiddle", [](const HiveLayout& l) { return Link(l, l.Mid()); }, false, Level::Mid, kLink},
        PathCase{"linkAsTheHiveFolder", [](const HiveLayout& l) { return Link(l, l.Reg()); }, false, Level::Reg, kLink},
        PathCase{"linkAsTheHiveFile", [](const HiveLayout& l) { return Link(l, l.File()); }, false, Level::File, kLink},
        PathCase{"hiveFolderWritableByItsGroup", [](const HiveLayout& l) { return AddMode(l.Reg(), S_IWGRP); }, false,
                 Level::Reg, kOpen},
        PathCase{"parentWritableByItsGroup", [](const HiveLayout& l) { return AddMode(l.Mid(), S_IWGRP); }, false,
                 Level::Mid, kOpen},
        PathCase{"folderAboveWritableByOthers", [](const HiveLayout& l) { return AddMode(l.Top(), S_IWOTH); }, false,
                 Level::Top, kOpen},
        PathCase{"hiveFolderStickyAndOpenToOthers",
                 [](const HiveLayout& l) { return AddMode(l.Reg(), S_ISVTX | S_IWGRP | S_IWOTH); }, false, Level::Reg,
                 kOpen},
        PathCase{"stickyParentWithItsOwnersEntry",
                 [](const HiveLayout& l) { return AddMode(l.Mid(), S_ISVTX | S_IWGRP | S_IWOTH); }, false, Level::None,
                 nullptr},
        PathCase{"stickyParentWithAForeignEntry",
                 [](const HiveLayout& l) {
                     return AddMode(l.Mid(), S_ISVTX | S_IWGRP | S_IWOTH) && GiveTo(l.Reg(), kOtherUser);
                 },
                 true, Level::Reg, kForeign},
        PathCase{"stickyFolderAboveWithAForeignEntry",
                 [](const HiveLayout& l) {
                     return AddMode(l.Top(), S_ISVTX | S_IWOTH) && GiveTo(l.Mid(), kOtherUser);
                 },
                 true, Level::Mid, kForeign},
        PathCase{"folderAboveOfAnotherUser", [](const HiveLayout& l) { return GiveTo(l.Top(), kOtherUser); }, true,
                 Level::Top, kForeign}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return p.param.name; });

// Swaps done between the check and the open: the hive folder, a folder
// above it or the file is replaced by a link to, or the same of, a hive the
// rule refuses (its file may be written by anyone).
using Swap = std::function<bool(const HiveLayout&)>;

struct SwapCase {
    const char* name;
    Swap swap;
    bool checkedStillRead;  // the folder checked is read (else nothing is)
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

bool LinkToEvil(const HiveLayout& l, const std::string& path)
{
    return rename(path.c_str(), l.Aside(path).c_str()) == 0 && symlink(l.Evil(path).c_str(), path.c_str()) == 0;
}

bool MoveEvilIn(const HiveLayout& l, const std::string& path)
{
    return rename(path.c_str(), l.Aside(path).c_str()) == 0 && rename(l.Evil(path).c_str(), path.c_str()) == 0;
}

std::function<void()> g_swapNow;

void SwapBeforeOpen(const regstore::HiveLocation&)
{
    std::function<void()> swap;
    swap.swap(g_swapNow);
    if (swap) swap();
}

class MachineHiveSwap : public ::testing::TestWithParam<SwapCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(layout_.Create("zav-outsidein-swap-"));
        ASSERT_EQ(chmod(layout_.Evil(layout_.File()).c_str(), 0666), 0);
    }
    void TearDown() override
    {
        regstore::SetBeforeOpenHook(nullptr);
        g_swapNow = nullptr;
        layout_.Remove();
    }

    HiveLayout layout_;
};

TEST_P(MachineHiveSwap, whatIsReadIsWhatWasChecked)
{
    const SwapCase& c = GetParam();
    if (!MachineFolderIsPrivate() && std::filesystem::exists("/var/lib/orvanta/registry"))
        GTEST_SKIP() << "the host's machine settings would be read: " << MachineFolderNotPrivateBecause();
    RegCloseHives();
    bool swapped = false;
    g_swapNow = [&] { swapped = c.swap(layout_); };
    regstore::SetBeforeOpenHook(&SwapBeforeOpen);
    const std::string first = ReadOrigin();
    regstore::SetBeforeOpenHook(nullptr);
    ASSERT_TRUE(swapped) << "the swap was not made before the open";
    EXPECT_EQ(first, c.checkedStillRead ? "checked" : "");
    // Later reads check the path again and refuse what is there now.
    int honoured = first == "evil";
    for (int i = 0; i < 5; ++i) {
        RegCloseHives();
        honoured += ReadOrigin() == "evil";
    }
    EXPECT_EQ(honoured, 0);
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), kFixedMachineHive);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineHiveSwap,
    ::testing::Values(
        SwapCase{"hiveFolderForALink", [](const HiveLayout& l) { return LinkToEvil(l, l.Reg()); }, true},
        SwapCase{"hiveFolderForAnother", [](const HiveLayout& l) { return MoveEvilIn(l, l.Reg()); }, true},
        SwapCase{"parentForALink", [](const HiveLayout& l) { return LinkToEvil(l, l.Mid()); }, true},
        SwapCase{"folderAboveForAnother", [](const HiveLayout& l) { return MoveEvilIn(l, l.Top()); }, true},
        SwapCase{"fileForALink", [](const HiveLayout& l) { return LinkToEvil(l, l.File()); }, false},
        SwapCase{"fileForAnother", [](const HiveLayout& l) { return MoveEvilIn(l, l.File()); }, false}),
    [](const ::testing::TestParamInfo<SwapCase>& p) { return p.param.name; });

}  // namespace

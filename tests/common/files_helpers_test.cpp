// The house-prefixed helpers: file existence with wildcards, folder
// creation, tokens, date and time texts, string-table texts.
#include "common/kpxdn_helpers.h"
#include "files_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each test calls one kind of KPXDN_ helper and compares the results with literal expectations,
// from a local table or a short run of calls. The file and folder tests work in a FilesTempDir of
// their own, so what they create goes when the test ends. The clock gives no fixed text, so date
// and time are checked by shape through HasShape and then by range. The application names arrive
// through a callback that gathers them in g_appNames.
TEST(FileExists, findsFilesAndFoldersWithWildcards)
{
    FilesTempDir dir;
    WriteBytes(dir / "job0001.wav", "x");
    std::filesystem::create_directory(dir.path() / "sub");
    const struct {
        std::string name;
        int exists;
    } cases[] = {
        {dir / "job0001.wav", 1}, {dir / "job*.wav", 1},  {dir / "job????.wav", 1}, {dir / "*", 1},
        {dir / "job?.wav", 0},    {dir / "*.txt", 0},     {dir / "sub", 1},         {dir / "su?", 1},
        {dir / "absent", 0},      {dir / "none/*.wav", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KPXDN_FileExists(c.name.c_str()), c.exists) << c.name;
    const std::string backslashed = dir.path().string() + "\\job0001.wav";
    EXPECT_EQ(KPXDN_FileExists(backslashed.c_str()), 1) << "a backslash separates too";
}

TEST(CreateDirectory, createsEveryLevelButRefusesPathsWithoutAFolder)
{
    FilesTempDir dir;
    const std::string deep = dir / "a/b\\c";
    EXPECT_EQ(KPXDN_CreateDirectory(deep.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
    EXPECT_EQ(KPXDN_CreateDirectory(deep.c_str()), 1) << "an existing path counts as made";

    // A drive, a server, a share or a bare root names no folder that could be made, so the result
    // is 0 even where the root exists.
    for (const char* bare : {"C:", "C:\\", "\\\\server\\share", "\\\\server\\share\\", "/", "\\\\server", ""})
        EXPECT_EQ(KPXDN_CreateDirectory(bare), 0) << bare;
}

TEST(GetToken, takesTheNextElementOffTheFront)
{
    const struct {
        const char* rest;
        const char* token;
        const char* left;
    } cases[] = {
        {"a\\b", "a", "b"}, {"\\b", "", "b"}, {"a\\", "a", ""}, {"abc", "abc", ""}, {"", "", ""},
    };
    for (const auto& c : cases) {
        // The call cuts the token and its separator off its argument, so each case needs a string
        // of its own. "a\" and "abc" both leave an empty rest, which therefore does not tell
        // whether a separator was there.
        CString rest(c.rest);
        EXPECT_STREQ(KPXDN_GetToken(rest, '\\'), c.token) << c.rest;
        EXPECT_STREQ(rest, c.left) << c.rest;
    }
}

// True when the text has the shape, where '9' stands for any digit.
bool HasShape(const std::string& text, const std::string& shape)
{
    // The lengths must agree first, as the loop uses one index for both texts.
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

TEST(DateAndTime, followTheirFormats)
{
    const std::string date = KPXDN_Date().str();
    // The test stops here on a wrong shape, because stoi below needs digits at these places.
    ASSERT_TRUE(HasShape(date, "99/99/9999")) << date;
    EXPECT_GE(std::stoi(date.substr(0, 2)), 1);
    EXPECT_LE(std::stoi(date.substr(0, 2)), 12) << "the month comes first";
    const std::string time = KPXDN_Time().str();
    ASSERT_TRUE(HasShape(time, "99:99:99")) << time;
    EXPECT_LE(std::stoi(time.substr(0, 2)), 23);
}

TEST(ResourceTexts, appendTheContextOrNumberAfterABlank)
{
    EXPECT_STREQ(KPXDN_ResourceString(25198), "Error");
    EXPECT_STREQ(KPXDN_ResourceString(9), "") << "an id no table holds";
    CString context("while saving");
    EXPECT_STREQ(KPXDN_StringFromResourceAndContext(25198, context), "Error while saving");
    EXPECT_STREQ(KPXDN_StringFromResourceAndContext(25198, 4294967295ul), "Error 4294967295");
    // Without a text for the id the result is empty, and the context or number is dropped too.
    EXPECT_STREQ(KPXDN_StringFromResourceAndContext(9, context), "");
    EXPECT_STREQ(KPXDN_StringFromResourceAndContext(9, 5ul), "");
}

// The callback captures nothing, so it can only store the names in an object of static lifetime.
std::vector<std::string> g_appNames;

TEST(EnumAppNames, namesServerThenVR)
{
    g_appNames.clear();
    KPXDN_EnumAppNames([](const char* name) { g_appNames.push_back(name); });
    EXPECT_EQ(g_appNames, (std::vector<std::string> {"Server", "VR"}));
}

} // namespace

// Path elements, the creation of folder paths and network-path detection,
// on real folders below a temporary folder of the test's own.
#include "common/directories.h"

#include "directories_test_support.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(DirectoryToken, takesTheNextElement)
{
    // One call takes the text up to the first separator and removes that separator as well. A
    // leading separator gives an empty token: "\\b" leaves "b". An empty token therefore does not
    // mean that the text is used up, and a caller has to look at the rest.
    const struct {
        const char* rest;
        const char* token;
        const char* left;
    } cases[] = {
        {"a\\b", "a", "b"},  {"\\b", "", "b"},     {"a\\", "a", ""},
        {"", "", ""},        {"abc", "abc", ""},   {"a\\b\\c", "a", "b\\c"},
        {"\\\\s", "", "\\s"},
    };
    for (const auto& c : cases) {
        // A copy, because the function shortens the text it is given.
        CString rest = c.rest;
        EXPECT_STREQ(GetDirectoryToken(rest, '\\'), c.token) << c.rest;
        EXPECT_STREQ(rest, c.left) << c.rest;
    }
    CString slashed = "x/y";
    EXPECT_STREQ(GetDirectoryToken(slashed, '/'), "x");
    EXPECT_STREQ(slashed, "y");
}

TEST(CreateTheDirectory, pathsThatNameNothingToMake)
{
    // Starts at -1 to show that the call itself writes the 0 checked below.
    long error = -1;
    EXPECT_EQ(CreateTheDirectory("C:", &error), 1);
    EXPECT_EQ(error, 0);
    // A colon is an ordinary character in a Linux file name, so a drive taken for a folder would
    // appear in the working directory.
    EXPECT_FALSE(fs::exists("C:"));
    error = -1;
    // A server name without a share names no folder, with or without the closing backslash, and
    // counts as a failure. A bare drive counts as success.
    EXPECT_EQ(CreateTheDirectory("\\\\server", &error), 0);
    EXPECT_EQ(CreateTheDirectory("\\\\server\\", &error), 0);
    EXPECT_EQ(CreateTheDirectory(nullptr, &error), 0);
}

TEST(CreateTheDirectory, makesEveryLevel)
{
    DirTempFolder dir;
    const std::string path = dir / "one/two/three";
    long error = -1;
    EXPECT_EQ(CreateTheDirectory(path.c_str(), &error), 1);
    EXPECT_TRUE(fs::is_directory(path));
    // The error output tells only of failed creations; the new levels leave
    // the "already exists" of the temporary folder's parents.
    EXPECT_EQ(error, 183);
    // Every level there already: success with "already exists".
    EXPECT_EQ(CreateTheDirectory(path.c_str(), &error), 1);
    EXPECT_EQ(error, 183);
}

TEST(CreateTheDirectory, takesBackslashesAndDoubledSeparators)
{
    DirTempFolder dir;
    // A mixed path: forward slashes in the temporary folder's part and backslashes in the levels
    // to be made.
    std::string windowsStyle = dir.str() + "\\a\\b";
    long error = -1;
    EXPECT_EQ(CreateTheDirectory(windowsStyle.c_str(), &error), 1);
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    // The levels after a doubled separator are made too.
    const std::string doubled = dir.str() + "/c//d";
    EXPECT_EQ(CreateTheDirectory(doubled.c_str(), &error), 1);
    EXPECT_TRUE(fs::is_directory(dir / "c/d"));
}

TEST(CreateTheDirectory, levelThatCannotBeMadeFails)
{
    DirTempFolder dir;
    // A regular file stands where the path needs a folder, so the level below it cannot be made.
    WriteTextFile(dir / "file", "x");
    const std::string path = dir / "file/sub";
    long error = -1;
    EXPECT_EQ(CreateTheDirectory(path.c_str(), &error), 0);
    EXPECT_NE(error, 0);
    // "Already exists" is the one code that goes with success in the tests above, so a real
    // failure must not end with it.
    EXPECT_NE(error, 183);
}

TEST(CreateDirectoryTree, answersWhetherTheLastLevelWasMadeNow)
{
    DirTempFolder dir;
    const std::string path = dir / "x/y/z";
    // Not zero only when this call made the last level. Zero covers both "was there already" and
    // "could not be made", as the calls below show, so a caller cannot use it alone to detect a
    // failure.
    EXPECT_NE(CreateDirectoryTree(path.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(CreateDirectoryTree(path.c_str()), 0);
    // A closing slash does not count as one more level to make.
    EXPECT_EQ(CreateDirectoryTree((path + "/").c_str()), 0);
    const std::string backslashed = dir.str() + "\\p\\q";
    EXPECT_NE(CreateDirectoryTree(backslashed.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir / "p/q"));
    WriteTextFile(dir / "file", "x");
    EXPECT_EQ(CreateDirectoryTree((dir / "file/sub").c_str()), 0);
    EXPECT_EQ(CreateDirectoryTree(""), 0);
    EXPECT_EQ(CreateDirectoryTree(nullptr), 0);
}

TEST(IsUNCPath, beginsWithABackslash)
{
    char unc[] = "\\\\server\\share";
    char single[] = "\\folder";
    char local[] = "/tmp";
    char empty[] = "";
    EXPECT_EQ(IsUNCPath(unc), 1);
    // One leading backslash is enough for the answer 1. The second backslash and the server name
    // are not required.
    EXPECT_EQ(IsUNCPath(single), 1);
    EXPECT_EQ(IsUNCPath(local), 0);
    EXPECT_EQ(IsUNCPath(empty), 0);
    EXPECT_EQ(IsUNCPath(nullptr), 0);
}

} // namespace

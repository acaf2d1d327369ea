// Splitting paths: CFileName, the full-path helpers and the plain-name check.
#include "common/file_names.h"

#include <gtest/gtest.h>

namespace {

// Checks how path texts are cut into parts and which names count as plain. The parts that
// CFileName gives fit together again: drive and directory make the file path, name and extension
// make the file name, and those two make the full path. The split table runs as a parameterized
// suite with one test for each row, while the other tables are looped over inside a single test.
struct SplitCase {
    const char* path;
    const char* extension;
    const char* fileName;
    const char* filePath;
    const char* nameWithoutExtension;
    const char* drive;
    const char* directory;
};

// The extension starts at the last dot of the file name and includes it, so name.tar.gz splits
// into name.tar and .gz; the dot in the folder dir.d does not count. A share has no drive, and its
// server name stays in the directory.
const SplitCase kSplitCases[] = {
    {"C:\\dir\\sub\\name.ext", ".ext", "name.ext", "C:\\dir\\sub\\", "name", "C:", "\\dir\\sub\\"},
    {"name", "", "name", "", "name", "", ""},
    {"name.tar.gz", ".gz", "name.tar.gz", "", "name.tar", "", ""},
    {"C:\\dir\\", "", "", "C:\\dir\\", "", "C:", "\\dir\\"},
    {"/var/lib/orvanta/job.wav", ".wav", "job.wav", "/var/lib/orvanta/", "job", "", "/var/lib/orvanta/"},
    {"C:/mixed\\seps/a.b", ".b", "a.b", "C:/mixed\\seps/", "a", "C:", "/mixed\\seps/"},
    {"\\\\server\\share\\f.txt", ".txt", "f.txt", "\\\\server\\share\\", "f", "", "\\\\server\\share\\"},
    {"dir.d/noext", "", "noext", "dir.d/", "noext", "", "dir.d/"},
    {"C:file.txt", ".txt", "file.txt", "C:", "file", "C:", ""},
    {"", "", "", "", "", "", ""},
};

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, givesTheSevenParts)
{
    const SplitCase& c = GetParam();
    CFileName name(c.path);
    EXPECT_STREQ(name.GetFullPath(), c.path);
    EXPECT_STREQ(name.GetExtention(), c.extension);
    EXPECT_STREQ(name.GetFileName(), c.fileName);
    EXPECT_STREQ(name.GetFilePath(), c.filePath);
    EXPECT_STREQ(name.GetFileNameWithoutExtention(), c.nameWithoutExtension);
    EXPECT_STREQ(name.GetDrive(), c.drive);
    EXPECT_STREQ(name.GetFilePathWithoutDrive(), c.directory);
}

// The rows reach the parameterized test only through this line.
INSTANTIATE_TEST_SUITE_P(Files, SplitPath, ::testing::ValuesIn(kSplitCases));

TEST(FileName, defaultIsEmptyAndCopiesKeepEveryPart)
{
    CFileName empty;
    EXPECT_STREQ(empty.GetFileName(), "");
    EXPECT_STREQ(empty.GetFilePath(), "");

    CFileName original("C:\\a\\b.c");
    CFileName copy(original);
    // Changing the original after the copy shows that the two share no parts.
    original.SetPath("other");
    EXPECT_STREQ(copy.GetFileName(), "b.c");
    EXPECT_STREQ(copy.GetFilePath(), "C:\\a\\");
    CFileName assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.GetFilePathWithoutDrive(), "\\a\\");
    EXPECT_STREQ(original.GetFileName(), "other");
    EXPECT_STREQ(original.GetFilePath(), "");
}

// Unlike filePath in SplitCase, the folder here comes without its closing separator:
// C:\dir\name.ext gives C:\dir. A colon is kept, so C:name gives C:.
struct FullPathCase {
    const char* path;
    const char* fileName;
    const char* folder;
};

const FullPathCase kFullPathCases[] = {
    {"C:\\dir\\name.ext", "name.ext", "C:\\dir"},
    {"/tmp/orvanta/GeneralLog.txt", "GeneralLog.txt", "/tmp/orvanta"},
    {"a\\b/c", "c", "a\\b"},
    {"C:name", "name", "C:"},
    {"plain", "plain", ""},
    {"dir\\", "", "dir"},
    {"", "", ""},
};

TEST(FullPath, cutsAtTheLastSeparatorElseTheColon)
{
    for (const FullPathCase& c : kFullPathCases) {
        CString path(c.path);
        EXPECT_STREQ(KPXDN_GetFileNameFromFullPath(path), c.fileName) << c.path;
        EXPECT_STREQ(KPXDN_GetPathFromFullFileName(path), c.folder) << c.path;
        EXPECT_STREQ(path, c.path) << "the argument is left as it was";
    }
}

TEST(PlainFileName, refusesNamesThatReachOutsideTheirFolder)
{
    // Two dots in a row are refused anywhere, even in "a..b", while the single leading dot of
    // ".hidden" passes. A dash is refused only at the front.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"library.vlb", true},  {"Book 1", true},       {"", false},          {"..", false},
        {"a..b", false},        {"../etc", false},      {"a/b", false},       {"a\\b", false},
        {"/abs", false},        {"-rf", false},         {"x-y", true},        {".hidden", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

} // namespace

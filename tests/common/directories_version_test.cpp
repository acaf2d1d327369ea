// Version data of program files: the record the build puts into every
// binary, read back from the ELF file, checked against binutils' own view of
// the section; and the parsing and comparison of version texts.
#include "common/version_info.h"

#include "platform/version_resource.h"

#include "directories_test_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string and no
// error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the layout the reader expects: an eight-character tag, then pairs of key and value, each
// closed by a zero byte.
std::string VersionRecord(const std::string& copyright, const std::string& version)
{
    std::string r = "ZAVVERS1";
    auto add = [&](const std::string& key, const std::string& value) {
        r += key;
        // Appended as a character: the string literal "\0" would count as empty and add nothing.
        r += '\0';
        r += value;
        r += '\0';
    };
    add("\\StringFileInfo\\040904b0\\LegalCopyright", copyright);
    add("\\StringFileInfo\\040904b0\\FileVersion", version);
    // One more zero byte, an empty key, closes the list of pairs.
    r += '\0';
    return r;
}

// A real ELF program (a copy of /bin/true) given a version section by objcopy.
std::string ProgramWithRecord(const DirTempFolder& dir, const std::string& name,
                              const std::string& record)
{
    const std::string data = dir / (name + ".section");
    const std::string out = dir / name;
    WriteTextFile(data, record);
    // The paths stand in single quotes because the command goes through the shell. The section
    // name must be the one the reader looks for.
    const std::string command = "objcopy --add-section .zav_version='" + data +
                                "' --set-section-flags .zav_version=alloc,readonly /bin/true '" +
                                out + "'";
    // EXPECT and not ASSERT, because ASSERT does not compile in a function that returns a value.
    // After a failure the caller still gets the path, and its own checks fail as well.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

TEST(VersionData, ownBinaryCarriesTheBuildsVersion)
{
    _KPXFileVersionInfoRecord record{};
    int error = -1;
    // /proc/self/exe leads to the running test program, so the test needs no path to its own
    // binary.
    ASSERT_EQ(GetKPXFileVersionInfo("/proc/self/exe", &record, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(record.copyright, "Copyright (C) Orvanta");
    CString version;
    ASSERT_EQ(GetUnparsedFileVersionInfo("/proc/self/exe", version), 0);
    EXPECT_STREQ(record.version, version);
    _KPXFileVersionInfoRecord parsed{};
    // Parsing the plain version text must give the same three numbers as the record, which ties
    // the two ways of reading a version together.
    ASSERT_EQ(StringToKPXVersion(version, &parsed), 1);
    EXPECT_EQ(CompareVersionNumbers(&record, &parsed), 0);

    // Comes from the same build as the test program and so must carry the same version.
    const std::string library = std::string(ZAV_TEST_BINARY_DIR) + "/libZAVCommon.so";
    _KPXFileVersionInfoRecord fromLibrary{};
    ASSERT_EQ(GetKPXFileVersionInfo(library.c_str(), &fromLibrary, &error), 0);
    EXPECT_EQ(CompareVersionNumbers(&record, &fromLibrary), 0);
}

TEST(VersionData, blockMatchesTheSectionBinutilsSees)
{
    DirTempFolder dir;
    const std::string dump = dir / "section";
    // The process id is written out because the command runs in another process, where /proc/self
    // would mean that process.
    const std::string command =
        "objcopy -O binary --only-section=.zav_version /proc/" + std::to_string(::getpid()) +
        "/exe '" + dump + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string section = ReadAll(dump);
    // Starts at 1 to show that the call sets it to 0.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSize("/proc/self/exe", &handle);
    EXPECT_EQ(handle, 0u);
    // The block is the section with 4 bytes in front of it, which is why the comparison below
    // starts at offset 4.
    ASSERT_EQ(size, section.size() + 4);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfo("/proc/self/exe", 0, size, block.data()));
    EXPECT_EQ(block.substr(4), section);
    void* value = nullptr;
    UINT length = 0;
    // The key is spelled in another case than the one VersionRecord writes, and the lookup has to
    // find it all the same.
    ASSERT_TRUE(VerQueryValue(block.data(), "\\stringfileinfo\\040904B0\\ProductName", &value,
                              &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Orvanta ZAV");
    // The length counts the closing zero: "Orvanta ZAV" has 11 characters, plus 1.
    EXPECT_EQ(length, 12u);
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\Nothing", &value,
                               &length));
}

TEST(VersionData, filesWithoutVersionData)
{
    DirTempFolder dir;
    WriteTextFile(dir / "text.txt", "not a program");
    // An ELF header whose section table lies beyond the file.
    std::string broken = ReadAll("/bin/true").substr(0, 64);
    broken[0x28] = '\x7f';
    broken[0x2f] = '\x10';
    WriteTextFile(dir / "broken", broken);
    // Error 2 is kept for a file that does not exist. Whatever exists but gives no version data
    // ends in 1813, be it a text, a program without the section, a damaged header or a folder.
    const struct {
        std::string file;
        int error;
    } cases[] = {
        {dir / "text.txt", 1813}, {"/bin/sh", 1813},    {dir / "broken", 1813},
        {dir / "missing", 2},     {dir.str(), 1813},
    };
    for (const auto& c : cases) {
        _KPXFileVersionInfoRecord record{};
        int error = -1;
        // The two functions report a failure differently: this one returns -222 and puts the cause
        // into `error`, the other returns the cause itself.
        EXPECT_EQ(GetKPXFileVersionInfo(c.file.c_str(), &record, &error), -222) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
        CString version = "unchanged";
        EXPECT_EQ(GetUnparsedFileVersionInfo(c.file.c_str(), version), c.error) << c.file;
        EXPECT_STREQ(version, "unchanged");
    }
    // The box of -222 names the error after its "Error is ".
    EXPECT_STREQ(VersionErrorText(2).GetString(), "2 (The system cannot find the file specified.)");
    EXPECT_STREQ(VersionErrorText(1813).GetString(),
                 "1813 (The specified resource type cannot be found in the image file.)");
    EXPECT_STREQ(VersionErrorText(0).GetString(), "0 (the version data has no usable copyright or version)");
}

TEST(VersionData, recordsThatCannotBeUsed)
{
    DirTempFolder dir;
    const struct {
        const char* name;
        std::string copyright;
        std::string version;
        int result;
        int major, minor, third;
    } cases[] = {
        {"good", "Copyright (C) Someone", "v5.2.3790", 0, 5, 2, 3790},
        {"twoNumbers", "Copyright", "5.2", -222, 5, 2, 0},
        {"noDigit", "Copyright", "version", -222, 0, 0, 0},
        {"noCopyright", "", "1.2.3", -222, 0, 0, 0},
        {"longCopyright", std::string(100, 'c'), "1.2.3", -222, 0, 0, 0},
        {"longestCopyright", std::string(99, 'c'), "1.2.3", 0, 1, 2, 3},
        {"longVersion", "Copyright", "1.2.3" + std::string(100, 'x'), -222, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string file = ProgramWithRecord(dir, c.name, VersionRecord(c.copyright, c.version));
        _KPXFileVersionInfoRecord record{};
        int error = -1;
        EXPECT_EQ(GetKPXFileVersionInfo(file.c_str(), &record, &error), c.result) << c.name;
        // The section itself was found and read, so no system error is reported. Only the result
        // tells that the record cannot be used.
        EXPECT_EQ(error, 0) << c.name;
        EXPECT_EQ(record.major, c.major) << c.name;
        EXPECT_EQ(record.minor, c.minor) << c.name;
        EXPECT_EQ(record.third, c.third) << c.name;
    }
    const std::string empty = ProgramWithRecord(dir, "emptyVersion", VersionRecord("C", ""));
    CString version = "unchanged";
    // An empty version text is a success here, and it replaces the caller's text.
    // GetKPXFileVersionInfo needs three numbers, so the two functions can disagree about the same
    // file.
    EXPECT_EQ(GetUnparsedFileVersionInfo(empty.c_str(), version), 0);
    EXPECT_STREQ(version, "");
}

TEST(VersionText, threeNumbersAfterTheFirstDigit)
{
    // Text before the first digit is skipped, and a fourth number is ignored. The result does not
    // promise a third number: "1.2.x" gives 1 with a third of 0, while "5.2" gives 0.
    const struct {
        const char* text;
        int result;
        int major, minor, third;
    } cases[] = {
        {"5.2", 0, 5, 2, 0},        {"v5.2.3790", 1, 5, 2, 3790}, {"10.0.19041.1", 1, 10, 0, 19041},
        {"Version 4", 0, 4, 0, 0},  {"", 0, 0, 0, 0},             {"1.2.x", 1, 1, 2, 0},
    };
    for (const auto& c : cases) {
        _KPXFileVersionInfoRecord record{};
        EXPECT_EQ(StringToKPXVersion(c.text, &record), c.result) << c.text;
        EXPECT_EQ(record.major, c.major) << c.text;
        EXPECT_EQ(record.minor, c.minor) << c.text;
        EXPECT_EQ(record.third, c.third) << c.text;
        // The text is kept in the record even when the numbers could not be read from it.
        EXPECT_STREQ(record.version, c.text);
    }
    _KPXFileVersionInfoRecord record{};
    const std::string longText = "1.2.3" + std::string(200, 'z');
    StringToKPXVersion(longText.c_str(), &record);
    // The text has 205 characters and is cut to 100 without an error.
    EXPECT_EQ(std::strlen(record.version), 100u);
}

TEST(VersionText, comparison)
{
    // The first number that differs decides, so 1.3.0 is above 1.2.9. Numbers are compared by
    // value: 2 is below 10, although the text "2" would sort after "10".
    const struct {
        int a[3];
        int b[3];
        int result;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0},  {{1, 2, 3}, {1, 2, 4}, -1}, {{1, 3, 0}, {1, 2, 9}, 1},
        {{2, 0, 0}, {10, 0, 0}, -1}, {{0, 0, 1}, {0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        _KPXFileVersionInfoRecord a{};
        _KPXFileVersionInfoRecord b{};
        a.major = c.a[0];
        a.minor = c.a[1];
        a.third = c.a[2];
        b.major = c.b[0];
        b.minor = c.b[1];
        b.third = c.b[2];
        EXPECT_EQ(CompareVersionNumbers(&a, &b), c.result);
        // With the arguments swapped the sign must turn around, which catches a comparison that is
        // right in one direction only.
        EXPECT_EQ(CompareVersionNumbers(&b, &a), -c.result);
    }
}

} // namespace

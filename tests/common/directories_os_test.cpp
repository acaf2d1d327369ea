// The operating-system text and the run-time package question.
#include "common/system_info.h"

#include <string>
#include <sys/utsname.h>

#include <gtest/gtest.h>

namespace {

TEST(OSText, namesAndResults)
{
    // A service pack text is appended as given, so " A " leaves two blanks in front of the letter.
    // Without a text, the numbers 4 and 0 give "Service Pack v4.0" on Windows 2000, while the
    // Windows 95 row with number 1 gets nothing. The result does not follow from whether the name
    // is known: Windows Me gives 0, and an unknown 6.1 gives 1.
    const struct {
        DWORD major, minor, build, platform;
        const char* servicePack;
        WORD spMajor, spMinor;
        const char* text;
        int result;
    } cases[] = {
        {5, 1, 2600, 2, "Service Pack 2", 2, 0,
         "System OS: Windows XP (Version: 5.1 - Build 2600) Service Pack 2", 0},
        {5, 0, 2195, 2, "", 4, 0, "System OS: Windows 2000 (Version: 5.0 - Build 2195) Service Pack v4.0", 0},
        {5, 2, 3790, 2, "", 0, 0, "System OS: Windows XP (nt v5.2) (Version: 5.2 - Build 3790)", 0},
        {5, 0, 1, 1, "", 0, 0, "System OS: <Unknown> (Version: 5.0 - Build 1)", 0},
        {4, 0, 950, 1, "", 1, 0, "System OS: Windows 95 (Version: 4.0 - Build 950)", 1},
        {4, 10, 2222, 1, " A ", 0, 0, "System OS: Windows 98 (Version: 4.10 - Build 2222)  A ", 1},
        {4, 90, 3000, 1, "", 0, 0, "System OS: Windows Me (Version: 4.90 - Build 3000)", 0},
        {4, 0, 1381, 2, "Service Pack 6", 6, 0,
         "System OS: Windows NT (Version: 4.0 - Build 1381) Service Pack 6", 1},
        {3, 51, 1057, 0, "", 0, 0, "System OS: Unknown platform (0) (Version: 3.51 - Build 1057)", 0},
        {2, 0, 0, 2, "", 0, 0, "System OS: <Unknown> (Version: 2.0 - Build 0)", 1},
        {6, 1, 7601, 2, "Service Pack 1", 1, 0,
         "System OS: <Unknown> (Version: 6.1 - Build 7601) Service Pack 1", 1},
    };
    for (const auto& c : cases) {
        OSDataBlock block;
        block.majorVersion = c.major;
        block.minorVersion = c.minor;
        block.buildNumber = c.build;
        block.platformId = c.platform;
        block.servicePack = c.servicePack;
        block.servicePackMajor = c.spMajor;
        block.servicePackMinor = c.spMinor;
        CString text;
        EXPECT_EQ(GetInternalOSBlock(block, text), c.result) << c.text;
        EXPECT_STREQ(text, c.text);
        CString again;
        // Must give the same text as GetInternalOSBlock for the same block. It is called with a
        // CString of its own, so a text left over from the first call cannot hide a difference.
        GetOSString(block, again);
        EXPECT_STREQ(again, c.text);
        // No Linux system needs the Windows run-time package.
        EXPECT_EQ(DoesOSRequireVCRedist(block), 0);
    }
}

TEST(OSText, thisSystemsVersion)
{
    OSDataBlock block;
    // An ASSERT, because the version numbers compared below mean nothing if the block was not
    // filled.
    ASSERT_EQ(FillOSDataBlock(block), 1);
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string release = u.release;
    // rfind with position 0 can match only at the start, so the result 0 means "begins with". With
    // major 6 and minor 1, a release such as "6.1.0-generic" passes.
    EXPECT_EQ(release.rfind(std::to_string(block.majorVersion) + "." +
                                std::to_string(block.minorVersion),
                            0),
              0u)
        << release;
    CString text;
    GetInternalOSBlock(block, text);
    // Only the beginning is checked, because the rest of the text depends on the machine that runs
    // the test.
    EXPECT_EQ(std::string(text).rfind("System OS: ", 0), 0u);
}

} // namespace

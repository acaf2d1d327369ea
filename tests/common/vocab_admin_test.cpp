// A new job transfer's defaults, the disk figures of a folder and the
// voice-path statistics texts.
#include "common/vocab.h"

#include "directories_test_support.h"

#include <cstring>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

namespace {

// Checks the default job transfer record of each type, the disk figures PokeDrive gives for a
// folder, and the texts made from voice-path statistics. Filled hands GetKPXDefaultOutdialRecord a
// record full of 0xAB bytes, so whatever the function leaves unset stays visible. That is what
// makes memcmp over whole records usable: padding and fields that no test names are compared as
// well.
_JobTransferFixedRecord Filled(int type)
{
    _JobTransferFixedRecord r;
    std::memset(&r, 0xAB, sizeof r); // whatever was there is cleared
    GetKPXDefaultOutdialRecord(&r, type);
    return r;
}

TEST(DefaultOutdialRecord, commonDefaults)
{
    const _JobTransferFixedRecord r = Filled(0);
    EXPECT_STREQ(r.Name, "New Job Transfer");
    EXPECT_EQ(r.RedialRetries, 3);
    EXPECT_EQ(r.HandshakeRetries, 3);
    EXPECT_EQ(r.HandshakeResetRetries, 3);
    EXPECT_EQ(r.HandshakeTimeout, 15);
    EXPECT_EQ(r.RedialDelay, 30);
    EXPECT_EQ(r.AnswerDelay, 1);
    EXPECT_EQ(r.HeaderPlayTimeout, 1);
    EXPECT_EQ(r.FieldMap1, 0);
    EXPECT_EQ(r.FieldMap6, 5);
    EXPECT_STREQ(r.FieldStatic1, "");
    EXPECT_STREQ(r.Phone, "");
    EXPECT_EQ(r.UserTypeToSync, 0);
    EXPECT_EQ(r.P_Site, 0);
}

TEST(DefaultOutdialRecord, typeFiveChangesOnlyTapeAndAnswerDelay)
{
    // Starts from the type 0 record and changes two fields, so a difference in any other byte
    // fails the comparison.
    _JobTransferFixedRecord expected = Filled(0);
    expected.AnswerDelay = 3;
    expected.SecondsPerTape = 1800;
    const _JobTransferFixedRecord r = Filled(5);
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

TEST(DefaultOutdialRecord, typesWithTheirOwnStrings)
{
    const _JobTransferFixedRecord one = Filled(1);
    EXPECT_STREQ(one.LogonString, "1#");
    EXPECT_STREQ(one.RecordString, "d");
    EXPECT_EQ(one.RecordDelay, 2);
    EXPECT_STREQ(one.NextJobString, "8");

    const _JobTransferFixedRecord two = Filled(2);
    EXPECT_STREQ(two.LogonString, "*c98#");
    EXPECT_STREQ(two.LogonResponseTones, "2");
    EXPECT_STREQ(two.NextJobResponseTones, "2");
    EXPECT_STREQ(two.IdFieldString, "!D#!1#!2#!3#");

    const _JobTransferFixedRecord three = Filled(3);
    // Type 3 replaces the common value of 3 with 0.
    EXPECT_EQ(three.HandshakeRetries, 0);
    EXPECT_STREQ(three.LogonString, "#,");

    for (int type : {7, 8, 9}) {
        const _JobTransferFixedRecord r = Filled(type);
        EXPECT_STREQ(r.TargetDJTAccountSiteString, "1");
        EXPECT_EQ(r.DJTBlockDelay, 150);
        EXPECT_EQ(r.FieldMap3, 2);
    }
    // Types without defaults of their own, the negative one included, must give the type 0 record
    // byte for byte.
    for (int type : {4, 6, 10, -1}) {
        const _JobTransferFixedRecord r = Filled(type);
        const _JobTransferFixedRecord base = Filled(0);
        EXPECT_EQ(std::memcmp(&r, &base, sizeof r), 0) << type;
    }
}

TEST(PokeDrive, figuresOfALocalFolder)
{
    DirTempFolder dir;
    // -1 cannot be a real figure, so an output that was not written can be recognised.
    double total = -1, free = -1, used = -1;
    int error = -1;
    ASSERT_EQ(PokeDrive(dir.str().c_str(), &total, &free, &used, &error), 0);
    struct statvfs st{};
    ASSERT_EQ(statvfs(dir.str().c_str(), &st), 0);
    // f_blocks counts units of f_frsize, not of f_bsize. The total is compared exactly, but free
    // space can change between the two calls, so it is checked only for its range.
    EXPECT_DOUBLE_EQ(total, static_cast<double>(st.f_blocks) * st.f_frsize);
    EXPECT_GE(total, free);
    EXPECT_GE(free, 0);
    EXPECT_GE(used, 0);
    // The used part is a fraction from 0 to 1, not a percentage.
    EXPECT_LE(used, 1);
    // Worked out from the figures PokeDrive returned itself, so a change on the disk in the
    // meantime does not matter.
    const float expectedUsed = (static_cast<float>(total) - static_cast<float>(free)) /
                               static_cast<float>(total);
    EXPECT_NEAR(used, expectedUsed, 1e-6);
    EXPECT_EQ(error, -1); // not written on success
}

TEST(PokeDrive, missingFolderIsRefusedWithOutputsUntouched)
{
    DirTempFolder dir;
    double total = -1, free = -1, used = -1;
    int error = -1;
    // A refused folder is reported through the return value alone; the four outputs, the error
    // included, keep their -1.
    EXPECT_EQ(PokeDrive((dir / "missing").c_str(), &total, &free, &used, &error), -215);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(free, -1);
    EXPECT_EQ(used, -1);
    EXPECT_EQ(error, -1);
}

TEST(VoicePathStats, displayTexts)
{
    const struct {
        _VoicePathStats stats;
        unsigned long divisor;
        const char* a;
        const char* b;
        const char* c;
        const char* d;
        const char* e;
    } cases[] = {
        {{1.5, 2.25, 7200, 3600, 0, 0}, 1, "1.50", "2.25", "50.00%", "2.00", "1.00"},
        {{1.5, 0, 7200, 3600, 1, 0}, 2, "*1.50", "0.00", "50.00%", "1.00", "0.50"},
        {{0, 0, 0, 3600, 0, 0}, 1, "0.00", "0.00", "??%", "0.00", "1.00"},
    };
    for (const auto& c : cases) {
        CString a, b, ratio, d, e;
        GetVoicePathStatsDisplayStrings(&c.stats, a, b, ratio, d, e, c.divisor);
        EXPECT_STREQ(a, c.a);
        EXPECT_STREQ(b, c.b);
        EXPECT_STREQ(ratio, c.c);
        EXPECT_STREQ(d, c.d);
        EXPECT_STREQ(e, c.e);
    }
}

} // namespace

// Search strings expanded into WHERE terms: the documented forms exactly,
// the items that cannot be expanded as terms that match nothing, the GMT
// shift and the time-zone column; every term run on the test server.
#include "sqlbuilder/builder_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string kPad22(22, ' ');

struct Expansion {
    int kind;
    const char* column;
    const char* input;
    std::string expected;
};

TEST_F(BuilderTest, SearchStringsExpandToTheirTerms)
{
    const std::string p100 = std::string(22, ' ') + "100";
    const std::string p200 = std::string(22, ' ') + "200";
    const Expansion cases[] = {
        // Text columns, both switches on.
        {0, "DictatorId", "100", "(DictatorId = '" + p100 + "')"},
        {0, "DictatorId", "100,200", "(DictatorId = '" + p100 + "' OR DictatorId = '" + p200 + "')"},
        {0, "DictatorId", "100-200", "((DictatorId BETWEEN '" + p100 + "' AND '" + p200 + "'))"},
        {0, "DictatorId", "12-34-56", "(DictatorId = '" + std::string(17, ' ') + "12-34-56')"},
        {0, "DictatorId", ">=A B", "(DictatorId >= '" + std::string(23, ' ') + "AB')"},
        {0, "DictatorId", "O'Neil", "(DictatorId = '" + std::string(20, ' ') + "ONeil')"},
        {0, "DictatorId", "a'b-c-d", "(DictatorId = '" + std::string(17, ' ') + "a''b-c-d')"},
        {0, "DictatorId", "100,", "(DictatorId = '" + p100 + "')"},
        // Integers.
        {1, "JobId", "5-10", "((JobId BETWEEN 5 AND 10))"},
        {1, "JobId", "<100", "(JobId < 100)"},
        {1, "JobId", ">=1-5", "(JobId >= 15)"},
        {1, "JobId", "  1 - 5", "((1 = 0))"},
        {1, "JobId", "1,,2", "(JobId = 1 OR JobId = 2)"},
        // Cannot be expanded: a term that matches nothing, never one that
        // compares the column with itself or breaks the parenthesis.
        {1, "JobId", "abc", "((1 = 0))"},
        {1, "JobId", "JobId", "((1 = 0))"},
        {1, "JobId", "-", "((1 = 0))"},
        {1, "JobId", "5,-", "(JobId = 5 OR (1 = 0))"},
        {1, "JobId", "1-2-3", "((1 = 0))"},
        {1, "JobId", ",", "(1 = 0)"},
        {0, "DictatorId", "'", "((1 = 0))"},
        // Dates, no conversion.
        {2, "DateDictCreated", "01/01/2005-01/31/2005", "((DateDictCreated BETWEEN '01/01/2005' AND '01/31/2005'))"},
        {2, "DateDictCreated", "<12/02/2026 08:00", "(DateDictCreated < '12/02/2026 08:00')"},
        {2, "DateDictCreated", "nonsense", "((1 = 0))"},
        {2, "DateDictCreated", "02/30/2005", "((1 = 0))"},
        // Smallint and tinyint columns as numbers.
        {3, "Priority", "100-200", "((Priority BETWEEN 100 AND 200))"},
        {4, "CurrentAudioTableIndex", "0,2", "(CurrentAudioTableIndex = 0 OR CurrentAudioTableIndex = 2)"},
    };
    CAud_OnlineTable jobs;
    for (const Expansion& k : cases) {
        SCOPED_TRACE(k.input);
        CString out;
        EXPECT_EQ(jobs.ExpandComplexString(k.column, CString(k.input), k.kind, out, ""), 0);
        EXPECT_EQ(std::string(out.GetString()), k.expected);
        // The term runs on the server.
        CAud_OnlineTable run;
        int32_t id = 0;
        run.SetSelect(0, 0, &id);
        run.AddToWhere(out);
        EXPECT_GE(SelectRows(run), 0) << out;
    }
    // Nothing for an empty string; the spaced "abc" kinds of items widen nothing.
    CString out;
    jobs.ExpandComplexString("JobId", CString(""), 1, out, "");
    EXPECT_TRUE(out.IsEmpty());
    CAud_OnlineTable all;
    int32_t id = 0;
    all.SetSelect(0, 0, &id);
    all.AddComplexToWhere(0, "JobId");
    EXPECT_EQ(SelectRows(all), 0);
}

TEST_F(BuilderTest, SearchStringsThroughTheTableObject)
{
    CAud_OnlineTable jobs;
    int32_t id = 0;
    jobs.SetSelect(0, 0, &id);
    ASSERT_EQ(jobs.AddComplexToWhere(0, "5001-5010,5100"), 1);
    EXPECT_STREQ(jobs.GetWhereClause(), " WHERE ((JobId BETWEEN 5001 AND 5010) OR JobId = 5100) ");
    jobs.AddToWhere(" AND ");
    ASSERT_EQ(jobs.AddComplexToWhere(1, "jdoe,rkumar"), 1);
    const int rows = SelectRows(jobs);
    EXPECT_GE(rows, 2);
    EXPECT_LE(rows, 11);
    EXPECT_EQ(jobs.AddComplexToWhere(99, "1"), 0);
    EXPECT_EQ(jobs.AddComplexToWhere(13 + 44, "1"), 0);

    // An empty string on an empty WHERE text: the documented " WHERE  ".
    CAud_OnlineTable empty;
    empty.AddComplexToWhere(0, "");
    EXPECT_STREQ(empty.GetWhereClause(), " WHERE  ");

    // Id-field padding off, space stripping off: the value as typed, quotes doubled.
    CAud_OnlineTable raw;
    raw.SetUseIdFieldComplexStringExpansion(0);
    raw.SetUseSpaceStrippingForComplexStringExpansion(0);
    CString out;
    raw.ExpandComplexString("Field2", CString("CON'SULT"), 0, out, "");
    EXPECT_STREQ(out, "(Field2 = 'CON''SULT')");

    // Join objects name the column with its alias.
    CKPXSQLTable join(DB_Aud_Online, SQLTABLE_OT_JOIN);
    join.AddTable(GlobalTableNames[DB_Site], GlobalTablePointers[DB_Site]);
    join.AddComplexToWhere(1, 0, "2");
    EXPECT_STREQ(join.GetWhereClause(), " WHERE (C.UniqueId = 2) ");
}

TEST_F(BuilderTest, DateSearchStringsShiftToGmtOrUseTheTimeZoneColumn)
{
    // Two jobs of the test's own: dictated 07:00 and 09:00 server time, in
    // a zone 60 minutes west.
    CDBConnection c(client_.pool());
    for (uint32_t id : {9101u, 9102u}) {
        CAud_OnlineTable add;
        _AudioFixedRecord job{};
        job.JobId = id;
        job.DateDictCreated = {2026, 11, 30, uint16_t(id == 9101 ? 7 : 9), 0, 0, 0};
        job.DateDictTZ = 60;
        ASSERT_EQ(add.Insert(&c, &job), 1);
    }
    // Only these two rows are looked at (the term comes after the job filter).
    auto rows = [&](CAud_OnlineTable& t) {
        int32_t id = 0;
        t.SetSelect(0, 0, &id);
        return SelectRows(t, c);
    };
    CAud_OnlineTable zone;
    zone.AddToWhere("JobId > 9100 AND");
    ASSERT_EQ(zone.AddComplexToWhereWithTZ(8, "11/30/2026 05:30-11/30/2026 06:30", 41), 1);
    EXPECT_STREQ(zone.GetWhereClause(), " WHERE JobId > 9100 AND ((DateAdd(minute,  -DateDictTZ, DateDictCreated) "
                                        "BETWEEN '11/30/2026 05:30' AND '11/30/2026 06:30'))");
    EXPECT_EQ(rows(zone), 1);
    CString out;
    zone.ExpandComplexString("DateDictCreated", CString(">11/30/2026 07:30"), 2, out, "DateDictTZ");
    EXPECT_STREQ(out, "((DateAdd(minute,  -DateDictTZ, DateDictCreated)) > '11/30/2026 07:30')");
    CAud_OnlineTable later;
    later.AddToWhere("JobId > 9100 AND");
    later.AddToWhere(out);
    EXPECT_EQ(rows(later), 1);
    EXPECT_EQ(zone.AddComplexToWhereWithTZ(1, "x", 41), 1) << "not a date column: no term";
    EXPECT_EQ(zone.AddComplexToWhereWithTZ(8, "x", 99), 0);

    // The GMT shift: the time minus the bias.
    CAud_OnlineTable gmt;
    gmt.SetServerToGMTConversionFlag(1);
    gmt.SetServerToGMTConversionBias(-60);
    out.Empty();
    gmt.ExpandComplexString("DateDictCreated", CString("11/30/2026 06:00:00-11/30/2026 06:30:00"), 2, out, "");
    EXPECT_STREQ(out, "((DateDictCreated BETWEEN '11/30/2026 07:00:00' AND '11/30/2026 07:30:00'))");
    out.Empty();
    gmt.ExpandComplexString("DateDictCreated", CString(">=12/31/2026 23:30:00"), 2, out, "");
    EXPECT_STREQ(out, "(DateDictCreated >= '01/01/2027 00:30:00')");
    gmt.AddToWhere("JobId > 9100 AND");
    gmt.AddComplexToWhere(8, "11/30/2026 06:00:00-11/30/2026 06:30:00");
    EXPECT_EQ(rows(gmt), 1);
    CAud_OnlineTable cleanup;
    cleanup.AddToWhere("JobId > 9100");
    cleanup.Delete(&c);
}

TEST(SearchStringPieces, TokenKindsAndStripping)
{
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType(">=5"), 1);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("<=5"), 2);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType(">5"), 3);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("5<"), 4);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("=5"), 0);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("5"), 0);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("5-6"), 5);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType("5-6-7"), 6);
    EXPECT_EQ(CKPXSQLTable::IdentifyTokenType(">=1-5"), 1);
    CString a, b;
    CKPXSQLTable::StripOne("a b'c%d/", a, "%/");
    EXPECT_STREQ(a, "abc%d/");
    CKPXSQLTable::StripTwo("  1 - 5", a, b, "");
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(b, "15");
    CKPXSQLTable::StripTwo("10 - 20x", a, b, "");
    EXPECT_STREQ(a, "10");
    EXPECT_STREQ(b, "20x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The fuzz target's checks (every term runs on the engine, none widens) on
// its seeds and on a few hostile strings.
TEST(SearchStringPieces, FuzzTargetHoldsOnItsSeeds)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAV_SEARCH_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 20);
    for (const char* hostile : {"\x07') OR (1=1", "\x05" "1' OR ''='", "\x47" "x-y-z,--,'--'", "\x00" "%,*,&$+/"}) {
        const std::string s(hostile, std::strlen(hostile + 1) + 1);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
}

}  // namespace

// The WHERE terms by type, the SET clause, the INSERT, UPDATE, DELETE and
// CREATE texts of the statement builder, with the quoting of every value
// that comes from outside, asserted as text and run on the test server.
#include "sqlbuilder/builder_fixture.h"

#include "common/timestamp.h"
#include "dbclient/sql_field.h"

#include <clocale>
#include <cstring>

namespace {

TEST_F(BuilderTest, WhereTermsByTypeQuoteWhatCanBreakOut)
{
    CAud_OnlineTable jobs;
    struct Case {
        int column;
        const char* op;
        // Text and date columns take a C string. Number columns take a pointer to an integer of
        // the column's own width, hence the int32_t, uint8_t and int16_t variables below.
        const void* value;
        const char* term;  // "" when refused
    };
    const int32_t id = 5001;
    const uint8_t state = 2;
    const int16_t priority = 100;
    // Each quote inside a text value is doubled, so "x' OR 'a'='a" remains one literal. Dates are
    // checked for their form instead, and anything that is neither a date nor empty is refused.
    const Case cases[] = {
        {1, "=", "O'Neil", " DictatorId = 'O''Neil' "},
        {1, "=", "x' OR 'a'='a", " DictatorId = 'x'' OR ''a''=''a' "},
        {0, ">", &id, " JobId > 5001 "},
        {20, "=", &state, " CurrentAudioTableIndex = 2 "},
        {19, ">=", &priority, " Priority >= 100 "},
        {8, ">", "12/01/2026 07:00:00", " DateDictCreated > '12/01/2026 07:00:00'"},
        // The absent date: tested with IS NULL.
        {10, "=", "", " DateTransBegin IS NULL"},
        // Not a date: refused, nothing added.
        {8, "=", "1' OR '1'='1", ""},
        {8, "=", "01/01/2005') OR (1=1", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.term);
        // One table object serves all the cases, so the clause of the previous one is dropped
        // first.
        jobs.SetWhere(nullptr);
        EXPECT_EQ(jobs.AddToWhere(0, k.column, k.op, k.value), *k.term ? 1 : 0);
        if (!*k.term) {
            EXPECT_FALSE(jobs.HasAWhereClause());
            continue;
        }
        EXPECT_EQ(jobs.GetWhereClause(), CString(" WHERE ") + k.term + " ");
        int32_t got = 0;
        jobs.SetSelect(0, 0, &got);
        // SelectRows gives -1 when the statement fails. Zero rows is fine here, as the point is
        // that the server accepts the term.
        EXPECT_GE(SelectRows(jobs), 0) << "the server refused the term";
        jobs.ResetSelectOnly();
        CString none;
        jobs.SetSelectIntoTable("");
        jobs.Reset();
    }
    // The quote stays inside the value: no row has that dictator.
    jobs.AddToWhere(0, 1, "=", "x' OR 'a'='a");
    int32_t got = 0;
    jobs.SetSelect(0, 0, &got);
    // Had the quote closed the literal, 'a'='a' would hold for each row and the count would be
    // above 0.
    EXPECT_EQ(SelectRows(jobs), 0);

    // Columns, NULL and bit masks.
    CKPXSQLTable join(DB_Site, SQLTABLE_OT_JOIN);
    join.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]);
    // Compares column 0 of table 0 with column 2 of table 1. The expected text shows that table 0
    // has the alias B and table 1 the alias C.
    join.AddToWhere(0, 0, "=", 1, 2);
    EXPECT_STREQ(join.GetWhereClause(), " WHERE  B.UniqueId = C.P_CanSeeSite  ");
    CAud_OnlineTable nulls;
    nulls.AddNullToWhere(0, 10, "is");
    // Terms are not joined automatically, so the caller adds the AND between them as plain text.
    nulls.AddToWhere("AND");
    const int32_t mask = 4, want = 0;
    nulls.AddToWhereWithBitMask(0, 27, "&", &mask, "=", &want);
    EXPECT_STREQ(nulls.GetWhereClause(), " WHERE  DateTransBegin IS NULL   AND  ((Flags & 4) = 0) ");
    // Column 1 holds text, on which a bit mask makes no sense, so the term is refused.
    EXPECT_EQ(nulls.AddToWhereWithBitMask(0, 1, "&", &mask, "=", &want), 0);
    nulls.SetSelect(0, 0, &got);
    // Needs a match among the seeded rows, so it proves that the clause selects and not just that
    // it parses.
    EXPECT_GT(SelectRows(nulls), 0);
}

TEST_F(BuilderTest, SetClauseAndUpdateEx)
{
    CDBConnection c(client_.pool());
    CAud_OnlineTable jobs;
    const int32_t job = 5007, zero = 0, four = 4;
    const int16_t priority = 300;
    const uint8_t state = 6;
    ASSERT_EQ(jobs.AddToUpdate(15, "it's me"), 1);
    ASSERT_EQ(jobs.AddToUpdate(19, &priority), 1);
    ASSERT_EQ(jobs.AddToUpdate(20, &state), 1);
    // An empty string for a date column is written as (null).
    ASSERT_EQ(jobs.AddToUpdate(10, ""), 1);
    ASSERT_EQ(jobs.AddToUpdate(11, "12/19/2026 10:30:00"), 1);
    // The refused value must leave no trace: column 12 does not appear in the statement expected
    // below.
    EXPECT_EQ(jobs.AddToUpdate(12, "12/19/2026'; DROP TABLE x"), 0);
    // The server combines the mask with the stored value, so the other bits of Flags survive.
    ASSERT_EQ(jobs.AddToUpdateWithBitMask(0, 27, "|", &four), 1);
    ASSERT_EQ(jobs.AddNullToUpdate(0, 31), 1);
    ASSERT_EQ(jobs.AddToUpdate("PlayTAT = 7"), 1);
    // Without a WHERE clause UpdateEx would change every row: refused, and
    // nothing is sent.
    const size_t before = server_->LogLines();
    EXPECT_EQ(jobs.UpdateEx(&c), 0);
    // An unchanged log length proves that the refusal happened before anything reached the server.
    EXPECT_EQ(server_->LogLines(), before);
    jobs.AddToWhere(0, 0, "=", &job);
    CString text;
    jobs.CreateUpdateSQLStatement(text);
    EXPECT_EQ(text, CString(" UPDATE SonvOnline.dbo.Aud_Online  SET  TranscriptionistId = 'it''s me' , Priority = 300, "
                            "CurrentAudioTableIndex = 6, DateTransBegin = (null), DateTransCompleted = '12/19/2026 "
                            "10:30:00', Flags = Flags | 4 , DateSourceClosed = (null) , PlayTAT = 7  WHERE  JobId = 5007   "));
    ASSERT_EQ(jobs.UpdateEx(&c), 1);
    _AudioFixedRecord r{};
    CAud_OnlineTable read;
    // GetRow answers 0 when it finds the row, whereas most calls in this test answer 1 for
    // success. A separate object is used so that the pending clauses of jobs play no part.
    ASSERT_EQ(read.GetRow(&c, 0, &job, &r), 0);
    EXPECT_STREQ(r.TranscriptionistId, "it's me");
    EXPECT_EQ(r.Priority, 300);
    EXPECT_EQ(r.CurrentAudioTableIndex, 6);
    // A NULL date reads back as a record whose year is 0.
    EXPECT_EQ(r.DateTransBegin.year, 0);
    EXPECT_EQ(r.DateTransCompleted.year, 2026);
    EXPECT_EQ(r.DateTransCompleted.minute, 30);
    EXPECT_EQ(r.PlayTAT, 7u);
    EXPECT_EQ(r.Flags & 4, 4u);

    // An int below 1 with attribute 0x01 is written as NULL.
    CSiteVisibilityTable vis;
    // Column 1 gets 0 and becomes (null), while column 2 gets 4 and keeps its number.
    vis.AddToUpdate(1, &zero);
    vis.AddToUpdate(2, &four);
    CString set;
    vis.AddToWhere(0, 0, "=", &four);
    vis.CreateUpdateSQLStatement(set);
    EXPECT_EQ(set, CString(" UPDATE SonvUserConfig.dbo.SiteVisibility  SET  P_Site = (null) , P_CanSeeSite = 4  WHERE  "
                           "UniqueId = 4   "));
}

TEST_F(BuilderTest, InsertUpdateDeleteAndCreateTexts)
{
    CDBConnection c(client_.pool());
    // A table of the builder's own, created from the visibility nodes: the
    // columns of attribute 0x01 are NULL-able, so the NULLs of the
    // builder's own inserts are taken.
    CKPXSQLTable scratch("SonvUserConfig.dbo.ScratchVisibility", SiteVisibilityFixedRecordTable);
    CString text;
    ASSERT_EQ(scratch.GenerateCreateSQL(text), 1);
    EXPECT_STREQ(text, "CREATE TABLE SonvUserConfig.dbo.ScratchVisibility (UniqueId int IDENTITY (1,1) NOT NULL, "
                       "P_Site int NULL, P_CanSeeSite int NULL)");
    ASSERT_EQ(scratch.Create(&c), 1);
    _SiteVisibilityFixedRecord row{0, 0, 1};
    ASSERT_EQ(scratch.Insert(&c, &row), 1);
    EXPECT_EQ(row.UniqueId, 1) << "the new identity is stored in the record";
    row = {0, 3, 4};
    // The server still numbers this row 2, even though the record keeps 0. The update below relies
    // on that number.
    ASSERT_EQ(scratch.Insert(&c, &row, __FILE__, __LINE__, 1), 1);
    EXPECT_EQ(row.UniqueId, 0) << "noIdentity leaves the record alone";
    const std::vector<std::string> ops = server_->Operations();
    bool sawNull = false;
    // P_Site was 0 in the first record, so its INSERT must carry (null) in that place.
    for (const std::string& op : ops)
        if (op.find("INSERT INTO SonvUserConfig.dbo.ScratchVisibility (P_Site, P_CanSeeSite) VALUES((null), 1)") !=
            std::string::npos)
            sawNull = true;
    EXPECT_TRUE(sawNull);
    row = {2, 5, 6};
    scratch.AddToWhere("UniqueId = 2");
    ASSERT_EQ(scratch.Update(&c, &row), 1);
    ASSERT_EQ(scratch.Update(&c, &row, 2, "", 0), 1);
    _SiteVisibilityFixedRecord back{};
    // Clears the earlier WHERE text, so that GetRow searches by its own key alone.
    scratch.Reset();
    const int32_t two = 2;
    ASSERT_EQ(scratch.GetRow(&c, 0, &two, &back), 0);
    EXPECT_EQ(back.P_Site, 5);
    EXPECT_EQ(back.P_CanSeeSite, 6);
    const int32_t nine = 9;
    scratch.Reset();
    // An absent key and an unusable column have separate results: 9 is no existing id, and 7 lies
    // beyond the three columns.
    EXPECT_EQ(scratch.GetRow(&c, 0, &nine, &back), KPXSQL_NOT_FOUND);
    EXPECT_EQ(scratch.GetRow(&c, 7, &nine, &back), KPXSQL_BAD_INDEX);
    // Delete with a record of a table with an identity: by that column alone.
    scratch.Reset();
    // This condition matches no row. A row is deleted all the same, as the count of 1 left from
    // two inserts shows further down.
    scratch.AddToWhere("P_Site = 12345");
    ASSERT_EQ(scratch.Delete(&c, &back, "", 0), 1);
    scratch.Reset();
    // Without a record and a condition the whole table would be emptied, so this is refused.
    // DeleteTable is the explicit call for that.
    EXPECT_EQ(scratch.Delete(&c), 0) << "no WHERE clause";
    // Starts at a value that differs from the expected 1, so a count that was never fetched would
    // be noticed.
    unsigned long count = 9;
    scratch.SetSelectToCount(0, 0, &count, nullptr);
    EXPECT_EQ(SelectRows(scratch, c), 1);
    EXPECT_EQ(count, 1u);
    scratch.Reset();
    ASSERT_EQ(scratch.DeleteTable(&c), 1);
    // Reads the last logged operation, so it has to come before Drop adds another.
    EXPECT_EQ(server_->Operations().back(), "Exec DELETE FROM SonvUserConfig.dbo.ScratchVisibility ");
    ASSERT_EQ(scratch.Drop(&c), 1);

    // The INSERT text of a job record: quotes doubled, an empty date as
    // (null), numbers in the "C" form even under a locale with a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CAud_OnlineTable jobs;
    _AudioFixedRecord job{};
    job.JobId = 9001;
    std::strcpy(job.DictatorId, "O'Neil");
    std::memset(job.AudioFilePath, 'A', sizeof job.AudioFilePath);  // no terminator: read within the column
    job.DateDictCreated = {2026, 12, 19, 8, 30, 5, 0};
    job.Priority = -2;
    job.CurrentAudioTableIndex = 3;
    // The result is kept and asserted after the locale is restored, since a fatal assertion in
    // between would leave the German format to the tests that follow.
    const int inserted = jobs.Insert(&c, &job);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(inserted, 1);
    std::string insert;
    // Keeps the last match, which passes over the scratch table's inserts because their database
    // name differs.
    for (const std::string& op : server_->Operations())
        if (op.rfind("Exec INSERT INTO SonvOnline", 0) == 0) insert = op;
    EXPECT_NE(insert.find("VALUES(9001, 'O''Neil', '', "), std::string::npos) << insert;
    EXPECT_NE(insert.find("'12/19/2026 08:30:05', (null), (null)"), std::string::npos) << insert;
    // The column holds 80 characters, so the array without a terminator is written as exactly 80.
    EXPECT_NE(insert.find("'" + std::string(80, 'A') + "'"), std::string::npos);
    EXPECT_NE(insert.find(", -2, 3, "), std::string::npos);
    _AudioFixedRecord back2{};
    const int32_t id = 9001;
    ASSERT_EQ(jobs.GetRow(&c, 0, &id, &back2), 0);
    EXPECT_STREQ(back2.DictatorId, "O'Neil");
    EXPECT_EQ(std::string(back2.AudioFilePath), std::string(80, 'A'));
    jobs.Reset();
    // With no identity column, the record alone does not say which row to delete, so a WHERE
    // clause is required.
    ASSERT_EQ(jobs.Delete(&c, &back2, "", 0), 0) << "no identity column and no WHERE clause";
    jobs.AddToWhere(0, 0, "=", &id);
    ASSERT_EQ(jobs.Delete(&c, &back2, "", 0), 1);
}

// Float columns hold 8-byte doubles and are written in the "C" form, also
// under a locale whose decimal separator is a comma, as the shortest text
// that reads back as the same double.
TEST_F(BuilderTest, FloatValuesAreDoublesInTheCForm)
{
    CDBConnection c(client_.pool());
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CEnvironmentDataTable env;
    // The fraction .25 is exact in binary, so the text is predictable. A comma from the locale
    // would show up as 1234567,25.
    const double memory = 1234567.25;
    env.AddToWhere(0, 2, ">", &memory);
    env.AddToUpdate(3, &memory);
    CString update;
    env.CreateUpdateSQLStatement(update);
    // The texts are already composed under the German locale by now, so it can be restored before
    // the checks.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(env.GetWhereClause(), " WHERE  TotalMemory > 1234567.25  ");
    EXPECT_NE(update.Find(" SET  AvailableMemory = 1234567.25 "), -1) << update;
    EXPECT_EQ(env.UpdateEx(&c), 1);
    double total = 0;
    env.SetSelect(0, 2, &total);
    // The 0 stands for a select that ran and found no rows. A statement the server refused would
    // give -1.
    EXPECT_EQ(SelectRows(env, c), 0);
}

TEST_F(BuilderTest, FieldTermsAndStaticHelpers)
{
    CAud_OnlineTable jobs;
    CString out;
    // FormatTerm looks up the column's name and type in the table passed to it, and the type
    // decides whether the value is quoted.
    EXPECT_EQ(CKPXSQLField(1, CString("O'Neil")).FormatTerm(&jobs, out), 1);
    EXPECT_STREQ(out, " DictatorId = 'O''Neil'");
    EXPECT_EQ(CKPXSQLField(0, 42L).FormatTerm(&jobs, out), 1);
    EXPECT_STREQ(out, " JobId = 42");
    // Length is an int column: 2.50 is not one of its numbers.
    EXPECT_EQ(CKPXSQLField(13, 2.5, 2).FormatTerm(&jobs, out), 0);
    // A refusal also empties the output, so the term of the previous call does not linger.
    EXPECT_STREQ(out, "");
    // For a date column this text is taken as the SQL null and stays unquoted, although it is not
    // a date.
    EXPECT_EQ(CKPXSQLField(8, CString("(NULL)")).FormatTerm(&jobs, out), 1);
    EXPECT_STREQ(out, " DateDictCreated = (NULL)");
    EXPECT_EQ(CKPXSQLField(8, CString("01/02/2026 10:00:00")).FormatTerm(&jobs, out), 1);
    EXPECT_STREQ(out, " DateDictCreated = '01/02/2026 10:00:00'");
    EXPECT_EQ(CKPXSQLField(8, CString("x' OR 1=1 --")).FormatTerm(&jobs, out), 0);
    // No such column exists, so the index is refused instead of being used to read the column
    // list.
    EXPECT_EQ(CKPXSQLField(99, 1L).FormatTerm(&jobs, out), 0);
    EXPECT_EQ(CKPXSQLField(20, 1L).FormatTerm(&jobs, out), 1);
    EXPECT_STREQ(out, " CurrentAudioTableIndex = 1");

    CString where("SELECT x FROM y");
    // The first call finds no WHERE in the text and appends one. The second finds it and appends
    // AND.
    CKPXSQLTable::AppendWhereOrAnd(where);
    EXPECT_STREQ(where, "SELECT x FROM y WHERE ");
    CKPXSQLTable::AppendWhereOrAnd(where);
    EXPECT_STREQ(where, "SELECT x FROM y WHERE  AND ");
    // The text has 9 characters, so adding " AND " makes 14 plus the terminator, more than the 12
    // bytes available. The call answers 0 and leaves the buffer untouched.
    char small[12] = "a where b";
    EXPECT_EQ(CKPXSQLTable::AppendWhereOrAnd(small, sizeof small), 0);
    EXPECT_STREQ(small, "a where b");

    _qdTIMESTAMP_STRUCT t{};
    // For a zero timestamp the third argument chooses between "(null)" and an empty string. The
    // fourth decides whether the time follows the date.
    CKPXSQLTable::FormatDateTime(&t, out, 1, 1);
    EXPECT_STREQ(out, "(null)");
    CKPXSQLTable::FormatDateTime(&t, out, 0, 1);
    EXPECT_STREQ(out, "");
    t = {2005, 1, 31, 23, 5, 9, 0};
    CKPXSQLTable::FormatDateTime(&t, out, 1, 1);
    EXPECT_STREQ(out, "01/31/2005 23:05:09");
    CKPXSQLTable::FormatDateTime(&t, out, 1, 0);
    EXPECT_STREQ(out, "01/31/2005");
    // Single-digit months and days are accepted. The hour was 23 before the call, so the 0 checked
    // below shows that a missing time is reset and not left over.
    CKPXSQLTable::ConvertDateTime(&t, "7/4/1999");
    EXPECT_EQ(t.year, 1999);
    EXPECT_EQ(t.month, 7);
    EXPECT_EQ(t.day, 4);
    EXPECT_EQ(t.hour, 0);
}

}  // namespace

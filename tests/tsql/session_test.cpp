// Session behaviour against real SQLite files: databases by three-part
// names, temporary tables per session, SELECT INTO, SET ROWCOUNT, the old
// outer joins, dates, IDENTITY with @@IDENTITY, char comparison and text
// values written through text pointers.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/tsql/tsql_fixture.h"
#include "testserver/tsql/tsql_dates.h"

namespace tsql_test {
namespace {

using Strings = std::vector<std::string>;

// Runs T-SQL batches through sessions that share one catalogue and checks rows, column
// descriptions, row counts and error numbers. Statements go to the fixture's own session unless
// another is passed, which is how the tests tell shared state, such as databases and permanent
// tables, from state held by a session, such as temporary tables, the current database and the row
// limit. Expected rows are strings with columns joined by a bar; a date appears as D, its days
// since 1900, a slash and its ticks of 1/300 second. Within a test the statements build on each
// other and must keep their order.
class SessionTest : public CatalogFixture {};

TEST_F(SessionTest, threePartNamesReachTwoDatabases) {
    Run("CREATE TABLE SonvUserConfig..VoiceUserBio (UserId char (25) NOT NULL, LastName char (50) NULL)");
    Run("CREATE TABLE SonvOnline.dbo.Aud_Online (JobId int NOT NULL, DictatorId char (25) NULL)");
    Run("INSERT INTO SonvUserConfig..VoiceUserBio (UserId, LastName) VALUES('u1', 'Smith')");
    // The bare name goes to SonvOnline, the session's current database. 'U1' is stored here and
    // 'u1' in the other table, so the join below also needs char comparison to ignore case across
    // two databases.
    Run("INSERT INTO Aud_Online (JobId, DictatorId) VALUES(7, 'U1')");
    EXPECT_EQ(Rows("SELECT B.JobId, C.LastName FROM SonvOnline..Aud_Online B,SonvUserConfig..VoiceUserBio C "
                   "WHERE B.DictatorId = C.UserId"),
              Strings{"7|Smith"});
    // Each database is its own file; names are case-insensitive.
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/SonvUserConfig.db"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/SonvOnline.db"));
    EXPECT_EQ(Rows("SELECT LastName FROM sonvuserconfig..voiceuserbio"), Strings{"Smith"});
    // Another session sees the same databases.
    tsql::Session other(*catalog_);
    EXPECT_EQ(Rows("SELECT JobId FROM SonvOnline..Aud_Online", &other), Strings{"7"});
    // USE moves only the session that runs it, so the bare name in the next line is looked up in
    // SonvUserConfig for this session alone.
    Run("USE SonvUserConfig", &other);
    EXPECT_EQ(Rows("SELECT LastName FROM VoiceUserBio", &other), Strings{"Smith"});
    // Brackets let a name hold any characters, but it must still be a database of the catalogue,
    // otherwise the answer is 911.
    tsql::Outcome bad = session_->Execute("SELECT * FROM [../etc]..x");
    EXPECT_EQ(bad.errorNumber, 911);
}

TEST_F(SessionTest, temporaryTablesBelongToTheirSession) {
    tsql::Session other(*catalog_);
    Run("CREATE TABLE #123 (JobId int NOT NULL)");
    Run("INSERT INTO #123 (JobId) VALUES(1)");
    EXPECT_EQ(Rows("SELECT JobId FROM #123"), Strings{"1"});
    tsql::Outcome o = other.Execute("SELECT JobId FROM #123");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorNumber, 208);
    EXPECT_EQ(o.message, "Invalid object name '#123'.");
    // The other session may hold a table of the same name.
    Run("CREATE TABLE #123 (Other char (5) NULL)", &other);
    // Drops the first session's table only. The count of 0 that follows, rather than error 208,
    // shows that the other session's table of the same name is still there and empty.
    Run("DROP TABLE #123");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM #123", &other), Strings{"0"});
}

TEST_F(SessionTest, selectIntoCreatesTheTableFromTheSelectedColumns) {
    Run("CREATE TABLE SonvOnline..Aud_Online (JobId int IDENTITY (1,1) NOT NULL, DictatorId char (25) NOT NULL, "
        "DateDictClosed datetime NULL, Priority tinyint NOT NULL)");
    // JobId runs from 1 to 5 and the priority alternates 0, 1, 0, 1, 0, so the filter on priority
    // 0 picks jobs 1, 3 and 5.
    for (int i = 0; i < 5; ++i)
        Run("INSERT INTO SonvOnline..Aud_Online (DictatorId, DateDictClosed, Priority) VALUES('d" + std::to_string(i) +
            "', '03/0" + std::to_string(i + 1) + "/2004 10:00:00', " + std::to_string(i % 2) + ")");
    tsql::Outcome into = Run("Select  JobId , DictatorId, DateDictClosed INTO #77 FROM SonvOnline..Aud_Online "
                             "  WHERE  Priority = 0  ORDER BY JobId DESC OPTION (FAST 1)");
    // A SELECT INTO reports the rows it wrote as affected and delivers no result set.
    EXPECT_EQ(into.rowsAffected, 3);
    EXPECT_TRUE(into.results.empty());
    tsql::Outcome o = Run("SELECT * FROM #77 ORDER BY JobId");
    ASSERT_EQ(o.results.size(), 1u);
    // The new table takes over the declared types of its source columns, including the length of
    // 25, not just the values.
    const auto& cols = o.results[0].columns;
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[1].name, "DictatorId");
    EXPECT_EQ(cols[1].type, "char");
    EXPECT_EQ(cols[1].length, 25);
    EXPECT_EQ(cols[2].type, "datetime");
    EXPECT_EQ(Rows("SELECT JobId FROM #77 ORDER BY JobId"), (Strings{"1", "3", "5"}));
    // The new char column compares as the server's do.
    EXPECT_EQ(Rows("SELECT JobId FROM #77 WHERE DictatorId = 'D2  '"), Strings{"3"});
    // Into a permanent table too; an existing name is refused.
    Run("SELECT JobId 'Job', Priority INTO SonvOnline..Copy FROM SonvOnline..Aud_Online");
    EXPECT_EQ(Rows("SELECT COUNT(Job) FROM SonvOnline..Copy"), Strings{"5"});
    tsql::Outcome again = session_->Execute("SELECT JobId INTO #77 FROM SonvOnline..Aud_Online");
    EXPECT_EQ(again.errorNumber, 2714);
    // A column of the new table needs a name, and JobId + 1 has none until it is given an alias.
    tsql::Outcome unnamed = session_->Execute("SELECT JobId + 1 INTO #78 FROM SonvOnline..Aud_Online");
    EXPECT_EQ(unnamed.errorNumber, 8155);
    // A union writes its INTO in the first part only.
    Run("SELECT JobId INTO #79 FROM SonvOnline..Aud_Online WHERE JobId < 2 UNION SELECT JobId FROM SonvOnline..Aud_Online "
        "WHERE JobId > 4 ORDER BY JobId");
    EXPECT_EQ(Rows("SELECT JobId FROM #79 ORDER BY JobId"), (Strings{"1", "5"}));
}

TEST_F(SessionTest, setRowCountLimitsSelectsIntoAndChanges) {
    Run("CREATE TABLE T (n int NOT NULL)");
    for (int i = 1; i <= 6; ++i) Run("INSERT INTO T (n) VALUES(" + std::to_string(i) + ")");
    Run("SET ROWCOUNT 2");
    EXPECT_EQ(session_->RowCount(), 2);
    // The limit applies after the sorting, so the two highest values come back and not the first
    // two stored.
    EXPECT_EQ(Rows("SELECT n FROM T ORDER BY n DESC"), (Strings{"6", "5"}));
    Run("SELECT n INTO #lim FROM T ORDER BY n");
    // Three rows, 4 to 6, meet the condition but only two are changed. Which two is not checked,
    // so the test later counts the values above 100 instead of naming them.
    EXPECT_EQ(Run("UPDATE T SET n = n + 100 WHERE n > 3").rowsAffected, 2);
    EXPECT_EQ(Run("DELETE FROM T WHERE n < 3").rowsAffected, 2);
    // The limit must be lifted before the checks, or it would cap their selects as well. Of six
    // rows two were deleted, which leaves 4.
    Run("SET ROWCOUNT 0");
    EXPECT_EQ(Rows("SELECT n FROM #lim ORDER BY n"), (Strings{"1", "2"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T WHERE n > 100"), Strings{"2"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), Strings{"4"});
}

TEST_F(SessionTest, oldOuterJoinsKeepTheOuterRowsAndTheInnerTermsInTheJoin) {
    Run("CREATE TABLE #5 (JobId int NOT NULL, Field1 char (25) NULL, DictatorSite int NULL)");
    Run("CREATE TABLE IdFieldMatch (FieldName char (50) NULL, FieldMatchValue char (25) NULL, FieldNumber int NULL, SiteNumber int NULL)");
    Run("CREATE TABLE Site (UniqueId int NOT NULL, Id char (25) NULL)");
    // Three statements in one batch, with nothing between them. Row 3 has a null site, so it can
    // never match in a join on the site.
    Run("INSERT INTO #5 VALUES(1, 'A', 1) INSERT INTO #5 VALUES(2, 'B', 2) INSERT INTO #5 VALUES(3, 'A', NULL)");
    // The match row of field 0 and site 1; a row of field 1 must not count.
    Run("INSERT INTO IdFieldMatch VALUES('Alpha', 'A', 0, 1) INSERT INTO IdFieldMatch VALUES('Wrong', 'B', 1, 2)");
    Run("INSERT INTO Site VALUES(1, 'North')");
    // The term on C.FieldNumber belongs to the join, not to the filter after it. Row 2 finds only
    // a match row of field 1, so it must stay with nulls; filtering after the join would lose it.
    // Row 3 matches 'A' but has no site, so its name is null as well.
    const char* query =
        "Select  B.JobId , C.FieldName AS Field0, D.Id AS DictatorSiteId FROM #5 B,IdFieldMatch C,Site D "
        " WHERE  B.Field1 *= C.FieldMatchValue  AND  C.FieldNumber = 0  AND  B.DictatorSite *= C.SiteNumber  AND "
        " B.DictatorSite *= D.UniqueId  ORDER BY  B.JobId ASC";
    EXPECT_EQ(Rows(query), (Strings{"1|Alpha|North", "2|NULL|NULL", "3|NULL|NULL"}));
    // The mirror operator.
    EXPECT_EQ(Rows("SELECT B.JobId, D.Id FROM #5 B, Site D WHERE D.UniqueId =* B.DictatorSite ORDER BY B.JobId"),
              (Strings{"1|North", "2|NULL", "3|NULL"}));
    // A plain term on the outer table stays a filter.
    EXPECT_EQ(Rows("SELECT B.JobId FROM #5 B, Site D WHERE B.DictatorSite *= D.UniqueId AND B.JobId > 1 ORDER BY 1"),
              (Strings{"2", "3"}));
    // A term joining the inner table to a third table has no meaning here.
    tsql::Outcome o = session_->Execute(
        "SELECT B.JobId FROM #5 B, Site D, IdFieldMatch C WHERE B.DictatorSite *= D.UniqueId AND D.UniqueId = C.SiteNumber");
    // The table on the inner side of an outer join may not also take part in a plain join with a
    // third table.
    EXPECT_EQ(o.errorNumber, 301);
}

// Day 37984 is 12/31/2003, and 23:59:59 is 86399 * 300 = 25919700 ticks. One second more rolls
// over to day 37985 with 0 ticks, and 60 minutes less takes off 1080000 ticks. Two months more
// would be 31 February, so the date falls back to the 29th, day 38044, with its time kept.
TEST_F(SessionTest, datesRoundTripAsDbLibraryDateTimes) {
    Run("CREATE TABLE D (k int NOT NULL, d datetime NULL)");
    Run("INSERT INTO D (k, d) VALUES(1, '01/01/1900 00:00:00')");
    Run("INSERT INTO D (k, d) VALUES(2, '01/02/1900 00:00:01')");
    Run("INSERT INTO D (k, d) VALUES(3, '12/31/2003 23:59:59')");
    Run("INSERT INTO D (k, d) VALUES(4, '02/29/2004')");
    Run("INSERT INTO D (k, d) VALUES(5, (null))");
    EXPECT_EQ(Rows("SELECT d FROM D ORDER BY k"),
              (Strings{"D0/0", "D1/300", "D37984/25919700", "D38044/0", "NULL"}));
    // Stored dates sort by time, not by the text they were written in.
    EXPECT_EQ(Rows("SELECT k FROM D WHERE d IS NOT NULL ORDER BY d DESC"), (Strings{"4", "3", "2", "1"}));
    // DateAdd across the day boundary and the month end.
    EXPECT_EQ(Rows("SELECT DateAdd(second, 1, d), DateAdd(minute,  -60, d), DateAdd(month, 2, d) FROM D WHERE k = 3"),
              Strings{"D37985/0|D37984/24839700|D38044/25919700"});
    // The literal must be read as a date for this to match, as it is compared with a computed date
    // and not with a column.
    EXPECT_EQ(Rows("SELECT k FROM D WHERE DateAdd(day, 1, d) = '01/03/1900 00:00:01'"), Strings{"2"});
    // The first date is subtracted from the second: 31 days of January and 29 of February make 60.
    EXPECT_EQ(Rows("SELECT DateDiff(day, '12/31/2003', d) FROM D WHERE k = 4"), Strings{"60"});
    Run("UPDATE D SET d = '6/15/2004 1:02:03.500' WHERE k = 5");
    tsql::Outcome o = Run("SELECT d FROM D WHERE k = 5");
    // This refers to a value inside the outcome, so the outcome has to outlive it.
    const tsql::Value& v = o.results[0].rows[0][0];
    auto back = tsql::ToCalendar(tsql::DateTimeValue{v.days, v.ticks});
    EXPECT_EQ(back.year, 2004);
    EXPECT_EQ(back.hour, 1);
    EXPECT_EQ(back.second, 3);
    // Half a second is exactly 150 ticks, so no rounding hides in this check.
    EXPECT_EQ(back.millisecond, 500);
    EXPECT_EQ(session_->Execute("UPDATE D SET d = 'yesterday'").errorNumber, 241);
}

TEST_F(SessionTest, insertFromSelectConvertsDateLiteralsOfItsOwnListOnly) {
    Run("CREATE TABLE D (k int NOT NULL, d datetime NULL, t varchar(30) NULL)");
    // The target column decides how a literal is treated: the first date goes into d and is
    // converted, while the same kind of text for t stays as written. This has to hold in every
    // part of the union, as the third row shows.
    Run("INSERT INTO D (k, d, t) SELECT 1, '12/31/2003 23:59:59', '12/31/2003' "
        "UNION ALL SELECT 2, NULL, 'x' UNION ALL SELECT 3, '01/02/1900 00:00:01', NULL");
    EXPECT_EQ(Rows("SELECT d, t FROM D ORDER BY k"), (Strings{"D37984/25919700|12/31/2003", "NULL|x", "D1/300|NULL"}));
    // The step to the next day works only if the value was stored as a date.
    EXPECT_EQ(Rows("SELECT DateAdd(second, 1, d) FROM D WHERE k = 1"), Strings{"D37985/0"});
    // A stored date copied from another row stays a date; a subquery's
    // literal is not one of the insert's values.
    Run("INSERT INTO D (k, d, t) SELECT 4, d, (SELECT '01/01/2000' FROM D WHERE k = 2) FROM D WHERE k = 3");
    EXPECT_EQ(Rows("SELECT d, t FROM D WHERE k = 4"), Strings{"D1/300|01/01/2000"});
    EXPECT_EQ(session_->Execute("INSERT INTO D (k, d) SELECT 5, 'tomorrow'").errorNumber, 241);
}

TEST_F(SessionTest, identityValuesAndAtAtIdentity) {
    Run("CREATE TABLE Report (UniqueId int IDENTITY (1,1) NOT NULL, Name char (50) NOT NULL)");
    Run("CREATE TABLE Plain (n int NULL)");
    Run("INSERT INTO Report (Name) VALUES('a')");
    // Without a column list the single value goes to Name, since the identity column is left out
    // of the count.
    Run("INSERT INTO Report VALUES('b')");
    EXPECT_EQ(Rows("SELECT @@IDENTITY"), Strings{"2"});
    // One row per row of the table, as the database library's query reads it.
    EXPECT_EQ(Rows("SELECT @@IDENTITY FROM Report"), (Strings{"2", "2"}));
    EXPECT_EQ(Rows("INSERT INTO Report (Name) VALUES('c') SELECT @@IDENTITY"), Strings{"3"});
    // An insert into a table without an identity column resets @@IDENTITY to null, so it must be
    // read before any such insert.
    Run("INSERT INTO Plain (n) VALUES(1)");
    EXPECT_EQ(Rows("SELECT @@IDENTITY"), Strings{"NULL"});
    // The row with the highest number is removed, so a counter taken from the current maximum
    // would give 3 again. The next insert must get 4.
    Run("DELETE FROM Report WHERE UniqueId = 3");
    Run("INSERT INTO Report (Name) VALUES('d')");
    EXPECT_EQ(Rows("SELECT UniqueId FROM Report WHERE Name = 'd'"), Strings{"4"});  // never reused
    Run("CREATE TABLE Seeded (id int IDENTITY (100, 1), v int NULL)");
    Run("INSERT INTO Seeded (v) VALUES(1)");
    EXPECT_EQ(Rows("SELECT id FROM Seeded"), Strings{"100"});
}

TEST_F(SessionTest, charColumnsIgnoreCaseAndTrailingBlanks) {
    Run("CREATE TABLE U (Id char (25) NOT NULL, Name varchar (30) NULL, n int NULL)");
    // Trailing blanks do not count but leading ones do: 'ABC   ' equals 'abc', while ' abc' is a
    // different value and sorts before 'abb', which keeps row 3 out of every result on Id.
    Run("INSERT INTO U VALUES('abc', 'Mixed Case', 1) INSERT INTO U VALUES('ABC   ', 'mixed case', 2) "
        "INSERT INTO U VALUES(' abc', 'other', 3)");
    EXPECT_EQ(Rows("SELECT n FROM U WHERE Id = 'Abc' ORDER BY n"), (Strings{"1", "2"}));
    EXPECT_EQ(Rows("SELECT n FROM U WHERE 'aBC ' = Id ORDER BY n"), (Strings{"1", "2"}));
    EXPECT_EQ(Rows("SELECT n FROM U WHERE Name IN ('MIXED CASE') ORDER BY n"), (Strings{"1", "2"}));
    // The two spellings of 'Mixed Case' count as one value, and 'other' is the second.
    EXPECT_EQ(Rows("SELECT COUNT(DISTINCT Name) FROM U"), Strings{"2"});
    EXPECT_EQ(Rows("SELECT n FROM U WHERE Id > 'abb' ORDER BY n"), (Strings{"1", "2"}));
}

TEST_F(SessionTest, textValuesAreWrittenThroughTextPointers) {
    Run("CREATE TABLE SonvOnline..Notes (JobId int NOT NULL, Body text NULL, Pic image NULL)");
    Run("INSERT INTO SonvOnline..Notes (JobId, Body, Pic) VALUES(1, '', '') INSERT INTO SonvOnline..Notes (JobId) VALUES(2)");
    tsql::Session reader(*catalog_);
    // The pointer is fetched by one session and used by another, so it must identify the row and
    // not depend on the session that read it. It is given even though Body is null in this row.
    tsql::Outcome sel = Run("SELECT Body FROM SonvOnline..Notes WHERE JobId = 2", &reader);
    ASSERT_EQ(sel.results.size(), 1u);
    ASSERT_EQ(sel.results[0].textPointers.size(), 1u);
    const std::string pointer = sel.results[0].textPointers[0];
    EXPECT_EQ(pointer.size(), 16u);
    // With false the text replaces what is stored and with true it is added at the end, so the two
    // calls together give "first second".
    ASSERT_TRUE(session_->WriteText("SonvOnline..Notes.Body", pointer, "first", false).ok);
    ASSERT_TRUE(session_->WriteText("SonvOnline..Notes.Body", pointer, " second", true).ok);
    EXPECT_EQ(Rows("SELECT Body FROM SonvOnline..Notes WHERE JobId = 2"), Strings{"first second"});
    // Row 1 keeps its empty text, which shows that the pointer reaches its own row only.
    EXPECT_EQ(Rows("SELECT Body FROM SonvOnline..Notes WHERE JobId = 1"), Strings{""});
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    std::string binary("\x00\x01\xff", 3);
    tsql::Outcome pics = Run("SELECT Pic FROM SonvOnline..Notes WHERE JobId = 1", &reader);
    ASSERT_TRUE(session_->WriteText("SonvOnline..Notes.Pic", pics.results[0].textPointers[0], binary, false).ok);
    tsql::Outcome back = Run("SELECT datalength(Pic), Pic FROM SonvOnline..Notes WHERE JobId = 1");
    EXPECT_EQ(back.results[0].rows[0][0].i, 3);
    EXPECT_EQ(back.results[0].rows[0][1].kind, tsql::Value::Blob);
    EXPECT_EQ(back.results[0].rows[0][1].bytes, binary);
    // SET TEXTSIZE cuts text values delivered.
    EXPECT_EQ(Rows("SET TEXTSIZE 5 SELECT Body FROM SonvOnline..Notes WHERE JobId = 2"), Strings{"first"});
    // Refusals: a pointer that is not one, a column that is not text.
    tsql::Outcome badPointer = session_->WriteText("SonvOnline..Notes.Body", std::string(16, 'x'), "z", false);
    // The right size of 16 bytes is not enough; the content must be a pointer the server gave out.
    EXPECT_EQ(badPointer.errorNumber, 7123);
    // A valid pointer does not help when the column is not a text or image column, and the next
    // check shows that the table must exist as well.
    EXPECT_EQ(session_->WriteText("SonvOnline..Notes.JobId", pointer, "z", false).errorNumber, 7133);
    EXPECT_EQ(session_->WriteText("SonvOnline..Nothing.Body", pointer, "z", false).errorNumber, 208);
    // No pointer for rows that do not come from one table.
    EXPECT_TRUE(Run("SELECT COUNT(*) FROM SonvOnline..Notes").results[0].textPointers.empty());
}


TEST_F(SessionTest, sessionsOnThreadsWriteOneDatabaseTogether) {
    Run("CREATE TABLE SonvAudit..Audit (n int IDENTITY (1,1) NOT NULL, who int NOT NULL)");
    std::vector<std::thread> threads;
    // Each thread counts into its own element and the vector never changes size, so no lock is
    // needed.
    std::vector<int> failures(4, 0);
    // The thread number is captured by value, because the loop goes on changing it while the
    // threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t, &failures] {
            // Each thread opens its own session, and the catalogue is the only database object
            // they share.
            tsql::Session s(*catalog_);
            for (int i = 0; i < 25; ++i) {
                // Insert and @@IDENTITY go in one batch, which must yield exactly one result with
                // one row. Anything else counts as a failure for this thread.
                tsql::Outcome o = s.Execute("INSERT INTO SonvAudit..Audit (who) VALUES(" + std::to_string(t) + ") SELECT @@IDENTITY");
                if (!o.ok || o.results.size() != 1 || o.results[0].rows.size() != 1) ++failures[static_cast<size_t>(t)];
            }
        });
    // All threads must have ended before the failure counts and the table are read.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    // Four threads with 25 inserts each make 100 rows, and 100 distinct numbers show that no
    // identity value was given out twice.
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT n) FROM SonvAudit..Audit"), Strings{"100|100"});
}

}  // namespace
}  // namespace tsql_test

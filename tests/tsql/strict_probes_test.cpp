// The engine as strict as SQL Server: one table of probe statements, each
// with SQL Server's answer (its rows, or its error number and text), run on
// real SQLite files.  The forms the client's statements use (comma joins,
// the old outer joins, table and query hints) are among them and must keep
// working; the others are what SQL Server refuses, with its error.
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

// One row of a probe table, built by brace initialisation, so the order of the four fields is
// fixed by the tables below: statement, rows, error, message. The error number selects which half
// is compared. With 0 the rows count and the message is not read; with another number the message
// counts and the rows are not read. The pointers refer to string literals, which live as long as
// the program, so a probe owns no text except its rows.
struct Probe {
    // May hold several statements. Then the probe checks a change and its effect in one call, as
    // in an UPDATE followed by a SELECT COUNT(*).
    const char* sql;
    // One string for a row, with its columns joined by '|' and a null written as NULL: "2|NULL" is
    // two columns. A date-time starts with D and its days since 1900-01-01, so D36524/0 is
    // 01/01/2000. An empty list stands both for a SELECT that finds nothing and for a statement
    // that returns no rows at all, such as an INSERT.
    std::vector<std::string> rows;  // SQL Server's rows when error is 0
    int error;
    // Compared in full, not by a part of it, so the spelling of names and the quotes around them
    // matter. Probes that succeed give "" here.
    const char* message;  // SQL Server's whole message when error is not 0
};

// Fixture for the tests below: SetUp builds small tables whose values sit on the edges the probes
// need, and ExpectAnswers plays a table of probes against them. The probes of one table share the
// session and the data, so a row stored by one is seen by those after it. Before moving, adding or
// removing a probe that changes data, check what the later ones count on.
class StrictProbes : public CatalogFixture {
protected:
    // Runs the probes in order on the fixture's session.
    template <size_t N>
    void ExpectAnswers(const Probe (&probes)[N]) {
        // The parameter is a reference to the array, not a pointer, so N is deduced from the
        // caller's initialiser and the range loop knows where the table ends. A new probe needs no
        // count to be updated.
        for (const Probe& p : probes) {
            // Adds the statement to any failure reported in this pass of the loop. Without it a
            // failure would give just a line in this shared loop and not tell which probe it came
            // from.
            SCOPED_TRACE(p.sql);
            tsql::Outcome o = session_->Execute(p.sql);
            if (p.error == 0) {
                // A fatal check, unlike those for refusals: on failure it returns from
                // ExpectAnswers, and the rest of the table is not run. Later probes may count on
                // what this statement should have changed, so their answers would mean little. The
                // server's number and text are printed to show why the statement was refused.
                ASSERT_TRUE(o.ok) << o.errorNumber << " " << o.message;
                // The order of the rows counts as well as their content, which is why probes that
                // return several rows mostly carry an ORDER BY.
                EXPECT_EQ(RowsOf(o), p.rows);
            } else {
                // Non-fatal checks: a wrong number or text is reported and the table goes on. A
                // refused statement is expected to leave the data alone, and several later probes
                // depend on that.
                EXPECT_FALSE(o.ok);
                EXPECT_EQ(o.errorNumber, p.error) << o.message;
                EXPECT_EQ(o.message, p.message);
            }
        }
    }

    // GoogleTest calls this before each test of the fixture. The base SetUp has to come first,
    // because the statements here need its session, and MakeSites provides the Site table that
    // most probes read. CREATE TABLE refuses a name that is already there (2714), so this counts
    // on a catalog without these tables.
    void SetUp() override {
        CatalogFixture::SetUp();
        MakeSites();
        // Has a row for site 1, a row with a null for site 3 and no row for site 2. That separates
        // the two joins: the plain comma join gives 1|2 and 3|NULL, while *= also gives 2|NULL.
        // The null of site 3 is a stored value, the one of site 2 comes from the outer join.
        Run("CREATE TABLE SiteVisibility (P_Site int NULL, P_CanSeeSite int NULL)");
        Run("INSERT INTO SiteVisibility (P_Site, P_CanSeeSite) VALUES(1, 2)");
        // The null in parentheses is itself part of the test: the engine has to take (null) as a
        // value in a VALUES list, as it does in a comparison.
        Run("INSERT INTO SiteVisibility (P_Site, P_CanSeeSite) VALUES(3, (null))");
        // Every whole type, a short char, a float.
        Run("CREATE TABLE Nums (K int NOT NULL, Tiny tinyint NULL, Small smallint NULL, Whole int NULL, Code char (5) NULL, "
            "Amount float NULL, Bits varbinary (4) NULL)");
        // The ordinary row: small values that fit every whole type, and a Code that reads as a
        // number, so Code + 1 gives 13. Bits is not named in either INSERT and stays null, which
        // refusalsOfBinaryTruncation counts on.
        Run("INSERT INTO Nums (K, Tiny, Small, Whole, Code, Amount) VALUES(1, 1, 1, 1, '12', 1.5)");
        // The row at the edges. Whole is the largest int, so Whole + 1 overflows and it fits
        // neither tinyint nor smallint. Amount is 0, so 1 / Amount divides by zero. Code has a
        // leading blank and must still convert to 7; otherwise WHERE Code = 12, which converts the
        // column, would fail on this row.
        Run("INSERT INTO Nums (K, Tiny, Small, Whole, Code, Amount) VALUES(2, 2, 2, 2147483647, ' 7', 0)");
        // Stays without rows. Comparing Whole with 'abc', or setting Code to ten characters, would
        // be refused for a row, but here there is none to convert or store, so both statements
        // succeed. This pins down that such errors arise row by row and not when the statement is
        // read.
        Run("CREATE TABLE Empty (Whole int NULL, Code char (5) NULL)");
    }
};

// The probes run from top to bottom on one set of tables, and some work only where they stand.
// Site 2 has no opening date until a probe sets it to '', which is stored as 01/01/1900; the IS
// NULL, COALESCE and ISNULL probes on that date come before it. After it, Opened > '' still gives
// sites 1 and 3, because site 2 now equals the limit and is not above it.
TEST_F(StrictProbes, eachProbeGetsSqlServersAnswer) {
    // Nums must still have two rows when the UPDATE for K = 99 counts them, which also shows that
    // the refused INSERTs before it stored nothing. Just after, '12345   ' is stored as K = 3: it
    // is eight characters long, but the extra ones are trailing blanks, so it fits char(5), while
    // '123456' does not. Likewise, QUOTED_IDENTIFIER is turned off and then on again, and the
    // later probe with "x" needs it on: it expects an unknown column, not a text.
    const Probe probes[] = {
        // ---- what every select of the client does
        {"Select  SiteName  FROM Site  WHERE  UniqueId = 2 ", {"O'Neil Hall"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName = 'NORTH CLINIC   '", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Id = 'north' ", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE 'o''n%'", {"2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE '[nw]%' ORDER BY UniqueId DESC", {"3", "1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE 'north!%' ESCAPE '!'", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId IN (1, 3) ORDER BY 1", {"1", "3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId NOT BETWEEN 2 AND 3", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened IS NULL ", {"2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened is not null ORDER BY UniqueId", {"1", "3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened = NULL", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened <> (null)", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened > '01/01/2000' ", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened BETWEEN '12/31/1999 00:00:00' AND '1/2/2003 4:05:06' ORDER BY UniqueId",
         {"1", "3"}, 0, ""},
        {"SELECT COUNT(UniqueId) 'UniqueId' FROM Site", {"3"}, 0, ""},
        {"Select AVG ( UniqueId) 'UniqueId' FROM Site", {"2"}, 0, ""},
        {" SELECT SUM(UniqueId), COUNT(UniqueId)  FROM Site  WHERE  VisibilityFlag > 0 ", {"5|2"}, 0, ""},
        {"SELECT VisibilityFlag, COUNT(*) FROM Site GROUP BY VisibilityFlag HAVING COUNT(*) > 0 ORDER BY VisibilityFlag",
         {"0|1", "1|1", "2|1"}, 0, ""},
        {"SELECT VisibilityFlag + 1 FROM Site GROUP BY VisibilityFlag + 1 ORDER BY VisibilityFlag + 1", {"1", "2", "3"}, 0, ""},
        {"SELECT DISTINCT VisibilityFlag * 0 FROM Site", {"0"}, 0, ""},
        {"SELECT DISTINCT VisibilityFlag FROM Site ORDER BY VisibilityFlag DESC", {"2", "1", "0"}, 0, ""},
        {"SELECT TOP 2 UniqueId FROM Site ORDER BY UniqueId DESC", {"3", "2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE ((VisibilityFlag & 2) = 2)", {"3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId = (SELECT MAX(UniqueId) FROM Site)", {"3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId IN (SELECT TOP 1 UniqueId FROM Site ORDER BY UniqueId)", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site S WHERE EXISTS (SELECT * FROM Site T WHERE T.UniqueId = S.UniqueId + 1) ORDER BY 1",
         {"1", "2"}, 0, ""},
        {"SELECT datalength(SiteName) FROM Site WHERE UniqueId = 1", {"12"}, 0, ""},
        {"SELECT SiteName FROM Site WHERE UniqueId = 1 UNION SELECT SiteName FROM Site WHERE UniqueId = 3 ORDER BY SiteName",
         {"North Clinic", "west wing"}, 0, ""},
        {"SELECT [SiteName] FROM SonvOnline..Site WHERE \"UniqueId\" = 3 -- comment", {"west wing"}, 0, ""},
        {"SELECT SiteName FROM SonvOnline.dbo.Site /* block */ WHERE UniqueId = 3", {"west wing"}, 0, ""},
        {"SELECT SiteName + '!' FROM Site WHERE UniqueId = 3", {"west wing!"}, 0, ""},
        {"SELECT UPPER(SiteName), RTRIM('x  ') + 'y' FROM Site WHERE UniqueId = 3", {"WEST WING|xy"}, 0, ""},
        {"SELECT - -5, 1 - -1, -(-2), 7 % 4, 7 / 2, ~0 FROM Site WHERE UniqueId = 1", {"5|2|2|3|3|-1"}, 0, ""},
        // Joins in the WHERE clause, and the old outer join.
        {"Select  B.UniqueId , C.P_CanSeeSite   FROM Site B,SiteVisibility C   WHERE  B.UniqueId = C.P_Site ORDER BY 1",
         {"1|2", "3|NULL"}, 0, ""},
        {"SELECT B.UniqueId, C.P_CanSeeSite FROM Site B, SiteVisibility C WHERE B.UniqueId *= C.P_Site ORDER BY B.UniqueId",
         {"1|2", "2|NULL", "3|NULL"}, 0, ""},
        // Table hints, old and new, and query hints.
        {"SELECT Id FROM Site WITH (NOLOCK) WHERE UniqueId = 1", {"                    NORTH"}, 0, ""},
        {"SELECT B.UniqueId FROM Site B (FASTFIRSTROW, NOLOCK) WHERE B.UniqueId = 1", {"1"}, 0, ""},
        {"SELECT B.UniqueId FROM Site B WITH (NOLOCK INDEX(0)), SiteVisibility C (NOLOCK) WHERE B.UniqueId = C.P_Site "
         "AND C.P_CanSeeSite = 2",
         {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site HOLDLOCK WHERE UniqueId = 1", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 OPTION (FAST 1, MAXDOP 1)", {"1"}, 0, ""},
        {"UPDATE Site SET Notes = 'n' WHERE UniqueId = 1 OPTION (FAST 1) SELECT COUNT(*) FROM Site WHERE Notes LIKE 'n'",
         {"1"}, 0, ""},
        // Functions that exist.
        {"SELECT COALESCE(Opened, '01/01/2000'), COALESCE(NULL, SiteName) FROM Site WHERE UniqueId = 2",
         {"D36524/0|O'Neil Hall"}, 0, ""},
        {"SELECT ISNULL(SiteName, 0), ISNULL(Opened, ''), ISNULL(Notes, 'none') FROM Site WHERE UniqueId = 2",
         {"O'Neil Hall|D0/0|none"}, 0, ""},
        {"SELECT CONVERT(int, Code) + 1, CONVERT(char(3), SiteName), CAST(Small AS varchar(5)) + '!' FROM Nums, Site "
         "WHERE K = 1 AND UniqueId = 1",
         {"13|Nor|1!"}, 0, ""},
        {"SELECT CONVERT(varchar(10), Opened, 101), CONVERT(char(8), Opened, 112) FROM Site WHERE UniqueId = 1",
         {"01/02/2003|20030102"}, 0, ""},
        // Literals SQL Server reads.
        {"SELECT UniqueId FROM Site WHERE SiteName = N'west wing'", {"3"}, 0, ""},
        {"SELECT datalength(0x0102), datalength(0x) FROM Site WHERE UniqueId = 1", {"2|0"}, 0, ""},
        {"UPDATE Site SET Opened = '' WHERE UniqueId = 2 SELECT UniqueId FROM Site WHERE Opened = '01/01/1900'", {"2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened > '' ORDER BY 1", {"1", "3"}, 0, ""},
        {"SET QUOTED_IDENTIFIER OFF SELECT UniqueId FROM Site WHERE SiteName = \"west wing\"", {"3"}, 0, ""},
        {"SET QUOTED_IDENTIFIER ON SELECT \"UniqueId\" FROM Site WHERE UniqueId = 2", {"2"}, 0, ""},
        // The alias forms: name = expression, expression AS name, a text.
        {"SELECT Id = UniqueId, 'Flag' = VisibilityFlag FROM Site WHERE UniqueId = 3 ORDER BY Id", {"3|2"}, 0, ""},
        {"SELECT Id = UniqueId FROM Site WHERE UniqueId = 3", {"3"}, 0, ""},
        // Text and numbers convert by the server's precedence.
        {"SELECT Code + 1, '2' + 1, Whole + '3' FROM Nums WHERE K = 1", {"13|3|4"}, 0, ""},
        {"SELECT K FROM Nums WHERE Whole = '2147483647'", {"2"}, 0, ""},
        {"SELECT K FROM Nums WHERE Code = 12", {"1"}, 0, ""},
        {"SELECT K FROM Nums WHERE Amount = '1.5'", {"1"}, 0, ""},
        // ---- reserved words, as the server's version has them
        {"SELECT UniqueId file FROM Site", {}, 156, "Incorrect syntax near the keyword 'file'."},
        {"SELECT UniqueId FROM Site user", {}, 156, "Incorrect syntax near the keyword 'user'."},
        {"SELECT Id AS Percent FROM Site", {}, 156, "Incorrect syntax near the keyword 'Percent'."},
        {"SELECT Id plan FROM Site", {}, 156, "Incorrect syntax near the keyword 'plan'."},
        {"CREATE TABLE T2 (current int)", {}, 156, "Incorrect syntax near the keyword 'current'."},
        {"SELECT Id FROM Site view WHERE UniqueId = 1", {}, 156, "Incorrect syntax near the keyword 'view'."},
        {"SELECT [file] = UniqueId FROM Site WHERE UniqueId = 1", {"1"}, 0, ""},
        // ---- grouping and ordering
        {"SELECT UniqueId, COUNT(*) FROM Site", {}, 8118,
         "Column 'Site.UniqueId' is invalid in the select list because it is not contained in an aggregate function and "
         "there is no GROUP BY clause."},
        {"SELECT S.Id, MAX(UniqueId) FROM Site S", {}, 8118,
         "Column 'S.Id' is invalid in the select list because it is not contained in an aggregate function and there is "
         "no GROUP BY clause."},
        {"SELECT VisibilityFlag, SiteName FROM Site GROUP BY VisibilityFlag", {}, 8120,
         "Column 'Site.SiteName' is invalid in the select list because it is not contained in either an aggregate "
         "function or the GROUP BY clause."},
        {"SELECT * FROM Site GROUP BY UniqueId", {}, 8120,
         "Column 'Site.Id' is invalid in the select list because it is not contained in either an aggregate function or "
         "the GROUP BY clause."},
        {"SELECT COUNT(*) FROM Site HAVING UniqueId > 1", {}, 8119,
         "Column 'Site.UniqueId' is invalid in the HAVING clause because it is not contained in an aggregate function and "
         "there is no GROUP BY clause."},
        {"SELECT DISTINCT SiteName FROM Site ORDER BY UniqueId", {}, 145,
         "ORDER BY items must appear in the select list if SELECT DISTINCT is specified."},
        {"SELECT UniqueId FROM Site WHERE UniqueId IN (SELECT UniqueId FROM Site ORDER BY UniqueId)", {}, 1033,
         "The ORDER BY clause is invalid in views, inline functions, derived tables, and subqueries, unless TOP is also "
         "specified."},
        {"SELECT COUNT(*) FROM Site ORDER BY UniqueId", {}, 8126,
         "Column \"Site.UniqueId\" is invalid in the ORDER BY clause because it is not contained in an aggregate function "
         "and there is no GROUP BY clause."},
        {"SELECT VisibilityFlag, COUNT(*) FROM Site GROUP BY VisibilityFlag ORDER BY UniqueId", {}, 8127,
         "Column \"Site.UniqueId\" is invalid in the ORDER BY clause because it is not contained in either an aggregate "
         "function or the GROUP BY clause."},
        {"SELECT UniqueId FROM Site WHERE COUNT(*) > 1", {}, 147,
         "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a "
         "select list, and the column being aggregated is an outer reference."},
        {"SELECT COUNT(*) FROM Site GROUP BY COUNT(*)", {}, 144,
         "Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause."},
        {"SELECT SUM(SiteName) FROM Site", {}, 409,
         "The sum or average aggregate operation cannot take a char data type as an argument."},
        // ---- conversions and arithmetic, as rows are compared or stored
        {"SELECT K FROM Nums WHERE Whole = 'abc'", {}, 245,
         "Syntax error converting the varchar value 'abc' to a column of data type int."},
        {"SELECT UniqueId FROM Site WHERE UniqueId = RTRIM(SiteName)", {}, 245,
         "Syntax error converting the varchar value 'North Clinic' to a column of data type int."},
        {"SELECT Whole FROM Empty WHERE Whole = 'abc'", {}, 0, ""},
        {"SELECT 'abc' + 1 FROM Nums WHERE K = 1", {}, 245,
         "Syntax error converting the varchar value 'abc' to a column of data type int."},
        {"SELECT K / 0 FROM Nums", {}, 8134, "Divide by zero error encountered."},
        {"SELECT K FROM Nums WHERE 1 / Amount > 0", {}, 8134, "Divide by zero error encountered."},
        {"SELECT K % (K - 1) FROM Nums WHERE K = 1", {}, 8134, "Divide by zero error encountered."},
        {"SELECT Whole + 1 FROM Nums WHERE K = 2", {}, 8115, "Arithmetic overflow error converting expression to data type int."},
        {"SELECT Whole * 2 FROM Nums WHERE K = 2", {}, 8115, "Arithmetic overflow error converting expression to data type int."},
        {"INSERT INTO Nums (K, Tiny) VALUES(3, 256)", {}, 220, "Arithmetic overflow error for data type tinyint, value = 256."},
        {"INSERT INTO Nums (K, Tiny) VALUES(3, -1)", {}, 220, "Arithmetic overflow error for data type tinyint, value = -1."},
        {"INSERT INTO Nums (K, Small) VALUES(3, 40000)", {}, 220, "Arithmetic overflow error for data type smallint, value = 40000."},
        {"INSERT INTO Nums (K, Whole) VALUES(3, 3000000000)", {}, 8115, "Arithmetic overflow error converting numeric to data type int."},
        {"UPDATE Nums SET Tiny = Whole WHERE K = 2", {}, 220,
         "Arithmetic overflow error for data type tinyint, value = 2147483647."},
        {"UPDATE Nums SET Tiny = 300 WHERE K = 99 SELECT COUNT(*) FROM Nums", {"2"}, 0, ""},
        {"INSERT INTO Nums (K, Whole) VALUES(3, 'abc')", {}, 245,
         "Syntax error converting the varchar value 'abc' to a column of data type int."},
        {"INSERT INTO Nums (K, Code) VALUES(3, '123456')", {}, 8152, "String or binary data would be truncated."},
        {"INSERT INTO Nums (K, Code) VALUES(3, '12345   ') SELECT K FROM Nums WHERE Code = '12345'", {"3"}, 0, ""},
        {"UPDATE Nums SET Code = Code + 'abcd' WHERE K = 1", {}, 8152, "String or binary data would be truncated."},
        {"INSERT INTO Nums (K, Code) SELECT 4, SiteName FROM Site WHERE UniqueId = 1", {}, 8152,
         "String or binary data would be truncated."},
        {"UPDATE Empty SET Code = '1234567890'", {}, 0, ""},
        {"SELECT 123456789012345678901234567890123456789 FROM Site", {}, 1007,
         "The number '123456789012345678901234567890123456789' is out of the range for numeric representation (maximum "
         "precision 38)."},
        {"SELECT CONVERT(int, RTRIM(SiteName)) FROM Site WHERE UniqueId = 1", {}, 245,
         "Syntax error converting the varchar value 'North Clinic' to a column of data type int."},
        {"SELECT CONVERT(widget, 1) FROM Site", {}, 243, "Type widget is not a defined system type."},
        {"SELECT COALESCE(UniqueId) FROM Site", {}, 189, "The coalesce function requires 2 to 254 arguments."},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE 'x' ESCAPE 'ab'", {}, 506,
         "The invalid escape character \"ab\" was specified in a LIKE predicate."},
        // ---- forms read as SQL Server reads them
        {"SELECT UniqueId FROM Site WHERE UniqueId", {}, 4145,
         "An expression of non-boolean type specified in a context where a condition is expected, near 'UniqueId'."},
        {"SELECT UniqueId FROM Site WHERE VisibilityFlag & 2 ORDER BY 1", {}, 4145,
         "An expression of non-boolean type specified in a context where a condition is expected, near 'ORDER'."},
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 AND SiteName", {}, 4145,
         "An expression of non-boolean type specified in a context where a condition is expected, near 'SiteName'."},
        {"SELECT UniqueId > 1 FROM Site", {}, 102, "Incorrect syntax near '>'."},
        {"SELECT UniqueId FROM Site WITH (BOGUS)", {}, 321, "BOGUS is not a recognized table hints option."},
        {"SELECT UniqueId FROM Site OPTION (BOGUS 1)", {}, 102, "Incorrect syntax near 'BOGUS'."},
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 ` 2", {}, 102, "Incorrect syntax near '`'."},
        {"SELECT UniqueId FROM Site /* open", {}, 113, "Missing end comment mark '*/'."},
        {"SELECT [UniqueId FROM Site", {}, 105, "Unclosed quotation mark before the character string 'UniqueId FROM Site'."},
        {"SELECT UniqueId FROM Site WHERE SiteName = 'open", {}, 105, "Unclosed quotation mark before the character string 'open'."},
        // ---- the server's other errors
        {"SELECT Nope FROM Site", {}, 207, "Invalid column name 'Nope'."},
        {"SELECT * FROM Missing", {}, 208, "Invalid object name 'Missing'."},
        {"SELECT X.SiteName FROM Site", {}, 107, "The column prefix 'X' does not match with a table name or alias name used in the query."},
        {"SELECT UniqueId FROM Site A, Site B", {}, 209, "Ambiguous column name 'UniqueId'."},
        {"SELECT UniqueId FROM Site, Site", {}, 1013,
         "Tables or functions 'Site' and 'Site' have the same exposed names. Use correlation names to distinguish them."},
        {"SELECT UniqueId FROM Site WHERE Opened = '(null)'", {}, 241, "Syntax error converting datetime from character string."},
        {"SELECT UniqueId FROM Site WHERE Opened > '13/45/2003'", {}, 241, "Syntax error converting datetime from character string."},
        {"SELECT UniqueId FROM Site WHERE UniqueId = = 1", {}, 102, "Incorrect syntax near '='."},
        {"SELECT UniqueId FROM Site WHERE", {}, 170, "Incorrect syntax near 'WHERE'."},
        {"SELECT Frobnicate(UniqueId) FROM Site", {}, 195, "'Frobnicate' is not a recognized function name."},
        {"SELECT @x", {}, 137, "Must declare the variable '@x'."},
        {"INSERT INTO Site (UniqueId, Id, VisibilityFlag) VALUES(9, 'x', 0)", {}, 544,
         "Cannot insert explicit value for identity column in table 'Site' when IDENTITY_INSERT is set to OFF."},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES('x')", {}, 213,
         "Insert Error: Column name or number of supplied values does not match table definition."},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES(NULL, 0)", {}, 515,
         "Cannot insert the value NULL into column 'Id', table 'Site'; column does not allow nulls. INSERT fails."},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES('123456789012345678901234567890', 0)", {}, 8152,
         "String or binary data would be truncated."},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES(Id, 0)", {}, 128,
         "The name 'Id' is not permitted in this context. Only constants, expressions, or variables allowed here. Column "
         "names are not permitted."},
        {"UPDATE Site SET UniqueId = 5", {}, 8102, "Cannot update identity column 'UniqueId'."},
        {"DROP TABLE Nothing", {}, 3701, "Cannot drop the table 'Nothing', because it does not exist in the system catalog."},
        {"CREATE TABLE Site (a int)", {}, 2714, "There is already an object named 'Site' in the database."},
        {"CREATE TABLE T2 (a widget)", {}, 2715, "Column or parameter #1: Cannot find data type widget."},
        {"COMMIT TRAN", {}, 3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
        {"SELECT DateAdd(fortnight, 1, Opened) FROM Site", {}, 155, "'fortnight' is not a recognized DATEADD option."},
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 OR SiteName *= 'x'", {}, 301,
         "Query contains an outer-join request that is not permitted."},
        {"SELECT UniqueId FROM Site; EXEC sp_who", {}, 2812, "Could not find stored procedure 'sp_who'."},
        {"SELECT UniqueId FROM Site; DROP DATABASE SonvOnline", {}, 156, "Incorrect syntax near the keyword 'DATABASE'."},
        {"SELECT SiteName FROM Site WHERE SiteName = 'x'; attach database '/tmp/x' as y", {}, 102, "Incorrect syntax near 'attach'."},
        {"SELECT UniqueId FROM Site WHERE SiteName = \"x\"", {}, 207, "Invalid column name 'x'."},
        // ---- forms SQL Server takes that the test server does not (README)
        {"SELECT A.UniqueId FROM Site A LEFT JOIN Site B ON A.UniqueId = B.UniqueId", {}, 50000,
         "The test server takes joins written in the WHERE clause only."},
        {"UPDATE Site SET SiteName = 'x' FROM Site", {}, 50000, "UPDATE with a FROM list is not supported by the test server."},
        {"SELECT UniqueId FROM [Other Server].x.y.Site", {}, 50000, "Names of other servers are not supported: 'Other Server.x.y.Site'."},
    };
    // Must stay the last step of the test: a fatal failure inside the helper returns from the
    // helper alone, and statements placed after this call would still run.
    ExpectAnswers(probes);
}

// SQL Server's keys: a duplicate names the constraint (2627) or the unique
// index (2601) it breaks, NULL is one value of a key, and a foreign key
// refuses a child without its parent and a parent taken from under its
// children (547), in both directions of UPDATE too.
TEST_F(StrictProbes, keysRefuseAsSqlServersDo) {
    // Ward has three kinds of key at once: a primary key on Code, a unique constraint on Name and
    // a plain unique index on Badge. Name and Badge allow nulls, so the rule that a null counts as
    // one value can be tried on both. Code does not, as a primary key requires.
    Run("CREATE TABLE Ward (Code char (5) NOT NULL, Name varchar (20) NULL, Badge int NULL)");
    // The table is named with its database and an empty owner, while the foreign key below refers
    // to dbo.Ward. Both have to resolve to the same table as the bare name.
    Run("ALTER TABLE SonvOnline..Ward ADD CONSTRAINT PK_Ward PRIMARY KEY CLUSTERED (Code)");
    Run("ALTER TABLE SonvOnline..Ward ADD CONSTRAINT UQ_WardName UNIQUE NONCLUSTERED (Name)");
    // An index and not a constraint, which shows in three answers below: a duplicate gives 2601
    // instead of 2627, DROP CONSTRAINT refuses its name with 3728, and yet a foreign key may refer
    // to Badge. The last follows from FK_Bed_Badge failing on its rows (547) and not for want of a
    // key (1776).
    Run("CREATE UNIQUE INDEX WardBadge ON Ward (Badge)");
    Run("CREATE TABLE Bed (Ward char (5) NULL, Num int NOT NULL)");
    // Bed.Ward allows nulls, and a bed with a null ward needs no parent. Comparison ignores case,
    // so a bed in 'a' has the ward 'A' as its parent.
    Run("ALTER TABLE SonvOnline..Bed ADD CONSTRAINT FK_Bed_Ward FOREIGN KEY ( Ward ) REFERENCES dbo.Ward ( Code )");
    // A key of two columns, for two rules a single column can't show. Its violations are reported
    // as a TABLE constraint without a column name, where the one-column key says COLUMN and names
    // it. And a foreign key on Num alone is refused with 1776, since Num is just a part of the
    // key.
    Run("CREATE TABLE Room (Wing char (2) NOT NULL, Num int NOT NULL, CONSTRAINT PK_Room PRIMARY KEY (Wing, Num))");
    Run("CREATE TABLE Visit (Wing char (2) NULL, Num int NULL)");
    // With two columns, one null is enough to leave the row unchecked: ('N', NULL) is accepted,
    // while ('N', 2) is refused because no such room exists.
    Run("ALTER TABLE Visit ADD CONSTRAINT FK_Visit_Room FOREIGN KEY (Wing, Num) REFERENCES Room (Wing, Num)");
    // The parent rows must go in before the bed, whose foreign key is already in force.
    Run("INSERT INTO Ward (Code, Name, Badge) VALUES('A', 'East', 1)");
    Run("INSERT INTO Bed (Ward, Num) VALUES('A', 1)");
    Run("INSERT INTO Room (Wing, Num) VALUES('N', 1)");
    // The probes build on each other. Ward B, with null Name and Badge, is accepted once; it then
    // makes a second null fail in each of the two columns and makes the change from A to B a
    // duplicate. Changing 'A' to 'a' succeeds although beds refer to it, because the two are equal
    // as keys. FK_Bed_Badge is refused since beds 2 and 3 have no ward with that badge. The last
    // probes must stay in order: foreign key, parent row, table, and then a bed in ward 'Z' that
    // nothing checks any more.
    const Probe probes[] = {
        {"INSERT INTO Ward (Code, Name) VALUES('a  ', 'West')", {}, 2627,
         "Violation of PRIMARY KEY constraint 'PK_Ward'. Cannot insert duplicate key in object 'Ward'."},
        {"INSERT INTO Ward (Code, Name) VALUES('B', 'EAST')", {}, 2627,
         "Violation of UNIQUE KEY constraint 'UQ_WardName'. Cannot insert duplicate key in object 'Ward'."},
        {"INSERT INTO Ward (Code, Name, Badge) VALUES('B', 'West', 1)", {}, 2601,
         "Cannot insert duplicate key row in object 'Ward' with unique index 'WardBadge'."},
        {"INSERT INTO Ward (Code, Name, Badge) VALUES('B', NULL, NULL)", {}, 0, ""},
        {"INSERT INTO Ward (Code, Name, Badge) VALUES('C', NULL, 2)", {}, 2627,
         "Violation of UNIQUE KEY constraint 'UQ_WardName'. Cannot insert duplicate key in object 'Ward'."},
        {"INSERT INTO Ward (Code, Name, Badge) VALUES('C', 'North', NULL)", {}, 2601,
         "Cannot insert duplicate key row in object 'Ward' with unique index 'WardBadge'."},
        {"UPDATE Ward SET Code = 'B' WHERE Code = 'A'", {}, 2627,
         "Violation of PRIMARY KEY constraint 'PK_Ward'. Cannot insert duplicate key in object 'Ward'."},
        {"INSERT INTO Bed (Ward, Num) VALUES('Z', 2)", {}, 547,
         "INSERT statement conflicted with COLUMN FOREIGN KEY constraint 'FK_Bed_Ward'. The conflict occurred in database "
         "'SonvOnline', table 'Ward', column 'Code'."},
        {"INSERT INTO Bed (Ward, Num) VALUES(NULL, 2)", {}, 0, ""},
        {"INSERT INTO Bed (Ward, Num) VALUES('a', 3)", {}, 0, ""},
        {"UPDATE Bed SET Ward = 'Z' WHERE Num = 1", {}, 547,
         "UPDATE statement conflicted with COLUMN FOREIGN KEY constraint 'FK_Bed_Ward'. The conflict occurred in database "
         "'SonvOnline', table 'Ward', column 'Code'."},
        {"DELETE FROM Ward WHERE Code = 'A'", {}, 547,
         "DELETE statement conflicted with COLUMN REFERENCE constraint 'FK_Bed_Ward'. The conflict occurred in database "
         "'SonvOnline', table 'Bed', column 'Ward'."},
        {"UPDATE Ward SET Code = 'Q' WHERE Code = 'A'", {}, 547,
         "UPDATE statement conflicted with COLUMN REFERENCE constraint 'FK_Bed_Ward'. The conflict occurred in database "
         "'SonvOnline', table 'Bed', column 'Ward'."},
        {"UPDATE Ward SET Code = 'a' WHERE Code = 'A'", {}, 0, ""},
        {"DELETE FROM Ward WHERE Code = 'B'", {}, 0, ""},
        {"SELECT Code FROM Ward", {"a"}, 0, ""},
        {"INSERT INTO Visit (Wing, Num) VALUES('N', 2)", {}, 547,
         "INSERT statement conflicted with TABLE FOREIGN KEY constraint 'FK_Visit_Room'. The conflict occurred in database "
         "'SonvOnline', table 'Room'."},
        {"INSERT INTO Visit (Wing, Num) VALUES('N', NULL)", {}, 0, ""},
        {"INSERT INTO Visit (Wing, Num) VALUES('n', 1)", {}, 0, ""},
        {"ALTER TABLE Bed ADD CONSTRAINT FK_Bed_Badge FOREIGN KEY (Num) REFERENCES Ward (Badge)", {}, 547,
         "ALTER TABLE statement conflicted with COLUMN FOREIGN KEY constraint 'FK_Bed_Badge'. The conflict occurred in "
         "database 'SonvOnline', table 'Ward', column 'Badge'."},
        {"ALTER TABLE Bed ADD CONSTRAINT FK_Bed_Self FOREIGN KEY (Ward) REFERENCES Bed (Ward)", {}, 1776,
         "There are no primary or candidate keys in the referenced table 'Bed' that match the referencing column list in "
         "the foreign key 'FK_Bed_Self'."},
        {"ALTER TABLE Visit ADD CONSTRAINT FK_Visit_Num FOREIGN KEY (Num) REFERENCES Room (Num)", {}, 1776,
         "There are no primary or candidate keys in the referenced table 'Room' that match the referencing column list in "
         "the foreign key 'FK_Visit_Num'."},
        {"ALTER TABLE Ward ADD CONSTRAINT PK_Other PRIMARY KEY (Name)", {}, 8111,
         "Cannot define PRIMARY KEY constraint on nullable column in table 'Ward'."},
        {"CREATE TABLE Shift (Id int NULL PRIMARY KEY)", {}, 8111,
         "Cannot define PRIMARY KEY constraint on nullable column in table 'Shift'."},
        {"DROP TABLE Ward", {}, 3726, "Could not drop object 'Ward' because it is referenced by a FOREIGN KEY constraint."},
        {"ALTER TABLE Ward DROP CONSTRAINT PK_Ward", {}, 3725,
         "The constraint 'PK_Ward' is being referenced by table 'Bed', foreign key constraint 'FK_Bed_Ward'."},
        {"ALTER TABLE Ward DROP CONSTRAINT WardBadge", {}, 3728, "'WardBadge' is not a constraint."},
        // Without its foreign key the parent goes, and then its table.
        {"ALTER TABLE Bed DROP CONSTRAINT FK_Bed_Ward", {}, 0, ""},
        {"DELETE FROM Ward WHERE Code = 'A'", {}, 0, ""},
        {"DROP TABLE Ward", {}, 0, ""},
        {"INSERT INTO Bed (Ward, Num) VALUES('Z', 4)", {}, 0, ""},
    };
    // Wards named C are refused both times, so after the deletion of B the SELECT in the table
    // finds the single row 'a'.
    ExpectAnswers(probes);
}

// A key without a name gets one as SQL Server names it (PK__table__hex),
// lists it in sysobjects and names it when it is broken; the primary key's
// columns allow no nulls; the table's keys go with the table.
TEST_F(StrictProbes, keysWithoutANameAreNamedAndHold) {
    // Declares keys in both places the syntax allows: after a column, for Id and Label, and as an
    // item of its own, for Slot with Label. None has a name, and Id is not declared NOT NULL, so
    // both the names and the ban on nulls must come from the engine.
    Run("CREATE TABLE Shift (Id int PRIMARY KEY, Label char (3) UNIQUE, Slot int, UNIQUE (Slot, Label))");
    // The names can't be written down beforehand because of their hex digits, so they are read
    // from the catalog. Sorting by name puts the PK name ahead of the two UQ names, and the
    // indexes used below rely on that order.
    const std::vector<std::string> names =
        Rows("SELECT name FROM sysobjects WHERE type = 'K' AND name LIKE '%Shift%' ORDER BY name");
    // Fatal, because names[0] to names[2] are read below and would lie outside a shorter list.
    ASSERT_EQ(names.size(), 3u);
    // "<prefix>__Shift__" and eight upper-case hex digits.
    auto named = [](const std::string& name, const std::string& prefix) {
        // For the prefix PK the head is "PK__Shift__", 11 characters, so a whole name has 19.
        const std::string head = prefix + "__Shift__";
        // The length is tested first, so exactly eight characters follow the head when the last
        // test runs. That test searches from the end of the head for a character that is not an
        // upper-case hex digit; npos means there is none. A lower-case digit fails it.
        return name.size() == head.size() + 8 && name.compare(0, head.size(), head) == 0 &&
               name.find_first_not_of("0123456789ABCDEF", head.size()) == std::string::npos;
    };
    EXPECT_TRUE(named(names[0], "PK")) << names[0];
    EXPECT_TRUE(named(names[1], "UQ")) << names[1];
    EXPECT_TRUE(named(names[2], "UQ")) << names[2];
    // Both unique keys belong to the same table and share the same head, so the hex digits alone
    // have to keep them apart.
    EXPECT_NE(names[1], names[2]);
    Run("INSERT INTO Shift (Id, Label, Slot) VALUES(1, 'day', 1)");
    // Repeats Id 1 but brings a new Label, and Slot is left null, so the primary key is the one
    // key it breaks. That makes the constraint named in the message certain.
    tsql::Outcome o = session_->Execute("INSERT INTO Shift (Id, Label) VALUES(1, 'eve')");
    EXPECT_EQ(o.errorNumber, 2627);
    // The message must carry the very name read from sysobjects, which ties the listed key to the
    // one that is enforced.
    EXPECT_EQ(o.message, "Violation of PRIMARY KEY constraint '" + names[0] + "'. Cannot insert duplicate key in object 'Shift'.");
    // Leaves out Id, which has no identity or default here, so it would be null. The answer is
    // 515, a null in a column that refuses it, and not a duplicate key.
    o = session_->Execute("INSERT INTO Shift (Label) VALUES('eve')");
    EXPECT_EQ(o.errorNumber, 515) << o.message;
    // The Id and the pair (2, 'DAY') are new, so just the key on Label can refuse this row: 'DAY'
    // equals the stored 'day' because case does not count.
    o = session_->Execute("INSERT INTO Shift (Id, Label, Slot) VALUES(2, 'DAY', 2)");
    EXPECT_EQ(o.errorNumber, 2627) << o.message;
    Run("INSERT INTO Shift (Id, Label, Slot) VALUES(2, 'eve', NULL)");
    // Breaks both unique keys, Label with 'eve' and the pair with (NULL, 'eve'), since nulls are
    // equal inside a key. Which of them is reported is left open, so the number alone is checked.
    o = session_->Execute("INSERT INTO Shift (Id, Label, Slot) VALUES(3, 'eve', NULL)");
    EXPECT_EQ(o.errorNumber, 2627) << o.message;
    Run("DROP TABLE Shift");
    // No filter on the type here, unlike the query above, so anything in the catalog with Shift in
    // its name would fail this check.
    EXPECT_TRUE(Rows("SELECT name FROM sysobjects WHERE name LIKE '%Shift%'").empty());
    // Uses the same table name again, this time with no unique key. If a key of the dropped table
    // had stayed behind, the second 'a' below would be refused.
    Run("CREATE TABLE Shift (Id int IDENTITY PRIMARY KEY, Label char (3) NULL)");
    Run("INSERT INTO Shift (Label) VALUES('a'); INSERT INTO Shift (Label) VALUES('a')");
    // The identity column numbers the rows 1 and 2. The parentheses around the vector are needed:
    // the preprocessor does not treat braces as grouping, so the comma between the two strings
    // would otherwise split the macro's arguments.
    EXPECT_EQ(Rows("SELECT Id FROM Shift ORDER BY Id"), (std::vector<std::string>{"1", "2"}));
}

// SQL Server's refusals of a column named twice, and TOP n PERCENT, which
// 7.0 takes: that share of the rows, rounded up.
TEST_F(StrictProbes, refusalsOfNamesTwiceAndTopPercent) {
    // Names match without regard to case, so K and k are the same column, and the message repeats
    // the second spelling. In an ORDER BY a different direction does not make a repeated column a
    // new one, and a repeated position counts like a repeated name. For the three sites, 50
    // percent is 1.5 rows and gives 2, and 34 percent is 1.02 and gives 2 as well, here sites 3
    // and 2. Zero percent is allowed and gives no rows, while 101 is refused.
    const Probe probes[] = {
        {"INSERT INTO Nums (K, Whole, k) VALUES(5, 6, 7)", {}, 264,
         "Column name 'k' appears more than once in the result column list."},
        {"SELECT UniqueId FROM Site ORDER BY UniqueId, UniqueId DESC", {}, 169,
         "A column has been specified more than once in the order by list. Columns in the order by list must be unique."},
        {"SELECT UniqueId, SiteName FROM Site ORDER BY 2, 2", {}, 169,
         "A column has been specified more than once in the order by list. Columns in the order by list must be unique."},
        {"SELECT TOP 50 PERCENT UniqueId FROM Site ORDER BY UniqueId", {"1", "2"}, 0, ""},
        {"SELECT TOP 100 PERCENT UniqueId FROM Site ORDER BY UniqueId DESC", {"3", "2", "1"}, 0, ""},
        {"SELECT TOP 0 PERCENT UniqueId FROM Site", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId IN (SELECT TOP 34 PERCENT UniqueId FROM Site ORDER BY UniqueId DESC) "
         "ORDER BY UniqueId",
         {"2", "3"}, 0, ""},
        {"SELECT TOP 101 PERCENT UniqueId FROM Site", {}, 1031, "Percent values must be between 0 and 100."},
    };
    ExpectAnswers(probes);
}

// text and image values: IS NULL and LIKE only, never compared (306),
// sorted (420) or made distinct, by DISTINCT or a UNION without ALL (8163).
TEST_F(StrictProbes, refusalsOfTextAndImageValues) {
    // Scan brings an image column, so that the refusals are tried on both types; Notes of Site is
    // the text column.
    Run("CREATE TABLE Scan (K int NOT NULL, Picture image NULL)");
    Run("INSERT INTO Scan (K, Picture) VALUES(1, 0x01)");
    // Site 1 gets a note and site 2 stays null. The probes that are accepted need both: LIKE finds
    // site 1, and the UNION ALL returns "seen" and then NULL.
    Run("UPDATE Site SET Notes = 'seen' WHERE UniqueId = 1");
    // Also the answer for GROUP BY, which has to compare values to form its groups. It is
    // therefore refused with 306, not with the DISTINCT error.
    const char* const compared =
        "The text, ntext, and image data types cannot be compared or sorted, except when using IS NULL or LIKE operator.";
    // Applies however the column is reached: by name, by its position in the select list, by an
    // alias, or after a UNION ALL.
    const char* const ordered = "The text, ntext, and image data types cannot be used in an ORDER BY clause.";
    // A UNION without ALL removes duplicates and so needs the same comparison as DISTINCT. One
    // such column on either side is enough, as the probe with SiteName first and Notes second
    // shows.
    const char* const distinct = "The text, ntext, or image data type cannot be selected as DISTINCT.";
    // The refusals depend on the type of the column and not on its content. Converted to varchar,
    // the same note can be compared, as the last probe does.
    const Probe probes[] = {
        {"SELECT UniqueId FROM Site WHERE Notes = 'seen'", {}, 306, compared},
        {"SELECT UniqueId FROM Site WHERE SiteName <> Notes", {}, 306, compared},
        {"SELECT UniqueId FROM Site WHERE Notes IN ('a', 'b')", {}, 306, compared},
        {"SELECT UniqueId FROM Site WHERE Notes NOT BETWEEN 'a' AND 'b'", {}, 306, compared},
        {"SELECT UniqueId FROM Site WHERE SiteName IN (SELECT Notes FROM Site)", {}, 306, compared},
        {"SELECT COUNT(*) FROM Site GROUP BY Notes", {}, 306, compared},
        {"SELECT K FROM Scan WHERE Picture = 0x01", {}, 306, compared},
        {"SELECT K FROM Scan GROUP BY K, Picture", {}, 306, compared},
        {"SELECT UniqueId FROM Site ORDER BY Notes", {}, 420, ordered},
        {"SELECT UniqueId, Notes FROM Site ORDER BY 2", {}, 420, ordered},
        {"SELECT Notes AS Remark FROM Site ORDER BY Remark", {}, 420, ordered},
        {"SELECT K FROM Scan ORDER BY K, Picture DESC", {}, 420, ordered},
        {"SELECT Notes FROM Site UNION ALL SELECT Notes FROM Site ORDER BY Notes", {}, 420, ordered},
        {"SELECT DISTINCT Notes FROM Site", {}, 8163, distinct},
        {"SELECT DISTINCT K, Picture FROM Scan", {}, 8163, distinct},
        {"SELECT SiteName, Notes FROM Site UNION SELECT SiteName, Notes FROM Site", {}, 8163, distinct},
        {"SELECT SiteName FROM Site UNION SELECT Notes FROM Site", {}, 8163, distinct},
        // What SQL Server takes of them.
        {"SELECT UniqueId FROM Site WHERE Notes LIKE 'se%' AND Notes IS NOT NULL", {"1"}, 0, ""},
        {"SELECT Notes FROM Site WHERE UniqueId = 1 UNION ALL SELECT Notes FROM Site WHERE UniqueId = 2", {"seen", "NULL"}, 0, ""},
        {"SELECT K FROM Scan WHERE Picture IS NOT NULL ORDER BY K", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE CONVERT(varchar(10), Notes) = 'seen'", {"1"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// A char value written as a date but outside the calendar (a day past its
// month's end, a year before 1753) is out of range (242); one not written
// as a date is malformed (241), as a literal and row by row.
TEST_F(StrictProbes, refusalsOfDatesOutOfRange) {
    // For a value that has the form of a date but names a day that can't be stored. 2003 is no
    // leap year, so '20030229' belongs here, while '02/29/2004' is accepted below.
    const char* const outOfRange =
        "The conversion of a char data type to a datetime data type resulted in an out-of-range datetime value.";
    // For a value that does not have the form of a date. '2003-02-28x' starts with a good date,
    // but the letter after it spoils the whole value.
    const char* const malformed = "Syntax error converting datetime from character string.";
    // The error is the same wherever the conversion takes place: in a comparison, in a stored
    // value or in CONVERT. The RTRIM around the text makes it an expression instead of a bare
    // literal. The last two probes try the ends of the range, 1753-01-01 and the last moment of
    // 9999, and find sites 1 and 3; site 2 has no date, so no comparison with it holds. They also
    // show that the refused UPDATE left the date of site 1 as it was.
    const Probe probes[] = {
        {"SELECT UniqueId FROM Site WHERE Opened > '02/30/2003'", {}, 242, outOfRange},
        {"SELECT UniqueId FROM Site WHERE Opened BETWEEN '1752-12-31' AND '01/01/2000'", {}, 242, outOfRange},
        {"INSERT INTO Site (Id, VisibilityFlag, Opened) VALUES('x', 0, '20030229')", {}, 242, outOfRange},
        {"UPDATE Site SET Opened = '12/31/1752 10:00' WHERE UniqueId = 1", {}, 242, outOfRange},
        {"SELECT CONVERT(datetime, RTRIM('04/31/2003')) FROM Site WHERE UniqueId = 1", {}, 242, outOfRange},
        {"SELECT UniqueId FROM Site WHERE Opened > '2003-02-28x'", {}, 241, malformed},
        {"SELECT CONVERT(datetime, RTRIM(SiteName)) FROM Site WHERE UniqueId = 1", {}, 241, malformed},
        {"SELECT UniqueId FROM Site WHERE Opened < '02/29/2004' AND Opened > '1753-01-01' ORDER BY 1", {"1", "3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened < '12/31/9999 23:59:59.997' ORDER BY 1", {"1", "3"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// GROUP BY terms name columns of the FROM list (164); an aggregate has no
// place in an UPDATE's SET list (157), a subquery's aggregate has.
TEST_F(StrictProbes, refusalsOfConstantGroupsAndAggregatesInSet) {
    // One constant term is enough for the refusal, even beside a real column, and so is a constant
    // sum such as 2 + 1. In particular, GROUP BY 1 is not read as a position, unlike ORDER BY 1.
    const char* const constantGroup = "GROUP BY expressions must refer to column names that appear in the select list.";
    const char* const aggregateSet = "An aggregate may not appear in the set list of an UPDATE statement.";
    // VisibilityFlag * 0 is accepted because it names a column, although its value is the same in
    // every row; the three sites then form one group with a count of 3. The last probe sets Whole
    // of row 1 to MAX(K), which is 2. Row 2 still having 2147483647 shows that the refused UPDATE
    // without a WHERE had stored nothing.
    const Probe probes[] = {
        {"SELECT COUNT(*) FROM Site GROUP BY 1", {}, 164, constantGroup},
        {"SELECT COUNT(*) FROM Site GROUP BY 'x'", {}, 164, constantGroup},
        {"SELECT VisibilityFlag, COUNT(*) FROM Site GROUP BY VisibilityFlag, 2 + 1", {}, 164, constantGroup},
        {"SELECT COUNT(*) FROM Site GROUP BY VisibilityFlag * 0", {"3"}, 0, ""},
        {"UPDATE Nums SET Whole = MAX(K)", {}, 157, aggregateSet},
        {"UPDATE Nums SET Whole = 1, Small = COUNT(*) + 1 WHERE K = 1", {}, 157, aggregateSet},
        {"UPDATE Nums SET Whole = (SELECT MAX(K) FROM Nums) WHERE K = 1 SELECT Whole FROM Nums ORDER BY K", {"2", "2147483647"},
         0, ""},
    };
    ExpectAnswers(probes);
}

// An ORDER BY name that two different items of the select list have is
// ambiguous (209); the same column twice is one column.
TEST_F(StrictProbes, refusalsOfAmbiguousOrderNames) {
    // The names are matched without regard to case, but the message gives the spelling of the
    // ORDER BY: Num and num clash, and NUM is reported. In a UNION the first SELECT names the
    // result columns, so its two columns called SiteName clash even though the second SELECT has
    // none doubled. UniqueId listed twice is the same column both times, so either one gives the
    // same order. An alias removes the clash, as Other does in the last probe.
    const Probe probes[] = {
        {"SELECT A.UniqueId, B.UniqueId FROM Site A, Site B WHERE A.UniqueId = B.UniqueId ORDER BY UniqueId", {}, 209,
         "Ambiguous column name 'UniqueId'."},
        {"SELECT UniqueId AS Num, VisibilityFlag AS num FROM Site ORDER BY NUM", {}, 209, "Ambiguous column name 'NUM'."},
        {"SELECT SiteName, UniqueId AS SiteName FROM Site UNION SELECT SiteName, UniqueId FROM Site ORDER BY SiteName", {},
         209, "Ambiguous column name 'SiteName'."},
        {"SELECT UniqueId, UniqueId FROM Site WHERE UniqueId < 3 ORDER BY UniqueId DESC", {"2|2", "1|1"}, 0, ""},
        {"SELECT A.UniqueId, B.UniqueId AS Other FROM Site A, Site B WHERE A.UniqueId = B.UniqueId + 1 ORDER BY Other",
         {"2|1", "3|2"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// Arithmetic past its type is refused: a float that would be infinite
// (8115, never stored), the absolute value of the smallest int (8115) and
// a DATEDIFF count past int (535).
TEST_F(StrictProbes, refusalsOfArithmeticPastItsType) {
    // The smallest int has no positive counterpart: ABS would need 2147483648, one more than int
    // holds. Whole + 1 is -2147483647, whose absolute value just fits.
    Run("INSERT INTO Nums (K, Whole, Amount) VALUES(3, -2147483648, 1e308)");
    // A second row with 1e308 for the SUM probe. One such value fits a float, but two add up to
    // 2e308, above the largest double of about 1.8e308.
    Run("INSERT INTO Nums (K, Whole, Amount) VALUES(4, 0, 1e308)");
    const char* const floatOverflow = "Arithmetic overflow error converting expression to data type float.";
    // The count itself must fit an int. From 1753-01-01 to the opening of site 3 are 90213 days,
    // or about 7.8 billion seconds, where an int ends at about 2.1 billion. Counting in days
    // avoids this: for site 1 the answer is 91311.
    const char* const dateOverflow = "Difference of two datetime columns caused overflow at runtime.";
    // Amount * Amount is refused in an UPDATE, and the SELECT a little further on must still read
    // 1e+308, so those two have to keep their order. A large value by itself is no error: 1.5 -
    // 1e308 is accepted and prints as -1e+308.
    const Probe probes[] = {
        {"SELECT Amount * 10 FROM Nums WHERE K = 3", {}, 8115, floatOverflow},
        {"SELECT Amount + Amount FROM Nums WHERE K = 3", {}, 8115, floatOverflow},
        {"SELECT K FROM Nums WHERE Amount / 1e-10 > 0", {}, 8115, floatOverflow},
        {"UPDATE Nums SET Amount = Amount * Amount WHERE K = 3", {}, 8115, floatOverflow},
        {"SELECT SUM(Amount) FROM Nums", {}, 8115, floatOverflow},
        {"SELECT Amount FROM Nums WHERE K = 3", {"1e+308"}, 0, ""},
        {"SELECT Amount * 2, Amount - 1e308 FROM Nums WHERE K = 1", {"3|-1e+308"}, 0, ""},
        {"SELECT ABS(Whole) FROM Nums WHERE K = 3", {}, 8115, "Arithmetic overflow error converting expression to data type int."},
        {"SELECT ABS(Whole + 1), ABS(-Amount) FROM Nums WHERE K = 3", {"2147483647|1e+308"}, 0, ""},
        {"SELECT DATEDIFF(ms, Opened, '01/01/2000') FROM Site WHERE UniqueId = 1", {}, 535, dateOverflow},
        {"SELECT DATEDIFF(second, '1753-01-01', Opened) FROM Site WHERE UniqueId = 3", {}, 535, dateOverflow},
        {"SELECT DATEDIFF(second, Opened, '01/02/2003 04:05:16'), DATEDIFF(day, '1753-01-01', Opened) FROM Site "
         "WHERE UniqueId = 1",
         {"10|91311"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// Bytes longer than a binary column are refused as each row is stored
// (8152), whether a constant or another column gives them.
TEST_F(StrictProbes, refusalsOfBinaryTruncation) {
    // Wide holds up to 8 bytes and Nums.Bits up to 4, so a value can be valid in the one column
    // and too long for the other.
    Run("CREATE TABLE Wide (B varbinary (8) NULL)");
    // Six bytes: they fit here and are two too many for Bits when the INSERT with a SELECT copies
    // them.
    Run("INSERT INTO Wide (B) VALUES(0x010203040506)");
    const char* const truncated = "String or binary data would be truncated.";
    // Five bytes are refused and four, the exact length of the column, are stored. The UPDATE for
    // K = 99 matches no row, so its five bytes are not refused, and the count of 2 shows that both
    // rows kept their null. The last probe copies the row K = 3 that the one before it stored, so
    // these two must stay together and in this order.
    const Probe probes[] = {
        {"INSERT INTO Nums (K, Bits) VALUES(3, 0x0102030405)", {}, 8152, truncated},
        {"UPDATE Nums SET Bits = 0x0102030405 WHERE K = 1", {}, 8152, truncated},
        {"INSERT INTO Nums (K, Bits) SELECT 5, B FROM Wide", {}, 8152, truncated},
        {"UPDATE Nums SET Bits = 0x0102030405 WHERE K = 99 SELECT COUNT(*) FROM Nums WHERE Bits IS NULL", {"2"}, 0, ""},
        {"INSERT INTO Nums (K, Bits) VALUES(3, 0x01020304) SELECT datalength(Bits) FROM Nums WHERE K = 3", {"4"}, 0, ""},
        {"INSERT INTO Wide (B) SELECT Bits FROM Nums WHERE K = 3 SELECT COUNT(*) FROM Wide", {"2"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// Values take SQL Server's types: a UNION column with numbers converts its
// char values (245 when one does not), ISNULL gives its first value's type
// and length, and a date-time converts to an int as its days since
// 1900-01-01, from noon on rounded up.
TEST_F(StrictProbes, refusalsOfConversionsByType) {
    // The order 1, 7, 12 shows that the Code values really became numbers, since as text '12'
    // would sort before '7'. The second probe has the char column first and still gives numbers,
    // so the first SELECT does not decide the type. ISNULL cuts 'abcdef' to the length of its
    // first argument: "ab" for char(2) and "abc" for varchar(3). Site 3 opened at midnight of day
    // 36523; at noon it converts to 36524, and 3 ms earlier still to 36523. Day 37621 is above
    // 32767 and so too large for a smallint.
    const Probe probes[] = {
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 UNION SELECT Code FROM Nums ORDER BY 1", {"1", "7", "12"}, 0, ""},
        {"SELECT Code FROM Nums UNION ALL SELECT UniqueId FROM Site WHERE UniqueId = 3 ORDER BY 1", {"3", "7", "12"}, 0, ""},
        {"SELECT UniqueId FROM Site UNION ALL SELECT RTRIM(SiteName) FROM Site", {}, 245,
         "Syntax error converting the varchar value 'North Clinic' to a column of data type int."},
        {"SELECT ISNULL(CONVERT(char(2), NULL), 'abcdef') FROM Site WHERE UniqueId = 1", {"ab"}, 0, ""},
        {"SELECT ISNULL(SiteName, 'x'), ISNULL(CONVERT(varchar(3), Notes), 'abcdef') FROM Site WHERE UniqueId = 2",
         {"O'Neil Hall|abc"}, 0, ""},
        {"SELECT CONVERT(int, Opened) FROM Site WHERE Opened IS NOT NULL ORDER BY UniqueId", {"37621", "36523"}, 0, ""},
        {"SELECT CONVERT(int, DateAdd(hour, 12, Opened)), CAST(DateAdd(ms, -3, DateAdd(hour, 12, Opened)) AS int) FROM Site "
         "WHERE UniqueId = 3",
         {"36524|36523"}, 0, ""},
        {"SELECT CONVERT(smallint, Opened) FROM Site WHERE UniqueId = 1", {}, 220,
         "Arithmetic overflow error for data type smallint, value = 37621."},
    };
    ExpectAnswers(probes);
}

// A number converted to numeric(p, s) is rounded to its scale; more whole
// digits than p - s are an overflow (8115) that names the value's type.
TEST_F(StrictProbes, refusalsOfNumericPrecision) {
    // Numeric(3,1) leaves two whole digits, and 123.45 needs three. Numeric(3,2) leaves one, and
    // 1.5 * 10 is 15. With numeric(4,1) the same 123.45 fits and becomes 123.5, so losing decimals
    // is no error. Halves round away from zero: 2.5 gives 3 and 1.5 gives 2. Without a scale,
    // decimal(2) keeps no decimals. The expected text of a whole result has no trailing zeros, so
    // a 1 converted to numeric(5,2) is "1".
    const Probe probes[] = {
        {"SELECT CONVERT(numeric(3,1), 123.45) FROM Site WHERE UniqueId = 1", {}, 8115,
         "Arithmetic overflow error converting numeric to data type numeric."},
        {"SELECT CONVERT(numeric(5,2), Whole) FROM Nums WHERE K = 2", {}, 8115,
         "Arithmetic overflow error converting int to data type numeric."},
        {"SELECT CONVERT(numeric(3,2), Amount * 10) FROM Nums WHERE K = 1", {}, 8115,
         "Arithmetic overflow error converting float to data type numeric."},
        {"SELECT CONVERT(numeric(4,1), 123.45), CAST(2.5 AS decimal(3,0)), CONVERT(decimal(2), Amount) FROM Nums WHERE K = 1",
         {"123.5|3|2"}, 0, ""},
        {"SELECT CONVERT(numeric(5,2), Whole) FROM Nums WHERE K = 1", {"1"}, 0, ""},
    };
    ExpectAnswers(probes);
}

// What the server's version has: TOP, WITH (hints) and OPTION came with
// 7.0; a server that says it is 6.50 reads them as 6.50 did.
TEST_F(StrictProbes, anOldServerRefusesWhatItsVersionLacks) {
    // Set after SetUp, so the tables were made before the change, and ahead of the probes, which
    // are then read by the older rules on the same session.
    catalog_->Server().SetVersion("SQL Server for Windows NT 6.50 - 6.50.201 (Intel X86)");
    // The errors differ because the words do: WITH is a keyword even there and gives 156, while
    // OPTION is an ordinary word and gives 102. TOP is likewise read as a name, so the complaint
    // is about the 2 behind it. Hints in bare parentheses and HOLDLOCK without any are the older
    // forms and keep working.
    const Probe probes[] = {
        {"SELECT TOP 2 UniqueId FROM Site", {}, 102, "Incorrect syntax near '2'."},
        {"SELECT UniqueId FROM Site OPTION (FAST 1)", {}, 102, "Incorrect syntax near 'OPTION'."},
        {"SELECT UniqueId FROM Site WITH (NOLOCK)", {}, 156, "Incorrect syntax near the keyword 'WITH'."},
        {"SELECT UniqueId FROM Site (NOLOCK) WHERE UniqueId = 1", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site HOLDLOCK WHERE UniqueId = 1", {"1"}, 0, ""},
    };
    // Like ExpectAnswers, except that for accepted statements the number of rows is compared and
    // not their text. The fatal checks stand in the test body here, so a failure ends the test
    // itself.
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.sql);
        tsql::Outcome o = session_->Execute(p.sql);
        if (p.error == 0) {
            ASSERT_TRUE(o.ok) << o.errorNumber << " " << o.message;
            // Has to hold before results[0] is read in the next line, as an empty list has no
            // first element.
            ASSERT_EQ(o.results.size(), 1u);
            ASSERT_EQ(o.results[0].rows.size(), p.rows.size());
        } else {
            EXPECT_EQ(o.errorNumber, p.error) << o.message;
            EXPECT_EQ(o.message, p.message);
        }
    }
}

// A failing statement keeps what it had changed away: a conversion error
// in the second row of an UPDATE leaves the first row as it was.
TEST_F(StrictProbes, aRowThatFailsToConvertUndoesItsStatement) {
    // Without a WHERE this touches both rows. For the first, Whole is 1 and fits a smallint; for
    // the second it is 2147483647 and is refused. The error therefore comes from a row other than
    // the one whose Code could already have been changed.
    tsql::Outcome o = session_->Execute("UPDATE Nums SET Code = 'z', Small = Whole");
    EXPECT_EQ(o.errorNumber, 220) << o.message;
    // A 'z' in the first place would mean that the first row's change had survived the error. The
    // blank in " 7" belongs to the stored value.
    EXPECT_EQ(Rows("SELECT Code FROM Nums ORDER BY K"), (std::vector<std::string>{"12", " 7"}));
}

}  // namespace
}  // namespace tsql_test

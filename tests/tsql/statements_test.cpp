// The engine against real SQLite files: a table of statement texts in the
// server's dialect and what each must do (its rows, or the server's error
// number and text), including the shapes it must refuse.
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

class Statements : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        Run("CREATE TABLE Site (UniqueId int IDENTITY (1,1) NOT NULL, Id char (25) NOT NULL, "
            "SiteName char (50) NULL, VisibilityFlag tinyint NOT NULL, Opened datetime NULL, Notes text NULL)");
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                    NORTH', 'North Clinic', 0, '01/02/2003 04:05:06')");
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                    SOUTH', 'O''Neil Hall', 1, (null))");
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                     WEST', 'west wing', 2, '12/31/1999')");
    }
};

struct Case {
    const char* sql;
    std::vector<std::string> rows;  // expected rows when error is 0
    int error;
    const char* message;  // expected text (or its start) when error is not 0
};

TEST_F(Statements, tableOfStatementsAndTheirResults) {
    const Case cases[] = {
        {"Select  SiteName  FROM Site  WHERE  UniqueId = 2 ", {"O'Neil Hall"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName = 'NORTH CLINIC   '", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Id = 'north' ", {}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE 'o''n%'", {"2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE SiteName LIKE '[nw]%' ORDER BY UniqueId DESC", {"3", "1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId IN (1, 3) ORDER BY 1", {"1", "3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId NOT BETWEEN 2 AND 3", {"1"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened IS NULL ", {"2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE Opened is not null ORDER BY UniqueId", {"1", "3"}, 0, ""},
        // ANSI_NULLS is on: a comparison with NULL holds for no row.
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
        {"SELECT DISTINCT VisibilityFlag * 0 FROM Site", {"0"}, 0, ""},
        {"SELECT TOP 2 UniqueId FROM Site ORDER BY UniqueId DESC", {"3", "2"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE ((VisibilityFlag & 2) = 2)", {"3"}, 0, ""},
        {"SELECT UniqueId FROM Site WHERE UniqueId = (SELECT MAX(UniqueId) FROM Site)", {"3"}, 0, ""},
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
        // The server's errors.
        {"SELECT Nope FROM Site", {}, 207, "Invalid column name 'Nope'."},
        {"SELECT * FROM Missing", {}, 208, "Invalid object name 'Missing'."},
        {"SELECT X.SiteName FROM Site", {}, 107, "The column prefix 'X' does not match"},
        {"SELECT UniqueId FROM Site A, Site B", {}, 209, "Ambiguous column name 'UniqueId'."},
        {"SELECT UniqueId FROM Site, Site", {}, 1013, "Tables or functions 'Site' and 'Site' have the same exposed names."},
        {"SELECT UniqueId FROM Site WHERE Opened = '(null)'", {}, 241, "Syntax error converting datetime from character string."},
        {"SELECT UniqueId FROM Site WHERE Opened > '13/45/2003'", {}, 241, "Syntax error converting datetime"},
        {"SELECT UniqueId FROM Site WHERE UniqueId = = 1", {}, 102, "Incorrect syntax near '='."},
        {"SELECT UniqueId FROM Site WHERE", {}, 170, "Incorrect syntax near 'WHERE'."},
        {"SELECT UniqueId FROM Site WHERE SiteName = 'open", {}, 105, "Unclosed quotation mark"},
        {"SELECT Frobnicate(UniqueId) FROM Site", {}, 195, "'Frobnicate' is not a recognized function name."},
        {"SELECT @x", {}, 137, "Must declare the variable '@x'."},
        {"INSERT INTO Site (UniqueId, Id, VisibilityFlag) VALUES(9, 'x', 0)", {}, 544, "Cannot insert explicit value for identity column"},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES('x')", {}, 213, "Insert Error: Column name or number of supplied values"},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES(NULL, 0)", {}, 515, "Cannot insert the value NULL into column 'Id'"},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES('123456789012345678901234567890', 0)", {}, 8152, "String or binary data would be truncated."},
        {"INSERT INTO Site (Id, VisibilityFlag) VALUES(Id, 0)", {}, 128, "The name 'Id' is not permitted in this context."},
        {"UPDATE Site SET UniqueId = 5", {}, 8102, "Cannot update identity column 'UniqueId'."},
        {"DROP TABLE Nothing", {}, 3701, "Cannot drop the table 'Nothing', because it does not exist"},
        {"CREATE TABLE Site (a int)", {}, 2714, "There is already an object named 'Site' in the database."},
        {"CREATE TABLE T2 (a widget)", {}, 2715, "Column or parameter #1: Cannot find data type widget."},
        {"COMMIT TRAN", {}, 3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
        {"SELECT DateAdd(fortnight, 1, Opened) FROM Site", {}, 155, "'fortnight' is not a recognized DATEADD option."},
        // Shapes the engine refuses rather than guesses at.
        {"SELECT UniqueId FROM Site WHERE UniqueId = 1 OR SiteName *= 'x'", {}, 301, "Query contains an outer-join request that is not permitted."},
        {"SELECT A.UniqueId FROM Site A LEFT JOIN Site B ON A.UniqueId = B.UniqueId", {}, 50000, "The test server takes joins written in the WHERE clause only."},
        {"SELECT UniqueId FROM Site; EXEC sp_who", {}, 2812, "Could not find stored procedure 'sp_who'."},
        {"UPDATE Site SET SiteName = 'x' FROM Site", {}, 50000, "UPDATE with a FROM list is not supported"},
        {"SELECT UniqueId FROM Site; DROP DATABASE SonvOnline", {}, 156, "Incorrect syntax near the keyword 'DATABASE'."},
        {"SELECT SiteName FROM Site WHERE SiteName = 'x'; attach database '/tmp/x' as y", {}, 102, "Incorrect syntax near 'attach'."},
        {"SELECT UniqueId FROM [Other Server].x.y.Site", {}, 50000, "Names of other servers are not supported"},
        {"SELECT UniqueId FROM Site WHERE SiteName = \"x\"", {}, 207, "Invalid column name 'x'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        tsql::Outcome o = session_->Execute(c.sql);
        if (c.error == 0) {
            ASSERT_TRUE(o.ok) << o.errorNumber << " " << o.message;
            ASSERT_FALSE(o.results.empty());
            std::vector<std::string> rows;
            for (const auto& row : o.results.back().rows) {
                std::string line;
                for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + Text(row[i]);
                rows.push_back(line);
            }
            EXPECT_EQ(rows, c.rows);
        } else {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.errorNumber, c.error) << o.message;
            EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << o.message;
        }
    }
}

TEST_F(Statements, literalsStayData) {
    // A quote inside a value can never end the literal: the text is stored as
    // written and the table is still there.
    const char* hostile = "x'); DROP TABLE Site; --";
    std::string escaped;
    for (const char* p = hostile; *p; ++p) escaped += *p == '\'' ? std::string("''") : std::string(1, *p);
    Run("UPDATE Site SET SiteName = '" + escaped + "' WHERE UniqueId = 1");
    EXPECT_EQ(Rows("SELECT SiteName FROM Site WHERE UniqueId = 1"), std::vector<std::string>{hostile});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Site"), std::vector<std::string>{"3"});
    // A bracketed name with a quote in it is one identifier, quoted again.
    tsql::Outcome o = session_->Execute("SELECT [a\"; DROP TABLE Site; --] FROM Site");
    EXPECT_EQ(o.errorNumber, 207);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Site"), std::vector<std::string>{"3"});
}

TEST_F(Statements, resultColumnsCarryTheDeclaredTypes) {
    tsql::Outcome o = Run("SELECT UniqueId, Id, SiteName 'Name', VisibilityFlag, Opened, Notes, COUNT(*) FROM Site GROUP BY UniqueId, Id, SiteName, VisibilityFlag, Opened, Notes");
    ASSERT_EQ(o.results.size(), 1u);
    const auto& cols = o.results[0].columns;
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[0].type, "int");
    EXPECT_EQ(cols[0].name, "UniqueId");
    EXPECT_EQ(cols[1].type, "char");
    EXPECT_EQ(cols[1].length, 25);
    EXPECT_EQ(cols[2].name, "Name");
    EXPECT_EQ(cols[3].type, "tinyint");
    EXPECT_EQ(cols[4].type, "datetime");
    EXPECT_EQ(cols[5].type, "text");
    EXPECT_EQ(cols[6].type, "int");
    EXPECT_EQ(o.results[0].rows[0][4].kind, tsql::Value::DateTime);
    EXPECT_EQ(o.results[0].rows[1][4].kind, tsql::Value::Null);
}

TEST_F(Statements, aFailingStatementEndsTheBatchAndKeepsEarlierResults) {
    tsql::Outcome o = session_->Execute("SELECT UniqueId FROM Site WHERE UniqueId = 1 SELECT Nope FROM Site SELECT 1");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorNumber, 207);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0].rows.size(), 1u);
}

TEST_F(Statements, dataChangesCountTheirRows) {
    EXPECT_EQ(Run("UPDATE Site SET VisibilityFlag = 5 WHERE VisibilityFlag < 2").rowsAffected, 2);
    EXPECT_EQ(Run("DELETE FROM Site WHERE VisibilityFlag = 5").rowsAffected, 2);
    EXPECT_EQ(Rows("SELECT UniqueId FROM Site"), std::vector<std::string>{"3"});
    EXPECT_EQ(Run("DELETE Site").rowsAffected, 1);
}

TEST_F(Statements, transactionsCommitAndRollBack) {
    Run("BEGIN TRAN UPDATE Site SET SiteName = 'changed' WHERE UniqueId = 1 ROLLBACK TRAN");
    EXPECT_EQ(Rows("SELECT SiteName FROM Site WHERE UniqueId = 1"), std::vector<std::string>{"North Clinic"});
    Run("BEGIN TRANSACTION BEGIN TRAN UPDATE Site SET SiteName = 'changed' WHERE UniqueId = 1 COMMIT TRAN COMMIT");
    EXPECT_EQ(Rows("SELECT SiteName FROM Site WHERE UniqueId = 1"), std::vector<std::string>{"changed"});
}

TEST_F(Statements, indexesAreCreatedPerTable) {
    Run("Create UNIQUE Index SiteId on Site (Id)");
    Run("CREATE TABLE Other (Id char (25) NOT NULL)");
    Run("Create  Index SiteId on Other (Id)");
    tsql::Outcome o = session_->Execute("INSERT INTO Site (Id, VisibilityFlag) VALUES('                    north', 0)");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errorNumber, 2601) << o.message;
}

}  // namespace
}  // namespace tsql_test

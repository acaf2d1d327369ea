// The engine against real SQLite files: literals that stay data, result
// columns with their declared types, batches, row counts, transactions and
// indexes (the table of statements and their answers is
// strict_probes_test.cpp).
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

class Statements : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        MakeSites();
    }
};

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
    // A text column is not grouped (SQL Server's 306): the count comes from a subquery.
    tsql::Outcome o = Run("SELECT UniqueId, Id, SiteName 'Name', VisibilityFlag, Opened, Notes, (SELECT COUNT(*) FROM Site) FROM Site ORDER BY UniqueId");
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

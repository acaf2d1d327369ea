// The test server's translator reads T-SQL as SQL Server does, not as the
// client happens to write it: texts SQL Server refuses are refused with its
// error 102 and wording, a bare word after a table is its alias, an alias
// hides the table's name, OPTION (FAST n) is read where the server's
// version has query hints, and "= NULL" holds for no row until the session
// sets ANSI_NULLS OFF.
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

using Strings = std::vector<std::string>;

class Dialect : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        Run("CREATE TABLE Site (UniqueId int IDENTITY (1,1) NOT NULL, Id char (25) NOT NULL, "
            "VisibilityFlag tinyint NOT NULL, Opened datetime NULL)");
        Run("CREATE TABLE SiteVisibility (P_Site int NULL, P_CanSeeSite int NULL)");
        Run("INSERT INTO Site (Id, VisibilityFlag, Opened) VALUES('NORTH', 1, '01/02/2003 04:05:06')");
        Run("INSERT INTO Site (Id, VisibilityFlag, Opened) VALUES('SOUTH', 0, (null))");
        Run("INSERT INTO Site (Id, VisibilityFlag, Opened) VALUES('WEST', 2, '12/31/1999')");
        Run("INSERT INTO SiteVisibility (P_Site, P_CanSeeSite) VALUES(1, 2)");
        Run("INSERT INTO SiteVisibility (P_Site, P_CanSeeSite) VALUES(1, (null))");
    }
};

TEST_F(Dialect, textsSqlServerRefusesFailWithItsErrorAndWording) {
    struct Refused {
        const char* sql;
        int error;
        const char* message;
    };
    const Refused refused[] = {
        // IS takes the word NULL only.
        {"SELECT UniqueId FROM Site WHERE Opened IS (null)", 102, "Incorrect syntax near '('."},
        {"SELECT UniqueId FROM Site WHERE Opened is not (null) ", 102, "Incorrect syntax near '('."},
        {"SELECT UniqueId FROM Site WHERE Opened IS 0", 102, "Incorrect syntax near '0'."},
        // A bare hint after an alias is one word too many.
        {"Select  B.UniqueId   FROM Site B,SiteVisibility C  FASTFIRSTROW   WHERE  B.UniqueId = C.P_Site ", 102,
         "Incorrect syntax near 'FASTFIRSTROW'."},
        {"SELECT UniqueId FROM Site S NOLOCK", 102, "Incorrect syntax near 'NOLOCK'."},
        // A query hint goes in brackets at the end.
        {"SELECT UniqueId FROM Site OPTION FAST 1", 102, "Incorrect syntax near 'FAST'."},
        {"SELECT UniqueId FROM Site OPTION (FAST)", 102, "Incorrect syntax near ')'."},
        {"SELECT UniqueId FROM Site OPTION (FAST 1) WHERE UniqueId = 1", 156,
         "Incorrect syntax near the keyword 'WHERE'."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.sql);
        tsql::Outcome o = session_->Execute(r.sql);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.errorNumber, r.error);
        EXPECT_EQ(o.message, r.message);
    }
}

TEST_F(Dialect, aBareWordAfterATableIsItsAliasAndHidesTheTableName) {
    // FASTFIRSTROW names the table: unqualified columns still read, the
    // table's own name no longer does.
    EXPECT_EQ(Rows("Select  UniqueId  FROM Site  FASTFIRSTROW   WHERE  UniqueId = 2 "), Strings{"2"});
    EXPECT_EQ(Rows("SELECT FASTFIRSTROW.Id FROM Site FASTFIRSTROW WHERE UniqueId = 3"), Strings{"WEST"});
    tsql::Outcome o = session_->Execute("SELECT Site.Id FROM Site FASTFIRSTROW WHERE Site.UniqueId = 3");
    EXPECT_EQ(o.errorNumber, 107);
    EXPECT_EQ(o.message, "The column prefix 'Site' does not match with a table name or alias name used in the query.");
    o = session_->Execute("SELECT Site.Id FROM Site B");
    EXPECT_EQ(o.errorNumber, 107);
    // Without an alias the table's name qualifies its columns.
    EXPECT_EQ(Rows("SELECT Site.Id FROM Site WHERE Site.UniqueId = 1"), Strings{"NORTH"});
    // Table hints in brackets, and HOLDLOCK alone, change nothing.
    EXPECT_EQ(Rows("SELECT B.Id FROM Site B (FASTFIRSTROW) WHERE B.UniqueId = 1"), Strings{"NORTH"});
    EXPECT_EQ(Rows("SELECT Id FROM Site HOLDLOCK WHERE UniqueId = 1"), Strings{"NORTH"});
}

TEST_F(Dialect, theFastQueryHintEndsTheStatementWhereTheServerHasIt) {
    EXPECT_EQ(Rows("Select  UniqueId  FROM Site   WHERE  VisibilityFlag > 0   ORDER BY UniqueId ASC OPTION (FAST 1)"),
              (Strings{"1", "3"}));
    EXPECT_EQ(Rows("Select  B.Id , C.P_CanSeeSite   FROM Site B,SiteVisibility C   WHERE  B.UniqueId = C.P_Site  "
                   "AND  C.P_CanSeeSite IS NOT NULL  OPTION (FAST 1)"),
              Strings{"NORTH|2"});
    EXPECT_EQ(Rows("SELECT Id FROM Site WHERE UniqueId = 1 UNION SELECT Id FROM Site WHERE UniqueId = 2 ORDER BY Id "
                   "OPTION (FAST 1)"),
              (Strings{"NORTH", "SOUTH"}));
    // A 6.5 server has no query hints.
    catalog_->Server().SetVersion("SQL Server for Windows NT 6.50 - 6.50.201 (Intel X86)");
    tsql::Outcome o = session_->Execute("SELECT UniqueId FROM Site OPTION (FAST 1)");
    EXPECT_EQ(o.errorNumber, 102);
    EXPECT_EQ(o.message, "Incorrect syntax near 'OPTION'.");
}

TEST_F(Dialect, aComparisonWithNullHoldsForNoRowUntilAnsiNullsIsOff) {
    const std::string equal = "SELECT UniqueId FROM Site WHERE Opened = NULL";
    const std::string bracketed = "SELECT UniqueId FROM Site WHERE Opened = (null)";
    const std::string unequal = "SELECT UniqueId FROM Site WHERE Opened <> NULL ORDER BY UniqueId";
    EXPECT_EQ(Rows(equal), Strings{});
    EXPECT_EQ(Rows(bracketed), Strings{});
    EXPECT_EQ(Rows(unequal), Strings{});
    EXPECT_EQ(Rows("SELECT UniqueId FROM Site WHERE Opened IS NULL"), Strings{"2"});
    Run("SET ANSI_NULLS OFF");
    EXPECT_EQ(Rows(equal), Strings{"2"});
    EXPECT_EQ(Rows(bracketed), Strings{"2"});
    EXPECT_EQ(Rows(unequal), (Strings{"1", "3"}));
    // Another session keeps the default.
    tsql::Session other(*catalog_);
    EXPECT_EQ(Rows(equal, &other), Strings{});
    // In one batch the setting holds from its statement on.
    EXPECT_EQ(Rows("SET ANSI_NULLS ON " + equal), Strings{});
    EXPECT_EQ(Rows("SET ANSI_NULLS OFF " + equal), Strings{"2"});
    EXPECT_EQ(session_->Execute("SET ANSI_NULLS MAYBE").errorNumber, 102);
}

}  // namespace
}  // namespace tsql_test

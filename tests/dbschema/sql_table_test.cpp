// The table object's construction, tables and column queries over a small
// field-node table of the test's own.
#include "dbclient/sql_table.h"

#include "common/timestamp.h"

#include <gtest/gtest.h>

namespace {

// Offsets follow from the lengths: Name starts at 4 and takes 21 bytes, ending at 25, so Created
// begins at the next multiple of four, 28, and Note at 28 + 16 = 44. The row without a name ends
// the table and is not counted, which is why four fields are expected below.
const tagKPXSQLFIELDNODE kNodes[] = {
    {"UniqueId", 0, KPX_FT_IDENTITY, 0, 0, 4, -1, -1},
    {"Name", 0, KPX_FT_CHAR, 0, 4, 21, -1, -1},
    {"Created", 0, KPX_FT_DATETIME, KPX_FA_NULLABLE, 28, 16, -1, -1},
    {"Note", 0, KPX_FT_IMAGE, 0, 44, 16, -1, -1},
    {nullptr, 0, KPX_FT_END, 0, 0, 0, -1, -1},
};

TEST(SqlTable, ConstructionAndColumnQueries)
{
    // Without a kind argument the object takes one table, and its alias starts at "B".
    CKPXSQLTable t("Things", kNodes);
    EXPECT_EQ(t.GetTableCount(), 1);
    EXPECT_STREQ(t.GetTableName(), "Things");
    EXPECT_STREQ(t.GetAliasName(), "B");
    EXPECT_EQ(t.GetFieldCount(), 4);
    EXPECT_EQ(t.GetTableInformation()->identityColumn, 0);
    EXPECT_STREQ(t.GetColumnName(1), "Name");
    EXPECT_EQ(t.GetFieldLength(1), 21);
    EXPECT_EQ(t.GetFieldByteOffset(2), 28);
    EXPECT_EQ(t.GetFieldAttributes(2), KPX_FA_NULLABLE);
    // Note, at index 3, is the one image column.
    EXPECT_EQ(t.FindBLOBIndex(), 3);
    // Invalid indexes: null, 0 or -1, never a crash.
    EXPECT_EQ(t.GetColumnName(4), nullptr);
    EXPECT_EQ(t.GetColumnName(1, 0), nullptr);
    EXPECT_EQ(t.GetFieldType(-1), 0);
    EXPECT_EQ(t.GetFieldLength(9), -1);
    EXPECT_EQ(t.GetFieldByteOffset(9), -1);
    EXPECT_EQ(t.GetFieldReferencesFKTableIndex(9), -1);
    EXPECT_EQ(t.GetFieldCount(3), 0);
    EXPECT_EQ(t.GetTableDef(1), nullptr);
}

TEST(SqlTable, AddTableRules)
{
    CKPXSQLTable single("Things", kNodes);
    EXPECT_EQ(single.AddTable("Other", kNodes), -1);  // a single-table object takes one table

    CKPXSQLTable join("Things", kNodes, SQLTABLE_OT_JOIN, "Db");
    // The database name goes before the table name with two dots; without one, as above, the table
    // name stands alone.
    EXPECT_STREQ(join.GetTableName(), "Db..Things");
    EXPECT_STREQ(join.GetDatabaseName(), "Db");
    // AddTable returns the new table's index, so a second table gives 1 and the first table of an
    // empty object gives 0. Each further table takes the next alias letter.
    EXPECT_EQ(join.AddTable("Other", kNodes), 1);
    EXPECT_STREQ(join.GetAliasName(1), "C");
    EXPECT_EQ(join.AddTable("Null", nullptr), -1);

    CKPXSQLTable empty;
    EXPECT_EQ(empty.GetTableCount(), 0);
    EXPECT_EQ(empty.GetTableName(), nullptr);
    EXPECT_EQ(empty.AddTable("Things", kNodes), 0);
}

TEST(SqlTable, ResetAndAssignment)
{
    CKPXSQLTable a("Things", kNodes);
    a.SetWhere(" WHERE x = 1 ");
    a.SetServerToGMTConversionFlag(1);
    a.SetServerToGMTConversionBias(12345);
    CKPXSQLTable b("Things", kNodes);
    b = a;  // copies nothing
    EXPECT_FALSE(b.HasAWhereClause());
    EXPECT_TRUE(a.HasAWhereClause());
    a.Reset();
    EXPECT_FALSE(a.HasAWhereClause());
    EXPECT_EQ(a.GetServerToGMTConversionFlag(), 0);
    // Reset brings the bias back to the machine's own local bias and not to zero, so the odd 12345
    // set above must be gone.
    EXPECT_EQ(a.GetServerToGMTConversionBias(), GetLocalTimeBias());
    EXPECT_EQ(a.GetFieldCount(), 4);  // the tables stay
}

}  // namespace

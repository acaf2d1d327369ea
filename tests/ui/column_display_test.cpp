// Column display: the display list text of saved reports and the look-ups of
// the job list's column table.
#include "ui/list_ctrl_display.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks how CListCtrlDisplay turns a saved text of token and width pairs into shown columns and
// back, and how it answers look-ups by column and by token. SetUp copies the job list table into
// m_table and names each row after its token, so a result shows which row it came from while the
// shared table keeps its empty names. The first test reads that shared table directly; the others
// build their displays over m_table.
class ColumnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < QUILLET_ALL_LIST_COUNT; ++i) {
            m_table[i] = QuilletAllList[i];
            std::snprintf(m_table[i].szName, sizeof m_table[i].szName, "col%d", m_table[i].nToken);
        }
    }
    _ListCtrlDisplayItem m_table[QUILLET_ALL_LIST_COUNT];
};

TEST(JobListColumns, tableHoldsTheFiftyFourColumnsWithTokensOutOfRowOrder)
{
    ASSERT_EQ(QuilletAllList_count, 54u);
    EXPECT_EQ(QuilletAllList[0].nToken, 0);
    EXPECT_EQ(QuilletAllList[0].nTitleStringId, 25230);
    EXPECT_EQ(QuilletAllList[0].nWidth, 6);
    // Tokens 40 and 41 sit in rows 14 and 15, and token 14 follows in row 16. A token is therefore
    // no row index, and a column has to be found by searching for its token.
    EXPECT_EQ(QuilletAllList[14].nToken, 40);
    EXPECT_EQ(QuilletAllList[15].nToken, 41);
    EXPECT_EQ(QuilletAllList[16].nToken, 14);
    EXPECT_EQ(QuilletAllList[49].nTitleStringId, 28064);
    EXPECT_EQ(QuilletAllList[49].nWidth, 30);
    EXPECT_EQ(QuilletAllList[53].nToken, 53);
    EXPECT_EQ(QuilletAllList[53].nTitleStringId, 26164);
    for (const auto& row : QuilletAllList)
        EXPECT_EQ(row.szName[0], '\0');
}

TEST_F(ColumnDisplay, readsPairsWithOrWithoutTrailingComma)
{
    for (const char* text : {"0,6,18,35", "0,6,18,35,"}) {
        CListCtrlDisplay display(54, m_table, 0, nullptr, 0, nullptr);
        EXPECT_EQ(display.SetDisplayList(text), 1) << text;
        ASSERT_EQ(display.GetDisplayCount(), 2) << text;
        _ListCtrlDisplayItem row{};
        ASSERT_EQ(display.GetDisplayColumn(1, &row), 1);
        EXPECT_EQ(row.nToken, 18);
        EXPECT_EQ(row.nWidth, 35);
        EXPECT_STREQ(row.szName, "col18");
        EXPECT_EQ(display.GetDisplayColToken(0), 0);
    }
}

TEST_F(ColumnDisplay, lastTokenWithoutWidthKeepsTheCompletePairs)
{
    CListCtrlDisplay display(54, m_table, 0, nullptr, 0, nullptr);
    // The lone 18 has no width, so the result is 0, yet the pair 0,6 before it is kept. An empty
    // text counts as success and clears the pair left by the earlier call.
    EXPECT_EQ(display.SetDisplayList("0,6,18"), 0);
    EXPECT_EQ(display.GetDisplayCount(), 1);
    EXPECT_EQ(display.SetDisplayList(""), 1);
    EXPECT_EQ(display.GetDisplayCount(), 0);
}

TEST_F(ColumnDisplay, editedReportWithTooManyPairsOrUnknownTokensStaysInBounds)
{
    CListCtrlDisplay small(3, m_table, 0, nullptr, 0, nullptr);
    // Three table rows leave room for three shown columns: 0,6 then 1,7 then 2,8 are kept, the
    // other three pairs are dropped and the result is 0.
    EXPECT_EQ(small.SetDisplayList("0,6,1,7,2,8,0,9,1,10,2,11"), 0);
    EXPECT_EQ(small.GetDisplayCount(), 3);
    EXPECT_EQ(small.GetDisplayColToken(2), 2);

    CListCtrlDisplay display(54, m_table, 0, nullptr, 0, nullptr);
    EXPECT_EQ(display.SetDisplayList("0,6,999,5,abc,7,1,8"), 0);
    ASSERT_EQ(display.GetDisplayCount(), 3);   // 999 skipped, "abc" reads as token 0
    EXPECT_EQ(display.GetDisplayColToken(0), 0);
    EXPECT_EQ(display.GetDisplayColToken(1), 0);
    EXPECT_EQ(display.GetDisplayColToken(2), 1);
    std::string many;
    // Token 1 is known and may repeat, so it is the limit of 54 columns that stops these 500
    // pairs.
    for (int i = 0; i < 500; ++i)
        many += "1,7,";
    EXPECT_EQ(display.SetDisplayList(many.c_str()), 0);
    EXPECT_EQ(display.GetDisplayCount(), 54);
}

TEST_F(ColumnDisplay, displayListRoundTripsAndNeedsRoomForTheTerminator)
{
    CListCtrlDisplay display(54, m_table, 0, nullptr, 0, nullptr);
    ASSERT_EQ(display.SetDisplayList("0,6,1,7,18,35,40,8"), 1);
    char buffer[1501];
    ASSERT_EQ(display.GetDisplayList(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "0,6,1,7,18,35,40,8");
    CListCtrlDisplay again(54, m_table, 0, nullptr, 0, nullptr);
    EXPECT_EQ(again.SetDisplayList(buffer), 1);
    EXPECT_EQ(again.GetDisplayCount(), 4);
    EXPECT_EQ(again.GetDisplayColToken(3), 40);

    // The four pairs take 18 characters, so 19 bytes is the smallest buffer that works. The
    // refused call leaves the x in exact[0].
    char exact[18];
    std::memset(exact, 'x', sizeof exact);
    EXPECT_EQ(display.GetDisplayList(exact, sizeof exact), 0);   // 18 characters, no terminator
    EXPECT_EQ(exact[0], 'x');
    char fits[19];
    EXPECT_EQ(display.GetDisplayList(fits, sizeof fits), 1);
}

TEST_F(ColumnDisplay, lookupsAnswerOutOfRangeAndMissingTokens)
{
    CListCtrlDisplay display(54, m_table, 0, nullptr, 0, nullptr);
    display.SetDisplayList("5,10,40,8");
    int column = 7, token = 7;
    // Token 41 is in the table but not among the shown columns, so the look-up fails and writes -1
    // over the 7. Token 40 is the second pair, hence column 1.
    EXPECT_EQ(display.TokenToColumn(&column, 41), 0);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(display.TokenToColumn(&column, 40), 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(display.GetDisplayColToken(-1), -1);
    // Unlike TokenToColumn, a failed ColumnToToken leaves the caller's value alone: columns 0 and
    // 1 exist, 2 does not, and token stays 7.
    EXPECT_EQ(display.ColumnToToken(2, &token), 0);
    EXPECT_EQ(token, 7);
    EXPECT_EQ(display.SetColumnWidth(1, 20), 1);
    EXPECT_EQ(display.SetColumnWidth(2, 20), 0);
    _ListCtrlDisplayItem row{};
    // This look-up searches the whole table, so it finds token 41 although that column is not
    // shown.
    EXPECT_EQ(display.GetCtrlColumnByToken(41, &row), 1);
    EXPECT_EQ(row.nTitleStringId, 25357);
    EXPECT_EQ(display.GetCtrlColumnByToken(77, &row), 0);
    EXPECT_EQ(display.GetCtrlColumn(54, &row), 0);
    EXPECT_EQ(display.FindCtrlTokenName(77), nullptr);
    EXPECT_EQ(display.GetDefaultCount(), 0);
}

TEST_F(ColumnDisplay, constructorWithNoColumnsKeepsOneRowAndCopiesTheShownOnes)
{
    CListCtrlDisplay empty(0, m_table, 0, nullptr, 0, nullptr);
    EXPECT_EQ(empty.GetCtrlCount(), 1);
    // Five shown rows are offered to a table of three, and three are kept. They start at row 10,
    // whose token 10 comes through although the three-row table does not hold it.
    CListCtrlDisplay shown(3, m_table, 0, nullptr, 5, m_table + 10);
    EXPECT_EQ(shown.GetDisplayCount(), 3);
    EXPECT_EQ(shown.GetDisplayColToken(0), 10);
}

} // namespace

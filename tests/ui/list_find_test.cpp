// The list control's find: matching and the order in which rows are tried.
#include "ui/list_find.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ListFind, matchingByContainsOrWholeWordWithAndWithoutCase)
{
    // Words are separated by blanks only, so the comma belongs to "Smith," and "mit" is no whole
    // word. An empty search matches as a whole word because the two blanks in "a  b" enclose an
    // empty word. The last case pairs the bytes E9 and C9, so ignoring case has to reach beyond
    // ASCII.
    struct Case { const char* cell; const char* search; bool matchCase, whole, hit; } cases[] = {
        {"Smith, John", "smith", false, false, true},
        {"Smith, John", "smith", true, false, false},
        {"Smith, John", "mit", false, false, true},
        {"Smith, John", "mit", false, true, false},
        {"Smith, John", "john", false, true, true},
        {"Smith, John", "Smith,", true, true, true},
        {"a  b", "", false, true, true},
        {"r\xe9sum\xe9", "R\xc9SUM\xc9", false, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareForFindReplace(c.cell, c.search, c.matchCase, c.whole), c.hit)
            << c.cell << " / " << c.search;
}

TEST(ListFind, wordsSplitAtEverySingleSpace)
{
    std::vector<CString> words;
    int pos = 0;
    CString word;
    // GetNextWord keeps its place in pos between calls and returns false when no word is left; an
    // empty word in the middle does not end the loop.
    while (GetNextWord("a  b", pos, word))
        words.push_back(word);
    EXPECT_EQ(words, (std::vector<CString>{"a", "", "b"}));
}

class ListFindOrder : public ::testing::Test {
protected:
    // Every cell holds "x" except those named "hit".
    std::vector<std::vector<CString>> m_rows{{"x", "x"}, {"x", "x"}, {"x", "x"}, {"x", "x"}};
    // Searches 4 rows of 2 columns for "hit", with case ignored and parts of a cell accepted.
    ListFindHit Find(int start, bool down)
    {
        return FindNextListCell(4, 2, start, down, "hit", false, false,
                                [&](int r, int c) { return m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)]; });
    }
};

TEST_F(ListFindOrder, downwardWrapsToRowZeroAndTestsTheStartLast)
{
    m_rows[0][1] = "hit";
    m_rows[3][0] = "hit";
    // From row 3 the rows are tried in the order 0, 1, 2, 3, so the hit in row 0 comes before the
    // one in the start row. From row 2, row 3 is tried first.
    EXPECT_EQ(Find(3, true).row, 0);
    EXPECT_EQ(Find(3, true).column, 1);
    EXPECT_EQ(Find(2, true).row, 3);
    m_rows[0][1] = "x";
    EXPECT_EQ(Find(3, true).row, 3);   // only the start row matches
}

TEST_F(ListFindOrder, upwardFromRowZeroContinuesAtTheLastRow)
{
    m_rows[2][0] = "hit";
    // Going up from row 0 the order is 3, 2, 1, 0. That is why row 2 is still found below after
    // row 1 holds a hit too.
    EXPECT_EQ(Find(0, false).row, 2);
    m_rows[1][1] = "hit";
    EXPECT_EQ(Find(2, false).row, 1);
    EXPECT_EQ(Find(0, false).row, 2);
}

TEST_F(ListFindOrder, nothingFoundAndEmptyListsGiveNoHit)
{
    EXPECT_EQ(Find(1, true).row, -1);
    // The callback would match in every cell, so the missing hit comes from the row count of 0
    // alone.
    EXPECT_EQ(FindNextListCell(0, 2, 0, true, "x", false, false, [](int, int) { return CString("x"); }).row, -1);
}

} // namespace

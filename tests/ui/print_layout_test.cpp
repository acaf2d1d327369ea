// Pagination of printed lines.
#include "ui/print_layout.h"

#include <gtest/gtest.h>

namespace {

// Each line's text is its own index, so a test can tell which line landed where.
std::deque<CString> Lines(int n)
{
    std::deque<CString> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(CString(std::to_string(i)));
    return lines;
}

TEST(PrintLayout, pageWithHeaderHoldsLinesWhileTwoLineHeightsRemain)
{
    // Height 100, lines of 10: header + lines while used + 20 < 100.
    auto lines = Lines(20);
    // Each full page takes the header and 7 lines, so 20 lines split into 7, 7 and 6. The queue is
    // emptied on the way.
    const auto pages = PaginateLines("Header", lines, 10, 100);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pages[0].size(), 8u);   // header at 0, 7 lines (used 80 + 20 reaches 100)
    EXPECT_EQ(pages[0][0].text, "Header");
    EXPECT_EQ(pages[0][7].y, 70);
    EXPECT_EQ(pages[1][0].text, "Header");
    EXPECT_EQ(pages[1][1].text, "7");
    EXPECT_EQ(pages[2].size(), 7u);
    EXPECT_TRUE(lines.empty());
}

TEST(PrintLayout, threeLinesOnPagesOfTwoGiveTwoPagesEachWithTheHeader)
{
    auto lines = Lines(3);
    // Header + 2 lines: used 30, 30 + 20 >= 50.
    const auto pages = PaginateLines("H", lines, 10, 50);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 3u);
    EXPECT_EQ(pages[1].size(), 2u);
    EXPECT_EQ(pages[1][0].text, "H");
    EXPECT_EQ(pages[1][1].text, "2");
    EXPECT_EQ(pages[1][1].y, 10);
}

TEST(PrintLayout, emptyQueuePrintsOnePageAndTinyPagesStillProgress)
{
    std::deque<CString> none;
    const auto one = PaginateLines("H", none, 10, 100);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 1u);
    // Without a header and lines there is still one page, with nothing on it.
    EXPECT_TRUE(PaginateLines("", none, 10, 100)[0].empty());
    auto lines = Lines(4);
    // The page is lower than one line, yet each page takes one line, so pagination ends after 4
    // pages.
    EXPECT_EQ(PaginateLines("H", lines, 10, 5).size(), 4u);
}

} // namespace

// Sort order of the list control's columns.
#include "ui/list_sort.h"

#include <gtest/gtest.h>

namespace {

// SortListOrder returns indices into the texts and not the sorted texts, so they are looked up
// here.
std::vector<CString> Sorted(std::vector<CString> texts, int pad, int ascending)
{
    std::vector<CString> out;
    for (int i : SortListOrder(texts, pad, ascending))
        out.push_back(texts[static_cast<size_t>(i)]);
    return out;
}

TEST(ListSort, padWidthSortsNumbersByValue)
{
    // Without padding the texts are compared by character, and "10" precedes "9" because '1' is
    // less than '9'. Padded to equal width, they sort by value.
    EXPECT_EQ(Sorted({"9", "10"}, 0, 1), (std::vector<CString>{"10", "9"}));
    EXPECT_EQ(Sorted({"10", "9"}, 3, 1), (std::vector<CString>{"9", "10"}));
    EXPECT_EQ(Sorted({"10", "9", "100"}, 25, 0), (std::vector<CString>{"100", "10", "9"}));
}

TEST(ListSort, monthDayYearStampsSortInTimeOrderOnlyWhenBothAreDates)
{
    EXPECT_EQ(Sorted({"01/02/2004 10:00", "12/31/2003 09:00"}, 0, 1),
              (std::vector<CString>{"12/31/2003 09:00", "01/02/2004 10:00"}));
    // The second text has no time and is no date by the mask, so both are compared as plain text
    // and "01" precedes "12", although 2004 is the later year.
    EXPECT_LT(CompareListTexts("01/02/2004 10:00", "12/31/2003", 0, 1), 0);
    // A padded date no longer matches the mask.
    EXPECT_LT(CompareListTexts("01/02/2004 10:00", "12/31/2003 09:00", 20, 1), 0);
    CString a = "12/31/2003 23:59:10", b = "01/02/2004 10:00";
    // Both strings are rewritten in place with the year first, which makes text order equal time
    // order; whatever follows the date is kept.
    CheckAndFudgeDateStrings(a, b);
    EXPECT_EQ(a, "2003/12/31 23:59:10");
    EXPECT_EQ(b, "2004/01/02 10:00");
}

TEST(ListSort, dateMaskNeedsSixteenCharactersOfTheRightShape)
{
    // Only the first 16 characters count, so trailing text is allowed. "1/31/2003 23:59 " is long
    // enough, but its separators sit one place too early.
    struct Case { const char* text; int date; } cases[] = {
        {"12/31/2003 23:59", 1}, {"12/31/2003 23:59 extra", 1}, {"12/31/2003 23:5", 0},
        {"1/31/2003 23:59 ", 0}, {"12-31-2003 23:59", 0}, {"ab/cd/efgh ij:kl", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAFormattedDate(c.text), c.date) << c.text;
}

TEST(ListSort, caseIsIgnoredAndEqualRowsKeepTheirOrder)
{
    const std::vector<CString> texts{"beta", "Alpha", "ALPHA", "alpha", "Beta"};
    // Descending order swaps the groups but not the rows within one: 1, 2, 3 and 0, 4 keep their
    // sequence in both directions.
    EXPECT_EQ(SortListOrder(texts, 0, 1), (std::vector<int>{1, 2, 3, 0, 4}));
    EXPECT_EQ(SortListOrder(texts, 0, 0), (std::vector<int>{0, 4, 1, 2, 3}));
}

TEST(ListSort, mixedDatesAndTextsGiveAPermutation)
{
    // These three texts form a cycle: 2003 precedes 2004 as dates, while as plain text
    // "01/02/2004" precedes "05 text" and that precedes "12/31/2003". No order satisfies every
    // pair, so the test only asks that each index comes back exactly once.
    std::vector<CString> texts;
    for (int i = 0; i < 200; ++i)
        texts.push_back(i % 3 ? CString("05 text") : CString(i % 2 ? "12/31/2003 09:00" : "01/02/2004 10:00"));
    std::vector<int> order = SortListOrder(texts, 0, 1);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

} // namespace

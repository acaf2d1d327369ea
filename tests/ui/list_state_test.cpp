// Remembered column widths in the registry, row choices after deletions and
// by item data, and the ellipsis of cell texts.
#include "support/registry_folder.h"
#include "ui/list_selection.h"
#include "ui/list_widths.h"
#include "ui/text_ellipsis.h"

#include "common/registry.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ListWidths, parsesPiecesByPositionAndTakesAtMostTheColumnLimit)
{
    RememberedWidths widths;
    // The -1 marks entries the parser has not touched: an empty piece still takes its position and
    // gives 0, while the entry after the last piece stays -1.
    widths.fill(-1);
    ParseRegistryWidths("100,,80", widths);
    EXPECT_EQ(widths[0], 100);
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 80);
    EXPECT_EQ(widths[3], -1);
    // The job list's 54 columns are all remembered; pieces beyond the
    // column limit are ignored.
    std::string many;
    // Piece i holds 100 + i, so a value shows its own position. The ten extra pieces would land
    // behind the array's end if the parser did not stop at the limit.
    for (int i = 0; i < LIST_MAX_COLUMNS + 10; ++i)
        many += (i ? "," : "") + std::to_string(100 + i);
    widths.fill(-1);
    ParseRegistryWidths(many.c_str(), widths);
    EXPECT_EQ(widths[53], 153);
    EXPECT_EQ(widths[LIST_MAX_COLUMNS - 1], 100 + LIST_MAX_COLUMNS - 1);
    EXPECT_LT(static_cast<int>(many.size()), kRegistryWidthsBuffer);
    EXPECT_EQ(FormatRegistryWidths({120, 80, 5}), "120,80,5");
    EXPECT_EQ(FormatRegistryWidths({}), "");
}

using ListWidthsRegistry = RegistryFolder;

// Each test that uses the registry runs on the RegistryFolder fixture.
TEST_F(ListWidthsRegistry, widthsWrittenAreReadBackAndOversizedValuesAreNotRead)
{
    const char* key = "SOFTWARE\\Orvanta\\Sonvale\\Quillet\\Lists";
    RememberedWidths widths;
    // The array is not initialised here, so the -1 below shows that even a failed read fills it.
    EXPECT_EQ(ReadRegistryWidths(key, "JobList", HKEY_CURRENT_USER, widths), 0);
    EXPECT_EQ(widths[0], -1);
    EXPECT_EQ(WriteRegistryWidths(key, "JobList", HKEY_CURRENT_USER, {60, 140, 33}), 1);
    ASSERT_EQ(ReadRegistryWidths(key, "JobList", HKEY_CURRENT_USER, widths), 1);
    EXPECT_EQ(widths[1], 140);
    EXPECT_EQ(widths[3], -1);
    // An empty value name is refused with 0.
    EXPECT_EQ(WriteRegistryWidths(key, "", HKEY_CURRENT_USER, {1}), 0);

    CRegistry reg(key, HKEY_CURRENT_USER, 1, 0);
    // One character less than the buffer leaves room for the terminating null, so this is the
    // longest value that can be read. One more character makes the read fail, and the widths are
    // back at -1.
    ASSERT_TRUE(reg.SetValue("Long", std::string(kRegistryWidthsBuffer - 1, '1').c_str(), REG_SZ));
    EXPECT_EQ(ReadRegistryWidths(key, "Long", HKEY_CURRENT_USER, widths), 1);
    ASSERT_TRUE(reg.SetValue("Long", std::string(kRegistryWidthsBuffer, '1').c_str(), REG_SZ));
    EXPECT_EQ(ReadRegistryWidths(key, "Long", HKEY_CURRENT_USER, widths), 0);
    EXPECT_EQ(widths[0], -1);
}

TEST(ListRows, insertPositionByItemDataKeepsEqualDataFirst)
{
    // New data goes behind equal data: 5 lands at index 2, after the 5 already there. The greatest
    // value goes to the end, and -1 goes first because this variant compares signed numbers.
    EXPECT_EQ(InsertPositionByItemData({3, 5, 7}, 5), 2);
    EXPECT_EQ(InsertPositionByItemData({3, 5, 7}, 9), 3);
    EXPECT_EQ(InsertPositionByItemData({3, 5, 7}, -1), 0);
    // Unsigned: a value with every bit set is the greatest.
    EXPECT_EQ(InsertPositionByItemDataUnsigned({3, static_cast<uintptr_t>(-1)}, 5), 1);
}

TEST(ListRows, rowChosenAfterADeletion)
{
    // Without a previous row the first is chosen, and an empty list gives -1. A row past the end
    // becomes the last one, as 9 of 4 gives 3, and a row still in range is kept.
    struct Case { int count, row, choice; } cases[] = {
        {5, -1, 0}, {0, 0, -1}, {1, 4, 0}, {4, 4, 3}, {4, 9, 3}, {4, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseRowAfterDelete(c.count, c.row), c.choice) << c.count << "," << c.row;
    // The flag starts as true so that the false below must come from the call. With no entry
    // chosen before (-1), the first is returned but not to be selected; the next call sets the
    // flag again.
    bool select = true;
    EXPECT_EQ(ChooseEntryAfterDelete(-1, 2, select), 0);
    EXPECT_FALSE(select);
    EXPECT_EQ(ChooseEntryAfterDelete(3, 3, select), 2);
    EXPECT_TRUE(select);
    // The count comes first, then the removed index: with 3 entries left, index 3 falls back to 2,
    // and an empty list gives -1.
    EXPECT_EQ(ReselectAfterRemoval(3, 3), 2);
    EXPECT_EQ(ReselectAfterRemoval(3, 1), 1);
    EXPECT_EQ(ReselectAfterRemoval(0, 0), -1);
}

TEST(ListRows, pushedTextIsFoundByCaseInsensitivePrefix)
{
    const std::vector<CString> entries{"English", "Nederlands", "nederlands (BE)"};
    // Entries 1 and 2 both begin with these letters when case is ignored; the first one wins.
    EXPECT_EQ(FindEntryByPrefix(entries, "NEDER"), 1);
    EXPECT_EQ(FindEntryByPrefix(entries, "Deutsch"), -1);
}

int SevenEach(const CString& t) { return 7 * t.GetLength(); }

TEST(CellEllipsis, longTextsEndInDotsAndTooNarrowCellsKeepTheText)
{
    CString fits = "abc";
    // The room is the width less 4, so 25 leaves 21 pixels, exactly the three characters at 7
    // each. The length passed is one more than the text's.
    EXPECT_EQ(CalcStringEllipsis(fits, 4, 25, SevenEach), 1);
    EXPECT_EQ(fits, "abc");
    CString longText = "abcdefghij";
    EXPECT_EQ(CalcStringEllipsis(longText, 11, 53, SevenEach), 1);   // room 49: 4 + "..."
    EXPECT_EQ(longText, "abcd...");
    CString narrow = "abcdefghij";
    // A room of 26 pixels holds three characters, too few for one letter and the three dots (28),
    // so the result is 0 and the text stays as it was.
    EXPECT_EQ(CalcStringEllipsis(narrow, 11, 30, SevenEach), 0);
    EXPECT_EQ(narrow, "abcdefghij");
    CString tiny = "abcdefghij";
    EXPECT_EQ(CalcStringEllipsis(tiny, 11, 2, SevenEach), 1);   // unsigned room: any text fits
    EXPECT_EQ(tiny, "abcdefghij");
}

} // namespace

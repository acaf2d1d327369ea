// The report sheet's decisions without a display: titles, the default
// column list, the status rules, the column list and its buttons, and the
// criteria checks of the two search pages (lengths after normalisation,
// dates expanded once and again, the prompt marker, the date range
// picker's texts read back from what the page stores).
#include "joblist/report_sheet_rules.h"

#include "dbclient/db_utils.h"
#include "platform/message_box.h"
#include "ui/date_criterion.h"
#include "ui/list_ctrl_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The name appears only in the titles of modes 1 and 2; modes 0 and 5 ignore it. "100%s" must come
// out unchanged, so a name is not read as a format string.
TEST(ReportSheetRules, titlesByMode)
{
    EXPECT_STREQ(ReportSheetTitle(0, "x"), "New report");
    EXPECT_STREQ(ReportSheetTitle(1, "Ward 7"), "Modifying report <Ward 7>");
    EXPECT_STREQ(ReportSheetTitle(2, "100%s"), "Viewing report <100%s>");
    EXPECT_STREQ(ReportSheetTitle(5, "x"), "Quick Report");
}

// Each status brings its own columns, and a column already listed is not repeated. With 0xFF the
// text starts with the list for 0x1, adds that for 0x8 without the shared "0,6,1,7", and ends with
// "17,8" from 0x20. An empty mask gives an empty list.
TEST(ReportSheetRules, defaultDisplayListByStatuses)
{
    struct Case {
        int32_t mask;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x1, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16"},
        {0x20, "0,6,1,7,17,8"},
        {0x8, "0,6,1,7,15,8,14,8,26,15,16,10"},
        {0xFF, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16,15,8,14,8,26,15,16,10,17,8"},
    };
    for (const Case& c : cases) EXPECT_STREQ(BuildDefaultDisplayList(c.mask), c.text) << c.mask;

    _ReportFixedRecord r{};
    r.DatabaseMask = 1;
    ApplyDefaultDisplayList(&r);
    EXPECT_STREQ(r.DisplayInformation, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16");
    std::strcpy(r.DisplayInformation, "3,4");
    ApplyDefaultDisplayList(&r);  // a stored list stays
    EXPECT_STREQ(r.DisplayInformation, "3,4");
}

// Status 0x20 excludes the others: turning it on clears the rest (0x3 becomes 0x20), and turning
// another on clears it. Other bits toggle independently, so 0x80 with 0x4 gives 0x84.
TEST(ReportSheetRules, purgedIsNeverCombined)
{
    EXPECT_EQ(ToggleReportStatus(0x1 | 0x2, 0x20), 0x20);
    EXPECT_EQ(ToggleReportStatus(0x20, 0x20), 0);
    EXPECT_EQ(ToggleReportStatus(0x20, 0x1), 0x1);
    EXPECT_EQ(ToggleReportStatus(0x1 | 0x80, 0x1), 0x80);
    EXPECT_EQ(ToggleReportStatus(0x80, 0x4), 0x84);
}

// SelectionAfterDelete takes the number of entries left and the deleted index. The selection stays
// at that index (3 left, 1 deleted: 1), falls back to the last entry when the end was deleted (3
// left, 3 deleted: 2), and is -1 for an empty list.
TEST(ReportSheetRules, outputListButtonsAndWidths)
{
    EXPECT_EQ(SelectionAfterDelete(0, 0), -1);
    EXPECT_EQ(SelectionAfterDelete(3, 1), 1);
    EXPECT_EQ(SelectionAfterDelete(3, 3), 2);
    EXPECT_EQ(SelectionAfterDelete(GetListBoxDeleteSel(3, 3) + 1, 3), GetListBoxDeleteSel(3, 3));

    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // Text without digits gives 0, and a number too large for an int is held at the largest one.
    EXPECT_EQ(ParseWidthText("  42px"), 42);
    EXPECT_EQ(ParseWidthText("-7"), -7);
    EXPECT_EQ(ParseWidthText("abc"), 0);
    EXPECT_EQ(ParseWidthText("99999999999999999999"), 2147483647);

    // The arguments are mode, number of entries and selected index. Up needs an entry above and
    // Down one below; mode 2 turns both off even for the middle entry.
    EXPECT_FALSE(ComputeUpDown(0, 3, 0).up);
    EXPECT_TRUE(ComputeUpDown(0, 3, 0).down);
    EXPECT_TRUE(ComputeUpDown(0, 3, 2).up);
    EXPECT_FALSE(ComputeUpDown(0, 3, 2).down);
    EXPECT_FALSE(ComputeUpDown(2, 3, 1).up);  // view only
    EXPECT_FALSE(ComputeUpDown(2, 3, 1).down);
    EXPECT_FALSE(ComputeUpDown(0, 0, -1).down);
}

// 2147483647 is the longest positive width an int can hold, so this is the longest list the
// columns can produce without repeats. The length must stay strictly below the limit, which leaves
// room for the terminating null. The text then has to survive a round trip through the list
// display unchanged.
TEST(ReportSheetRules, allColumnsWithTenDigitWidthsFitTheLayout)
{
    std::vector<std::pair<int, int>> all;
    for (int i = 0; i < QUILLET_ALL_LIST_COUNT; ++i) all.push_back({QuilletAllList[i].nToken, 2147483647});
    const CString text = BuildDisplayListText(all);
    EXPECT_LT(text.GetLength(), REPORT_DISPLAY_MAX);
    CListCtrlDisplay display(QUILLET_ALL_LIST_COUNT, QuilletAllList, 0, nullptr, 0, nullptr);
    EXPECT_EQ(display.SetDisplayList(text), 1);
    char back[1501] = {};
    ASSERT_EQ(display.GetDisplayList(back, sizeof back), 1);
    EXPECT_STREQ(back, text);
}

class SheetCriteria : public ::testing::Test {
protected:
    ScopedMessageBoxRecorder boxes_;
    MemoryEditControl edits_[16];
    // Lays the controls out in a fixed order: sites at 0 to 3, users at 4 to 7, dates at 8 to 14.
    // Tests rely on these positions when they look at a single edit.
    UsersAndDatesEdits UsersEdits()
    {
        UsersAndDatesEdits e;
        for (int i = 0; i < 4; ++i) e.sites[i] = &edits_[i];
        for (int i = 0; i < 4; ++i) e.users[i] = &edits_[4 + i];
        for (int i = 0; i < 7; ++i) e.dates[i] = &edits_[8 + i];
        return e;
    }
};

TEST_F(SheetCriteria, siteSelectionsOverSixtyCharactersAreRefused)
{
    UsersAndDatesValues v;
    std::string sixty;
    while (sixty.size() < 60) sixty += sixty.empty() ? "1" : ",1";
    // Appending takes the length through 1, 3, 5 and so on to 61, so the cut leaves 60 characters
    // ending in a comma. Adding "2" then makes a well-formed list of 61.
    sixty.resize(60);
    v.sites[1] = sixty.c_str();
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 1);
    EXPECT_TRUE(boxes_.Calls().empty());

    v.sites[1] = (sixty + "2").c_str();
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_STREQ(boxes_.Calls()[0].text, "The search string is too long please make shorter. It evaluates to 61 "
                                         "characters long and the maximum is 60.");
    EXPECT_STREQ(boxes_.Calls()[0].caption, "Error");
}

TEST_F(SheetCriteria, userTextsAreCheckedAndBounded)
{
    UsersAndDatesValues v;
    v.users[0] = "a<>b";
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_NE(boxes_.Calls()[0].text.Find("<>"), -1);

    boxes_.Clear();
    // The bad text is cleared first, so that only the long list can cause the next refusal. That
    // list has 20 times 4 plus 3, or 83 characters.
    v.users[0] = "";
    std::string longList;
    for (int i = 0; i < 20; ++i) longList += "abc,";
    longList += "abc";
    v.users[2] = longList.c_str();
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_NE(boxes_.Calls()[0].text.Find("maximum is 60"), -1);
    // Index 6 is users[2], the edit with the refused text: the check moves the focus there.
    EXPECT_GE(edits_[6].FocusCount(), 1);
}

// The marker is found in either case and lets a text through that is no date. In the second call
// dates[4] still passes, so the single box belongs to dates[0], which has no marker.
TEST_F(SheetCriteria, datesWithThePromptMarkerAreStoredLowerCased)
{
    UsersAndDatesValues v;
    v.dates[4] = "Since ?P please";
    ASSERT_EQ(CheckUsersAndDates(&v, UsersEdits()), 1);
    EXPECT_STREQ(v.dates[4], "since ?p please");
    v.dates[0] = "not a date";
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_NE(boxes_.Calls()[0].text.Find("invalid data at or before"), -1);
}

TEST_F(SheetCriteria, dateExpansionRunsTwiceToTheSameTextAndIsBounded)
{
    UsersAndDatesValues v;
    v.dates[1] = "01/02/2026-01/05/2026";
    ASSERT_EQ(CheckUsersAndDates(&v, UsersEdits()), 1) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    // A copy, because the next call writes its result into v again. Running the check on its own
    // output must change nothing.
    const CString once = v.dates[1];
    ASSERT_EQ(CheckUsersAndDates(&v, UsersEdits()), 1);
    EXPECT_STREQ(v.dates[1], once);

    _ReportFixedRecord r{};
    WriteUsersAndDates(v, &r);
    EXPECT_STREQ(r.DateRangeDictated, once);

    // A list of ranges grows when expanded: past 60 characters it is
    // refused, and nothing past the column is ever written.
    v.dates[1] = "1/1/2026,1/3/2026";
    EXPECT_EQ(CheckUsersAndDates(&v, UsersEdits()), 0);
    ASSERT_FALSE(boxes_.Calls().empty());
    EXPECT_NE(boxes_.Calls().back().text.Find("maximum is 60"), -1) << boxes_.Calls().back().text.GetString();
}

TEST_F(SheetCriteria, thePickersTextIsStoredExpandedAndReadsBackInThePicker)
{
    // What the date "..." button's picker writes, the page expands when it
    // is left; opened again on the stored text, the picker shows the same
    // choice and values, and its unchanged OK stores the same text again.
    const DateTimeParts now{2026, 12, 19, 10, 0, 0};
    const struct {
        DateRangeSelection selection;
        DateTimeParts first, second;
    } cases[] = {
        {DATE_RANGE_AFTER, {2026, 1, 5, 8, 0, 0}, {}},
        {DATE_RANGE_BEFORE, {2026, 12, 31, 23, 59, 0}, {}},
        {DATE_RANGE_BETWEEN, {2026, 1, 5, 8, 0, 0}, {2026, 1, 6, 17, 30, 15}},
    };
    for (const auto& c : cases) {
        const CString picked = FormatDateCriterion(c.selection, c.first, c.first, c.second, c.second);
        SCOPED_TRACE(picked.GetString());
        CString stored;
        ASSERT_EQ(ValidateDateCriterion(picked, &edits_[0], &stored), 1)
            << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
        EXPECT_LE(stored.GetLength(), REPORT_CRITERION_MAX);
        const DateCriterion back = ParseDateCriterion(stored, now);
        EXPECT_EQ(back.selection, c.selection);
        EXPECT_EQ(back.first, c.first);
        // The other two choices have only one date, so there is no second value to compare.
        if (c.selection == DATE_RANGE_BETWEEN) {
            EXPECT_EQ(back.second, c.second);
        }
        const CString again = FormatDateCriterion(back.selection, back.first, back.first, back.second, back.second);
        CString storedAgain;
        // The comparison is made after validation, because the picker's text and the stored,
        // expanded text may differ in form.
        ASSERT_EQ(ValidateDateCriterion(again, &edits_[0], &storedAgain), 1);
        EXPECT_STREQ(storedAgain, stored);
    }
    EXPECT_TRUE(boxes_.Calls().empty());
}

// A letter in the job id is refused with one box. Blanks are removed inside a value as well as
// around it: " A 1 " becomes "A1" and "1 2" becomes "12".
TEST_F(SheetCriteria, idFieldsCheckDigitsAndRemoveBlanks)
{
    IdFieldEdits e;
    e.jobId = &edits_[0];
    e.length = &edits_[1];
    e.priority = &edits_[2];
    for (int i = 0; i < 6; ++i) e.fields[i] = &edits_[3 + i];
    e.zasState = &edits_[9];
    e.zasCorrectedLength = &edits_[10];
    e.accession = &edits_[11];

    IdFieldValues v;
    v.jobId = "12a";
    EXPECT_EQ(CheckIdFields(&v, e), 0);
    EXPECT_EQ(boxes_.Calls().size(), 1u);

    boxes_.Clear();
    v.jobId = "100-200";
    v.fields[0] = "ABC";
    v.accession = " A 1 ";
    v.zasState = "1 2";
    ASSERT_EQ(CheckIdFields(&v, e), 1);
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_STREQ(v.accession, "A1");
    EXPECT_STREQ(v.zasState, "12");

    _ReportFixedRecord r{};
    // An old value is planted so that the call with false can be seen to empty the field and not
    // merely skip it.
    std::strcpy(r.AccessionNumber, "old");
    WriteIdFields(v, false, &r);  // no accession lookup: empty
    EXPECT_STREQ(r.AccessionNumber, "");
    EXPECT_STREQ(r.Field1, "ABC");
    WriteIdFields(v, true, &r);
    EXPECT_STREQ(r.AccessionNumber, "A1");

    v.fields[5] = std::string(61, '7').c_str();
    EXPECT_EQ(CheckIdFields(&v, e), 0);
}

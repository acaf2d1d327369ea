// The report list's decisions without a display: the merge of privilege
// rows into the map, the context menu by item and rights, the site
// selection texts, the privilege list's rules and the names typed in place.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "joblist/report_privilege_list.h"
#include "joblist/report_privileges.h"
#include "joblist/report_list_texts.h"
#include "joblist/site_selection.h"
#include "support/owned_privilege_list.h"

namespace {

// Fields run report, group, mask in each row, and group 0 marks the default row. The cases all ask
// for report 5. The mask is compared only when the report shows, so the 0 in the hiding cases is
// never checked.
struct MergeCase {
    const char* what;
    std::vector<ReportPrivilegeRow> before;  // rows of an earlier merge
    std::vector<ReportPrivilegeRow> rows;
    bool shown;
    uint16_t mask;
};

}  // namespace

TEST(ReportPrivilegeMerge, rowsGiveTheMaskAReportShowsWith)
{
    // A group row replaces the default instead of adding to it: {5, 0, 1} then {5, 7, 4} gives 4,
    // not the combined 5. The order of arrival does not matter either, since {5, 7, 0} hides the
    // report whether the default of 255 comes before or after it.
    const MergeCase cases[] = {
        {"no rows: full rights", {}, {}, true, 255},
        {"a group row of 0 hides over its default", {}, {{5, 0, 255}, {5, 7, 0}}, false, 0},
        {"... whichever comes first", {}, {{5, 7, 0}, {5, 0, 255}}, false, 0},
        {"a default row of 0 hides", {}, {{5, 0, 0}}, false, 0},
        {"the group row wins over the default", {}, {{5, 0, 1}, {5, 7, 4}}, true, 4},
        {"a default row alone", {}, {{5, 0, 3}}, true, 3},
        {"an entry held before wins over a default", {{5, 7, 2}}, {{5, 0, 255}}, true, 2},
        {"another report's rows do not count", {}, {{6, 7, 0}}, true, 255},
    };
    for (const MergeCase& c : cases) {
        // Each case needs its own map, because taking a mask changes the map as well as reading
        // it.
        ReportPrivilegeMap map;
        for (const ReportPrivilegeRow& r : c.before) MergeReportPrivilegeRow(map, r);
        // The earlier rows went through this same call, so a later merge into a filled map must
        // still know that an entry came from a group row: 2 from group 7 survives a later default
        // of 255.
        for (const ReportPrivilegeRow& r : c.rows) MergeReportPrivilegeRow(map, r);
        uint16_t mask = 0;
        EXPECT_EQ(TakeReportMask(map, 5, &mask), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(mask, c.mask) << c.what;
            // With no rows at all this still finds 255, so the take itself has to store the full
            // rights it falls back to. A missing entry would make at() throw and fail the test.
            EXPECT_EQ(map.at(5), c.mask) << c.what;  // the entry stays for later commands
        } else {
            // A report that is hidden must also lose its entry, so that no later lookup finds a
            // mask for it.
            EXPECT_EQ(map.count(5), 0u) << c.what;
        }
    }
}

TEST(ReportPrivilegeMerge, bitsNeedEveryBitAQuietListAndAConnection)
{
    EXPECT_TRUE(ReportBitsAllowed(255, REPORT_PRIVILEGE_DELETE, false, 0));
    EXPECT_TRUE(ReportBitsAllowed(0x3, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_MODIFY, false, 0));
    // Mask 0x1 holds one of the two bits asked for. A test for any common bit would let this pass,
    // so the whole set has to be compared.
    EXPECT_FALSE(ReportBitsAllowed(0x1, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_MODIFY, false, 0));
    EXPECT_FALSE(ReportBitsAllowed(0, REPORT_PRIVILEGE_EXECUTE, false, 0));
    // Full rights do not help while the list is busy, nor with a connection status other than 0 in
    // the line after.
    EXPECT_FALSE(ReportBitsAllowed(255, REPORT_PRIVILEGE_EXECUTE, true, 0));
    EXPECT_FALSE(ReportBitsAllowed(255, REPORT_PRIVILEGE_EXECUTE, false, 3));
}

namespace {

// The commands are compared in order and with their separators, so a moved, doubled or stray
// separator fails a case just as a wrong command does.
struct MenuCase {
    const char* what;
    ReportMenuState state;
    std::vector<int> commands;  // 0 a separator
};

}  // namespace

TEST(ReportMenu, entriesFollowTheItemTheOptionsAndTheMask)
{
    // The defaults describe a quiet list with a good connection and both options on, so a case
    // spells out only what departs from that.
    auto state = [](bool root, uint16_t mask, bool optNew = true, bool optQuick = true, bool busy = false,
                    long status = 0) {
        ReportMenuState s;
        s.isRoot = root;
        s.itemMask = mask;
        s.optionNew = optNew;
        s.optionQuick = optQuick;
        s.listBusy = busy;
        s.connectionStatus = status;
        return s;
    };
    // A separator belongs to the entry below it and comes even when nothing stands above, hence
    // the lists that begin with 0. A mask of 0 on an item other than the root gives the root's
    // menu. Modify takes precedence over View: mask 255 holds both rights and yields Properties
    // without the view-only entry.
    const MenuCase cases[] = {
        {"the root offers only New and Quick Report", state(true, 0), {ID_REPORT_NEW, 0, ID_REPORT_QUICK_REPORT}},
        {"... each only with its option", state(true, 0, false, true), {0, ID_REPORT_QUICK_REPORT}},
        {"... or none", state(true, 0, false, false), {}},
        {"Audit Access gets the same two", state(false, 0), {ID_REPORT_NEW, 0, ID_REPORT_QUICK_REPORT}},
        {"full rights",
         state(false, 255),
         {ID_REPORT_NEW, ID_REPORT_DELETE, ID_REPORT_EXECUTE, 0, ID_REPORT_PROPERTIES, 0, ID_REPORT_QUICK_REPORT}},
        {"Modify with View gives one Properties",
         state(false, REPORT_PRIVILEGE_MODIFY | REPORT_PRIVILEGE_VIEW, false, false),
         {0, ID_REPORT_PROPERTIES}},
        {"View alone gives the view-only entry", state(false, REPORT_PRIVILEGE_VIEW, false, false),
         {0, ID_REPORT_VIEW_ONLY}},
        {"Execute alone", state(false, REPORT_PRIVILEGE_EXECUTE, false, false), {ID_REPORT_EXECUTE}},
        {"Delete alone", state(false, REPORT_PRIVILEGE_DELETE, false, false), {ID_REPORT_DELETE}},
        {"a loading list offers nothing", state(false, 255, true, true, true), {}},
        {"a lost connection offers nothing", state(true, 0, true, true, false, 2), {}},
    };
    for (const MenuCase& c : cases) {
        std::vector<int> got;
        for (const ReportMenuEntry& e : ComposeReportMenu(c.state)) {
            got.push_back(e.command);
            // Separators have no text to look up, so only real commands are checked for one.
            if (e.command) {
                EXPECT_FALSE(ReportListText(e.textId).IsEmpty()) << c.what;
            }
        }
        EXPECT_EQ(got, c.commands) << c.what;
    }
    EXPECT_STREQ(ReportListText(IDS_REPORT_MENU_VIEW_ONLY), "&Properties (View only)");
}

TEST(SiteSelectionText, piecesAreNumbersInRangeOrZero)
{
    // Reading stops at the first character that is not a digit, so "12abc" gives 12, while text
    // without leading digits gives 0. A number outside the 32-bit range becomes 0 and is not
    // clamped: 2147483647 is kept, 2147483648 is not.
    const struct {
        const char* piece;
        int32_t value;
    } cases[] = {
        {"17", 17},         {" 4", 4},          {"+3", 3},          {"-2", -2},
        {"12abc", 12},      {"abc", 0},         {"", 0},            {"2147483647", 2147483647},
        {"2147483648", 0},  {"99999999999999999999", 0},            {"-2147483649", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSiteSelectionPiece(c.piece), c.value) << c.piece;
}

TEST(SiteSelectionText, oneLeadingEqualsSignIsDroppedAndEmptyHasNoPiece)
{
    EXPECT_EQ(ParseSiteSelectionText("3,17,4"), (std::vector<int32_t>{3, 17, 4}));
    EXPECT_EQ(ParseSiteSelectionText("=3,17,4"), (std::vector<int32_t>{3, 17, 4}));
    // Only the first sign is dropped. What remains is "=3", which does not start with a number and
    // so reads as 0.
    EXPECT_EQ(ParseSiteSelectionText("==3"), (std::vector<int32_t>{0}));
    EXPECT_TRUE(ParseSiteSelectionText("").empty());
    EXPECT_TRUE(ParseSiteSelectionText("=").empty());
    EXPECT_TRUE(ParseSiteSelectionText(nullptr).empty());
    // An empty piece after a comma counts as 0, whereas wholly empty text gives no piece at all.
    EXPECT_EQ(ParseSiteSelectionText("5,"), (std::vector<int32_t>{5, 0}));
    EXPECT_STREQ(BuildSiteSelectionText({3, 17, 4}), "3,17,4");
    EXPECT_STREQ(BuildSiteSelectionText({}), "");
}

TEST(ReportPrivilegeList, someEntryMustKeepModify)
{
    OwnedPrivilegeList l;
    l.list = {PrivilegeEntry(0, REPORT_PRIVILEGE_EXECUTE, ""), PrivilegeEntry(7, REPORT_PRIVILEGE_MODIFY, "Physicians"),
              PrivilegeEntry(9, 0, "Transcription")};
    EXPECT_TRUE(PrivilegeListValid(l.list));
    // The only Modify right stays, at its place.
    _ReportPrivilegeItem* physicians = l.list[1];
    // Entry 1 holds the only Modify right, so the removal is refused with null and the list keeps
    // its size and the same pointer.
    EXPECT_EQ(RemovePrivilegeEntryIfValid(l.list, 1), nullptr);
    ASSERT_EQ(l.list.size(), 3u);
    EXPECT_EQ(l.list[1], physicians);
    // Another one may go.
    _ReportPrivilegeItem* removed = RemovePrivilegeEntryIfValid(l.list, 2);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->groupId, 9u);
    // A removed entry has left the list and belongs to the caller, who must delete it.
    delete removed;
    EXPECT_EQ(l.list.size(), 2u);
    // An index past the end gets null as well, so null alone does not tell a refusal from a bad
    // index.
    EXPECT_EQ(RemovePrivilegeEntryIfValid(l.list, 5), nullptr);
}

TEST(ReportPrivilegeList, rowsButtonsAndOfferedGroups)
{
    OwnedPrivilegeList l;
    l.list = {PrivilegeEntry(0, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_DELETE, ""),
              PrivilegeEntry(7, REPORT_PRIVILEGE_MODIFY | REPORT_PRIVILEGE_VIEW, "Physicians")};
    // Group 0 has an empty stored name and is shown as "Everyone". A right the entry lacks leaves
    // its column blank; there is no "No".
    const PrivilegeRowTexts everyone = MakePrivilegeRowTexts(*l.list[0]);
    EXPECT_STREQ(everyone.texts[0], "Everyone");
    EXPECT_STREQ(everyone.texts[1], "Yes");
    EXPECT_STREQ(everyone.texts[2], "");
    EXPECT_STREQ(everyone.texts[3], "");
    EXPECT_STREQ(everyone.texts[4], "Yes");
    EXPECT_TRUE(IsEveryoneRowName(everyone.texts[0]));
    EXPECT_FALSE(IsEveryoneRowName("Physicians"));

    // Modes 0 and 1 behave alike: New and OK are on regardless, while the second argument decides
    // Modify and Delete. Mode 2 turns all four off even when that argument is true.
    for (int mode : {0, 1}) {
        const GroupButtonState s = ComputeGroupButtons(mode, true);
        EXPECT_TRUE(s.newEnabled && s.okEnabled && s.modifyEnabled && s.deleteEnabled) << mode;
        const GroupButtonState none = ComputeGroupButtons(mode, false);
        EXPECT_TRUE(none.newEnabled && none.okEnabled && !none.modifyEnabled && !none.deleteEnabled) << mode;
    }
    const GroupButtonState view = ComputeGroupButtons(2, true);
    EXPECT_FALSE(view.newEnabled || view.okEnabled || view.modifyEnabled || view.deleteEnabled);

    // "Everyone" is never offered twice; listed names are left out exactly.
    const std::vector<GroupChoice> site = {{7, "Physicians"}, {8, "Residents"}, {11, "physicians"}};
    // The list already holds group 0 and "Physicians", which leaves two of the three site groups.
    // The lower-case "physicians" stays because names are compared with case.
    std::vector<GroupChoice> offered = GroupCandidates(l.list, site);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_STREQ(offered[0].name, "Residents");
    EXPECT_STREQ(offered[1].name, "physicians");
    OwnedPrivilegeList fresh;
    offered = GroupCandidates(fresh.list, site);
    // An empty list excludes nothing, so "Everyone" comes first and the three site groups follow,
    // four in all.
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0].id, 0u);
    EXPECT_STREQ(offered[0].name, "Everyone");
}

TEST(ReportPrivilegeList, theChoiceIsCopiedBoundedIntoTheEntry)
{
    _ReportPrivilegeItem item;
    // Filling the item with a non-zero byte makes a missing terminator or an unwritten field
    // visible, which zeroed memory would hide.
    std::memset(&item, 0x55, sizeof item);
    const int16_t mask = MaskFromChecks(true, false, true, false);
    EXPECT_EQ(mask, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_VIEW);
    // This name is exactly twenty characters long, the most that is kept uncut.
    ApplyGroupChoice(&item, mask, {11, "Radiology Night Team"});
    EXPECT_STREQ(item.groupName, "Radiology Night Team");
    EXPECT_EQ(item.groupId, 11u);
    EXPECT_EQ(item.mask, mask);
    ApplyGroupChoice(&item, 0, {12, "A name far longer than the twenty characters"});
    EXPECT_EQ(std::strlen(item.groupName), 20u);
    EXPECT_EQ(MaskFromChecks(true, true, true, true), 0xF);
}

TEST(ReportNames, typedNamesAreTrimmedAndOneToFiftyCharacters)
{
    CString name;
    EXPECT_TRUE(NormalizeReportName("  Ward 4  ", &name));
    EXPECT_STREQ(name, "Ward 4");
    EXPECT_FALSE(NormalizeReportName("   ", &name));
    EXPECT_FALSE(NormalizeReportName("", &name));
    // Fifty is the last accepted length and 51 is refused outright, not shortened.
    EXPECT_TRUE(NormalizeReportName(std::string(50, 'x').c_str(), &name));
    EXPECT_FALSE(NormalizeReportName(std::string(51, 'x').c_str(), &name));
    EXPECT_TRUE(NormalizeReportName(" O'Brien %s%n ", &name));
    EXPECT_STREQ(name, "O'Brien %s%n");
}

TEST(ReportNames, aNameFillsTheQuestionAsPlainText)
{
    // The name must go in as data. Were it treated as a printf format, %s and %n would reach for
    // arguments that do not exist.
    EXPECT_STREQ(FillTextArgument(ReportListText(IDS_DELETE_REPORT_QUESTION), "Totals %s%n"),
                 "Delete report Totals %s%n?");
    EXPECT_STREQ(FillTextArgument("no argument", "x"), "no argument");
}

// The transcriptionist chooser's window against the demonstration world:
// the site combo, a search listed with "?" in the online column, the
// online check, the Id column's sort, OK without a row (-141) and with one.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/ops_support.h"

#include "joblist/dlg_select_transcriptionist.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/textctrl.h>

namespace {

class ChooserWindow : public JobOpsTest {};

TEST_F(ChooserWindow, searchOnlineSortAndChoose)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    _SiteFixedRecord site;
    // Zeroes the whole record first, so the fields that this test does not set have a known value.
    std::memset(&site, 0, sizeof site);
    // The key is read from the database by the site's name, so the test does not depend on which
    // number the site was given.
    site.UniqueId = int32_t(Scalar("SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE Id = 'WEST'"));
    site.VisibilityFlag = 0;  // sees only itself
    std::snprintf(site.Id, sizeof site.Id, "%s", "WEST");
    CDlgSelectTranscriptionist dlg(nullptr, pool(), &rpc_, &site);
    std::vector<std::string> ids, online;
    std::vector<std::string> firstSort, secondSort;
    size_t boxesAfterEmptyOk = 0;
    // DoModal blocks until the dialog closes, so this block is handed over beforehand and runs
    // while the window is open. It copies what it sees into the locals above, which are checked
    // afterwards.
    WhenModal([&] {
        auto* list = static_cast<CKPXListCtrl*>(dlg.FindWindow(IDC_ST_LIST));
        // Counted before the click, so that the wait ends only on a new box.
        const size_t boxesBefore = boxes_.Calls().size();
        ClickButton(&dlg, IDOK);  // nothing listed yet
        PumpUntil([&] { return boxes_.Calls().size() > boxesBefore; }, 5000);
        boxesAfterEmptyOk = boxes_.Calls().size();
        dlg.OnSearch();
        for (int r = 0; r < list->GetItemCount(); ++r) {
            ids.push_back(list->GetItemText(r, 0).ToStdString());
            online.push_back(list->GetItemText(r, 3).ToStdString());
        }
        dlg.OnOnline();
        // Appended to the same vector: five entries from the search, then five from the online
        // check, ten in all.
        for (int r = 0; r < list->GetItemCount(); ++r) online.push_back(list->GetItemText(r, 3).ToStdString());
        // A header click is imitated by sending the event straight to the list's handlers, with
        // column 0 for the Id.
        wxListEvent click(wxEVT_LIST_COL_CLICK, IDC_ST_LIST);
        click.SetEventObject(list);
        click.m_col = 0;
        list->GetEventHandler()->ProcessEvent(click);
        for (int r = 0; r < list->GetItemCount(); ++r) firstSort.push_back(list->GetItemText(r, 0).ToStdString());
        list->GetEventHandler()->ProcessEvent(click);
        for (int r = 0; r < list->GetItemCount(); ++r) secondSort.push_back(list->GetItemText(r, 0).ToStdString());
        SaveScreenshot(&dlg, "joblistops_transcriptionist_chooser");
        // The row is found by its text because its position depends on the sort direction, which
        // the test leaves open.
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (list->GetItemText(r, 0) == "142") list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ClickButton(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(boxesAfterEmptyOk, 1u);
    ASSERT_EQ(ids.size(), 5u);
    ASSERT_EQ(online.size(), 10u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(online[i], "?");
    for (size_t i = 5; i < 10; ++i) EXPECT_EQ(online[i], "No");
    // By value (9 < 42 < 77 < 142 < 1420), not as text; a second click
    // reverses the order.
    const std::vector<std::string> byValue = {"9", "42", "77", "142", "1420"};
    const std::vector<std::string> reversed(byValue.rbegin(), byValue.rend());
    // Either direction is accepted for the first click; the second must then give the exact
    // reverse. A text sort would put "142" before "42" and fail both comparisons.
    EXPECT_TRUE(firstSort == byValue || firstSort == reversed);
    EXPECT_EQ(secondSort, std::vector<std::string>(firstSort.rbegin(), firstSort.rend()));
    EXPECT_EQ(dlg.m_strUserId, "142");
    EXPECT_EQ(dlg.m_lSite, site.UniqueId);
}

}  // namespace

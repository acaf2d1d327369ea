// The review access dialogs on a display against the test server's demo
// reviews: the rows of the selected jobs within the report site's
// visibility, Print enabled only with rows and printing the list, and the
// search by user and by the sites a chooser gives.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbclient/db_rpc_pool.h"
#include "support/gui_support.h"
#include "support/print_dialog_robot.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/review_access_dlg.h"
#include "joblist/site_selection.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_printer.h"

namespace {

// Each test logs on to the demo server, opens one dialog modeless, pumps events until it is drawn,
// and reads its list cell by cell after pressing buttons with ClickButton. A message box recorder
// lives through each test and has to be empty at the end, so an unexpected box counts as a
// failure. The dialogs are allocated with new and ended with Destroy, and events are pumped
// afterwards because wxWidgets deletes such windows later, from the event loop.
class ReviewAccessWindows : public LoggedOnDemo {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        StartLoggedOn({}, true);
    }
    static std::string Cell(CKPXListCtrl* list, int row, int column)
    {
        // The returned string copies the characters out of the local CString, so no pointer into
        // it leaves the function.
        CString text;
        list->GetItemText(row, column, text);
        return text.GetString();
    }
};

TEST_F(ReviewAccessWindows, selectedJobsReviewsAndPrint)
{
    ScopedMessageBoxRecorder boxes;
    const int32_t ids[] = {22950, 22951};
    // The 2 is the number of ids and has to match the array, since the pointer carries no length.
    auto* dialog = new CReviewAccessDlg(ids, 2, 4, nullptr);  // site 4 sees itself
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
    CKPXListCtrl* list = dialog->GetList();
    // Fatal on failure, because the cell checks below need rows 0 and 1.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Cell(list, 0, 1), "<Default>");
    EXPECT_EQ(Cell(list, 1, 1), "SOUTH: South Clinic");
    EXPECT_EQ(Cell(list, 1, 2), "oneill");
    EXPECT_TRUE(dialog->FindWindow(IDC_REVIEW_PRINT)->IsEnabled());
    EXPECT_TRUE(SaveScreenshot(dialog, "review_access"));
    TempFolder out;
    const std::string file = out.Path() + "/reviews.pdf";
    RestrictPrintingToFiles();
    {
        // The robot has to exist before the click, since the print dialog is expected to open and
        // close within it.
        PrintDialogRobot robot(file);
        ClickButton(dialog, IDC_REVIEW_PRINT);
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    dialog->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";

    // A job without any review to show leaves the list empty, so Print must be disabled.
    const int32_t none[] = {20002};
    dialog = new CReviewAccessDlg(none, 1, 1, nullptr);
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
    EXPECT_EQ(dialog->GetList()->GetItemCount(), 0);
    EXPECT_FALSE(dialog->FindWindow(IDC_REVIEW_PRINT)->IsEnabled());
    dialog->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ReviewAccessWindows, searchByUserAndChosenSites)
{
    ScopedMessageBoxRecorder boxes;
    // Starts at a value no site has, so the later check for 3 also proves that the chooser was
    // called.
    int32_t governing = -1;
    // The chooser is static and this one refers to locals of the test, so the previous one is put
    // back at the end.
    auto previous = CReviewAccessByUserDlg::SetSiteChooser([&](wxWindow*, int32_t site, CString& selection) {
        governing = site;
        selection = "4,99";
        return true;
    });
    auto* dialog = new CReviewAccessByUserDlg(3, nullptr);
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
    auto* sites = static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_REVIEW_SITES));
    EXPECT_EQ(sites->GetValue(), "<All sites>");
    CKPXListCtrl* list = dialog->GetList();
    static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_REVIEW_USER))->SetValue("jdoe");
    ClickButton(dialog, IDC_REVIEW_SEARCH);
    // Site 3 sees sites 1 and 4 and the rows without a site.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Cell(list, 0, 1), "<Default>");
    EXPECT_EQ(Cell(list, 1, 1), "MAIN: Main Hospital");

    ClickButton(dialog, IDC_REVIEW_CHOOSE_SITES);
    EXPECT_EQ(governing, 3);
    // The chooser's display text: site 99 has no row and is left out of it,
    // but stays in the selection the search uses.
    EXPECT_EQ(sites->GetValue(), wxString::FromUTF8(FormatSiteSelectionText(GetGlobalPool(), "4").GetString()));
    EXPECT_EQ(sites->GetValue().Find("99"), wxNOT_FOUND);
    EXPECT_NE(sites->GetValue().Find("South Clinic"), wxNOT_FOUND);
    // An empty user lifts the user filter: row 1 now belongs to asmith, whom the search for jdoe
    // left out.
    static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_REVIEW_USER))->SetValue("");
    ClickButton(dialog, IDC_REVIEW_SEARCH);
    ASSERT_EQ(list->GetItemCount(), 2);
    // A site without a row is shown by its bare number.
    EXPECT_EQ(Cell(list, 1, 1), "99");
    EXPECT_EQ(Cell(list, 1, 2), "asmith");
    EXPECT_TRUE(SaveScreenshot(dialog, "review_access_by_user"));
    dialog->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
    CReviewAccessByUserDlg::SetSiteChooser(previous);
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace

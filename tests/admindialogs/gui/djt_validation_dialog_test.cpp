// The DJT validation queue dialog on a display against the test server's
// demo queue: the rows and the title, Clear without a selection, Clear
// answered No, and Clear removing only the row shown (another sending
// system's row of the same source job stays), after a sort.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dbclient/db_rpc_pool.h"
#include "support/gui_support.h"
#include "joblist/djt_validation_dlg.h"
#include "joblist/quillet_db_pool.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "ui/wx_list_ctrl.h"

namespace {

std::string Cell(CKPXListCtrl* list, int row, int column)
{
    CString text;
    list->GetItemText(row, column, text);
    return text.GetString();
}

class DJTValidationWindow : public LoggedOnDemo {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        StartLoggedOn({}, true);
    }
};

TEST_F(DJTValidationWindow, clearRemovesOnlyTheRowShown)
{
    {
        ScopedMessageBoxRecorder boxes;
        auto* dialog = new CDJTValidationDlg(1, 2, nullptr);
        ASSERT_TRUE(dialog->CreateModeless(nullptr));
        ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
        CKPXListCtrl* list = dialog->GetList();
        ASSERT_EQ(list->GetItemCount(), 4);
        EXPECT_EQ(dialog->GetTitle(), "4 jobs currently waiting for DJT validation");
        EXPECT_EQ(Cell(list, 2, 1), "");  // the system is gone
        EXPECT_TRUE(SaveScreenshot(dialog, "djt_validation"));

        for (int r = 0; r < list->GetItemCount(); ++r) list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
        ClickButton(dialog, IDC_DJT_CLEAR);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_NE(boxes.Calls()[0].text.Find("There is no item selected in the list"), -1)
            << boxes.Calls()[0].text.GetString();

        // Sort by the target job, descending: the South row of job 7001 moves.
        list->SortItemsByColumn(3, 0);
        list->SortItemsByColumn(3, 0);
        int south = -1;
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (Cell(list, r, 1) == "South DJT") south = r;
        ASSERT_GE(south, 0);
        auto selectOnly = [&](int row) {
            for (int r = 0; r < list->GetItemCount(); ++r) list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        };
        selectOnly(south);
        boxes.QueueAnswer(IDNO);
        ClickButton(dialog, IDC_DJT_CLEAR);
        EXPECT_EQ(list->GetItemCount(), 4);
        selectOnly(south);
        boxes.QueueAnswer(IDYES);
        ClickButton(dialog, IDC_DJT_CLEAR);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(dialog->GetTitle(), "3 jobs currently waiting for DJT validation");
        int sourceRows = 0;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            EXPECT_NE(Cell(list, r, 1), "South DJT");
            if (Cell(list, r, 0) == "7001") ++sourceRows;
        }
        EXPECT_EQ(sourceRows, 1);
        EXPECT_EQ(boxes.Calls().size(), 3u);
        dialog->Destroy();
        EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";

        dialog = new CDJTValidationDlg(4, 0, nullptr);  // site 4 sees itself: one job
        ASSERT_TRUE(dialog->CreateModeless(nullptr));
        ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
        EXPECT_EQ(dialog->GetTitle(), "1 job currently waiting for DJT validation");
        dialog->Destroy();
        EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
    }
}

}  // namespace

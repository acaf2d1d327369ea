// The report definition sheet's "Maximum jobs" on a display against the
// testserver program's demonstration world: a negative count is refused
// with the range message and the sheet stays; 0 (no limit) is stored.
#include "support/report_sheet_support.h"
#include "support/reportlist_gui_support.h"

#include "dbclient/db_utils.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_list_store.h"
#include "joblist/report_page_main.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_store.h"

#include <wx/textctrl.h>

#include <cstring>
#include <string>

namespace {

// Adds the column captions to the report list fixture; they are filled after the base SetUp for
// each test.
class MaximumJobs : public ReportListGuiTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-jobdialogs2-sheet-"); }
    void SetUp() override
    {
        ReportListGuiTest::SetUp();
        FillColumnCaptions();
    }
};

TEST_F(MaximumJobs, aNegativeCountIsRefusedAndZeroIsStored)
{
    _ReportFixedRecord r = NewReportRecord("Maximum jobs");
    bool stayed = false;
    size_t boxesAfterNegative = 0;
    CString shown;
    // Armed before RunReportSheet, which does not return until the sheet closes. The steps run
    // while it is open, so their findings are kept in locals and checked afterwards.
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        auto* edit = static_cast<wxTextCtrl*>(s->GetMainPage()->FindWindow(IDC_REPORT_MAX_JOBS));
        edit->SetValue("-5");
        ClickButton(s, IDOK);
        // Read before the second OK, which closes the sheet.
        stayed = s->IsModal();
        boxesAfterNegative = boxes_.Calls().size();
        if (boxesAfterNegative) shown = boxes_.Calls()[0].text;
        edit->SetValue("0");
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(RunReportSheet(REPORT_SHEET_NEW, &r, &ctx_.site, SheetEnvironment(client_.pool()), nullptr), IDOK);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxesAfterNegative, 1u);
    // The upper limit contains no digit 0, so this match has to come from elsewhere in the
    // message, such as the lower limit.
    EXPECT_NE(shown.Find("0"), -1) << shown.GetString();
    EXPECT_NE(shown.Find("2147483647"), -1) << shown.GetString();
    // The sheet writes the new record's id into r. Reading the row back by that id checks what was
    // stored, not what the sheet holds in memory.
    ASSERT_GT(r.UniqueId, 0);
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_EQ(back.SelectRowCount, 0);
}

}  // namespace

// The report sheet's window when the server fails the read of the report's
// privilege rows once (a deadlock, error 1205): the user sees the server's
// message; in Properties the groups cannot be edited and OK stores the
// renamed report with every privilege row as it was; View only shows the
// groups empty and stores nothing.
#include "support/report_rows.h"
#include "support/report_sheet_support.h"
#include "support/reportlist_gui_support.h"

#include "joblist/admin_groups_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_list_store.h"
#include "joblist/report_page_main.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_store.h"

#include "ui/wx_list_ctrl.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Drives the real report sheet against a server told to fail one statement, then compares the
// stored rows with a copy taken beforehand. Each test arms a handler for the dialog, runs the
// sheet, and lets the handler record what the window shows and press its buttons. The checks
// follow once the sheet has closed. The server fails only the first statement containing this
// text, so a test's own reads must not contain it, or they would use up the fault before the sheet
// opens.
constexpr const char* kSheetRowsStatement = "AdminGroupPointer *=";
constexpr const char* kNotRead = "The report's privileges could not be read: ";

class SheetPrivilegeFault : public ReportListGuiTest {
protected:
    // Hides the inherited suite set-up: the fault fires once per server, so SetUp starts a fresh
    // one for each test.
    static void SetUpTestSuite() {}
    void SetUp() override
    {
        StartServer("zav-rightsclosed2-sheet-gui-",
                    {"--db-fault", kSheetRowsStatement, "--db-fault-error", "1205", "--db-fault-count", "1"});
        if (HasFatalFailure()) return;
        ReportListGuiTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillColumnCaptions();
    }
    // The suite's tear-down runs here to match the server started per test. Googletest calls it
    // again after the last test, so it must bear a repeated call.
    void TearDown() override
    {
        ReportListGuiTest::TearDown();
        TearDownTestSuite();
    }
    int Run(int mode, _ReportFixedRecord* r)
    {
        return RunReportSheet(mode, r, &ctx_.site, SheetEnvironment(client_.pool()), nullptr);
    }
    // Counts only boxes that begin with the sheet's own words and also carry the server's deadlock
    // text; rfind from position 0 matches at the start alone.
    int NotReadBoxes() const
    {
        int n = 0;
        for (const auto& call : boxes_.Calls())
            if (call.text.str().rfind(kNotRead, 0) == 0 &&
                call.text.str().find("was deadlocked on lock resources") != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(SheetPrivilegeFault, propertiesStoresTheReportAndKeepsEveryPrivilegeRow)
{
    const auto before = StoredPrivilegeRows(client_.pool(), kReportGroupZero);
    ASSERT_EQ(before.size(), 2u);
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(client_.pool(), kReportGroupZero, &r), 0);
    // Both start at values the checks below reject, so a handler that never ran fails the test.
    bool groupsEnabled = true;
    size_t listed = 99;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        groupsEnabled = s->GetMainPage()->FindWindow(IDC_REPORT_GROUPS)->IsEnabled();
        listed = s->GetPrivilegeList()->size();
        dynamic_cast<wxTextCtrl*>(s->GetMainPage()->FindWindow(IDC_REPORT_NAME))->SetValue("Renamed in the sheet");
        ClickButton(s, IDOK);
    });
    EXPECT_EQ(Run(REPORT_SHEET_MODIFY, &r), IDOK);
    EXPECT_EQ(NotReadBoxes(), 1);
    EXPECT_FALSE(groupsEnabled);
    EXPECT_EQ(listed, 0u);
    EXPECT_EQ(ReportName(client_.pool(), kReportGroupZero), "Renamed in the sheet");
    EXPECT_EQ(StoredPrivilegeRows(client_.pool(), kReportGroupZero), before);
    // Group 7 still may not run it.
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportGroupZero, kPhysicians), 0);
}

TEST_F(SheetPrivilegeFault, viewOnlyShowsTheGroupsEmptyAndStoresNothing)
{
    const auto before = StoredPrivilegeRows(client_.pool(), kReportGroupZero);
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(client_.pool(), kReportGroupZero, &r), 0);
    // Copied before the run, because the sheet is handed a pointer to the record.
    const std::string name = r.Name;
    long rows = -1;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        // Armed before the click below that opens the groups dialog.
        WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* g) {
            rows = long(g->GetList()->GetCount());
            ClickButton(g, IDCANCEL);
        });
        ClickButton(s->GetMainPage(), IDC_REPORT_GROUPS);
        ClickButton(s, IDOK);
    });
    EXPECT_EQ(Run(REPORT_SHEET_VIEW_ONLY, &r), IDOK);
    EXPECT_EQ(NotReadBoxes(), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(ReportName(client_.pool(), kReportGroupZero), name);
    EXPECT_EQ(StoredPrivilegeRows(client_.pool(), kReportGroupZero), before);
}

}  // namespace

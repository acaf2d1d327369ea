// The report definition sheet under a display against the testserver
// program's demonstration world: New with an immediate OK, a blank name,
// Cancel and Escape, view only, quick report, an over-long criterion, a
// failed store under the server's fault switch, the flags dialog's
// refusal, and a screenshot of every page.
#include "reportlist/gui/reportlist_gui_support.h"

#include "dbclient/db_utils.h"
#include "joblist/job_flags_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_page_criteria.h"
#include "joblist/report_page_main.h"
#include "joblist/report_page_output.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_rules.h"
#include "joblist/report_sheet_store.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace {

long ReportCount(CDBPool* pool)
{
    CDBConnection c(pool);
    CReportTable t;
    unsigned long n = 0;
    t.SetSelectToCount(0, 0, &n, nullptr);
    if (t.ExecuteSelect(&c) != 1) return -1;
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? long(n) : -1;
}

_ReportFixedRecord NewRecord(const char* name)
{
    _ReportFixedRecord r;
    InitializeReportFixedRecord(&r);
    std::strcpy(r.Name, name);
    r.P_Site = 1;
    return r;
}

void SetText(wxWindow* parent, int id, const char* text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetValue(text);
}

}  // namespace

class ReportSheetWindow : public ReportListGuiTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-reportsheet-gui-"); }
    void SetUp() override
    {
        ReportListGuiTest::SetUp();
        FillColumnCaptions();  // as the program does at start-up
    }
    ReportSheetEnvironment Env()
    {
        ReportSheetEnvironment env;
        env.pool = client_.pool();
        env.userGroupId = kPhysicians;
        env.userGroupName = ReadAdminGroupName(client_.pool(), kPhysicians);
        env.groupsOption = true;
        return env;
    }
    int Run(int mode, _ReportFixedRecord* r) { return RunReportSheet(mode, r, &ctx_.site, Env(), nullptr); }
};

TEST_F(ReportSheetWindow, newWithAnImmediateOkStoresTheDefaults)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewRecord("Sheet window new");
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        EXPECT_EQ(s->GetTitle(), "New report");
        wxWindow* apply = s->FindWindow(ID_APPLY_NOW);
        EXPECT_TRUE(apply == nullptr || !apply->IsShown());
        Pump(100);
        EXPECT_TRUE(SaveScreenshot(s, "reportsheet_main"));
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK);
    EXPECT_TRUE(boxes_.Calls().empty()) << boxes_.Calls()[0].text.GetString();
    ASSERT_GT(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(client_.pool()), before + 1);
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.DisplayInformation, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16");
    EXPECT_EQ(back.DatabaseMask, 1);
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), r.UniqueId), 2);
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), r.UniqueId, kPhysicians), 255);
}

TEST_F(ReportSheetWindow, aBlankNameIsRefusedAndCancelStoresNothing)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewRecord("x");
    bool stayed = false;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        SetText(s->GetMainPage(), IDC_REPORT_NAME, "   ");
        ClickButton(s, IDOK);
        stayed = s->IsModal();
        ClickButton(s, IDCANCEL);
    });
    EXPECT_EQ(Run(REPORT_SHEET_NEW, &r), IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_STREQ(boxes_.Calls()[0].text,
                 "The string must be at least 1 characters in length.  You have entered 0 characters.");
    EXPECT_EQ(ReportCount(client_.pool()), before);
}

TEST_F(ReportSheetWindow, escapeAndCancelLeaveTheDatabase)
{
    for (bool escape : {false, true}) {
        _ReportFixedRecord r;
        ASSERT_EQ(ReadReportRecord(client_.pool(), kReportAllReady, &r), 0);
        const std::string name = r.Name;
        WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
            EXPECT_EQ(s->GetTitle(), wxString("Modifying report <") + name + ">");
            SetText(s->GetMainPage(), IDC_REPORT_NAME, "Changed");
            if (escape) {
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                s->GetEventHandler()->ProcessEvent(key);
                if (s->IsModal()) ClickButton(s, IDCANCEL);
            } else {
                ClickButton(s, IDCANCEL);
            }
        });
        EXPECT_EQ(Run(REPORT_SHEET_MODIFY, &r), IDCANCEL);
        EXPECT_EQ(ReportName(client_.pool(), kReportAllReady), name);
    }
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(ReportSheetWindow, viewOnlyStoresNothingAndDisablesOrdering)
{
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(client_.pool(), kReportAllReady, &r), 0);
    const std::string name = r.Name;
    const long rows = PrivilegeRowCount(client_.pool(), kReportAllReady);
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        SetText(s->GetMainPage(), IDC_REPORT_NAME, "Changed while viewing");
        s->SetActivePage(3);
        Pump(100);
        CNewReportOutputPage* out = s->GetOutputPage();
        ASSERT_GT(out->GetDisplayList()->GetCount(), 1u);
        out->GetDisplayList()->SetSelection(1);
        out->OnDisplaySelected();
        EXPECT_FALSE(out->FindWindow(IDC_OUTPUT_UP)->IsEnabled());
        EXPECT_FALSE(out->FindWindow(IDC_OUTPUT_DOWN)->IsEnabled());
        ClickButton(s, IDOK);
    });
    EXPECT_EQ(Run(REPORT_SHEET_VIEW_ONLY, &r), IDOK);
    EXPECT_EQ(ReportName(client_.pool(), kReportAllReady), name);
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), kReportAllReady), rows);
}

TEST_F(ReportSheetWindow, quickReportStoresNothingAndKeepsOrphanRows)
{
    ASSERT_EQ(RunSql(client_.pool(), "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap (ReportPointer, "
                                     "AdminGroupPointer, PrivilegeMask, P_Site) VALUES (0, NULL, 1, 1)"),
              1);
    const long orphans = PrivilegeRowCount(client_.pool(), 0);
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewRecord("Quick Report");
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        EXPECT_EQ(s->GetTitle(), "Quick Report");
        EXPECT_FALSE(s->GetMainPage()->FindWindow(IDC_REPORT_NAME)->IsEnabled());
        EXPECT_FALSE(s->GetMainPage()->FindWindow(IDC_REPORT_GROUPS)->IsEnabled());
        ClickButton(s, IDOK);
    });
    EXPECT_EQ(Run(REPORT_SHEET_QUICK, &r), IDOK);
    EXPECT_EQ(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(client_.pool()), before);
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), 0), orphans);
}

TEST_F(ReportSheetWindow, overLongCriteriaAreRefusedOnThePage)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewRecord("Too long");
    bool stayed = false;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        s->SetActivePage(1);
        Pump(100);
        SetText(s->GetUsersAndDatesPage(), 1169, "1/1/2026,1/3/2026");
        ClickButton(s, IDOK);
        stayed = s->IsModal() && s->GetActiveIndex() == 1;
        ClickButton(s, IDCANCEL);
    });
    EXPECT_EQ(Run(REPORT_SHEET_NEW, &r), IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(boxes_.Calls().empty());
    EXPECT_NE(boxes_.Calls()[0].text.Find("maximum is 60"), -1) << boxes_.Calls()[0].text.GetString();
    EXPECT_EQ(ReportCount(client_.pool()), before);
}

TEST_F(ReportSheetWindow, everyPageShownAndStoredFromItsControls)
{
    _ReportFixedRecord r = NewRecord("Sheet pages");
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        const char* names[] = {"reportsheet_main", "reportsheet_users_dates", "reportsheet_id_fields",
                               "reportsheet_output"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(s->SetActivePage(i));
            Pump(150);
            EXPECT_TRUE(SaveScreenshot(s, names[i]));
        }
        SetText(s->GetUsersAndDatesPage(), 1166, "jdoe");
        SetText(s->GetIdFieldsPage(), 1165, "1-99");
        // Output: the first displayed column goes back, Up and Down follow
        // the selection.
        CNewReportOutputPage* out = s->GetOutputPage();
        const unsigned shown = out->GetDisplayList()->GetCount();
        out->GetDisplayList()->SetSelection(0);
        out->OnDisplaySelected();
        EXPECT_FALSE(out->FindWindow(IDC_OUTPUT_UP)->IsEnabled());
        EXPECT_TRUE(out->FindWindow(IDC_OUTPUT_DOWN)->IsEnabled());
        out->OnRemove();
        EXPECT_EQ(out->GetDisplayList()->GetCount(), shown - 1);
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.UserId, "jdoe");
    EXPECT_STREQ(back.JobId, "1-99");
    EXPECT_STREQ(back.DisplayInformation, "1,7,2,8,5,10,6,8,7,9,25,12,12,16");
}

TEST_F(ReportSheetWindow, flagsDialogRefusesAMoveWithoutSelection)
{
    EnsureToolkit();
    CJobFlagsDlg dlg(nullptr);
    dlg.m_strFlags = "SXN";
    WhenDialogOf<CJobFlagsDlg>::Arm([&](CJobFlagsDlg* d) {
        d->GetAvailableList()->SetSelection(wxNOT_FOUND);
        const unsigned a = d->GetAvailableList()->GetCount(), b = d->GetSelectedList()->GetCount();
        ClickButton(d, IDC_FLAGS_ADD);
        EXPECT_EQ(d->GetAvailableList()->GetCount(), a);
        EXPECT_EQ(d->GetSelectedList()->GetCount(), b);
        EXPECT_TRUE(SaveScreenshot(d, "reportsheet_flags"));
        ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_STREQ(dlg.m_strFlags, "SXN");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_NE(boxes_.Calls()[0].text.Find("Please select an item from list"), -1);
}

// The server fails every privilege insert: OK shows the failure and the
// sheet stays open; nothing is stored.
class ReportSheetWindowFaults : public ReportSheetWindow {
protected:
    static void SetUpTestSuite()
    {
        StartServer("zav-reportsheet-gui-faults-", {"--db-fault", "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap"});
    }
};

TEST_F(ReportSheetWindowFaults, aFailedStoreIsShownAndTheSheetStaysOpen)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewRecord("Never stored");
    bool stayed = false;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        ClickButton(s, IDOK);
        stayed = s->IsModal();
        ClickButton(s, IDCANCEL);
    });
    EXPECT_EQ(Run(REPORT_SHEET_NEW, &r), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(client_.pool()), before);
    ASSERT_FALSE(boxes_.Calls().empty());
    EXPECT_STREQ(boxes_.Calls().back().text, "The report could not be stored; nothing was changed.");
}

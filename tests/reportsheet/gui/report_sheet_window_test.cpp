// The report definition sheet under a display against the testserver
// program's demonstration world: New with an immediate OK, a blank name,
// Cancel and a real Escape key, view only, quick report, an over-long
// criterion, the date range picker behind the dates' "..." buttons, the
// groups dialog opened from the main page, columns moved Up and Down, a
// failed store under the server's fault switch, the flags dialog's
// refusal, and a screenshot of every page.
#include "support/report_rows.h"
#include "support/report_sheet_support.h"
#include "support/reportlist_gui_support.h"

#include "dbclient/db_utils.h"
#include "joblist/admin_groups_dlg.h"
#include "joblist/group_privileges_dlg.h"
#include "joblist/job_flags_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_page_criteria.h"
#include "joblist/report_page_main.h"
#include "joblist/report_page_output.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_rules.h"
#include "joblist/report_privileges.h"
#include "joblist/report_sheet_store.h"
#include "joblist/site_selection.h"
#include "joblist/site_selection_dlg.h"
#include "ui/wx_small_controls.h"
#include "ui/wx_date_time_dialogs.h"
#include "ui/wx_list_ctrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Uses SetValue, which sends the edit's text event as typing would. A missing id or a control of
// another type gives a null cast and a fatal failure, but that leaves only this helper: the
// caller's next line still runs.
void SetText(wxWindow* parent, int id, const char* text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetValue(text);
}

}  // namespace

// One server serves the whole suite, so a report stored by one test can still be there for the
// next. Report counts are therefore compared with a value read at the start of each test, not with
// fixed totals.
class ReportSheetWindow : public ReportListGuiTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-reportsheet-gui-"); }
    void SetUp() override
    {
        ReportListGuiTest::SetUp();
        FillColumnCaptions();  // as the program does at start-up
    }
    // Blocks until the sheet closes, so a test must arm its dialog handler before calling this.
    // The result is the id of the button that closed the sheet; after a new report is stored, r
    // also carries its UniqueId.
    int Run(int mode, _ReportFixedRecord* r)
    {
        return RunReportSheet(mode, r, &ctx_.site, SheetEnvironment(client_.pool()), nullptr);
    }
};

// The handler presses OK without touching a control, so what is stored is what the sheet fills in
// by itself. The report is then read back by its new id, which checks the database and not just
// the record in memory.
TEST_F(ReportSheetWindow, newWithAnImmediateOkStoresTheDefaults)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewReportRecord("Sheet window new");
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        EXPECT_EQ(s->GetTitle(), "New report");
        wxWindow* apply = s->FindWindow(ID_APPLY_NOW);
        EXPECT_TRUE(apply == nullptr || !apply->IsShown());
        EXPECT_TRUE(PumpUntilDrawn(s)) << "the sheet was not drawn";
        EXPECT_TRUE(SaveScreenshot(s, "reportsheet_main"));
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK);
    EXPECT_TRUE(boxes_.Calls().empty()) << boxes_.Calls()[0].text.GetString();
    ASSERT_GT(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(client_.pool()), before + 1);
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    // The text holds pairs of column number and width: column 0 is 6 wide, column 1 is 7 wide, and
    // so on through eight columns.
    EXPECT_STREQ(back.DisplayInformation, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16");
    EXPECT_EQ(back.DatabaseMask, 1);
    // One row each for Everyone and Physicians, the two groups that the groups dialog lists for a
    // new report.
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), r.UniqueId), 2);
    // 255 has the eight low bits set, so none of those privileges is withheld from Physicians at
    // the start.
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), r.UniqueId, kPhysicians), 255);
}

// The record starts with a usable name, so the refusal comes from the text in the edit. The
// refused OK leaves the sheet modal, and the handler has to cancel it before Run can return.
TEST_F(ReportSheetWindow, aBlankNameIsRefusedAndCancelStoresNothing)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewReportRecord("x");
    bool stayed = false;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        // The three blanks count as 0 characters in the message below: surrounding blanks do not
        // count towards the length.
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

// Both ways out follow the same steps: the name is changed in the edit, the sheet is left, and the
// database must still hold the old name. Without the change there would be nothing for a wrong
// store to show.
TEST_F(ReportSheetWindow, escapeAndCancelLeaveTheDatabase)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        _ReportFixedRecord r;
        ASSERT_EQ(ReadReportRecord(client_.pool(), kReportAllReady, &r), 0);
        const std::string name = r.Name;
        bool closedByEscape = false;
        WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
            EXPECT_EQ(s->GetTitle(), wxString("Modifying report <") + name + ">");
            SetText(s->GetMainPage(), IDC_REPORT_NAME, "Changed");
            if (escape) {
                // A real key press from the display, into the name edit.  The
                // key goes to the display's focus: on a loaded machine the
                // sheet may not hold it yet, so the press is repeated (at
                // most three times) after the focus is set again.
                wxUIActionSimulator sim;
                for (int attempt = 0; attempt < 3 && !closedByEscape; ++attempt) {
                    s->Raise();
                    s->GetMainPage()->FindWindow(IDC_REPORT_NAME)->SetFocus();
                    // The result is not used: if the focus does not arrive in time, the key is
                    // sent anyway and the next attempt tries again.
                    PumpUntil([&] { return s->IsActive() && wxWindow::FindFocus() == s->GetMainPage()->FindWindow(IDC_REPORT_NAME); }, 5000);
                    sim.Char(WXK_ESCAPE);
                    closedByEscape = PumpUntil([&] { return !s->IsModal(); }, 2000);
                }
                if (s->IsModal()) ClickButton(s, IDCANCEL);  // only so that a failure cannot hang
            } else {
                ClickButton(s, IDCANCEL);
            }
        });
        // Escape and the fallback click both give IDCANCEL, so this result cannot tell them apart;
        // closedByEscape does that below.
        EXPECT_EQ(Run(REPORT_SHEET_MODIFY, &r), IDCANCEL);
        if (escape) {
            EXPECT_TRUE(closedByEscape) << "Escape alone did not close the sheet";
        }
        EXPECT_EQ(ReportName(client_.pool(), kReportAllReady), name);
    }
    EXPECT_TRUE(boxes_.Calls().empty());
}

// Leaves through OK, not Cancel, after changing the name: Run returns IDOK and yet the name and
// the privilege rows must be as before. The mode, not the button, decides that nothing is stored.
TEST_F(ReportSheetWindow, viewOnlyStoresNothingAndDisablesOrdering)
{
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(client_.pool(), kReportAllReady, &r), 0);
    const std::string name = r.Name;
    const long rows = PrivilegeRowCount(client_.pool(), kReportAllReady);
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        SetText(s->GetMainPage(), IDC_REPORT_NAME, "Changed while viewing");
        s->SetActivePage(3);
        EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "the output page was not drawn";
        CNewReportOutputPage* out = s->GetOutputPage();
        ASSERT_GT(out->GetDisplayList()->GetCount(), 1u);
        // Entry 1 has a neighbour above it, so Up would be enabled in an editing mode; finding it
        // disabled shows the effect of the mode and not of the position.
        out->GetDisplayList()->SetSelection(1);
        // Selecting a wxListBox entry from code sends no event, so the page's handler is called by
        // hand to update the buttons.
        out->OnDisplaySelected();
        EXPECT_FALSE(out->FindWindow(IDC_OUTPUT_UP)->IsEnabled());
        EXPECT_FALSE(out->FindWindow(IDC_OUTPUT_DOWN)->IsEnabled());
        ClickButton(s, IDOK);
    });
    EXPECT_EQ(Run(REPORT_SHEET_VIEW_ONLY, &r), IDOK);
    EXPECT_EQ(ReportName(client_.pool(), kReportAllReady), name);
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), kReportAllReady), rows);
}

// A quick report keeps UniqueId 0. A store that ran all the same could touch the privilege rows of
// report 0, so the test plants such a row and checks that their number does not change.
TEST_F(ReportSheetWindow, quickReportStoresNothingAndKeepsOrphanRows)
{
    ASSERT_EQ(RunSql(client_.pool(), "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap (ReportPointer, "
                                     "AdminGroupPointer, PrivilegeMask, P_Site) VALUES (0, NULL, 1, 1)"),
              1);
    // Read after the insert, so it includes the planted row and the comparison at the end cannot
    // pass on two empty results.
    const long orphans = PrivilegeRowCount(client_.pool(), 0);
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewReportRecord("Quick Report");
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
    _ReportFixedRecord r = NewReportRecord("Too long");
    bool stayed = false;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        s->SetActivePage(1);
        EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "the page was not drawn";
        // Only 17 characters as typed, but the dates are expanded before the length check and the
        // result is longer than 60.
        SetText(s->GetUsersAndDatesPage(), 1169, "1/1/2026,1/3/2026");
        ClickButton(s, IDOK);
        // Both parts matter: the sheet is still open, and the page with the refused text is still
        // in front.
        stayed = s->IsModal() && s->GetActiveIndex() == 1;
        ClickButton(s, IDCANCEL);
    });
    EXPECT_EQ(Run(REPORT_SHEET_NEW, &r), IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(boxes_.Calls().empty());
    EXPECT_NE(boxes_.Calls()[0].text.Find("maximum is 60"), -1) << boxes_.Calls()[0].text.GetString();
    EXPECT_EQ(ReportCount(client_.pool()), before);
}

// Visits the four pages, then changes something on three of them before OK. By then the output
// page is in front, so the stored user and job ids come from pages that are not active.
TEST_F(ReportSheetWindow, everyPageShownAndStoredFromItsControls)
{
    _ReportFixedRecord r = NewReportRecord("Sheet pages");
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        const char* names[] = {"reportsheet_main", "reportsheet_users_dates", "reportsheet_id_fields",
                               "reportsheet_output"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(s->SetActivePage(i));
            EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "page " << i << " was not drawn";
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
        // Removes the selected entry 0, Job Id, so the expected text below is the default list
        // without its leading pair "0,6".
        out->OnRemove();
        EXPECT_EQ(out->GetDisplayList()->GetCount(), shown - 1);
        ClickButton(s, IDOK);
    });
    // OK can fail without a message box, so the failure text tests for an empty list before
    // indexing it.
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.UserId, "jdoe");
    EXPECT_STREQ(back.JobId, "1-99");
    EXPECT_STREQ(back.DisplayInformation, "1,7,2,8,5,10,6,8,7,9,25,12,12,16");
}

// Opens the picker twice on the same edit: the first run cancels, the second changes the choice
// and accepts. Each picker handler is armed before the click that needs it, because the click
// returns only once the picker has closed; the edit can then be read on the next line.
TEST_F(ReportSheetWindow, dateButtonsRunTheRangePickerOnTheEditsText)
{
    _ReportFixedRecord r = NewReportRecord("Sheet date picker");
    std::vector<std::string> opened;
    wxString afterCancel, afterOk;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        ASSERT_TRUE(s->SetActivePage(1));
        EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "the page was not drawn";
        CNewReportUsersAndDatesPage* page = s->GetUsersAndDatesPage();
        // Every date row has its button; "Target Time:" is the last.
        for (int button : {1168, 1170, 1172, 1174, 1176, 1182, 1190})
            EXPECT_NE(dynamic_cast<wxButton*>(page->FindWindow(button)), nullptr) << button;
        SetText(page, 1169, "1/5/2026 08:00:00-1/6/2026 17:30:00");
        // Cancel leaves the edit as it was.
        WhenDialogOf<CDlgDateTimePicker>::Arm([&](CDlgDateTimePicker* d) {
            auto* range = dynamic_cast<wxChoice*>(d->FindWindow(IDC_RANGE_SELECTION));
            // The edit holds two dates joined by a dash, so the picker opens with choice 2 and its
            // second row enabled.
            opened.push_back(range ? std::to_string(range->GetSelection()) : "none");
            opened.push_back(d->FindWindow(IDC_SECOND_DATE)->IsEnabled() ? "second row on" : "second row off");
            ClickButton(d, IDCANCEL);
        });
        ClickButton(page, 1170);
        afterCancel = page->DateEdit(1)->GetValue();
        // OK after switching to "After" writes the picker's text.
        WhenDialogOf<CDlgDateTimePicker>::Arm([&](CDlgDateTimePicker* d) {
            auto* range = dynamic_cast<wxChoice*>(d->FindWindow(IDC_RANGE_SELECTION));
            ASSERT_NE(range, nullptr);
            range->SetSelection(DATE_RANGE_AFTER);
            // Setting a wxChoice from code sends no event either; calling the handler directly is
            // what switches the second date row off.
            d->OnSelendokRangeselection();
            opened.push_back(d->FindWindow(IDC_SECOND_DATE)->IsEnabled() ? "second row on" : "second row off");
            EXPECT_TRUE(SaveScreenshot(d, "reportsheet_date_picker"));
            ClickButton(d, IDOK);
        });
        ClickButton(page, 1170);
        afterOk = page->DateEdit(1)->GetValue();
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    EXPECT_EQ(opened, (std::vector<std::string>{"2", "second row on", "second row off"}));
    EXPECT_EQ(afterCancel, "1/5/2026 08:00:00-1/6/2026 17:30:00");
    // "After" keeps the first date behind a ">" and drops the second.
    EXPECT_EQ(afterOk, ">1/5/2026 08:00:00");
    // The picked text is checked and expanded as a typed one would be.
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    CString expanded;
    // The expected text is computed with the validator instead of being written out, so the test
    // does not depend on the exact expanded form; only the leading ">" is fixed, below.
    ASSERT_EQ(ValidateDateCriterion(">1/5/2026 08:00:00", nullptr, &expanded), 1);
    EXPECT_STREQ(back.DateRangeDictated, expanded.GetString());
    EXPECT_EQ(std::string(back.DateRangeDictated).substr(0, 1), ">");
}

// The Trans. Site edit (index 1) starts with site 4 from the record and its chooser is cancelled;
// the Dictator Site edit (index 0) is given two sites. The edits show formatted text, while the
// record stores the numbers "4" and "1,4".
TEST_F(ReportSheetWindow, siteButtonsRunTheChooserUnderTheReportsSite)
{
    _ReportFixedRecord r = NewReportRecord("Sheet site picker");
    std::strcpy(r.TranscriptionistSite, "4");
    size_t listed = 0;
    std::string startedTicked;
    wxString afterCancel, afterOk, transShown;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        ASSERT_TRUE(s->SetActivePage(1));
        EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "the page was not drawn";
        CNewReportUsersAndDatesPage* page = s->GetUsersAndDatesPage();
        transShown = page->SiteEdit(1)->GetValue();
        // The read-only edit takes no typing.
        EXPECT_FALSE(page->SiteEdit(0)->IsEditable());
        WhenDialogOf<CSiteSelectionDlg>::Arm([&](CSiteSelectionDlg* d) {
            CKPXCheckListBox* list = d->GetList();
            // The names of ticked entries are joined, so a second ticked entry would lengthen the
            // string and fail the comparison with "South Clinic".
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (list->IsChecked(i)) startedTicked += list->GetString(i).utf8_string();
            // Ticks one more site before Cancel, so an edit updated in spite of Cancel would show
            // a different text.
            list->Check(0, true);
            ClickButton(d, IDCANCEL);
        });
        ClickButton(page, 1156);  // Trans. Site: Cancel keeps the text
        afterCancel = page->SiteEdit(1)->GetValue();
        WhenDialogOf<CSiteSelectionDlg>::Arm([&](CSiteSelectionDlg* d) {
            CKPXCheckListBox* list = d->GetList();
            listed = list->GetCount();  // the report's site (1) sees every site
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (list->GetString(i) == "Main Hospital" || list->GetString(i) == "South Clinic") list->Check(i, true);
            ClickButton(d, IDOK);
        });
        ClickButton(page, 1193);  // Dictator Site
        afterOk = page->SiteEdit(0)->GetValue();
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    EXPECT_EQ(listed, 8u);
    EXPECT_EQ(startedTicked, "South Clinic");
    EXPECT_EQ(transShown, FormatSiteSelectionText(client_.pool(), "4").GetString());
    EXPECT_EQ(afterCancel, transShown);
    EXPECT_EQ(afterOk, FormatSiteSelectionText(client_.pool(), "1,4").GetString());
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.Site, "1,4");
    EXPECT_STREQ(back.TranscriptionistSite, "4");
}

// Three dialogs nest here: the sheet opens the groups dialog, which opens the privileges of one
// group. Each inner handler is armed before the click that opens its dialog. The changed mask is
// checked in the sheet's list and, after OK, in the database.
TEST_F(ReportSheetWindow, groupsOpenedFromTheMainPageEditTheListTheSheetStores)
{
    _ReportFixedRecord r = NewReportRecord("Sheet groups");
    std::vector<std::string> shown;
    // -1 has every bit set, so if the group is missing from the list, the check that Delete is
    // gone fails.
    int16_t maskInList = -1;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* g) {
            CKPXListCtrl* list = g->GetList();
            for (int row = 0; row < list->GetCount(); ++row) {
                std::string text;
                // Column 0 is the group's name and the other four its rights, so "Everyone||||" is
                // a row with four empty cells.
                for (int c = 0; c < 5; ++c) {
                    CString t;
                    list->GetItemText(row, c, t);
                    text += (c ? "|" : "") + t.str();
                }
                shown.push_back(text);
            }
            // Physicians loses Delete.
            WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p) {
                static_cast<wxCheckBox*>(p->FindWindow(IDC_PRIV_DELETE))->SetValue(false);
                ClickButton(p, IDOK);
            });
            list->SetCurSel(1);
            ClickButton(g, IDC_GROUP_MODIFY);
            EXPECT_TRUE(SaveScreenshot(g, "reportsheet_groups"));
            ClickButton(g, IDOK);
        });
        ClickButton(s->GetMainPage(), IDC_REPORT_GROUPS);
        // Read after the groups dialog has closed but before the sheet's OK: the change is already
        // in the sheet's list, with nothing stored yet.
        for (const _ReportPrivilegeItem* item : *s->GetPrivilegeList())
            if (item->groupId == uint32_t(kPhysicians)) maskInList = item->mask;
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Everyone||||", "Physicians|Yes|Yes|Yes|Yes"}));
    EXPECT_EQ(maskInList & REPORT_PRIVILEGE_DELETE, 0);
    EXPECT_NE(maskInList & REPORT_PRIVILEGE_MODIFY, 0);
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), r.UniqueId, kPhysicians), uint16_t(maskInList));
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), r.UniqueId), 2);
}

// Each move starts from the order left by the one before, so the table's rows cannot be
// rearranged. What remains after it is Status below D. Site and Date D. Closed above Date D.
// Created. Status then goes up again with its new width, which gives "1,11" in second place and
// "12,16,25,12" at the end.
TEST_F(ReportSheetWindow, upAndDownMoveTheSelectedColumnAndTheOrderIsStored)
{
    // The new report's default columns: Job Id, Status, D. Site, D. User Id,
    // Field 1, Field 2, Date D. Created, Date D. Closed.
    _ReportFixedRecord r = NewReportRecord("Sheet column order");
    const struct {
        int select;  // the Display entry selected before the click
        int button;
        int selectedAfter;
        bool up, down;  // the buttons' state afterwards
    } moves[] = {
        {1, IDC_OUTPUT_UP, 0, false, true},    // Status to the top
        {0, IDC_OUTPUT_DOWN, 1, true, true},   // and back
        {1, IDC_OUTPUT_DOWN, 2, true, true},   // Status below D. Site
        {7, IDC_OUTPUT_UP, 6, true, true},     // Date D. Closed above Date D. Created
        {6, IDC_OUTPUT_DOWN, 7, true, false},  // and back to the end
        {7, IDC_OUTPUT_UP, 6, true, true},     // and up again
    };
    // Failures are gathered instead of asserted, so the remaining moves still run after a bad one.
    std::vector<std::string> problems;
    WhenDialogOf<CNewReportSheet>::Arm([&](CNewReportSheet* s) {
        ASSERT_TRUE(s->SetActivePage(3));
        EXPECT_TRUE(PumpUntilDrawn(s->GetActivePage())) << "the page was not drawn";
        CNewReportOutputPage* out = s->GetOutputPage();
        wxListBox* display = out->GetDisplayList();
        ASSERT_EQ(display->GetCount(), 8u);
        for (const auto& m : moves) {
            display->SetSelection(m.select);
            out->OnDisplaySelected();
            // Read before the click, so that the same text can be looked for at the new position.
            const wxString moved = display->GetString(unsigned(m.select));
            ClickButton(out, m.button);
            std::ostringstream where;
            where << "move of " << m.select << " by " << m.button << ": ";
            if (display->GetSelection() != m.selectedAfter || display->GetString(unsigned(m.selectedAfter)) != moved)
                problems.push_back(where.str() + "selection " + std::to_string(display->GetSelection()));
            if (out->FindWindow(IDC_OUTPUT_UP)->IsEnabled() != m.up ||
                out->FindWindow(IDC_OUTPUT_DOWN)->IsEnabled() != m.down)
                problems.push_back(where.str() + "buttons");
        }
        // The moved entry keeps its width; a new width follows it too.
        display->SetSelection(2);
        out->OnDisplaySelected();
        auto* width = dynamic_cast<wxTextCtrl*>(out->FindWindow(IDC_OUTPUT_WIDTH));
        EXPECT_EQ(width->GetValue(), "7");
        // ChangeValue sends no text event; the kill-focus handler takes the width over. It runs
        // before Up, so the new width has to travel with the entry.
        width->ChangeValue("11");
        out->OnKillFocusWidth();
        ClickButton(out, IDC_OUTPUT_UP);
        EXPECT_TRUE(SaveScreenshot(s, "reportsheet_output_moved"));
        ClickButton(s, IDOK);
    });
    ASSERT_EQ(Run(REPORT_SHEET_NEW, &r), IDOK) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    EXPECT_TRUE(problems.empty()) << problems.front();
    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(client_.pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.DisplayInformation, "0,6,1,11,2,8,5,10,6,8,7,9,12,16,25,12");
}

// Drives the dialog without the sheet. With nothing selected, Add must leave both lists as they
// were and show one box; Cancel then leaves m_strFlags as it was set before DoModal.
TEST_F(ReportSheetWindow, flagsDialogRefusesAMoveWithoutSelection)
{
    ZAV_START_TOOLKIT_OR_SKIP();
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
    // Hides the base fixture's function of the same name, so this suite starts its own server with
    // the fault switch instead of the plain one.
    static void SetUpTestSuite()
    {
        StartServer("zav-reportsheet-gui-faults-", {"--db-fault", "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap"});
    }
};

// Only the privilege insert is made to fail, yet the report count must not change either: a report
// row may not survive without its privileges. UniqueId stays 0, so the record does not pass for a
// stored report.
TEST_F(ReportSheetWindowFaults, aFailedStoreIsShownAndTheSheetStaysOpen)
{
    const long before = ReportCount(client_.pool());
    _ReportFixedRecord r = NewReportRecord("Never stored");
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

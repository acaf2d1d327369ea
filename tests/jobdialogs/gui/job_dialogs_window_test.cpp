// The job edit, external job and statistics dialogs on a display, opened
// from a real job list window over the testserver program's demonstration
// world: Edit's result in the jobs' rows and in the redrawn cells, the
// coupled boxes and the transcriptionist lock; a new external job of each
// status code and the list loaded again; the statistics of zero, one and
// three rows.  Screenshots go into the build tree.
#include "support/loaded_rights.h"
#include "support/run_support.h"

#include "common/tmv_error.h"
#include "support/gui_support.h"
#include "support/job_list_window_host.h"
#include "joblist/dlg_external_job.h"
#include "joblist/dlg_job_edit.h"
#include "joblist/dlg_statistics.h"
#include "joblist/job_commands.h"
#include "joblist/job_flags_dlg.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/operation_status_dlg.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"
#include "ui/wx_date_time_dialogs.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/docmdi.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <string>

namespace {

// Gives the first open top-level window that is a T or derived from it, or null. Tests need it for
// dialogs that a command creates itself and to which they hold no pointer.
template <class T>
T* FindTopLevel()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w)) return d;
    return nullptr;
}

// SetValue sends a text event, as typing does, where ChangeValue would not; the dialog's own
// reaction to typing depends on that. The cast is unchecked, so `id` must name a text control of
// this dialog.
void Type(wxWindow* dlg, int id, const char* text)
{
    static_cast<wxTextCtrl*>(dlg->FindWindow(id))->SetValue(text);
}

// SetValue on a check box sends no event, so the click is made up by hand. Without the event the
// box would change but the dialog's handler, which enables or clears the coupled controls, would
// not run.
void Check(wxWindow* dlg, int id, bool on)
{
    auto* box = static_cast<wxCheckBox*>(dlg->FindWindow(id));
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Selects the combo entry whose item data is `site`.
void ChooseSite(wxWindow* dlg, int id, int32_t site)
{
    auto* combo = static_cast<CKPXComboBox*>(dlg->FindWindow(id));
    combo->SetCurSelByData(DWORD_PTR(site));
}

// What the user sees in the list, with row and column counted from 0. The stored value can differ:
// a field shown as "00MRN5" is kept as "MRN5" and a count of zeros.
std::string Cell(CQuilletView* view, int row, int column)
{
    CString text;
    view->GetList()->GetItemText(row, column, text);
    return text.GetString();
}

// Joins the server and logon part with the host of the job list window. Tests compare two sides of
// a change: the database through Column and Text, the screen through Cell.
class JobDialogWindows : public JobListRunTest, protected JobListWindowHost {
protected:
    void SetUp() override
    {
        // Stands first so that a skipped test has neither connected nor opened a window.
        ZAV_START_TOOLKIT_OR_SKIP();
        ConnectAs("station-jobdialogs", "jdoe", "Secret1");
        if (HasFatalFailure()) return;
        FillColumnCaptions();
        // The window is given every right here, so a command that is disabled in these tests is
        // disabled for its own reasons and not for a missing right.
        OpenJobListWindow([this] {
            JobListEnvironment env;
            env.rights = &EveryJobListRight();
            env.rpc = &rpc_;
            env.pool = pool();
            env.userName = "jdoe";
            return env;
        });
        // The edit command asks for confirmation before it changes jobs; IDYES lets it go on
        // without anyone at the screen.
        boxes_.SetDefaultAnswer(IDYES);
    }
    // The status window outlives the command that opened it, so it is closed first and its events
    // are handled before the job list window goes. A test that opened none finds null here and
    // skips the click.
    void TearDown() override
    {
        if (auto* status = FindTopLevel<COperationStatusDlg>()) ClickButton(status, IDOK);
        PumpUntilSettled();
        CloseJobListWindow();
        JobListRunTest::TearDown();
    }
    CQuilletView* Open(const _ReportFixedRecord& report)
    {
        return OpenReportView(report, 1);
    }
    // The state is passed both as value and as mask, so only the selected bit of a row changes.
    // Commands work on the selected rows, so this comes before RunCommand.
    static void SelectAll(CQuilletView* view)
    {
        for (int r = 0; r < view->GetList()->GetItemCount(); ++r)
            view->GetList()->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // For numeric columns; the name is put into the statement as it stands. It reads the row
    // afresh on every call, independently of what the window shows.
    long Column(const std::string& column, DWORD job)
    {
        return CountOf("SELECT " + column + " FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(job));
    }
    // For text columns, with the padding in front removed. The table object is set up as if it
    // were reading DictatorId, which ties `text` to the first result column; the special select
    // then puts the wanted column in that place.
    std::string Text(const std::string& column, DWORD job)
    {
        CDBConnection c(pool());
        CKPXSQLTable t(GlobalTableNames[DB_Aud_Online], AudioFixedRecordTable);
        char text[100] = {};
        t.SetSelect(0, AudioCol::DictatorId, text);
        t.SetSpecialSelect(("SELECT LTRIM(" + column + ") FROM SonvOnline.dbo.Aud_Online WHERE JobId = " +
                            std::to_string(job))
                               .c_str());
        // Neither marker equals a value the tests expect, so a failed query or a missing row shows
        // up as a readable mismatch instead of an empty string.
        if (t.ExecuteSelect(c) != 1) return "<failed>";
        const int r = t.SelectNext(c);
        // Only one row is wanted; the rest of the result is dropped before the connection goes out
        // of scope.
        c.Cancel();
        return r == KPXSQL_ROW ? std::string(text) : "<none>";
    }

};

}  // namespace

TEST_F(JobDialogWindows, editFromTheJobListChangesTheRowsAndTheirCells)
{
    // Jobs 20001 (Ready) and 20002 (Open): job id, priority, field 1, length.
    _ReportFixedRecord report = OneTimeReport(0xdf, "0,10,4,8,6,12,13,8");
    SetText(report.JobId, "20001-20002");
    CQuilletView* view = Open(report);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    SelectAll(view);
    // Enabled for two rows at once: the edit applies one set of changes to the whole selection.
    EXPECT_TRUE(view->IsCommandEnabled(ID_JOB_EDIT));
    // Each flag starts with the opposite of what is expected below, so the test fails if the
    // dialog never opens and the callback never runs.
    bool clearedByTyping = false, lockedTrans = true, firstRefused = false, clearFlagsAfter = true;
    std::string flagsText, picked;
    // Has to be set up before RunCommand, which does not return until the dialog is closed. The
    // steps in it run while the dialog is open.
    WhenModal([&] {
        auto* dlg = FindTopLevel<CDlgJobEdit>();
        ASSERT_NE(dlg, nullptr);
        // Neither job is Special Assigned, so the transcriptionist stays open to change; the next
        // test covers the lock.
        lockedTrans = !dlg->FindWindow(IDC_JE_TRANS_ID)->IsEnabled();
        // "Clear Field" 2, then typing into field 2 takes it back.
        Check(dlg, IDC_JE_CLEAR_FIELD1 + 1, true);
        Type(dlg, IDC_JE_FIELD1 + 1, "X");
        clearedByTyping = !static_cast<wxCheckBox*>(dlg->FindWindow(IDC_JE_CLEAR_FIELD1 + 1))->GetValue();
        // Leaves field 2 empty and its clear box off, so the edit does not touch that field.
        Type(dlg, IDC_JE_FIELD1 + 1, "");
        // A refused first OK: the priority is out of range.
        Type(dlg, IDC_JE_PRIORITY, "300");
        Type(dlg, IDC_JE_FIELD1, "00MRN5");
        // Taken before the click, because the wait ends when the number of boxes grows beyond it.
        const size_t boxesBefore = boxes_.Calls().size();
        ClickButton(dlg, IDOK);
        PumpUntil([&] { return boxes_.Calls().size() > boxesBefore; }, 5000);  // the refusal's message
        // The refusal must leave the dialog open with its entries, since the steps below correct
        // the priority and go on in the same dialog.
        firstRefused = dlg->IsShown();
        Type(dlg, IDC_JE_PRIORITY, "77");
        Type(dlg, IDC_JE_LENGTH, "5");
        // The flags picker after "Clear Flags": its choice unchecks the box.
        Check(dlg, IDC_JE_CLEAR_FLAGS, true);
        // A second callback inside the first, for the picker that OnPickFlags opens on top of the
        // edit dialog. It too must be in place before the call that blocks.
        WhenModal([&] {
            auto* flags = FindTopLevel<CJobFlagsDlg>();
            ASSERT_NE(flags, nullptr);
            wxListBox* available = flags->GetAvailableList();
            available->SetSelection(available->FindString("SXN"));
            flags->OnAdd();
            ClickButton(flags, IDOK);
        });
        dlg->OnPickFlags();
        // Read after OnPickFlags has returned, when the picker is closed and its choice has been
        // written to the text box.
        flagsText = static_cast<wxTextCtrl*>(dlg->FindWindow(IDC_JE_FLAGS))->GetValue().ToStdString();
        clearFlagsAfter = static_cast<wxCheckBox*>(dlg->FindWindow(IDC_JE_CLEAR_FLAGS))->GetValue();
        // The date picker writes D. Closed.
        WhenModal([&] {
            auto* picker = FindTopLevel<CBasicDateTimeSelector>();
            ASSERT_NE(picker, nullptr);
            ClickButton(picker, IDOK);
        });
        dlg->OnPickDate(JED_DICT_CLOSED);
        picked = static_cast<wxTextCtrl*>(dlg->FindWindow(IDC_JE_DATE_DICT_CLOSED))->GetValue().ToStdString();
        SaveScreenshot(dlg, "jobdialogs_job_edit");
        // With the priority now 77 this OK is accepted, and the confirmation that follows is
        // answered by the recorder's IDYES.
        ClickButton(dlg, IDOK);
    });
    EXPECT_TRUE(view->RunCommand(ID_JOB_EDIT));
    EXPECT_FALSE(lockedTrans);
    EXPECT_TRUE(clearedByTyping);
    EXPECT_TRUE(firstRefused);
    EXPECT_EQ(flagsText, "SXN");
    EXPECT_FALSE(clearFlagsAfter);
    // Ten characters of date, a blank and five of time, as in "12/19/2026 10:15".
    EXPECT_EQ(picked.size(), 16u) << picked;  // "%m/%d/%Y %H:%M"
    const auto calls = boxes_.Calls();
    // One box for the refused priority of 300 and one for the confirmation, in that order; the
    // accepted OK adds no other.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "The entered number must be in the range of 0 to 255.");
    EXPECT_EQ(calls[1].text, "Are you sure that you wish to edit 2 jobs?");
    for (DWORD job : {20001u, 20002u}) {
        SCOPED_TRACE(job);
        EXPECT_EQ(Column("Priority", job), 77);
        // "00MRN5" is stored without its zeros, and LZField1 keeps their number, 2.
        EXPECT_EQ(Text("Field1", job), "MRN5");
        EXPECT_EQ(Column("LZField1", job), 2);
        // The dialog takes the length in lines and the row holds seconds: 5 lines at 6 seconds
        // each make 30.
        EXPECT_EQ(Column("Length", job), 30);  // 5 lines
        EXPECT_EQ(Column("Flags", job), 1);      // SXN alone
        EXPECT_EQ(Column("DateDictTZ", job), 300);
    }
    // The rows' changed cells were redrawn from the change.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Cell(view, row, 1), "77");
        // Column 0 is the job id, so priority, field 1 and length are 1 to 3. Field 1 shows its
        // leading zeros again, and the length appears in seconds, not in the 5 lines typed.
        EXPECT_EQ(Cell(view, row, 2), "00MRN5");
        EXPECT_EQ(Cell(view, row, 3), "30");
    }
    // Still open after the command has returned, so it is not modal; TearDown closes it.
    auto* status = FindTopLevel<COperationStatusDlg>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(view->GetCommands()->LastStatus()->Successes(), 2);
    SaveScreenshot(frame_, "jobdialogs_job_edit_rows");
}

TEST_F(JobDialogWindows, editOfASpecialAssignedJobLocksTheTranscriptionist)
{
    // Job 20006 is Special Assigned; Cancel changes nothing.
    _ReportFixedRecord report = OneTimeReport(0xdf, "0,10,4,8");
    SetText(report.JobId, "20006");
    CQuilletView* view = Open(report);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 1);
    // The lock follows from the row's status, so the test first makes sure that the sample job
    // really has it.
    ASSERT_EQ(view->GetRowKey(0)->statusIndex, JOB_STATUS_SPECIAL_ASSIGNED);
    SelectAll(view);
    const long priority = Column("Priority", 20006);
    bool transIdOff = false, transSiteOff = false;
    WhenModal([&] {
        auto* dlg = FindTopLevel<CDlgJobEdit>();
        ASSERT_NE(dlg, nullptr);
        transIdOff = !dlg->FindWindow(IDC_JE_TRANS_ID)->IsEnabled();
        transSiteOff = !dlg->FindWindow(IDC_JE_TRANS_SITE)->IsEnabled();
        // A valid value, so that only Cancel can be the reason why the priority stays as it was.
        Type(dlg, IDC_JE_PRIORITY, "5");
        ClickButton(dlg, IDCANCEL);
    });
    // True here means that the command was handled, not that a job was changed; it holds for
    // Cancel as well.
    EXPECT_TRUE(view->RunCommand(ID_JOB_EDIT));
    EXPECT_TRUE(transIdOff);
    EXPECT_TRUE(transSiteOff);
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_EQ(Column("Priority", 20006), priority);
    // Without an edit there is nothing to report, so no status window may appear.
    EXPECT_EQ(FindTopLevel<COperationStatusDlg>(), nullptr);

    // OK with nothing filled in ends without a question or a window.
    WhenModal([&] { ClickButton(FindTopLevel<CDlgJobEdit>(), IDOK); });
    EXPECT_TRUE(view->RunCommand(ID_JOB_EDIT));
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_EQ(FindTopLevel<COperationStatusDlg>(), nullptr);
}

TEST_F(JobDialogWindows, newExternalJobsOfBothCodesReloadTheList)
{
    // Jobs of dictator 7070 only: none before.
    _ReportFixedRecord report = OneTimeReport(0xdf, "0,10,1,8,5,10");
    SetText(report.UserId, "7070");
    CQuilletView* view = Open(report);
    ASSERT_NE(view, nullptr);
    // Starting from an empty list lets the checks below expect exactly one job and then two.
    EXPECT_EQ(view->GetList()->GetCount(), 0);
    // The first round makes a job with code 26, the second a signed-off one with code 36. The jobs
    // add up, since both belong to dictator 7070 and stay in the list.
    for (int signedOff : {0, 1}) {
        SCOPED_TRACE(signedOff);
        bool transOffAtStart = false, transOnWhenChecked = false;
        int sites = 0;
        WhenModal([&] {
            auto* dlg = FindTopLevel<CDlgExternalJob>();
            ASSERT_NE(dlg, nullptr);
            transOffAtStart = !dlg->FindWindow(IDC_EJ_TRANS_ID)->IsEnabled();
            // Counted while the dialog is open and compared after the command, when its controls
            // are gone.
            sites = int(static_cast<CKPXComboBox*>(dlg->FindWindow(IDC_EJ_DICTATOR_SITE))->GetCount());
            ChooseSite(dlg, IDC_EJ_DICTATOR_SITE, 1);
            Type(dlg, IDC_EJ_DICTATOR_ID, "7070");
            Type(dlg, IDC_EJ_DATE_CREATED, "12/18/2026 08:00");
            Type(dlg, IDC_EJ_DATE_CLOSED, "12/18/2026 08:05");
            Type(dlg, IDC_EJ_LENGTH, "300");
            Type(dlg, IDC_EJ_FIELD1, "1000200");
            if (signedOff) {
                // Comes before the transcriptionist's entries because their boxes are disabled
                // until the job is marked as signed off.
                Check(dlg, IDC_EJ_SIGNED_OFF, true);
                transOnWhenChecked = dlg->FindWindow(IDC_EJ_TRANS_ID)->IsEnabled() &&
                                     dlg->FindWindow(IDC_EJ_TRANS_SITE)->IsEnabled();
                ChooseSite(dlg, IDC_EJ_TRANS_SITE, 1);
                Type(dlg, IDC_EJ_TRANS_ID, "42");
                Type(dlg, IDC_EJ_DATE_TRANS_START, "12/18/2026 09:00");
                Type(dlg, IDC_EJ_DATE_TRANS_END, "12/18/2026 09:30");
            }
            SaveScreenshot(dlg, signedOff ? "jobdialogs_external_job_signed_off" : "jobdialogs_external_job");
            ClickButton(dlg, IDC_EJ_CREATE);
        });
        EXPECT_TRUE(view->RunCommand(ID_JOB_NEW_EXTERNAL));
        EXPECT_TRUE(transOffAtStart);
        // The second flag is only set in the signed-off round, so the other round passes without
        // it.
        EXPECT_TRUE(!signedOff || transOnWhenChecked);
        // Site 1 sees every site.
        EXPECT_EQ(sites, CountOf("SELECT COUNT(*) FROM SonvUserConfig.dbo.Site"));
        EXPECT_TRUE(boxes_.Calls().empty()) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
        // Takes the highest number among the external jobs as the one just made, which relies on
        // job numbers going up from one round to the next.
        const long job = CountOf("SELECT MAX(JobId) FROM SonvOnline.dbo.Aud_Online WHERE AudioFilePath = 'EXTERNAL'");
        ASSERT_GT(job, 0);
        // Index 3 is where a signed-off job lands; the other one starts at 0.
        EXPECT_EQ(Column("CurrentAudioTableIndex", DWORD(job)), signedOff ? 3 : 0);
        EXPECT_EQ(Text("DictatorId", DWORD(job)), "7070");
        EXPECT_EQ(Column("Length", DWORD(job)), 300);
        EXPECT_EQ(Column("Flags", DWORD(job)), long(EXTERNAL_JOB_FLAG));
        EXPECT_EQ(Column("DateDictTZ", DWORD(job)), 300);
        EXPECT_EQ(Text("TranscriptionistId", DWORD(job)), signedOff ? "42" : "");
        // The list was loaded again and shows the new job.
        EXPECT_TRUE(PumpUntil([&] { return view->GetList()->GetCount() == 1 + signedOff; }, 3000));
    }
    SaveScreenshot(frame_, "jobdialogs_external_jobs_listed");
}

TEST_F(JobDialogWindows, statisticsOfZeroOneAndThreeRows)
{
    struct Case {
        const char* display;
        // How many lines the dialog shows for these columns; it depends on which length and
        // turnaround columns the report displays, not on the number of jobs.
        size_t rows;
    } cases[] = {
        {"0,10,1,8", 0},                // no length or turnaround column
        {"0,10,13,8", 1},               // the length
        {"0,10,13,8,23,12,24,12", 3},   // the length and both turnarounds
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.display);
        _ReportFixedRecord report = OneTimeReport(0xdf, k.display);
        SetText(report.JobId, "20001-20010");
        CQuilletView* view = Open(report);
        ASSERT_NE(view, nullptr);
        // With no column to add up the command is disabled, which is why the empty dialog has to
        // be opened another way below.
        EXPECT_EQ(view->IsCommandEnabled(ID_VIEW_STATISTICS), k.rows > 0);
        // Filled from inside the callback, because the dialog and its list no longer exist when
        // the values are compared.
        std::vector<std::vector<std::string>> rows;
        WhenModal([&] {
            auto* dlg = FindTopLevel<CDlgStatistics>();
            ASSERT_NE(dlg, nullptr);
            CKPXListCtrl* list = dlg->GetList();
            for (int r = 0; r < list->GetItemCount(); ++r)
                rows.push_back({list->GetItemText(r, 0).ToStdString(), list->GetItemText(r, 1).ToStdString(),
                                list->GetItemText(r, 2).ToStdString()});
            SaveScreenshot(dlg, "jobdialogs_statistics_" + std::to_string(k.rows));
            ClickButton(dlg, IDOK);
        });
        if (k.rows > 0) {
            EXPECT_TRUE(view->RunCommand(ID_VIEW_STATISTICS));
        } else {
            // The disabled command would not open the dialog, so it is built directly on the view.
            // The callback set up above serves both ways.
            CDlgStatistics dlg(view);
            EXPECT_EQ(dlg.DoModal(), IDOK);
        }
        ASSERT_EQ(rows.size(), k.rows);
        // An empty list has no texts to compare.
        if (k.rows == 0) continue;
        // BETWEEN includes both ends, so this adds up ten jobs, the same ones the report lists.
        // The third column is the average, hence the total divided by 10 in whole seconds.
        const long total = CountOf("SELECT SUM(Length) FROM SonvOnline.dbo.Aud_Online WHERE JobId BETWEEN 20001 AND 20010");
        EXPECT_EQ(rows[0][0], "Total Seconds");
        EXPECT_EQ(rows[0][1], FormatStatisticsSpan(total).GetString());
        EXPECT_EQ(rows[0][2], FormatStatisticsSpan(total / 10).GetString());
        if (k.rows == 3) {
            EXPECT_EQ(rows[1][0], "Total Turn Around Time");
            EXPECT_EQ(rows[2][0], "Total TRN Time");
        }
    }
}

TEST_F(JobDialogWindows, aSiteThatSeesOnlyItselfGivesOneEntry)
{
    // Site 4 (SOUTH) sees only itself; Cancel ends both dialogs with
    // nothing set.
    const JobDialogContext context{pool(), &rpc_, nullptr, {}};
    std::vector<std::string> external, edit;
    // Built here directly, so the callback can use `job` itself; the edit dialog further down is
    // created inside RunJobEditDialog and has to be searched for.
    CDlgExternalJob job(4, nullptr, context);
    WhenModal([&] {
        for (int id : {IDC_EJ_DICTATOR_SITE, IDC_EJ_TRANS_SITE}) {
            auto* combo = static_cast<CKPXComboBox*>(job.FindWindow(id));
            for (unsigned i = 0; i < combo->GetCount(); ++i) external.push_back(combo->GetString(i).ToStdString());
            // Even a single entry is not chosen in advance; the user has to pick the site.
            EXPECT_EQ(combo->GetSelection(), wxNOT_FOUND);
        }
        ClickButton(&job, IDC_EJ_CANCEL);
    });
    EXPECT_EQ(job.DoModal(), IDCANCEL);
    // One entry from each of the two combos, collected in one vector, so the same text appears
    // twice.
    EXPECT_EQ(external, (std::vector<std::string>{"Site SOUTH: South Clinic", "Site SOUTH: South Clinic"}));

    _AudioFixedRecord change;
    std::memset(&change, 0, sizeof change);
    // Starts at 7 so that the zeros checked at the end prove that a cancelled dialog clears both
    // masks, rather than leaving them as they were.
    uint32_t mask = 7, mask2 = 7;
    WhenModal([&] {
        auto* dlg = FindTopLevel<CDlgJobEdit>();
        ASSERT_NE(dlg, nullptr);
        for (int id : {IDC_JE_DICTATOR_SITE, IDC_JE_TRANS_SITE}) {
            auto* combo = static_cast<CKPXComboBox*>(dlg->FindWindow(id));
            for (unsigned i = 0; i < combo->GetCount(); ++i) edit.push_back(combo->GetString(i).ToStdString());
        }
        // A value is typed before Cancel to show that it does not get into the masks.
        Type(dlg, IDC_JE_PRIORITY, "12");
        ClickButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunJobEditDialog(change, mask, mask2, 300, false, 4, nullptr, context), IDCANCEL);
    // The edit dialog lists the site without the word "Site" that the external job dialog puts in
    // front.
    EXPECT_EQ(edit, (std::vector<std::string>{"SOUTH: South Clinic", "SOUTH: South Clinic"}));
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(mask2, 0u);
}

TEST_F(JobDialogWindows, aJobThatCannotBeEditedGetsAFailureLine)
{
    // Jobs 20015 (Ready) and 20016 (Open); 20016 is deleted behind the
    // window's back, so its edit fails and 20015's goes on.
    _ReportFixedRecord report = OneTimeReport(0xdf, "0,10,4,8");
    SetText(report.JobId, "20015-20016");
    CQuilletView* view = Open(report);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    // Deleted only after the list was loaded, so the window still shows the row and the edit is
    // sent for a job that is gone.
    ASSERT_EQ(rpc_.ManagementDelete(20016, JOB_STATUS_OPEN), 0);
    SelectAll(view);
    WhenModal([&] {
        auto* dlg = FindTopLevel<CDlgJobEdit>();
        ASSERT_NE(dlg, nullptr);
        Type(dlg, IDC_JE_PRIORITY, "3");
        ClickButton(dlg, IDOK);
    });
    EXPECT_TRUE(view->RunCommand(ID_JOB_EDIT));
    std::shared_ptr<OperationStatus> state = view->GetCommands()->LastStatus();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Successes(), 1);
    // Fatal on a mismatch, because the first failure line is read next and must exist.
    ASSERT_EQ(state->Failures(), 1);
    // A failure line holds the job number, the error in words and the status code.
    const std::string expected =
        "20016 [Error " + std::string(CTMVError::GetErrorMessage(-117).GetString()) + ": -117]";
    EXPECT_EQ(state->FailureLines().at(0), expected.c_str());
    EXPECT_EQ(Column("Priority", 20015), 3);
    // Job 20015 is in the first row; its cell is redrawn although the other job of the same edit
    // failed.
    EXPECT_EQ(Cell(view, 0, 1), "3");
    if (auto* status = FindTopLevel<COperationStatusDlg>()) SaveScreenshot(status, "jobdialogs_job_edit_failure");
}

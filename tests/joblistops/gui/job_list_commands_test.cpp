// The job commands from a real job list window against the demonstration
// world: each command is taken from the window's menu bar (enabled there by
// the update pass) and sent as the menu sends it.  Mark Ready with the
// Operation Status window, the changed cells and the SQL rows; Delete of
// rows that move up; a change the server refuses as a failure line; the
// enabling of a few selections; the time-zone command with the dates, the
// status line and the settings; Find; and the administration commands with
// their dialogs.  Message boxes are recorded and answered Yes.
#include "support/loaded_rights.h"
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/job_list_window_host.h"
#include "support/ops_support.h"
#include "support/registry_folder.h"

#include "common/fixed_width_text.h"
#include "common/registry.h"
#include "joblist/accession_numbers_dlg.h"
#include "joblist/djt_validation_dlg.h"
#include "joblist/dlg_select_transcriptionist.h"
#include "joblist/dlg_time_zone.h"
#include "joblist/job_commands.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/job_list_menu.h"
#include "joblist/main_frame.h"
#include "joblist/operation_status_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_view.h"
#include "joblist/review_access_dlg.h"
#include "joblist/skipped_jobs_dlg.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/fdrepdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives the job commands through a live job list window and checks the outcome in the list cells,
// the recorded message boxes and the SQL rows. A typical test takes jobs from the demonstration
// world, opens a one-time report on them, selects rows and sends a command to the window's frame
// once the menu update pass has enabled its item. Commands are handled synchronously, so a test
// that meets a modal dialog installs its WhenModal handler first and reads what the handler
// recorded afterwards. The fixture shares the pool, the rpc connection, the message box recorder
// and the connection status between the window and the tests.
class JobListCommands : public JobOpsTest, protected JobListWindowHost {
protected:
    // The order counts: the private registry exists before anything can read a setting, the base
    // class runs before its pool is handed out, and the window opens last because its environment
    // is built from all of these.
    void SetUp() override
    {
        // The window's settings go into a registry of the test's own.
        ASSERT_TRUE(registry_.Create("zav-jobcommands-registry-"));
        JobOpsTest::SetUp();
        ZAV_START_TOOLKIT_OR_SKIP();
        FillColumnCaptions();
        SetGlobalPool(pool());
        // The commands that ask for confirmation therefore go ahead unattended, and the tests
        // check the question afterwards from the recorded calls.
        boxes_.SetDefaultAnswer(IDYES);
        // The environment is passed as a function, so connectionStatus_ is read afresh at each
        // call. That is how a test can change the member after the window is open and see the
        // commands react.
        OpenJobListWindow([this] {
            JobListEnvironment env;
            env.rights = &EveryJobListRight();
            env.rpc = &rpc_;
            env.pool = pool();
            env.userName = "demo";
            env.accessionLookup = 1;
            env.connectionStatus = connectionStatus_;
            return env;
        });
    }
    void TearDown() override
    {
        // A test may end with its status window still open, as the delete test does, and the main
        // frame stays disabled until OK is pressed. Pressing it here lets the frame close in its
        // normal state.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<COperationStatusDlg*>(w)) ClickButton(d, IDOK);
        // Lets the events of those clicks run while the window and the pool still exist.
        PumpUntilSettled();
        CloseJobListWindow();
        // The global pool is cleared before the base class ends, so nothing can reach through it
        // to a pool that is being taken down.
        SetGlobalPool(nullptr);
        JobOpsTest::TearDown();
        registry_.Remove();
    }

    // A one-time report of the given jobs ("id,id,...") and columns.
    static _ReportFixedRecord Report(const std::string& jobs, const char* display, int32_t mask = 0xdf)
    {
        _ReportFixedRecord r;
        // Each field that is not set below stays zero, the rest of the text buffers included.
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.Name, sizeof r.Name, "%s", "Commands");
        // The mask selects job statuses by bit. The default 0xdf is binary 1101 1111, so bits 0 to
        // 4, 6 and 7 are set and bit 5 is not; the last test passes a single status instead.
        r.DatabaseMask = mask;
        r.P_Site = 1;
        // snprintf cuts the text at the field's size and still ends it with a null, so a test must
        // keep its id list short enough to fit or the last jobs are lost.
        std::snprintf(r.JobId, sizeof r.JobId, "%s", jobs.c_str());
        // The text is a list of number pairs and the first number of each names the column. In
        // "0,10,1,10,14,10" the columns are 0, 1 and 14, so list column 2 shows report column 14.
        std::snprintf(r.DisplayInformation, sizeof r.DisplayInformation, "%s", display);
        return r;
    }
    CQuilletView* Open(const _ReportFixedRecord& report)
    {
        return OpenReportView(report, 1);
    }
    static std::string Cell(CQuilletView* view, int row, int column)
    {
        CString text;
        view->GetList()->GetItemText(row, column, text);
        return text.GetString();
    }
    // The list row of a job, -1 when it is not listed.
    static int RowOf(CQuilletView* view, DWORD job)
    {
        // The match is on the text of list column 0, so a report used with this must begin with
        // the job id column. Rows are looked up this way because the list need not keep the order
        // in which the ids were given.
        for (int r = 0; r < view->GetList()->GetCount(); ++r)
            if (Cell(view, r, 0) == std::to_string(job)) return r;
        return -1;
    }
    static void Select(CQuilletView* view, const std::vector<int>& rows)
    {
        CKPXListCtrl* list = view->GetList();
        // All rows are cleared first, so the selection ends up as exactly the given rows and an
        // empty vector leaves nothing selected.
        for (int r = 0; r < list->GetCount(); ++r) list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
        for (int r : rows) list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The command's item of the window's menu bar after the update pass
    // (null when the bar has none).
    static wxMenuItem* MenuItem(CQuilletView* view, int command)
    {
        auto* frame = dynamic_cast<wxFrame*>(view->GetFrame());
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        if (!bar) return nullptr;
        // The enabled state of a menu item is brought up to date by update events, which normally
        // come when the user opens the menu. No menu is opened here, so the events are sent by
        // hand; without them IsEnabled would return an earlier state.
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) bar->GetMenu(i)->UpdateUI(frame->GetEventHandler());
        return bar->FindItem(WxId(command));
    }
    static bool Enabled(CQuilletView* view, int command)
    {
        wxMenuItem* item = MenuItem(view, command);
        // A missing item is reported as a failure of its own, so a case that expects a disabled
        // command cannot pass merely because the menu lacks it.
        EXPECT_NE(item, nullptr) << command;
        return item && item->IsEnabled();
    }
    // Sends the command as its menu item does, when the item is enabled.
    static void Command(CQuilletView* view, int command)
    {
        // The assertion leaves only this helper, not the calling test. The caller runs on without
        // the command having been sent, and its own checks must notice that.
        ASSERT_TRUE(Enabled(view, command)) << command;
        wxCommandEvent event(wxEVT_MENU, WxId(command));
        event.SetEventObject(view->GetFrame());
        // ProcessEvent returns when the handler is done, so a modal dialog opened by the command
        // has closed by then.
        view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    }
    static COperationStatusDlg* StatusWindow()
    {
        COperationStatusDlg* found = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<COperationStatusDlg*>(w); d && !d->IsBeingDeleted()) found = d;
        return found;
    }
    static std::string Label(wxWindow* dialog, int id)
    {
        return static_cast<wxStaticText*>(dialog->FindWindow(id))->GetLabel().ToStdString();
    }
    std::string JobText(DWORD job, const char* column)
    {
        // Reads through a connection of its own, so the answer comes from the server and not from
        // anything the window holds.
        CDBConnection c(pool());
        CKPXSQLTable t(GlobalTableNames[DB_Aud_Online], AudioFixedRecordTable);
        char text[64] = {};
        t.SetSpecialSelect(("SELECT " + std::string(column) + " FROM SonvOnline.dbo.Aud_Online WHERE JobId = " +
                            std::to_string(job))
                               .c_str());
        // The one selected column is bound through the DictatorId description whichever column was
        // asked for, so the column has to be one that can be read as that kind of text.
        t.SetSelect(0, AudioCol::DictatorId, text);
        if (t.ExecuteSelect(c) != 1) return "<failed>";
        const int r = t.SelectNext(c);
        // The fetch result is kept and the statement cancelled before the result is judged, so the
        // connection is released from the query whether or not a row came back.
        c.Cancel();
        if (r != KPXSQL_ROW) return "<none>";
        // Takes off the fixed-width padding; with it the value would not compare equal to a list
        // cell.
        UnpadString(text, sizeof text - 1);
        return text;
    }
    static std::vector<std::string> RowCells(CQuilletView* view, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < view->GetList()->GetColumnCount(); ++c) cells.push_back(Cell(view, row, c));
        return cells;
    }

    // Created first in SetUp and removed last in TearDown, so it covers the whole life of the
    // window.
    TempRegistryFolder registry_;
    // Zero is the working state in which the selection decides what is enabled; the enabling test
    // sets -9 for a connection that is retrying.
    long connectionStatus_ = 0;
};

TEST_F(JobListCommands, markReadyFromTheMenuCountsRedrawsAndChangesTheRows)
{
    const DWORD open = TakeJob(JOB_STATUS_OPEN);
    const DWORD assigned = TakeJob(JOB_STATUS_SPECIAL_ASSIGNED);
    // Job id, status, T. User Id, Target Time, Date T. Completed.
    CQuilletView* view = Open(Report(std::to_string(open) + "," + std::to_string(assigned), "0,10,1,10,14,10,21,16,16,16"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    // The rows are looked up once and used again after the command, which holds because marking a
    // job ready redraws its row in place.
    const int openRow = RowOf(view, open), assignedRow = RowOf(view, assigned);
    ASSERT_GE(openRow, 0);
    ASSERT_GE(assignedRow, 0);
    EXPECT_EQ(Cell(view, openRow, 1), "OPN");
    Select(view, {0, 1});
    Command(view, ID_JOB_MARK_READY);

    const auto calls = boxes_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Are you sure that you wish to make 2 jobs ready?");
    COperationStatusDlg* status = StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Label(status, IDC_OPSTATUS_SUCCESS_COUNT), "2");
    EXPECT_EQ(Label(status, IDC_OPSTATUS_TOTAL), "2");
    EXPECT_EQ(static_cast<wxListBox*>(status->FindWindow(IDC_OPSTATUS_FAILURES))->GetCount(), 0u);
    // The main frame is disabled for as long as the status window is up, even though both jobs are
    // already done.
    EXPECT_FALSE(frame_->IsEnabled());
    EXPECT_TRUE(SaveScreenshot(status, "joblistops_window_mark_ready"));

    // The rows on the server and in the window.
    EXPECT_EQ(StatusOf(open), JOB_STATUS_READY);
    EXPECT_EQ(StatusOf(assigned), JOB_STATUS_READY);
    // The row's key holds its own copy of the status, so it is checked apart from the text in the
    // cell.
    EXPECT_EQ(view->GetRowKey(openRow)->statusIndex, JOB_STATUS_READY);
    EXPECT_EQ(Cell(view, openRow, 1), "RDY");
    EXPECT_EQ(Cell(view, assignedRow, 1), "RDY");
    // Back from Special Assigned the cell shows the transcriptionist the
    // server left, not the one before the change.
    EXPECT_EQ(Cell(view, assignedRow, 2), JobText(assigned, "TranscriptionistId"));
    // Every changed cell is what a new run of the report shows.
    const std::vector<std::string> openCells = RowCells(view, openRow);
    const std::vector<std::string> assignedCells = RowCells(view, assignedRow);
    ClickButton(status, IDOK);
    // The frame is enabled again through the event loop and not within the click, hence the wait
    // of up to two seconds.
    EXPECT_TRUE(PumpUntil([&] { return frame_->IsEnabled(); }, 2000));
    // Running the report again replaces the cells the command had redrawn, so the copies taken
    // above are compared with fresh server data. The rows are looked up again in case the new list
    // is ordered differently.
    view->LoadJobList();
    EXPECT_EQ(RowCells(view, RowOf(view, open)), openCells);
    EXPECT_EQ(RowCells(view, RowOf(view, assigned)), assignedCells);
}

TEST_F(JobListCommands, markSignedOffShowsTheCompletionAndTheChosenTranscriptionist)
{
    const DWORD job = TakeJob(JOB_STATUS_READY);
    // Job id, status, T. User Id, T. Site, Date T. Completed, T. Machine,
    // T. Name.
    CQuilletView* view = Open(Report(std::to_string(job), "0,10,1,10,14,10,15,10,16,16,20,10,33,20"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 1);
    std::string chosen;
    // The handler must be in place before the command is sent, since the command does not return
    // until the chooser is closed.
    WhenModal([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDlgSelectTranscriptionist*>(w); d && d->IsModal()) {
                d->OnSearch();
                auto* list = static_cast<CKPXListCtrl*>(d->FindWindow(IDC_ST_LIST));
                ASSERT_GT(list->GetItemCount(), 0);
                // The expected login is taken from the chooser's own first row, so the test does
                // not depend on a particular transcriptionist.
                chosen = list->GetItemText(0, 0).ToStdString();
                list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                ClickButton(d, IDOK);
            }
    });
    Select(view, {0});
    Command(view, ID_JOB_MARK_SIGNED_OFF);
    // Still empty here would mean that the handler never got to choose anyone in the dialog.
    ASSERT_FALSE(chosen.empty());
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "Are you sure that you wish to sign off 1 job?");
    COperationStatusDlg* status = StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Label(status, IDC_OPSTATUS_SUCCESS_COUNT), "1");
    EXPECT_EQ(StatusOf(job), JOB_STATUS_SIGNED_OFF);
    // The cells show the job as the server left it: signed off by the
    // chosen transcriptionist, the same as a new run of the report shows.
    EXPECT_EQ(Cell(view, 0, 1), "SGN");
    EXPECT_EQ(Cell(view, 0, 2), chosen);
    EXPECT_EQ(Cell(view, 0, 2), JobText(job, "TranscriptionistId"));
    const std::vector<std::string> cells = RowCells(view, 0);
    SaveScreenshot(frame_, "joblistops_window_signed_off");
    ClickButton(status, IDOK);
    EXPECT_TRUE(PumpUntil([&] { return frame_->IsEnabled(); }, 2000));
    view->LoadJobList();
    // The job must still be listed after its status changed, because the report's status mask
    // covers signed off jobs as well as ready ones.
    ASSERT_EQ(view->GetList()->GetCount(), 1);
    EXPECT_EQ(RowCells(view, 0), cells);
}

TEST_F(JobListCommands, deleteRemovesEverySelectedRowThoughTheRowsMoveUp)
{
    std::vector<DWORD> jobs;
    std::string ids;
    for (int i = 0; i < 5; ++i) {
        jobs.push_back(TakeJob(JOB_STATUS_READY));
        // The comma goes before each id but the first, giving "a,b,c" with none at either end.
        ids += (i ? "," : "") + std::to_string(jobs.back());
    }
    CQuilletView* view = Open(Report(ids, "0,10,1,10"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 5);
    std::vector<DWORD> listed;
    // The expected survivors are named by the order the window shows, read before anything is
    // deleted.
    for (int r = 0; r < 5; ++r) listed.push_back(DWORD(std::stoul(Cell(view, r, 0))));
    // The gaps make a shifted index show. With rows 0 to 4, removing row 1 leaves old rows 0, 2,
    // 3, 4, so index 2 would now hit old row 3, which must survive. Old rows 0 and 3 have to end
    // up as rows 0 and 1.
    Select(view, {1, 2, 4});
    Command(view, ID_JOB_DELETE);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text,
              "Are you sure that you wish to delete 3 jobs?  Deleting jobs will remove audio and job records and is "
              "an unrecoverable action!");
    COperationStatusDlg* status = StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Label(status, IDC_OPSTATUS_SUCCESS_COUNT), "3");
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    EXPECT_EQ(Cell(view, 0, 0), std::to_string(listed[0]));
    EXPECT_EQ(Cell(view, 1, 0), std::to_string(listed[3]));
    // The list alone could look right while the wrong records were removed, so each of the five
    // jobs is also looked up on the server.
    for (int r : {1, 2, 4}) EXPECT_FALSE(Exists(listed[r])) << listed[r];
    for (int r : {0, 3}) EXPECT_TRUE(Exists(listed[r])) << listed[r];
}

TEST_F(JobListCommands, aChangeTheServerRefusesIsAFailureLine)
{
    const DWORD open = TakeJob(JOB_STATUS_OPEN);
    // The refused job is paired with one that can be changed, to show that a refusal does not stop
    // the rest of the run.
    CQuilletView* view = Open(Report(std::to_string(kFailOpenJob) + "," + std::to_string(open), "0,10,1,10"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    Select(view, {0, 1});
    Command(view, ID_JOB_MARK_READY);
    COperationStatusDlg* status = StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Label(status, IDC_OPSTATUS_SUCCESS_COUNT), "1");
    EXPECT_EQ(Label(status, IDC_OPSTATUS_FAILURE_COUNT), "1");
    auto* lines = static_cast<wxListBox*>(status->FindWindow(IDC_OPSTATUS_FAILURES));
    ASSERT_EQ(lines->GetCount(), 1u);
    const std::string line = lines->GetString(0).ToStdString();
    // rfind with position 0 matches only at the start, so this is a test for the prefix. The
    // wording between the prefix and the closing code is left open.
    EXPECT_EQ(line.rfind(std::to_string(kFailOpenJob) + " [Error: ", 0), 0u) << line;
    EXPECT_NE(line.find(" (-1)]"), std::string::npos) << line;
    EXPECT_EQ(Cell(view, RowOf(view, kFailOpenJob), 1), "OPN");
    EXPECT_EQ(Cell(view, RowOf(view, open), 1), "RDY");
    EXPECT_EQ(StatusOf(kFailOpenJob), JOB_STATUS_OPEN);
    EXPECT_TRUE(SaveScreenshot(status, "joblistops_window_refused"));
}

TEST_F(JobListCommands, enablingFollowsTheSelectionAndTheConnection)
{
    const DWORD ready = TakeJob(JOB_STATUS_READY);
    const DWORD open = TakeJob(JOB_STATUS_OPEN);
    CQuilletView* view = Open(Report(std::to_string(ready) + "," + std::to_string(open), "0,10,1,10"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    const int r = RowOf(view, ready), o = RowOf(view, open);
    struct Case {
        std::vector<int> rows;
        int command;
        bool enabled;
    };
    // Here r is the ready row and o the open one. Mixed selections follow no single rule: Mark
    // Ready is off for r alone but on for both rows, while Mark Interrupted is on for r alone and
    // off for both.
    const Case cases[] = {
        {{}, ID_JOB_DELETE, false},
        {{}, ID_JOB_MARK_READY, false},
        {{}, ID_JOB_REVIEW_ACCESS, false},
        {{}, ID_JOB_REVIEW_ACCESS_BY_USER, true},
        {{}, ID_JOB_SKIPPED_JOBS, true},
        {{}, ID_VIEW_SELECT_TIME_ZONE, true},
        {{}, ID_SEARCH_FIND, true},
        {{r}, ID_JOB_MARK_READY, false},
        {{r}, ID_JOB_MARK_TRANSFERRED, true},
        {{r}, ID_JOB_MARK_INTERRUPTED, true},
        {{r}, ID_JOB_ASSIGN, true},
        {{r}, ID_JOB_STICKY_NOTE, true},
        {{r}, ID_JOB_ACCESSION_NUMBERS, true},
        {{r}, ID_JOB_REVIEW_ACCESS, true},
        {{o}, ID_JOB_MARK_READY, true},
        {{o}, ID_JOB_MARK_TRANSFERRED, false},
        {{o}, ID_JOB_ASSIGN, false},
        {{r, o}, ID_JOB_MARK_READY, true},
        {{r, o}, ID_JOB_MARK_INTERRUPTED, false},
        {{r, o}, ID_JOB_STICKY_NOTE, false},
        {{r, o}, ID_JOB_ACCESSION_NUMBERS, false},
        {{}, ID_JOB_EDIT, false},
        {{r}, ID_JOB_EDIT, true},
        {{r, o}, ID_JOB_EDIT, true},
        {{}, ID_JOB_NEW_EXTERNAL, true},
        {{r}, ID_JOB_LISTEN, true},
        {{r, o}, ID_JOB_LISTEN_NOTES, false},
        {{r, o}, ID_JOB_DOWNLOAD, true},
        // Not for this report's statuses.
        {{r}, ID_JOB_DJT_VALIDATION, false},
    };
    for (const Case& c : cases) {
        // Names the command and the number of rows in a failure, which would otherwise point only
        // at the shared loop.
        SCOPED_TRACE(::testing::Message() << c.command << " with " << c.rows.size() << " rows");
        Select(view, c.rows);
        EXPECT_EQ(Enabled(view, c.command), c.enabled);
    }
    // The Job menu is also the context menu.
    std::unique_ptr<wxMenu> context(BuildJobListMenu(JOB_LIST_JOB_MENU));
    ASSERT_NE(context, nullptr);
    for (std::size_t i = 0; i < g_jobCommands_count; ++i) {
        const int id = g_jobCommands[i].id;
        // These three are not expected in the Job menu, so the context menu is not searched for
        // them.
        if (id == ID_VIEW_SELECT_TIME_ZONE || id == ID_VIEW_STATISTICS || id == ID_SEARCH_FIND) continue;
        EXPECT_NE(context->FindItem(WxId(id)), nullptr) << id;
    }
    // While the connection is retrying only Find stays on.
    Select(view, {r, o});
    // Two rows stay selected, so commands that need a selection are not off merely for lack of
    // one.
    connectionStatus_ = -9;
    for (std::size_t i = 0; i < g_jobCommands_count; ++i) {
        const int id = g_jobCommands[i].id;
        EXPECT_EQ(Enabled(view, id), id == ID_SEARCH_FIND) << id;
    }
    // A disabled command sent anyway does nothing.
    connectionStatus_ = 0;
    // With the connection working again, it is the open row that keeps Mark Transferred disabled.
    // The event goes straight to the frame because the Command helper would stop at a disabled
    // item.
    Select(view, {o});
    wxCommandEvent event(wxEVT_MENU, WxId(ID_JOB_MARK_TRANSFERRED));
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_EQ(StatusWindow(), nullptr);
}

TEST_F(JobListCommands, selectTimeZoneShowsTheDatesInTheChosenZone)
{
    {
        // The inner scope closes the key before the view is opened, so the window starts from
        // these values: mode 0 and the offset shown.
        CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Docketry", HKEY_CURRENT_USER, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        key.SetValue("TimeZoneMode", 0ul);
        key.SetValue("TimeZoneShowOffset", 1ul);
    }
    const DWORD job = TakeJob(JOB_STATUS_SIGNED_OFF);
    CQuilletView* view = Open(Report(std::to_string(job), "0,10,12,16,25,16"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 1);
    EXPECT_EQ(view->GetStatusBar()->GetStatusText().ToStdString(), " (GMT+00:00)");
    const std::string gmtClosed = Cell(view, 0, 1), gmtCreated = Cell(view, 0, 2);
    ASSERT_FALSE(gmtClosed.empty());
    ASSERT_FALSE(gmtCreated.empty());

    // Cancel changes nothing and lists nothing again.
    const size_t mark = server_->LogLines();
    WhenModal([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDlgTimeZone*>(w); d && d->IsModal()) {
                // Another zone is picked before Cancel, so a dialog that passed the choice on at
                // once would be caught.
                static_cast<wxRadioButton*>(d->FindWindow(IDC_TZ_LOCAL))->SetValue(true);
                ClickButton(d, IDCANCEL);
            }
    });
    Command(view, ID_VIEW_SELECT_TIME_ZONE);
    EXPECT_EQ(view->GetTimeZoneMode(), 0);
    EXPECT_EQ(Cell(view, 0, 1), gmtClosed);
    for (const std::string& op : server_->Operations(mark)) EXPECT_EQ(op.find("INTO #"), std::string::npos) << op;

    // The dialog shows the window's mode; Local time and OK (the zone is
    // five hours west of GMT).
    int shownMode = -1;
    WhenModal([&] {
        CDlgTimeZone* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDlgTimeZone*>(w)) dialog = d;
        ASSERT_NE(dialog, nullptr);
        if (static_cast<wxRadioButton*>(dialog->FindWindow(IDC_TZ_GMT))->GetValue()) shownMode = 0;
        static_cast<wxRadioButton*>(dialog->FindWindow(IDC_TZ_LOCAL))->SetValue(true);
        ClickButton(dialog, IDOK);
    });
    Command(view, ID_VIEW_SELECT_TIME_ZONE);
    EXPECT_EQ(shownMode, 0);
    // Mode 2 is local time and mode 0 GMT. At five hours west, a date of 10:00 GMT reads 05:00, so
    // both date cells have to differ from the texts saved earlier.
    EXPECT_EQ(view->GetTimeZoneMode(), 2);
    EXPECT_EQ(view->GetStatusBar()->GetStatusText().ToStdString(), " Local Time (GMT-05:00)");
    ASSERT_EQ(view->GetList()->GetCount(), 1);
    EXPECT_NE(Cell(view, 0, 1), gmtClosed);
    EXPECT_NE(Cell(view, 0, 2), gmtCreated);
    // Find returns -1 when the text is missing, so this requires the count in the title after the
    // list was loaded again.
    EXPECT_NE(view->GetTitleText().Find("1 job matched"), -1) << view->GetTitleText().GetString();
    SaveScreenshot(frame_, "joblistops_window_local_time");
    // The choice is the user's setting.
    CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Docketry", HKEY_CURRENT_USER, 0, 1);
    // The start value 99 is neither expected result, so a read that left the variables alone could
    // not pass. The offset setting must still be 1 although only the zone was changed.
    unsigned long mode = 99, show = 99;
    ASSERT_TRUE(key.GetValue("TimeZoneMode", &mode));
    ASSERT_TRUE(key.GetValue("TimeZoneShowOffset", &show));
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(show, 1u);
}

TEST_F(JobListCommands, findSelectsTheRowThatHoldsTheText)
{
    std::vector<DWORD> jobs = {TakeJob(JOB_STATUS_READY), TakeJob(JOB_STATUS_READY), TakeJob(JOB_STATUS_READY)};
    CQuilletView* view = Open(Report(std::to_string(jobs[0]) + "," + std::to_string(jobs[1]) + "," +
                                         std::to_string(jobs[2]),
                                     "0,10,1,10"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 3);
    Select(view, {0});
    Command(view, ID_SEARCH_FIND);
    // The find dialog is not modal: Command returns with it open, and the test works on it
    // directly instead of through a WhenModal handler.
    wxFindReplaceDialog* find = view->GetList()->GetFindReplaceDlg();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(PumpUntilDrawn(find)) << "the find dialog was not drawn";
    // The text is the job id in the last row while row 0 is selected, so a downward search has to
    // move the selection.
    const std::string wanted = Cell(view, 2, 0);
    wxFindDialogEvent event(wxEVT_FIND, find->GetId());
    event.SetEventObject(find);
    event.SetFindString(wanted);
    event.SetFlags(wxFR_DOWN);
    find->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(view->GetList()->GetCurSel(), 2);
    // One selected row, and that row 2, shows that the earlier selection of row 0 was dropped and
    // not added to.
    EXPECT_EQ(view->GetSelectedCount(), 1);
    EXPECT_EQ(view->GetNextSelected(-1), 2);
    view->GetList()->CloseFindDlg();
}

TEST_F(JobListCommands, theAdministrationCommandsOpenTheirDialogs)
{
    const DWORD ready = TakeJob(JOB_STATUS_READY);
    const DWORD risJob = 20101;  // a RIS job of the demonstration world with accession numbers
    CQuilletView* view = Open(Report(std::to_string(ready) + "," + std::to_string(risJob), "0,10,1,10"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 2);
    const int readyRow = RowOf(view, ready), risRow = RowOf(view, risJob);

    struct Case {
        int command;
        std::vector<int> rows;
        std::string title;  // the dialog's title begins so
    };
    const Case cases[] = {
        {ID_JOB_REVIEW_ACCESS, {readyRow, risRow}, "Review Access"},
        {ID_JOB_REVIEW_ACCESS_BY_USER, {}, "Review Access By User"},
        {ID_JOB_SKIPPED_JOBS, {}, "Skipped Jobs"},
        {ID_JOB_ACCESSION_NUMBERS, {risRow}, "Accession numbers for job " + std::to_string(risJob)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Declared inside the loop, so a dialog seen in one case cannot satisfy the checks of the
        // next.
        std::string title, kind;
        std::vector<std::string> numbers;
        WhenModal([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                    title = d->GetTitle().ToStdString();
                    if (auto* a = dynamic_cast<CAccessionNumbersDlg*>(d))
                        for (unsigned i = 0; i < a->GetListBox()->GetCount(); ++i)
                            numbers.push_back(a->GetListBox()->GetString(i).ToStdString());
                    if (dynamic_cast<CReviewAccessDlg*>(d)) kind = "review";
                    if (dynamic_cast<CReviewAccessByUserDlg*>(d)) kind = "review by user";
                    if (dynamic_cast<CSkippedJobsDlg*>(d)) kind = "skipped";
                    if (dynamic_cast<CAccessionNumbersDlg*>(d)) kind = "accession";
                    SaveScreenshot(d, "joblistops_window_admin_" + std::to_string(c.command));
                    // Ends the dialog directly without pressing its buttons, so nothing the dialog
                    // offers is carried out; the return then leaves the window list alone.
                    d->EndModal(wxID_OK);
                    return;
                }
        });
        Select(view, c.rows);
        Command(view, c.command);
        EXPECT_EQ(title.rfind(c.title, 0), 0u) << title;
        EXPECT_FALSE(kind.empty());
        if (c.command == ID_JOB_ACCESSION_NUMBERS) {
            EXPECT_EQ(kind, "accession");
            const long stored =
                Scalar("SELECT COUNT(*) FROM SonvOnline.dbo.AccessionNumber WHERE JobId = " + std::to_string(risJob));
            // The dialog must show as many numbers as the server has stored for the job, and the
            // known entry checks that they are the right ones.
            EXPECT_EQ(long(numbers.size()), stored);
            EXPECT_NE(std::find(numbers.begin(), numbers.end(), "ACC-MANY"), numbers.end());
        }
    }
    // None of the four commands may have asked or told the user anything, which also lets the next
    // check count its message from zero.
    EXPECT_TRUE(boxes_.Calls().empty());

    // A job not dictated through the RIS interface has no numbers to ask for.
    Select(view, {readyRow});
    Command(view, ID_JOB_ACCESSION_NUMBERS);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "This report was not dictated using the RIS interface.");
    EXPECT_EQ(boxes_.Calls()[0].caption, "Information");

    // The validation queue belongs to the windows of transferred jobs.
    CQuilletView* transferred =
        Open(Report(std::to_string(TakeJob(JOB_STATUS_TRANSFERRED)), "0,10,1,10", JobStatusBit(JOB_STATUS_TRANSFERRED)));
    ASSERT_NE(transferred, nullptr);
    // Stays false if no validation dialog becomes modal, so a command that did nothing fails the
    // check at the end.
    bool queueShown = false;
    WhenModal([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDJTValidationDlg*>(w); d && d->IsModal()) {
                queueShown = d->GetTitle().Contains("waiting for DJT validation");
                d->EndModal(wxID_OK);
            }
    });
    Command(transferred, ID_JOB_DJT_VALIDATION);
    EXPECT_TRUE(queueShown);
}

}  // namespace

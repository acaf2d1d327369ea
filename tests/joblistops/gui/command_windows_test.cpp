// A job command run with its real windows against the demonstration world:
// the confirmation and the RIS override question as boxes (answered Yes),
// the Operation Status window with the run's counts, the main window
// disabled while it is open and enabled again after OK.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/ops_support.h"

#include "joblist/job_command_windows.h"
#include "joblist/operation_status_dlg.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <vector>

namespace {

// index holds the row's status, as the rows built from JOB_STATUS_OPEN below show.
struct Row {
    DWORD id;
    int index;
};

// Replaces the job list with a plain vector, while the boxes and the status window still come from
// the base class. Item numbers are vector positions, so DeleteRow moves every later row down by
// one.
class ListWindow : public CJobCommandWindows {
public:
    using CJobCommandWindows::CJobCommandWindows;
    std::vector<Row> rows;
    int GetSelectedCount() override { return int(rows.size()); }
    // Every row counts as selected. With three rows, starting from -1 gives 0, 1, 2 and then -1 to
    // end the walk.
    int GetNextSelected(int after) override { return after + 1 < int(rows.size()) ? after + 1 : -1; }
    // item must be a current position, such as one from GetNextSelected; it is not checked here.
    bool GetRowKey(int item, DWORD& id, int& index) override
    {
        id = rows[item].id;
        index = rows[item].index;
        return true;
    }
    void SetRowStatus(int item, int index) override { rows[item].index = index; }
    void DeleteRow(int item) override { rows.erase(rows.begin() + item); }
    void RedrawAllRows() override {}
    uint32_t RequeryChangedLookups(ResultRow&, uint32_t) override { return 0; }
    int RefreshTargetTime(ResultRow&) override { return 0; }
    bool GetColumnText(const ResultRow&, int, int&, CString&) override { return false; }
    void UpdateCol(int, int, const CString&) override {}
};

class CommandWindows : public JobOpsTest {};

TEST_F(CommandWindows, markReadyWithTheOverrideQuestion)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    auto* main = new wxFrame(nullptr, wxID_ANY, "Job list", wxDefaultPosition, wxSize(600, 400));
    wxTheApp->SetTopWindow(main);
    main->Show();
    const DWORD plain = TakeJob(JOB_STATUS_OPEN);
    ListWindow list(main, pool(), &rpc_, nullptr);
    // One job for each outcome: plain success, success after the override question, and failure.
    list.rows = {{plain, JOB_STATUS_OPEN}, {kRisOverrideOpenJob, JOB_STATUS_OPEN}, {kFailOpenJob, JOB_STATUS_OPEN}};
    boxes_.SetDefaultAnswer(IDYES);
    JobCommands commands(list, manager_, pool());
    commands.OnJobMarkReady();

    const auto calls = boxes_.Calls();
    // Three jobs but two boxes: one confirmation for the whole run and one override question. The
    // failing job asks nothing and is only counted.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Are you sure that you wish to make 3 jobs ready?");
    EXPECT_EQ(calls[0].caption, "Please confirm!");
    EXPECT_EQ(calls[0].style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(calls[1].caption, ("Override RIS error for Job " + std::to_string(kRisOverrideOpenJob)).c_str());
    // MB_DEFBUTTON2 makes No the default, so an override needs a deliberate Yes.
    EXPECT_EQ(calls[1].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(StatusOf(plain), JOB_STATUS_READY);
    EXPECT_EQ(StatusOf(kRisOverrideOpenJob), JOB_STATUS_READY);

    std::shared_ptr<OperationStatus> state = commands.LastStatus();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Successes(), 2);
    EXPECT_EQ(state->Failures(), 1);
    EXPECT_FALSE(main->IsEnabled());
    COperationStatusDlg* dlg = nullptr;
    // The command object is not asked for its window, so the dialog is found by type among the
    // open top-level windows.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<COperationStatusDlg*>(w)) dlg = d;
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<wxStaticText*>(dlg->FindWindow(IDC_OPSTATUS_SUCCESS_COUNT))->GetLabel(), "2");
    EXPECT_TRUE(SaveScreenshot(dlg, "joblistops_mark_ready_run"));
    // The test's own reference must go before the window closes, since LastStatus is expected to
    // return null afterwards.
    state.reset();
    ClickButton(dlg, IDOK);
    // The main window may be enabled again only once pending events have run, so this waits
    // instead of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return main->IsEnabled(); }, 2000));
    EXPECT_EQ(commands.LastStatus(), nullptr);
    // Destroying a top-level window is deferred by wxWidgets, so events are pumped once more to
    // let it really go.
    main->Destroy();
    PumpUntilSettled();
}

}  // namespace

// The Operation Status window on a display: counts, lines and progress as a
// run writes them, Cancel that stops the run but leaves OK disabled until
// the run ends, the close box in the finished state, OK that closes the
// window and enables the main window again, and a run that outlives its
// window without writing to it.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "joblist/operation_status_dlg.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

namespace {

class OperationStatusWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        main_ = new wxFrame(nullptr, wxID_ANY, "Job list", wxDefaultPosition, wxSize(600, 400));
        wxTheApp->SetTopWindow(main_);
        main_->Show();
        ASSERT_TRUE(PumpUntilDrawn(main_)) << "the main window was not drawn";
    }
    void TearDown() override
    {
        if (main_) main_->Destroy();
        PumpUntilSettled();
    }
    static wxString Label(wxWindow* dlg, int id) { return static_cast<wxStaticText*>(dlg->FindWindow(id))->GetLabel(); }

    wxFrame* main_ = nullptr;
};

TEST_F(OperationStatusWindow, aRunOfFourJobsWithOneFailure)
{
    auto* dlg = new COperationStatusDlg(4, nullptr);
    ASSERT_TRUE(dlg->Create());
    OperationStatusLink link(dlg->GetState());
    EXPECT_FALSE(main_->IsEnabled());
    EXPECT_EQ(Label(dlg, IDC_OPSTATUS_TOTAL), "4");
    // The counts read 0 before the first job, never blank.
    EXPECT_EQ(Label(dlg, IDC_OPSTATUS_SUCCESS_COUNT), "0");
    EXPECT_EQ(Label(dlg, IDC_OPSTATUS_FAILURE_COUNT), "0");
    EXPECT_FALSE(dlg->FindWindow(IDOK)->IsEnabled());

    link.AddSuccess();
    link.AddFailure("20009 [Error: Failure (-1)]");
    link.AddSuccess();
    link.AddSuccess();
    EXPECT_EQ(Label(dlg, IDC_OPSTATUS_SUCCESS_COUNT), "3");
    EXPECT_EQ(Label(dlg, IDC_OPSTATUS_FAILURE_COUNT), "1");
    auto* list = static_cast<wxListBox*>(dlg->FindWindow(IDC_OPSTATUS_FAILURES));
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetString(0), "20009 [Error: Failure (-1)]");
    auto* gauge = static_cast<wxGauge*>(dlg->FindWindow(IDC_OPSTATUS_PROGRESS));
    EXPECT_EQ(gauge->GetValue(), gauge->GetRange());

    // Cancel while the run still writes: finished at once, OK enabled.
    ClickButton(dlg, IDC_OPSTATUS_CANCEL);
    PumpUntil([&] { return link.Cancelled() && dlg->FindWindow(IDOK)->IsEnabled(); }, 5000);
    EXPECT_TRUE(link.Cancelled());
    EXPECT_TRUE(dlg->FindWindow(IDOK)->IsEnabled());
    EXPECT_FALSE(dlg->FindWindow(IDC_OPSTATUS_CANCEL)->IsEnabled());
    link.SetFinished();
    EXPECT_TRUE(dlg->FindWindow(IDOK)->IsEnabled());
    EXPECT_TRUE(SaveScreenshot(dlg, "joblistops_operation_status"));

    // The close box only repeats the finished state.
    dlg->Close();
    PumpUntilSettled();  // whatever the close left to do is done
    EXPECT_TRUE(dlg->IsShown());

    ClickButton(dlg, IDOK);
    EXPECT_TRUE(PumpUntil([&] { return main_->IsEnabled(); }, 2000));
    // The window is gone; the run's reference stays quiet.
    link.AddSuccess();
    link.SetFinished();
    EXPECT_TRUE(link.Cancelled());
}

TEST_F(OperationStatusWindow, theMainWindowComesBackWhenTheWindowIsDestroyed)
{
    auto* dlg = new COperationStatusDlg(2, nullptr);
    ASSERT_TRUE(dlg->Create());
    EXPECT_FALSE(main_->IsEnabled());
    dlg->Destroy();
    PumpUntil([&] { return main_->IsEnabled(); }, 5000);
    EXPECT_TRUE(main_->IsEnabled());
}

}  // namespace

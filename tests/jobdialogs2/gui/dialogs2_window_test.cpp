// The job-list dialogs on a display against the testserver program's
// demonstration world, on a server whose first new external job loses its
// answer: the external job dialog stays open with what was typed, says the
// job may exist, refreshes the list and creates the job with a new number
// on the next Create; the transcriptionist chooser refuses a voice login
// past its width with the length message; the flags dialog's "select an
// item" box carries no location.
#include "support/gui_support.h"

#include "common/tmv_error.h"
#include "joblist/dlg_external_job.h"
#include "joblist/dlg_select_transcriptionist.h"
#include "joblist/job_flags_dlg.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstring>
#include <string>

namespace {

void Type(wxWindow* dlg, int id, const char* text) { static_cast<wxTextCtrl*>(dlg->FindWindow(id))->SetValue(text); }
std::string Typed(wxWindow* dlg, int id)
{
    return static_cast<wxTextCtrl*>(dlg->FindWindow(id))->GetValue().ToStdString();
}

class Dialogs2Windows : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo", "--job-fault", "lost-reply=1722"};
        ASSERT_TRUE(StartServer("zav-jobdialogs2-gui-", options));
    }
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-dialogs2-gui", "HOST", "jdoe", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("jdoe", "Secret1"), 0);
    }
    void TearDown() override
    {
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }
    long Jobs(const char* dictator)
    {
        return SelectNumber(pool(), std::string("SELECT COUNT(DISTINCT JobId) FROM SonvOnline.dbo.Aud_Online WHERE "
                                                "LTRIM(DictatorId) = '") + dictator + "'");
    }

    CServerRpcConnection rpc_;
    ScopedMessageBoxRecorder boxes_;
};

TEST_F(Dialogs2Windows, theExternalJobDialogKeepsWhatWasTypedAfterALostAnswer)
{
    int refreshed = 0;
    JobDialogContext context{pool(), &rpc_, nullptr, {}};
    context.refreshJobList = [&] { ++refreshed; };
    CDlgExternalJob dlg(1, nullptr, context);
    bool stayed = false;
    std::string kept[3];
    int boxesAfterFirst = 0;
    CString shown;
    WhenModal([&] {
        static_cast<CKPXComboBox*>(dlg.FindWindow(IDC_EJ_DICTATOR_SITE))->SetCurSelByData(DWORD_PTR(1));
        Type(&dlg, IDC_EJ_DICTATOR_ID, "7171");
        Type(&dlg, IDC_EJ_DATE_CREATED, "12/18/2026 08:00");
        Type(&dlg, IDC_EJ_DATE_CLOSED, "12/18/2026 08:05");
        Type(&dlg, IDC_EJ_LENGTH, "120");
        Type(&dlg, IDC_EJ_FIELD1, "MRN77");
        ClickButton(&dlg, IDC_EJ_CREATE);
        stayed = dlg.IsModal();
        kept[0] = Typed(&dlg, IDC_EJ_DICTATOR_ID);
        kept[1] = Typed(&dlg, IDC_EJ_LENGTH);
        kept[2] = Typed(&dlg, IDC_EJ_FIELD1);
        boxesAfterFirst = int(boxes_.Calls().size());
        if (boxesAfterFirst) shown = boxes_.Calls()[0].text;
        SaveScreenshot(&dlg, "jobdialogs2_external_job_kept");
        // Create again: a new job number, the job made, the dialog closes.
        ClickButton(&dlg, IDC_EJ_CREATE);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept[0], "7171");
    EXPECT_EQ(kept[1], "120");
    EXPECT_EQ(kept[2], "MRN77");
    ASSERT_EQ(boxesAfterFirst, 1);
    EXPECT_NE(shown.Find("The job may exist on the server"), -1) << shown.GetString();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(boxes_.Calls().size(), 1u);
    // Both Creates made a job, each with its own number.
    EXPECT_EQ(Jobs("7171"), 2);
}

TEST_F(Dialogs2Windows, aVoiceLoginPastItsWidthIsRefusedWithTheLengthMessage)
{
    _SiteFixedRecord site;
    std::memset(&site, 0, sizeof site);
    site.UniqueId = 1;
    site.VisibilityFlag = 2;
    CDlgSelectTranscriptionist dlg(nullptr, pool(), &rpc_, &site);
    int rows = -1;
    WhenModal([&] {
        Type(&dlg, IDC_ST_VOICE_LOGIN, std::string(26, '4').c_str());
        ClickButton(&dlg, IDC_ST_SEARCH);
        rows = static_cast<CKPXListCtrl*>(dlg.FindWindow(IDC_ST_LIST))->GetItemCount();
        ClickButton(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_STREQ(boxes_.Calls()[0].text, "The value can hold at most 25 characters.  You have entered 26 characters.");
}

TEST_F(Dialogs2Windows, theFlagsDialogsSelectAnItemBoxHasNoLocation)
{
    CJobFlagsDlg dlg(nullptr);
    WhenModal([&] {
        dlg.GetAvailableList()->SetSelection(wxNOT_FOUND);
        dlg.OnAdd();
        ClickButton(&dlg, IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_STREQ(boxes_.Calls()[0].text, CTMVError::GetErrorMessage(-181));
    EXPECT_EQ(boxes_.Calls()[0].text.Find("[Location"), -1);
}

}  // namespace

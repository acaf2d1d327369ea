// Listen and View Notes and Download from a real job list window: a report
// of the demonstration world opened from the job list template, one row
// selected, the commands run through the window's command routing, the
// recording player and viewer given the files, the Operation Status window
// of the download.
#include "support/loaded_rights.h"
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/job_list_window_host.h"
#include "joblist/job_commands.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/operation_status_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"
#include "support/listen_support.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/docmdi.h>

#include <cstring>

namespace {

class JobListListen : public ListenTest, protected JobListWindowHost {
protected:
    void SetUp() override
    {
        ListenTest::SetUp();
        ZAV_START_TOOLKIT_OR_SKIP();
        ASSERT_TRUE(client_.Connect(*server_, false));
        FillColumnCaptions();
        FillCriteriaCaptions();
        OpenJobListWindow([this] {
            JobListEnvironment env;
            env.rights = &EveryJobListRight();
            env.rpc = &rpc_;
            env.pool = client_.pool();
            env.userName = "demo";
            return env;
        });
    }
    void TearDown() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<COperationStatusDlg*>(w)) w->Destroy();
        CloseJobListWindow();
        client_.Disconnect();
        ListenTest::TearDown();
    }
    // A one-time report of the Signed Off jobs of the first site.
    CQuilletView* OpenSignedOffJobs()
    {
        _ReportFixedRecord r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.Name, sizeof r.Name, "%s", "Signed off");
        r.DatabaseMask = int32_t(1u << 3);
        r.P_Site = 1;
        std::snprintf(r.DisplayInformation, sizeof r.DisplayInformation, "%s", "0,10,1,10,19,10");
        CQuilletDoc* doc = OpenJobListDocument(tmpl_, r, 1);
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CQuilletView*>(doc->GetFirstView());
        if (view) {
            EXPECT_TRUE(PumpUntilDrawn(view->GetFrame())) << "the job list window was not drawn";
        }
        return view;
    }
    // Selects exactly the rows of the jobs; false when one is not listed.
    static bool Select(CQuilletView* view, const std::vector<DWORD>& jobs)
    {
        CKPXListCtrl* list = view->GetList();
        size_t found = 0;
        for (long i = 0; i < list->GetItemCount(); ++i) {
            DWORD id = 0;
            int index = 0;
            const bool wanted = view->GetRowKey(int(i), id, index) &&
                                std::find(jobs.begin(), jobs.end(), id) != jobs.end();
            list->SetItemState(i, wanted ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            found += wanted;
        }
        return found == jobs.size();
    }

    ExecClient client_;
};

}  // namespace

TEST_F(JobListListen, listenAndViewNotesFromTheJobListWindow)
{
    CQuilletView* view = OpenSignedOffJobs();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() > 0; }, 20000));
    const DWORD job = testdb::DemoManifest::kNotesJob;
    ASSERT_TRUE(Select(view, {job}));
    EXPECT_TRUE(view->IsCommandEnabled(ID_JOB_LISTEN));
    EXPECT_TRUE(view->IsCommandEnabled(ID_JOB_LISTEN_NOTES));
    EXPECT_TRUE(view->IsCommandEnabled(ID_JOB_DOWNLOAD));
    ASSERT_TRUE(view->RunCommand(ID_JOB_LISTEN_NOTES));
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_EQ(RecordedArguments(dir_ + "/played"), std::vector<std::string>{WavePath(job)});
    EXPECT_EQ(ReadBytes(dir_ + "/played.bytes"), ServerAudio(job));
    EXPECT_EQ(RecordedArguments(dir_ + "/viewed"), std::vector<std::string>{NotesPath(job)});
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_FALSE(Locked(job));

    // Two rows: Listen needs exactly one, Download takes both.
    ASSERT_TRUE(Select(view, {job, 20011}));
    EXPECT_FALSE(view->IsCommandEnabled(ID_JOB_LISTEN));
    ASSERT_TRUE(view->RunCommand(ID_JOB_DOWNLOAD));
    COperationStatusDlg* status = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<COperationStatusDlg*>(w)) status = d;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetState()->Successes(), 2);
    EXPECT_TRUE(status->GetState()->Finished());
    SaveScreenshot(frame_, "listen_job_list_download");
    EXPECT_EQ(ReadBytes(WavePath(job)), ServerAudio(job));
    EXPECT_EQ(ReadBytes(WavePath(20011)), ServerAudio(20011));
}

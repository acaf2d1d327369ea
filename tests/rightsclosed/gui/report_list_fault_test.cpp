// The report list window when the server fails the read of the privilege
// rows (a deadlock, error 1205), once or always: the fill shows the read's
// error and keeps the site root only, so no report can run; a refresh after
// the fault lists the reports with their masks again.
#include "support/reportlist_gui_support.h"

#include "joblist/report_list_doc.h"
#include "joblist/report_list_view.h"

#include <wx/docview.h>
#include <wx/frame.h>

namespace {

constexpr const char* kRowsStatement = "P_Site   FROM SonvUserConfig.dbo.ReportPrivilegeMap";

class ReportListRowsFault : public ReportListGuiTest, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite() {}
    void SetUp() override
    {
        std::vector<std::string> faults = {"--db-fault", kRowsStatement, "--db-fault-error", "1205"};
        if (GetParam()) faults.insert(faults.end(), {"--db-fault-count", "1"});
        StartServer("zav-rightsclosed-gui-", faults);
        if (HasFatalFailure()) return;
        ReportListGuiTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ctx_.openJobList = [this](const _ReportFixedRecord& r, bool) { opened_.push_back(r.UniqueId); };
        if (!wxDocManager::GetDocumentManager()) new wxDocManager;  // lives for the process
        frame_ = new wxFrame(nullptr, wxID_ANY, "Report List", wxDefaultPosition, wxSize(420, 520));
        doc_ = new CReportListDocument;
        view_ = new CReportListView;
        view_->SetDocument(doc_);
        view_->CreateTree(frame_);  // the first fill
        frame_->Show();
        ASSERT_TRUE(PumpUntilDrawn(frame_)) << "the window was not drawn";
    }
    void TearDown() override
    {
        if (frame_) frame_->Destroy();
        PumpUntilSettled();  // the frame is deleted before its view
        delete view_;
        ReportListGuiTest::TearDown();
        TearDownTestSuite();
    }
    std::vector<std::string> Children()
    {
        std::vector<std::string> out;
        wxTreeCtrl* tree = view_->GetTree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
             i = tree->GetNextChild(tree->GetRootItem(), cookie))
            out.push_back(tree->GetItemText(i).utf8_string());
        return out;
    }
    int StepFailedBoxes() const
    {
        int n = 0;
        for (const auto& call : boxes_.Calls())
            if (call.text.str() == CTMVError::GetErrorMessage(-153).GetString()) ++n;
        return n;
    }

    wxFrame* frame_ = nullptr;
    CReportListDocument* doc_ = nullptr;
    CReportListView* view_ = nullptr;
    std::vector<int32_t> opened_;
};

TEST_P(ReportListRowsFault, aFailedReadListsNoReportUntilARefreshReadsTheRows)
{
    const bool once = GetParam();
    wxTreeCtrl* tree = view_->GetTree();
    ASSERT_TRUE(tree->GetRootItem().IsOk());
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()).utf8_string(), "Main Hospital");
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(view_->GetPrivilegeMap().empty());
    EXPECT_EQ(StepFailedBoxes(), 1);
    // Nothing runs from the root.
    tree->SelectItem(tree->GetRootItem());
    EXPECT_FALSE(view_->IsReportOptionAllowed(REPORT_PRIVILEGE_EXECUTE));
    view_->OnExecuteReport();
    EXPECT_TRUE(opened_.empty());

    view_->OnRefresh();
    if (!once) {
        EXPECT_TRUE(Children().empty());
        EXPECT_EQ(StepFailedBoxes(), 2);
        return;
    }
    EXPECT_EQ(StepFailedBoxes(), 1);
    const std::vector<std::string> children = Children();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), "Audit Access");
    // The group's rows and the defaults as a good read gives them: report
    // 14 executes only, 16 has no rows (full rights), 12 and 13 are hidden.
    EXPECT_EQ(view_->GetPrivilegeMap().at(kReportExecuteOnly), REPORT_PRIVILEGE_EXECUTE);
    EXPECT_EQ(view_->GetPrivilegeMap().at(kReportNoOutput), REPORT_PRIVILEGE_FULL);
    EXPECT_EQ(view_->GetPrivilegeMap().count(kReportGroupZero), 0u);
    EXPECT_EQ(view_->GetPrivilegeMap().count(kReportDefaultZero), 0u);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
         i = tree->GetNextChild(tree->GetRootItem(), cookie))
        if (tree->GetItemText(i).utf8_string() == "All Ready") tree->SelectItem(i);
    view_->OnExecuteReport();
    EXPECT_EQ(opened_, (std::vector<int32_t>{kReportAllReady}));
}

INSTANTIATE_TEST_SUITE_P(OnceOrAlways, ReportListRowsFault, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "once" : "always"; });

}  // namespace

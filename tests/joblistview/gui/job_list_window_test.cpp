// The job list window under a display against the testserver program's
// demonstration world: a saved report opened from the job list template,
// its rows, caption and status line; the CSV and text exports byte for
// byte; the time-zone modes under a zone with daylight time in force; and
// the layout saved into the report row's layout column alone.
// Screenshots go into the build tree.
#include "run_support.h"

#include "common/registry.h"
#include "gui/gui_support.h"
#include "joblist/dlg_enter_date.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/docmdi.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string StatusOf(CQuilletView* view) { return view->GetStatusBar()->GetStatusText().ToStdString(); }

class JobListWindow : public JobListRunTest {
protected:
    void SetUp() override
    {
        EnsureToolkit();
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(client_.Connect(*server_, false));
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-window", "HOST", "jdoe", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("jdoe", "Secret1"), 0);
        FillColumnCaptions();
        previous_ = SetJobListEnvironmentSource([this] {
            JobListEnvironment env;
            env.rpc = &rpc_;
            env.pool = pool();
            env.userName = "jdoe";
            return env;
        });
        manager_ = new wxDocManager;
        tmpl_ = CreateJobListTemplate(manager_);
        frame_ = new wxDocMDIParentFrame(manager_, nullptr, wxID_ANY, "Job lists", wxDefaultPosition, wxSize(1000, 700));
        frame_->Show();
        wxTheApp->SetTopWindow(frame_);
        Pump(50);
    }
    void TearDown() override
    {
        if (manager_) manager_->CloseDocuments(true);
        if (frame_) frame_->Destroy();
        Pump(50);
        delete manager_;
        manager_ = nullptr;
        SetJobListEnvironmentSource(previous_);
        JobListRunTest::TearDown();
    }
    CQuilletView* Open(const _ReportFixedRecord& report, int oneTime)
    {
        CQuilletDoc* doc = OpenJobListDocument(tmpl_, report, oneTime);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        Pump(50);
        return dynamic_cast<CQuilletView*>(doc->GetFirstView());
    }
    static _ReportFixedRecord SavedReport10()
    {
        _ReportFixedRecord r = OneTimeReport(3, "0,10,1,25,2,25,19,8,13,8");
        r.UniqueId = 10;
        SetText(r.Name, "Ready and Open");
        return r;
    }
    void SetMode(unsigned long mode, unsigned long show)
    {
        CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Docketry", HKEY_CURRENT_USER, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        key.SetValue("TimeZoneMode", mode);
        key.SetValue("TimeZoneShowOffset", show);
    }
    std::string ReportColumn(const std::string& column)
    {
        CDBConnection c(pool());
        CReportTable t;
        char text[1501] = {};
        t.SetSpecialSelect(("SELECT " + column + " FROM SonvUserConfig.dbo.Report WHERE UniqueId = 10").c_str());
        t.SetSelect(0, 44, text);
        if (t.ExecuteSelect(c) != 1) return "<failed>";
        const int r = t.SelectNext(c);
        c.Cancel();
        return r == KPXSQL_ROW ? std::string(text) : "<none>";
    }

    wxDocManager* manager_ = nullptr;
    CMultiDocTemplate* tmpl_ = nullptr;
    wxDocMDIParentFrame* frame_ = nullptr;
    JobListEnvironmentSource previous_;
    TempFolder folder_;
};

}  // namespace

TEST_F(JobListWindow, aSavedReportOpensWithItsRowsCaptionAndStatusLine)
{
    SetMode(0, 1);
    CQuilletView* view = Open(SavedReport10(), 0);
    ASSERT_NE(view, nullptr);
    const long expected = CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex IN (0, 1)");
    EXPECT_EQ(view->GetList()->GetCount(), 250);
    EXPECT_EQ(view->GetList()->GetColumnCount(), 5);
    const std::string title = view->GetTitleText().GetString();
    EXPECT_EQ(title.rfind("Ready and Open - " + std::to_string(expected) + " matched [limit 250] (", 0), 0u) << title;
    EXPECT_EQ(StatusOf(view), " (GMT+00:00)");
    EXPECT_EQ(ListBusyFlag.load(), 0);
    // Each row's key is its job and status.
    for (int row : {0, 100, 249}) {
        const RowKey* key = view->GetRowKey(row);
        ASSERT_NE(key, nullptr);
        CString text;
        view->GetList()->GetItemText(row, 0, text);
        EXPECT_EQ(std::to_string(key->jobId), text.GetString());
        view->GetList()->GetItemText(row, 1, text);
        EXPECT_STREQ(text.GetString(), key->statusIndex == 0 ? "RDY" : "OPN");
    }
    SaveScreenshot(frame_, "joblistview_saved_report");
}

TEST_F(JobListWindow, exportsAsCsvAndTextByteForByte)
{
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,13,8,41,8");
    SetText(r.JobId, "5001-5003");
    CQuilletView* view = Open(r, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 3);
    std::string expected = std::string(ColumnCaption(0)) + "," + ColumnCaption(13) + "," + ColumnCaption(41) + "\r\n";
    for (int id : {5001, 5002, 5003}) {
        const long length = CountOf("SELECT Length FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(id));
        char lines[16];
        std::snprintf(lines, sizeof lines, "%5.1f", length / 6.0);
        expected += std::to_string(id) + "," + std::to_string(length) + "," + lines + "\r\n";
    }
    const std::string csv = folder_.Path() + "/out.csv";
    const std::string txt = folder_.Path() + "/out.txt";
    std::string chosenName;
    auto previous = CKPXListCtrl::SetSaveAsChooser(
        [&](wxWindow*, const CString& initial, const char*, const char*, CString& path) {
            chosenName = initial.GetString();
            path = (chosenName == "JobList.txt" ? txt : csv).c_str();
            return true;
        });
    EXPECT_EQ(view->OnSaveAsCSV(), 0u);
    EXPECT_EQ(chosenName, "DocketryOutput.CSV");
    EXPECT_EQ(ReadFile(csv), expected);
    EXPECT_EQ(view->OnSaveAsText(), 0u);
    EXPECT_EQ(chosenName, "JobList.txt");
    std::list<CString> lines;
    view->GetList()->ToStringList(lines, 0);
    std::string text;
    for (const CString& line : lines) text += std::string(line.GetString()) + "\r\n";
    EXPECT_EQ(ReadFile(txt), text);
    EXPECT_NE(text.find("5002"), std::string::npos);
    CKPXListCtrl::SetSaveAsChooser(previous);
}

TEST_F(JobListWindow, timeZoneModesUnderDaylightTime)
{
    // Eleven hours east of GMT in December (daylight time in force).
    setenv("TZ", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1);
    tzset();
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,12,16");
    SetText(r.JobId, "5001");
    SetMode(2, 1);
    CQuilletView* local = Open(r, 1);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetDateDisplay().displayBias, -660 * 60);
    EXPECT_EQ(StatusOf(local), " Local Time (GMT+11:00)");
    CString localCell;
    local->GetList()->GetItemText(0, 1, localCell);
    SaveScreenshot(frame_, "joblistview_local_time");

    SetMode(0, 1);
    CQuilletView* gmt = Open(r, 1);
    ASSERT_NE(gmt, nullptr);
    EXPECT_EQ(StatusOf(gmt), " (GMT+00:00)");
    CString gmtCell;
    gmt->GetList()->GetItemText(0, 1, gmtCell);
    EXPECT_FALSE(gmtCell.IsEmpty());
    EXPECT_NE(std::string(gmtCell.GetString()), std::string(localCell.GetString()));

    SetMode(3, 1);
    CQuilletView* relative = Open(r, 1);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(StatusOf(relative), " (Relative Time)");
    SetMode(1, 0);
    CQuilletView* server = Open(r, 1);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(StatusOf(server), "");
    setenv("TZ", "EST5EDT", 1);
    tzset();
}

TEST_F(JobListWindow, closingSavesOnlyTheChangedLayoutColumn)
{
    const std::string nameBefore = ReportColumn("Name");
    const std::string maskBefore = ReportColumn("CONVERT(varchar(20), DatabaseMask)");
    CQuilletView* view = Open(SavedReport10(), 0);
    ASSERT_NE(view, nullptr);
    // Closing unchanged writes nothing.
    size_t mark = LogMark();
    EXPECT_EQ(view->SaveReportDisplayList(), 0);
    EXPECT_EQ(CountWith(mark, "UPDATE"), 0u);

    wxClientDC dc(view->GetList());
    dc.SetFont(view->GetList()->GetFont());
    const int average = dc.GetCharWidth();
    view->GetList()->SetColumnWidth(0, 13 * average + 1);  // saved rounded up: 14
    mark = LogMark();
    view->GetDocument()->Close();
    Pump(50);
    const std::string layout = ReportColumn("DisplayInformation");
    EXPECT_EQ(layout.rfind("0,14,", 0), 0u) << layout;
    std::string update;
    for (const std::string& s : Statements(mark))
        if (s.find("UPDATE") != std::string::npos) update = s;
    EXPECT_NE(update.find("DisplayInformation"), std::string::npos) << update;
    EXPECT_EQ(update.find("Name"), std::string::npos) << update;
    EXPECT_EQ(update.find("DateRange"), std::string::npos) << update;
    EXPECT_EQ(ReportColumn("Name"), nameBefore);
    EXPECT_EQ(ReportColumn("CONVERT(varchar(20), DatabaseMask)"), maskBefore);
}

TEST_F(JobListWindow, aPromptIsAskedInTheEnterDateDialogAndCancelEndsTheRun)
{
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10");
    SetText(r.JobId, "20001-20050");
    SetText(r.DateRangeDictated, "?p");
    std::string caption;
    auto answer = [&](bool ok) {
        WhenModal([&, ok] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDlgEnterDate*>(top); dialog && dialog->IsModal()) {
                    caption = dialog->GetTitle().ToStdString();
                    if (ok) {
                        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_ENTER_DATE_STATEMENT))
                            ->SetValue(">01/01/1990 00:00");
                        SaveScreenshot(dialog, "joblistview_enter_date");
                    }
                    ClickButton(dialog, ok ? IDOK : IDCANCEL);
                }
        });
    };
    answer(true);
    CQuilletView* view = Open(r, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(caption, "Enter: Date D. Closed");
    EXPECT_EQ(view->GetList()->GetCount(), 50);
    EXPECT_STREQ(view->GetTitleText().GetString(), "One time search - 50 jobs matched");

    caption.clear();
    answer(false);
    view->OnRefresh();
    EXPECT_EQ(caption, "Enter: Date D. Closed");
    EXPECT_EQ(view->GetList()->GetCount(), 0);
    EXPECT_STREQ(view->GetTitleText().GetString(), "One time search - 0 jobs matched");
}

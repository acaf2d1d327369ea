// The job list window under a display against the testserver program's
// demonstration world: a saved report opened from the job list template,
// its rows, caption and status line; the CSV and text exports byte for
// byte; the time-zone modes under a zone with daylight time in force; and
// the layout saved into the report row's layout column alone; Escape on the
// keyboard during a fetch; sorting and sizing over the rows' records.
// Screenshots go into the build tree.
#include "support/loaded_rights.h"
#include "support/run_support.h"
#include "support/scoped_time_zone.h"

#include "common/registry.h"
#include "support/gui_support.h"
#include "support/job_list_window_host.h"
#include "joblist/dlg_enter_date.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/job_list_layout.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"
#include "support/wait_until.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/docmdi.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string StatusOf(CQuilletView* view) { return view->GetStatusBar()->GetStatusText().ToStdString(); }

class JobListWindow : public JobListRunTest, protected JobListWindowHost {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        ConnectAs("station-window", "jdoe", "Secret1");
        if (HasFatalFailure()) return;
        FillColumnCaptions();
        OpenJobListWindow([this] {
            JobListEnvironment env;
            env.rights = &EveryJobListRight();
            env.rpc = &rpc_;
            env.pool = pool();
            env.userName = "jdoe";
            return env;
        });
    }
    void TearDown() override
    {
        CloseJobListWindow();
        JobListRunTest::TearDown();
    }
    // Waits until the frame is shown with the list laid out, gives the
    // frame the input focus and clicks into the list's first row, as a user
    // gives the list the focus; false when the frame was not shown in time.
    bool ClickIntoFirstRow(Display* display, unsigned long window, CQuilletView* view)
    {
        const bool viewable = PumpUntil([&] {
            XWindowAttributes a;
            const wxSize size = view->GetList()->GetSize();
            return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable && size.x > 40 &&
                   size.y > 60;
        }, 10000);
        if (!viewable) return false;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        const wxPoint row = view->GetList()->GetScreenPosition() + wxPoint(20, 30);
        XTestFakeMotionEvent(display, -1, row.x, row.y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        return true;
    }
    CQuilletView* Open(const _ReportFixedRecord& report, int oneTime)
    {
        return OpenReportView(report, oneTime);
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
        t.SetSelect(0, ReportCol::DisplayInformation, text);
        if (t.ExecuteSelect(c) != 1) return "<failed>";
        const int r = t.SelectNext(c);
        c.Cancel();
        return r == KPXSQL_ROW ? std::string(text) : "<none>";
    }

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
    // The saved form: each column as wide as its longest text.
    std::list<CString> lines;
    view->GetList()->ToStringList(lines, 0, true);
    std::string text;
    for (const CString& line : lines) text += std::string(line.GetString()) + "\r\n";
    EXPECT_EQ(ReadFile(txt), text);
    EXPECT_NE(text.find("5002"), std::string::npos);
    CKPXListCtrl::SetSaveAsChooser(previous);
}

TEST_F(JobListWindow, timeZoneModesUnderDaylightTime)
{
    // Eleven hours east of GMT in December (daylight time in force).
    ScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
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
    PumpUntil([&] { return ReportColumn("DisplayInformation").rfind("0,14,", 0) == 0; }, 5000);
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

TEST_F(JobListWindow, closingKeepsALayoutChangedMeanwhileAndSaysNothing)
{
    CQuilletView* view = Open(SavedReport10(), 0);
    ASSERT_NE(view, nullptr);
    wxClientDC dc(view->GetList());
    dc.SetFont(view->GetList()->GetFont());
    view->GetList()->SetColumnWidth(0, 30 * dc.GetCharWidth());
    // Another writer changes the report's layout while the window is open.
    {
        CDBConnection c(pool());
        ASSERT_TRUE(c.Cmd("UPDATE SonvUserConfig.dbo.Report SET DisplayInformation = '0,9,1,9' WHERE UniqueId = 10"));
        ASSERT_EQ(c.ExecuteAndGetResults(), 1);
    }
    const size_t boxesBefore = boxes_.Calls().size();
    size_t mark = LogMark();
    EXPECT_EQ(view->SaveReportDisplayList(), JOB_LAYOUT_KEPT_NEWER);
    EXPECT_EQ(ReportColumn("DisplayInformation"), "0,9,1,9");
    EXPECT_EQ(boxes_.Calls().size(), boxesBefore);
    // The write named the layout the window had read.
    std::string update;
    for (const std::string& s : Statements(mark))
        if (s.find("UPDATE") != std::string::npos) update = s;
    EXPECT_NE(update.find("DisplayInformation = '0,10,1,25,2,25,19,8,13,8'"), std::string::npos) << update;
    // The window's close then writes nothing more.
    mark = LogMark();
    view->GetDocument()->Close();
    PumpUntilSettled();  // the window's close is done
    EXPECT_EQ(CountWith(mark, "UPDATE"), 0u);
    EXPECT_EQ(ReportColumn("DisplayInformation"), "0,9,1,9");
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

// Escape pressed on the keyboard while rows come in: the key is a real key
// event, sent through a connection of its own to the display once the list
// holds its first block of rows while the run goes on (and again, until the
// run ends, should a press reach the display before the window held its
// focus).  The server of this test hands out each block of rows slowly.
TEST_F(JobListWindow, escapeOnTheKeyboardDuringTheFetchCancelsTheRun)
{
    ExecServer slow;
    ExecServerOptions options;
    options.extra = {"--seed", "demo", "--db-slow-fetch-ms", "25"};
    ASSERT_TRUE(slow.Start("zav-jlv-esc-", options));
    ExecClient client;
    CServerRpcConnection rpc;
    DWORD token = 0;
    ASSERT_TRUE(client.Connect(slow, false));
    ASSERT_EQ(ConnectToTestServer(rpc, slow.process(), false), 0);
    ASSERT_EQ(rpc.RegisterClient("", "station-escape", "HOST", "jdoe", 3, 1, &token), 0);
    auto outer = SetJobListEnvironmentSource([&] {
        JobListEnvironment env;
        env.rights = &EveryJobListRight();
        env.rpc = &rpc;
        env.pool = client.pool();
        env.userName = "jdoe";
        return env;
    });
    const long online = CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex <> 5");
    ASSERT_GT(online, 500);
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10,19,10");
    frame_->Raise();
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(frame_->GetHandle()));
    // The keys go to the frame once the X server shows it (a loaded machine
    // maps it later) and it has its size.
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const bool viewable = PumpUntil([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable && a.width > 100;
        }, 10000);
        XCloseDisplay(display);
        ASSERT_TRUE(viewable);
    }
    const wxPoint centre = frame_->GetScreenPosition() + wxPoint(frame_->GetSize().x / 2, frame_->GetSize().y / 2);

    std::atomic<bool> rowsIn{false}, done{false};
    std::atomic<int> presses{0};
    // The window's idle passes during the fetch: the list holds rows while
    // the run goes on.
    struct Watch : wxEventFilter {
        std::atomic<bool>* rowsIn = nullptr;
        int FilterEvent(wxEvent& e) override
        {
            if (e.GetEventType() != wxEVT_IDLE || *rowsIn || !ListBusyFlag.load()) return Event_Skip;
            auto* list = dynamic_cast<CKPXListCtrl*>(wxWindow::FindWindowById(IDC_JOB_LIST));
            if (list && list->GetCount() >= 50) *rowsIn = true;
            return Event_Skip;
        }
    } watch;
    watch.rowsIn = &rowsIn;
    wxEvtHandler::AddFilter(&watch);
    std::thread keyboard([&] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The key goes once rows are in; it is pressed again every 300 ms
        // until the run has ended (a press before the focus is lost).
        WaitUntil([&] { return rowsIn || done; }, 30000, 5);
        while (!done && std::chrono::steady_clock::now() < until) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XTestFakeMotionEvent(display, -1, centre.x, centre.y, 0);
            XTestFakeKeyEvent(display, escape, True, 0);
            XTestFakeKeyEvent(display, escape, False, 0);
            XFlush(display);
            ++presses;
            WaitUntil([&] { return done.load(); }, 300, 5);
        }
        XCloseDisplay(display);
    });
    CQuilletView* view = Open(r, 1);
    done = true;
    keyboard.join();
    wxEvtHandler::RemoveFilter(&watch);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(rowsIn.load());
    EXPECT_GE(presses.load(), 1);
    // The rows fetched before the key stay; the caption says the list is
    // partial; the run ended as every run does, with its audit pair.
    const int rows = view->GetList()->GetCount();
    EXPECT_GE(rows, 50);
    EXPECT_LT(rows, online);
    EXPECT_EQ(view->GetTitleText(), ("One time search - " + std::to_string(online) + " jobs matched (partial/cancelled)").c_str());
    EXPECT_EQ(ListBusyFlag.load(), 0);
    EXPECT_FALSE(view->GetRun().IsRunning());
    // The last row's key and texts are those of its record.
    const RowKey* key = view->GetRowKey(rows - 1);
    ASSERT_NE(key, nullptr);
    CString text;
    view->GetList()->GetItemText(rows - 1, 0, text);
    EXPECT_EQ(std::to_string(key->jobId), text.GetString());
    SaveScreenshot(frame_, "joblistview_cancelled");
    {
        CDBConnection c(client.pool());
        CAuditEntriesTable t;
        int32_t event = 0;
        t.SetSelect(0, AuditEntriesCol::Event, &event);
        t.AddToWhere("Event >= 300005 AND Event <= 300006");
        t.AddToOrderBy(AuditEntriesCol::UniqueId);
        ASSERT_EQ(t.ExecuteSelect(&c), 1);
        std::vector<int32_t> events;
        while (t.SelectNext(&c) == -1) events.push_back(event);
        t.SelectDone(&c);
        EXPECT_EQ(events, (std::vector<int32_t>{300005, 300006}));
    }
    manager_->CloseDocuments(true);
    PumpUntilSettled();
    SetJobListEnvironmentSource(outer);
    rpc.FreeBinding();
    client.Disconnect();
    slow.Stop();
}

// The columns sort by the texts made from the rows' records: each row's key
// goes with its texts, the job ids come in numeric order, and Size To Fit
// measures the same texts.
TEST_F(JobListWindow, columnClicksSortTheRecordsAndSizeToFitMeasuresThem)
{
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10,19,10");
    SetText(r.JobId, "20001-20300");
    CQuilletView* view = Open(r, 1);
    ASSERT_NE(view, nullptr);
    CKPXListCtrl* list = view->GetList();
    const int rows = list->GetCount();
    ASSERT_GT(rows, 100);
    auto ids = [&] {
        std::vector<long> out;
        for (int row = 0; row < rows; ++row) {
            CString text;
            list->GetItemText(row, 0, text);
            const RowKey* key = view->GetRowKey(row);
            EXPECT_NE(key, nullptr);
            if (key) {
                EXPECT_EQ(std::to_string(key->jobId), text.GetString()) << row;
            }
            out.push_back(std::atol(text.GetString()));
        }
        return out;
    };
    view->OnColumnClick(0);  // first click: descending
    std::vector<long> order = ids();
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
    view->OnColumnClick(0);
    order = ids();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::set<long>(order.begin(), order.end()).size(), size_t(rows));
    // Status texts: every row's text is its own record's.
    view->OnColumnClick(1);
    for (int row = 0; row < rows; row += 37) {
        ResultRow record;
        ASSERT_TRUE(view->GetRowRecord(row, record));
        CString text;
        list->GetItemText(row, 1, text);
        EXPECT_EQ(text, FormatJobColumn(1, record, view->GetDateDisplay()));
        EXPECT_EQ(record.job.JobId, view->GetRowKey(row)->jobId);
    }
    list->SetColumnWidth(2, 4);
    view->OnSizeToFit(0);
    EXPECT_GT(list->GetColWidth(2), 30);
    PumpUntilDrawn(frame_);
    SaveScreenshot(frame_, "joblistview_sorted");
}

// A changed row reaches the list through its record: the fields the change
// masks name are merged into the row's record (a row buffer of another job
// changes nothing), a status change shows in the status cell, and a new
// time display shows in the date cells at once.
TEST_F(JobListWindow, changesGoIntoTheRowsRecordsAndShowAtOnce)
{
    _ReportFixedRecord r = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10,4,5,12,16");
    SetText(r.JobId, "5001-5003");
    SetMode(0, 1);
    CQuilletView* view = Open(r, 1);
    ASSERT_NE(view, nullptr);
    CKPXListCtrl* list = view->GetList();
    ASSERT_EQ(list->GetCount(), 3);
    auto cell = [&](int row, int column) {
        CString text;
        list->GetItemText(row, column, text);
        return std::string(text.GetString());
    };
    ResultRow before;
    ASSERT_TRUE(view->GetRowRecord(1, before));
    ResultRow changed = before;
    changed.job.Priority = static_cast<decltype(changed.job.Priority)>(before.job.Priority == 7 ? 3 : 7);
    changed.job.Length = before.job.Length + 60;  // not named by the mask below
    view->RedrawChangedColumns(1, changed, 0x100, 0, 0);
    ResultRow after;
    ASSERT_TRUE(view->GetRowRecord(1, after));
    EXPECT_EQ(after.job.Priority, changed.job.Priority);
    EXPECT_EQ(after.job.Length, before.job.Length);
    EXPECT_EQ(cell(1, 2), std::to_string(changed.job.Priority));

    ResultRow other = changed;
    other.job.JobId = before.job.JobId + 1000;
    other.job.Priority = 1;
    view->RedrawChangedColumns(1, other, 0x100, 0, 0);
    EXPECT_EQ(cell(1, 2), std::to_string(changed.job.Priority));

    view->SetRowStatus(1, 3);
    EXPECT_EQ(view->GetRowKey(1)->statusIndex, 3);
    EXPECT_EQ(cell(1, 1), "SGN");
    // Sorting keeps the changed record with its row.
    view->OnColumnClick(0);
    const int moved = list->GetCount() - 2;  // descending job ids: the middle job stays in the middle
    EXPECT_EQ(cell(moved, 0), std::to_string(before.job.JobId));
    EXPECT_EQ(cell(moved, 1), "SGN");

    const std::string gmt = cell(0, 3);
    ASSERT_FALSE(gmt.empty());
    view->SetTimeZone(4, 3600, 1);  // an hour behind GMT
    EXPECT_NE(cell(0, 3), gmt);
    SaveScreenshot(frame_, "joblistview_changed_row");
}

// Alt+F typed as real keys while the keyboard focus is in the job list opens
// the window's File menu: the list passes menu access keys on.
TEST_F(JobListWindow, altAndALetterFromTheListOpensThatMenu)
{
    CQuilletView* view = Open(SavedReport10(), 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 250);
    ASSERT_FALSE(view->GetRun().IsRunning());
    frame_->Raise();
    // Two rows selected, the first the current one, as after a click.
    view->GetList()->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    view->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->GetList()->SetFocus();
    struct MenuWatch : wxEventFilter {
        wxMenu* opened = nullptr;
        int FilterEvent(wxEvent& e) override
        {
            if (e.GetEventType() == wxEVT_MENU_OPEN && !opened) opened = static_cast<wxMenuEvent&>(e).GetMenu();
            return Event_Skip;
        }
    } watch;
    wxEvtHandler::AddFilter(&watch);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(frame_->GetHandle()));
    auto press = [&](std::initializer_list<KeySym> keys) {
        for (KeySym k : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), True, 0);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *k), False, 0);
        XFlush(display);
    };
    // On a loaded machine the frame may not be mapped and laid out yet: the
    // focus and the click go to it once the X server shows it and the list
    // has its size (the display is this test program's own, so no other
    // test's window takes the focus or the click).
    ASSERT_TRUE(ClickIntoFirstRow(display, window, view));
    const bool focused = PumpUntil([&] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == view->GetList()) return true;
        return false;
    }, 10000);
    EXPECT_TRUE(focused);
    press({XK_Alt_L, XK_f});
    const bool opened = PumpUntil([&] { return watch.opened != nullptr; }, 3000);
    wxMenuBar* bar = watch.opened ? watch.opened->GetMenuBar() : nullptr;
    // The menu closed again before the window goes: the Escape key has been
    // taken in once the open menu is no longer mapped.
    if (opened) {
        press({XK_Escape});
        EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(watch.opened->m_menu); }, 5000))
            << "the menu stayed open";
    }
    XCloseDisplay(display);
    wxEvtHandler::RemoveFilter(&watch);
    ASSERT_TRUE(opened);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenu(0), watch.opened);
    EXPECT_EQ(bar->GetMenuLabelText(0), "File");
}

TEST_F(JobListWindow, refreshKeyWhileTheServerIsAwaySaysSoAndKeepsTheRows)
{
    CQuilletView* view = Open(SavedReport10(), 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetList()->GetCount(), 250);
    // The check-in thread has found the server gone.
    JobListEnvironmentSource outer = SetJobListEnvironmentSource(nullptr);
    SetJobListEnvironmentSource([outer] {
        JobListEnvironment env = outer ? outer() : CurrentJobListEnvironment();
        env.connectionStatus = -9;
        return env;
    });
    frame_->Raise();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(frame_->GetHandle()));
    ASSERT_TRUE(ClickIntoFirstRow(display, window, view));
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == view->GetList(); }, 10000));
    const size_t before = boxes_.Calls().size();
    const KeyCode f5 = XKeysymToKeycode(display, XK_F5);
    XTestFakeKeyEvent(display, f5, True, 0);
    XTestFakeKeyEvent(display, f5, False, 0);
    XFlush(display);
    const bool said = PumpUntil([&] { return boxes_.Calls().size() > before; }, 5000);
    XCloseDisplay(display);
    SetJobListEnvironmentSource(outer);
    ASSERT_TRUE(said);
    ASSERT_EQ(boxes_.Calls().size(), before + 1);
    EXPECT_EQ(boxes_.Calls().back().text.str(),
              "The server is not connected, so nothing was done.  The program connects again by itself once the "
              "server answers; then try again.");
    // Nothing ran and nothing went: the rows are all there.
    EXPECT_FALSE(view->GetRun().IsRunning());
    EXPECT_EQ(view->GetList()->GetCount(), 250);
}

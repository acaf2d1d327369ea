// quillet: the job-list program's entry point.
//
// The test build (QUILLET_TEST_BUILD) stands a robot in for the user
// (framework/demo/demo_robot.h: the script PORTICO_DEMO_ANSWERS answers
// its dialogs and message boxes, and answers a test's "sync" requests once
// it has caught up with the display), writes each connection status to
// standard output as "status <n>" and the program's result as
// "result <n>", and takes one more setting from the environment:
// QUILLET_TEST_AFTER_START, run once the first status 0 arrived: "close"
// (the main frame's close), "close:<ms>" (the same that much later),
// "connect" (File > Connect), "connect-after-file:<path>" (File > Connect
// once that file exists), "new" (File > New twice, then close),
// "shutdown" (the client's shutdown asked for twice, then close).  The
// main frame's rectangle is written as "rect <x> <y> <width> <height>",
// and whether the started process is dumpable as "dumpable <0|1>".
// What the windows show is written whenever it changes, for tests that
// drive the program from outside: the main frame's status bar as
//   statusbar "<server pane>" "<ping pane>" icon <id>
// the report list as
//   reportlist "<site>" "<report>"...
// each job list window, once no list loads, as
//   joblist "<title>" rows <n> selected <row>,<row>...
// followed by its first three rows as
//   row <i> "<cell>" "<cell>"...
// the open windows (documents), once there is one, as
//   mdi <n> "<title>" "<title>"... active "<title of the active window>"
// the main frame's bars as
//   bars toolbar <0|1> statusbar <0|1>
// the help viewer, once it shows a page, as
//   help "<the page's title>" source <1 when it shows the page's markup>
// an Operation Status window as
//   opstatus "<success>" "<failure>" "<total>" ok <0|1> focus <window id>
// and each menu as it opens and closes (an outside program types a menu's
// entry once the menu is open) as
//   menu open "<the menu bar's label of the menu, or its title>"
//   menu closed
#include "joblist/quillet_app.h"
#include "platform/core_dumps.h"

#ifdef QUILLET_TEST_BUILD
#include <cstdlib>
#include <string>

#include <wx/docview.h>
#include <wx/filefn.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "dbclient/db_rpc_pool.h"
#include "framework/demo/demo_robot.h"
#include "joblist/doc_template.h"
#include "joblist/main_frame.h"
#include "joblist/operation_status_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_view.h"
#include "joblist/report_list_view.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

namespace {

class CQuilletTestApp : public CQuilletApp {
public:
    BOOL InitInstance() override
    {
        m_robot = DemoRobot::FromEnvironment();
        m_robot->Start(50);
        wxEvtHandler::AddFilter(&m_menus);
        m_menusAdded = true;
        RobotSay(std::string("dumpable ") + (IsProcessDumpable() ? "1" : "0"));
        m_watch.SetOwner(this, kWatchTimer);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Watch(); }, kWatchTimer);
        m_watch.Start(100);
        Bind(EVT_PORTICO_STATUS_CHANGE, [this](wxThreadEvent& e) { OnStatus(e.GetInt()); });
        if (!CQuilletApp::InitInstance()) return FALSE;
        RobotSay(std::string("frame \"") + GetMainFrame()->GetTitle().ToStdString() + "\"");
        const wxRect r = GetMainFrame()->GetRect();
        RobotSay("rect " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                 std::to_string(r.height));
        RobotSay(std::string("captions \"") + ColumnCaption(6) + "\" \"" + ColumnCaption(34) + "\" \"" +
                 ColumnCaption(8) + "\"");
        RobotSay("accession " + std::to_string(GetAccessionLookupFlag()));
        RobotSay("documents " + std::to_string(GetDocManager()->GetDocumentsVector().size()));
        return TRUE;
    }
    // A start that failed ends without OnExit.
    ~CQuilletTestApp() override { StopMenuAnnouncer(); }
    int OnExit() override
    {
        m_watch.Stop();
        StopMenuAnnouncer();
        delete m_robot;
        m_robot = nullptr;
        return CQuilletApp::OnExit();
    }

protected:
    DWORD GetCheckinIntervalMs() const override { return 400; }

private:
    static constexpr int kWatchTimer = 7301;
    static constexpr int kCloseTimer = 7302;

    static std::string Quoted(const wxString& text) { return "\"" + std::string(text.utf8_str()) + "\""; }

    void StopMenuAnnouncer()
    {
        if (m_menusAdded) wxEvtHandler::RemoveFilter(&m_menus);
        m_menusAdded = false;
    }
    // Says each menu that opens and closes; every event goes on.
    class MenuAnnouncer : public wxEventFilter {
    public:
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_MENU_OPEN) {
                wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
                wxString label = menu ? menu->GetTitle() : wxString();
                if (wxMenuBar* bar = menu ? menu->GetMenuBar() : nullptr)
                    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
                        if (bar->GetMenu(i) == menu) label = bar->GetMenuLabelText(i);
                RobotSay("menu open " + Quoted(label));
            } else if (event.GetEventType() == wxEVT_MENU_CLOSE) {
                RobotSay("menu closed");
            }
            return Event_Skip;
        }
    };

    // What the windows show now, written when it changed.
    void Watch()
    {
        CMainFrame* frame = GetMainFrame();
        if (!frame) return;
        CClientStatus& status = frame->GetClientStatus();
        if (wxStatusBar* bar = status.GetStatusBar()) {
            const std::string line = "statusbar " + Quoted(bar->GetStatusText(status.ServerPane())) + " " +
                                     Quoted(bar->GetStatusText(status.PingPane())) + " icon " +
                                     std::to_string(status.GetStatusIcon());
            if (line != m_statusLine) RobotSay(m_statusLine = line);
        }
        {
            const std::string bars = std::string("bars toolbar ") +
                                     (frame->GetToolBar() && frame->GetToolBar()->IsShown() ? "1" : "0") +
                                     " statusbar " + (frame->GetStatusBar() && frame->GetStatusBar()->IsShown() ? "1" : "0");
            if (bars != m_barsLine) RobotSay(m_barsLine = bars);
        }
        if (CReportListView* reports = GetReportListView(); reports && reports->GetTree()) {
            wxTreeCtrl* tree = reports->GetTree();
            std::string line = "reportlist";
            const wxTreeItemId root = tree->GetRootItem();
            if (root.IsOk()) {
                line += " " + Quoted(tree->GetItemText(root));
                wxTreeItemIdValue cookie;
                for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
                     item = tree->GetNextChild(root, cookie))
                    line += " " + Quoted(tree->GetItemText(item));
            }
            if (line != m_reportLine) RobotSay(m_reportLine = line);
        }
        if (GetDocManager() && !GetDocManager()->GetDocumentsVector().empty()) {
            const auto documents = GetDocManager()->GetDocumentsVector();
            std::string line = "mdi " + std::to_string(documents.size());
            for (wxDocument* doc : documents) line += " " + Quoted(doc->GetUserReadableName());
            wxMDIChildFrame* active = frame->GetActiveChild();
            line += " active " + Quoted(active ? active->GetTitle() : wxString());
            if (line != m_mdiLine) RobotSay(m_mdiLine = line);
        }
        if (ListBusyFlag.load() == 0 && GetDocManager()) {
            std::string lists;
            for (wxDocument* doc : GetDocManager()->GetDocumentsVector())
                for (wxView* v : doc->GetViewsVector()) {
                    auto* view = dynamic_cast<CQuilletView*>(v);
                    if (!view || !view->GetList()) continue;
                    CKPXListCtrl* list = view->GetList();
                    lists += "joblist " + Quoted(WxText(view->GetTitleText())) + " rows " +
                             std::to_string(list->GetItemCount()) + " selected";
                    const char* comma = " ";
                    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
                         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
                        lists += comma + std::to_string(row);
                        comma = ",";
                    }
                    lists += "\n";
                    for (long row = 0; row < 3 && row < list->GetItemCount(); ++row) {
                        lists += "row " + std::to_string(row);
                        for (int c = 0; c < list->GetColumnCount(); ++c) lists += " " + Quoted(list->GetItemText(row, c));
                        lists += "\n";
                    }
                }
            if (lists != m_listLines) {
                m_listLines = lists;
                if (!lists.empty()) RobotSay(lists.substr(0, lists.size() - 1));
            }
        }
        // The Operation Status window: its counts, whether OK may be
        // pressed, and the window that has the keyboard focus.
        std::string opLine;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (!dialog || !dialog->IsShown() || dialog->GetTitle() != "Operation Status") continue;
            auto text = [dialog](int id) {
                wxWindow* w = dialog->FindWindow(id);
                return Quoted(w ? w->GetLabel() : wxString());
            };
            wxWindow* ok = dialog->FindWindow(IDOK);
            wxWindow* focus = wxWindow::FindFocus();
            opLine = "opstatus " + text(IDC_OPSTATUS_SUCCESS_COUNT) + " " + text(IDC_OPSTATUS_FAILURE_COUNT) + " " +
                     text(IDC_OPSTATUS_TOTAL) + " ok " + std::to_string(ok && ok->IsEnabled() ? 1 : 0) + " focus " +
                     std::to_string(focus ? focus->GetId() : 0);
        }
        std::string helpLine;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* help = dynamic_cast<wxHtmlHelpFrame*>(window);
            if (!help || !help->IsShown() || !help->GetHelpWindow()) continue;
            wxHtmlWindow* page = help->GetHelpWindow()->GetHtmlWindow();
            if (!page || page->GetOpenedPage().empty()) continue;
            helpLine = "help " + Quoted(page->GetOpenedPageTitle()) + " source " +
                       std::to_string(page->ToText().Contains("<h1>") ? 1 : 0);
        }
        if (helpLine != m_helpLine) {
            m_helpLine = helpLine;
            if (!helpLine.empty()) RobotSay(helpLine);
        }
        if (opLine != m_opLine) {
            m_opLine = opLine;
            if (!opLine.empty()) RobotSay(opLine);
        }
    }

    void OnStatus(int status)
    {
        RobotSay("status " + std::to_string(status));
        if (status == 0 && GetDBPool() && GetDBPool()->GetRPCConnection() && GetRpc() &&
            GetDBPool()->GetRPCConnection()->GetToken() == GetRpc()->GetToken() && !m_tokenSaid) {
            m_tokenSaid = true;
            RobotSay("pool token matches");
        }
        if (status != 0 || m_started) return;
        m_started = true;
        const char* after = std::getenv("QUILLET_TEST_AFTER_START");
        const std::string what = after ? after : "";
        CallAfter([this, what] {
            if (what == "close") {
                GetMainFrame()->OnClose();
            } else if (what.rfind("close:", 0) == 0) {
                m_close.SetOwner(this, kCloseTimer);
                Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                    if (GetMainFrame()) GetMainFrame()->OnClose();
                }, kCloseTimer);
                m_close.StartOnce(std::atoi(what.c_str() + 6));
            } else if (what.rfind("connect-after-file:", 0) == 0) {
                m_close.SetOwner(this, kCloseTimer);
                Bind(wxEVT_TIMER, [this, path = what.substr(19)](wxTimerEvent&) {
                    if (!wxFileExists(wxString::FromUTF8(path.c_str()))) return;
                    m_close.Stop();
                    GetMainFrame()->OnFileConnect();
                    RobotSay("connected");
                }, kCloseTimer);
                m_close.Start(100);
            } else if (what == "connect") {
                GetMainFrame()->OnFileConnect();
                RobotSay("connected " + std::to_string(GetDocManager() ? GetDocManager()->GetDocumentsVector().size() : 0));
            } else if (what == "shutdown") {
                RobotSay("shutdown " + std::to_string(ShutdownClient(-469)));
                RobotSay("shutdown " + std::to_string(ShutdownClient(-469)));
                RobotSay("documents " + std::to_string(GetDocManager()->GetDocumentsVector().size()));
                GetMainFrame()->OnClose();
            } else if (what == "new") {
                OnFileNew();
                OnFileNew();
                RobotSay("documents " + std::to_string(GetDocManager()->GetDocumentsVector().size()));
                GetMainFrame()->OnClose();
            }
        });
    }

    DemoRobot* m_robot = nullptr;
    wxTimer m_watch;
    MenuAnnouncer m_menus;
    bool m_menusAdded = false;
    std::string m_statusLine, m_listLines, m_reportLine, m_opLine, m_mdiLine, m_helpLine, m_barsLine;
    wxTimer m_close;
    bool m_started = false;
    bool m_tokenSaid = false;
};

}  // namespace
using ProgramApp = CQuilletTestApp;
#else
using ProgramApp = CQuilletApp;
#endif

int main(int argc, char** argv)
{
    // PorticoMain makes the process non-dumpable first.
    const int result = PorticoMain(new ProgramApp, argc, argv);
#ifdef QUILLET_TEST_BUILD
    RobotSay("result " + std::to_string(result));
#endif
    return result;
}

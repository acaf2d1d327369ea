// quillet: the job-list program's entry point.
//
// The test build (QUILLET_TEST_BUILD) stands a robot in for the user
// (framework/demo/demo_robot.h: the script PORTICO_DEMO_ANSWERS answers
// its dialogs and message boxes), writes each connection status to
// standard output as "status <n>" and the program's result as
// "result <n>", and takes one more setting from the environment:
// QUILLET_TEST_AFTER_START, run once the first status 0 arrived: "close"
// (the main frame's close), "close:<ms>" (the same that much later),
// "connect" (File > Connect), "connect-after-file:<path>" (File > Connect
// once that file exists), "new" (File > New twice, then close).  The
// main frame's rectangle is written as "rect <x> <y> <width> <height>".
#include "joblist/quillet_app.h"

#ifdef QUILLET_TEST_BUILD
#include <cstdlib>
#include <string>

#include <wx/docview.h>
#include <wx/filefn.h>
#include <wx/timer.h>

#include "dbclient/db_rpc_pool.h"
#include "framework/demo/demo_robot.h"
#include "joblist/doc_template.h"
#include "joblist/quillet_captions.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"

namespace {

class CQuilletTestApp : public CQuilletApp {
public:
    BOOL InitInstance() override
    {
        m_robot = new DemoRobot(std::getenv("PORTICO_DEMO_ANSWERS"));
        m_robot->Start(50);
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
    int OnExit() override
    {
        delete m_robot;
        m_robot = nullptr;
        return CQuilletApp::OnExit();
    }

protected:
    DWORD GetCheckinIntervalMs() const override { return 400; }

private:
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
                m_close.SetOwner(this);
                Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                    if (GetMainFrame()) GetMainFrame()->OnClose();
                });
                m_close.StartOnce(std::atoi(what.c_str() + 6));
            } else if (what.rfind("connect-after-file:", 0) == 0) {
                m_close.SetOwner(this);
                Bind(wxEVT_TIMER, [this, path = what.substr(19)](wxTimerEvent&) {
                    if (!wxFileExists(wxString::FromUTF8(path.c_str()))) return;
                    m_close.Stop();
                    GetMainFrame()->OnFileConnect();
                    RobotSay("connected");
                });
                m_close.Start(100);
            } else if (what == "connect") {
                GetMainFrame()->OnFileConnect();
                RobotSay("connected " + std::to_string(GetDocManager() ? GetDocManager()->GetDocumentsVector().size() : 0));
            } else if (what == "new") {
                OnFileNew();
                OnFileNew();
                RobotSay("documents " + std::to_string(GetDocManager()->GetDocumentsVector().size()));
                GetMainFrame()->OnClose();
            }
        });
    }

    DemoRobot* m_robot = nullptr;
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
    const int result = PorticoMain(new ProgramApp, argc, argv);
#ifdef QUILLET_TEST_BUILD
    RobotSay("result " + std::to_string(result));
#endif
    return result;
}

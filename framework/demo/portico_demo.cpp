// portico_demo: a small client program on CPortico, standing in for the
// job-list program (it runs under the job-list program's name and
// registration type).  It starts as every client does: language, server
// through the commander ("/con:<address>" or the server-selection dialog),
// single instance, auto-upgrade, logon, check-in thread, password status;
// then its window shows the server, the user and the connection's status
// until it is closed.
//
// The test build (PORTICO_DEMO_TEST_BUILD) checks in every 400 ms, writes
// whether it is dumpable ("dumpable 0") and each status change ("status
// <n>") to standard output, lets the robot of
// demo_robot.h answer its windows, and takes two more settings from the
// environment: PORTICO_DEMO_RUN_MS (close the window that long after the
// first status 0) and PORTICO_DEMO_AFTER_CONNECT ("shutdown-twice": the
// client's shutdown asked for from another thread and the window thread at
// once; "about": the About box; "shutdown-over-about": the shutdown asked
// for by another thread while the About box is open).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "framework/client_frames.h"
#include "framework/portico.h"
#include "ui/privilege.h"
#include "ui/ui_thread_check.h"

#ifdef PORTICO_DEMO_TEST_BUILD
#include "framework/demo/demo_robot.h"
#include "platform/core_dumps.h"

// A document of the test build's manager.
class DemoDocument : public wxDocument {
    wxDECLARE_DYNAMIC_CLASS(DemoDocument);
};
wxIMPLEMENT_DYNAMIC_CLASS(DemoDocument, wxDocument);
#endif

namespace {

// The job-list program's row of the client-program tables, its
// registration type and its privilege set; right 0 ("Execute") to log on.
constexpr int kAppIndex = 2;
constexpr int kRegistrationType = 1001;
constexpr int kRequiredRight = 0;

enum { ID_DEMO_CONNECT = wxID_HIGHEST + 1, ID_DEMO_ABOUT };

class CDemoFrame : public CClientFrame {
public:
    explicit CDemoFrame(CPortico* app) : m_app(app)
    {
        OnCreate(nullptr, "Portico demonstration", wxDefaultPosition, wxSize(520, 220));
        auto* file = new wxMenu;
        file->Append(ID_DEMO_CONNECT, "&Connect...");
        file->AppendSeparator();
        file->Append(wxID_EXIT, "E&xit");
        auto* help = new wxMenu;
        help->Append(ID_DEMO_ABOUT, "&About...");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        bar->Append(help, "&Help");
        SetMenuBar(bar);
        m_text = new wxStaticText(this, wxID_ANY, "");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_text, 1, wxALL | wxEXPAND, 12);
        SetSizer(sizer);
        Refresh();
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_app->SelectNewServerConnection(); RefreshText(); },
             ID_DEMO_CONNECT);
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_app->OnZavAbout(); }, ID_DEMO_ABOUT);
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
        RefreshText();
    }
    void RefreshText()
    {
        wxString text;
        text << "Server: " << wxString::From8BitData(m_app->GetStatusServerAddress()) << " ("
             << wxString::From8BitData(m_app->GetStatusProtocol()) << ")\n"
             << "User: " << wxString::From8BitData(m_app->GetStatusUserName());
        m_text->SetLabel(text);
    }

private:
    CPortico* m_app;
    wxStaticText* m_text = nullptr;
};

class CPorticoDemoApp : public CPortico {
public:
    CPorticoDemoApp() : CPortico(kAppIndex, kRegistrationType, CT_DOCKETRY, kRequiredRight) {}

    BOOL InitInstance() override
    {
#ifdef PORTICO_DEMO_TEST_BUILD
        m_robot = DemoRobot::FromEnvironment();
        m_robot->Start(50);
        Bind(EVT_PORTICO_STATUS_CHANGE, [this](wxThreadEvent& e) { OnStatus(e.GetInt()); });
        // The framework has made the process non-dumpable before this.
        RobotSay(std::string("dumpable ") + (IsProcessDumpable() ? "1" : "0"));
#endif
        if (!CPortico::InitInstance()) return FALSE;
        auto* frame = new CDemoFrame(this);
        frame->Show();
        SetTopWindow(frame);
        return TRUE;
    }

    int OnExit() override
    {
#ifdef PORTICO_DEMO_TEST_BUILD
        delete m_robot;
        m_robot = nullptr;
        const int rc = CPortico::OnExit();
        if (m_other.joinable()) m_other.join();
        return rc;
#else
        return CPortico::OnExit();
#endif
    }

#ifdef PORTICO_DEMO_TEST_BUILD
    ~CPorticoDemoApp() override { delete m_robot; }

protected:
    DWORD GetCheckinIntervalMs() const override { return 400; }

private:
    void OnStatus(int status)
    {
        RobotSay("status " + std::to_string(status));
        if (status != 0 || m_connected) return;
        m_connected = true;
        if (const char* ms = std::getenv("PORTICO_DEMO_RUN_MS"))
            CallAfter([this, delay = std::atoi(ms)] {
                m_close.SetOwner(this);
                Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                    if (wxWindow* top = GetTopWindow()) top->Close();
                });
                m_close.StartOnce(delay);
            });
        const char* after = std::getenv("PORTICO_DEMO_AFTER_CONNECT");
        const std::string what = after ? after : "";
        if (what == "shutdown-twice") {
            // The other side's request is not waited for here: it may be
            // waiting for this thread to show its box.
            m_other = std::thread([this] { RobotSay("shutdown " + std::to_string(ShutdownClient(-469))); });
            RobotSay("shutdown " + std::to_string(ShutdownClient(-469)));
        } else if (what == "close-document") {
            // A document of the program's manager closed by -198, asked
            // for by another thread.
            CallAfter([this] {
                m_documents = std::make_unique<wxDocManager>();
                auto* kind = new wxDocTemplate(m_documents.get(), "Demo", "*.demo", "", "demo", "Demo", "Demo",
                                               CLASSINFO(DemoDocument), nullptr);
                auto* document = new DemoDocument;
                document->SetDocumentTemplate(kind);
                m_documents->AddDocument(document);
                RobotSay("documents " + std::to_string(m_documents->GetDocuments().size()));
                m_other = std::thread([this, document] {
                    CheckAndHandleRPCError(-198, document);
                    CallAfter([this] { RobotSay("documents " + std::to_string(m_documents->GetDocuments().size())); });
                });
            });
        } else if (what == "about") {
            CallAfter([this] { OnZavAbout(); });
        } else if (what == "shutdown-over-about") {
            // The shutdown, asked for by another thread while the About box
            // is open, closes it.
            m_other = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                RobotSay("shutdown " + std::to_string(ShutdownClient(-469)));
            });
            CallAfter([this] {
                OnZavAbout();
                RobotSay("about closed");
            });
        }
    }

    std::unique_ptr<wxDocManager> m_documents;
    DemoRobot* m_robot = nullptr;
    wxTimer m_close;
    std::thread m_other;
    bool m_connected = false;
#endif
};

}  // namespace

int main(int argc, char** argv)
{
    const int result = PorticoMain(new CPorticoDemoApp, argc, argv);
#ifdef PORTICO_DEMO_TEST_BUILD
    RobotSay("offthread " + std::to_string(OffThreadWindowCount()));
    RobotSay("result " + std::to_string(result));
#endif
    return result;
}

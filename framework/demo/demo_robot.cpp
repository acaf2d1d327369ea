// The test build's robot: the windows written out and answered by script.
#include "framework/demo/demo_robot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <mutex>

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ui/wx_logon.h"

namespace {

std::mutex g_sayLock;

std::string Text(const wxString& s) { return std::string(s.utf8_str()); }

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

void CollectTexts(wxWindow* window, std::vector<std::string>* texts)
{
    for (wxWindow* child : window->GetChildren()) {
        // Another window owned by this one is written out on its own.
        if (child->IsTopLevel()) continue;
        if (auto* label = dynamic_cast<wxStaticText*>(child)) texts->push_back(Text(label->GetLabel()));
        CollectTexts(child, texts);
    }
}

bool Click(wxWindow* dialog, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (wxWindow* button = dialog->FindWindow(id)) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            return true;
        }
    return false;
}

}  // namespace

void RobotSay(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_sayLock);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

DemoRobot::DemoRobot(std::string_view all)
{
    // Read where it stands: no copy of a logon's password is made outside
    // its locked store.
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('|', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view rule = all.substr(start, end - start);
        const size_t eq = rule.rfind('=');
        if (eq != std::string_view::npos && eq > 0) {
            Rule r;
            r.pattern = std::string(rule.substr(0, eq));
            std::string_view action = rule.substr(eq + 1);
            if (!action.empty() && action.back() == '*') {
                r.repeat = true;
                action.remove_suffix(1);
            }
            const size_t colon = action.rfind("logon:", 0) == 0 ? action.find(':', 6) : std::string_view::npos;
            if (colon != std::string_view::npos) {
                r.password = std::make_unique<LockedSecret>();
                r.password->Set(action.substr(colon + 1));
                action = action.substr(0, colon);
            }
            r.action = std::string(action);
            m_rules.push_back(std::move(r));
        }
        start = end + 1;
    }
}

DemoRobot::~DemoRobot()
{
    if (m_idleBound && wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &DemoRobot::OnIdle, this);
}

DemoRobot* DemoRobot::FromEnvironment()
{
    char* script = std::getenv("PORTICO_DEMO_ANSWERS");
    auto* robot = new DemoRobot(script ? std::string_view(script) : std::string_view());
    if (script) {
        explicit_bzero(script, std::strlen(script));
        unsetenv("PORTICO_DEMO_ANSWERS");
    }
    if (const char* requests = std::getenv("PORTICO_ROBOT_REQUESTS"); requests && *requests) {
        char* end = nullptr;
        const long fd = std::strtol(requests, &end, 10);
        // Read without blocking the program; not passed on to the programs
        // it starts.
        if (*end == 0 && fd >= 0 && fd < 65536 && ::fcntl(int(fd), F_SETFL, O_NONBLOCK) == 0 &&
            ::fcntl(int(fd), F_SETFD, FD_CLOEXEC) == 0)
            robot->m_requests = int(fd);
        unsetenv("PORTICO_ROBOT_REQUESTS");
    }
    return robot;
}

void DemoRobot::ReadRequests()
{
    if (m_requests < 0) return;
    const size_t before = m_syncs.size();
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(m_requests, chunk, sizeof chunk);
        if (n <= 0) {
            // The test closed its end (or the descriptor failed): no more
            // requests.
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) m_requests = -1;
            break;
        }
        m_requestBytes.append(chunk, size_t(n));
    }
    for (size_t nl; (nl = m_requestBytes.find('\n')) != std::string::npos;) {
        const std::string line = m_requestBytes.substr(0, nl);
        m_requestBytes.erase(0, nl + 1);
        if (line.rfind("sync ", 0) == 0) m_syncs.push_back(line.substr(5));
    }
    if (m_syncs.size() == before) return;
    // Every event the display sent before this point is in the program's
    // queue once the server has answered; the idle loop comes after them.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    if (!m_idleBound) {
        wxTheApp->Bind(wxEVT_IDLE, &DemoRobot::OnIdle, this);
        m_idleBound = true;
    }
    wxWakeUpIdle();
}

void DemoRobot::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_syncs.empty()) return;
    // What is shown is painted now rather than at the next frame.
    for (wxWindow* window : wxTopLevelWindows)
        if (window->IsShown()) window->Update();
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    for (const std::string& tag : m_syncs) RobotSay("synced " + tag);
    m_syncs.clear();
}

void DemoRobot::Notify()
{
    ReadRequests();
    // Windows no longer shown are forgotten (a box object may be made
    // again at the same place).
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(),
                                [](wxWindow* w) {
                                    return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), w) ==
                                               wxTopLevelWindows.end() ||
                                           !w->IsShown();
                                }),
                 m_seen.end());
    std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsShown() || dialog->IsBeingDeleted()) continue;
        if (std::find(m_seen.begin(), m_seen.end(), window) != m_seen.end()) continue;
        m_seen.push_back(window);
        std::vector<std::string> texts;
        // A box's message is written on one line: the lines it was wrapped
        // into are joined again as the blanks they were broken at.
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(window)) texts.push_back(OneLine(Text(box->GetMessage())));
        CollectTexts(window, &texts);
        std::string line = "window " + std::to_string(window->GetId()) + " \"" + Text(dialog->GetTitle()) + "\"";
        for (const std::string& t : texts) line += " \"" + t + "\"";
        RobotSay(line);
        const std::string id = "#" + std::to_string(window->GetId());
        for (Rule& rule : m_rules) {
            if (rule.used) continue;
            bool match = rule.pattern == id || Text(dialog->GetTitle()).find(rule.pattern) != std::string::npos;
            for (const std::string& t : texts) match = match || t.find(rule.pattern) != std::string::npos;
            if (!match) continue;
            if (!rule.repeat) rule.used = true;
            RobotSay("answer " + rule.action);
            Answer(window, rule);
            break;
        }
    }
}

void DemoRobot::Answer(wxWindow* window, const Rule& rule)
{
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (!dialog) return;
    const std::string& action = rule.action;
    const bool box = dynamic_cast<wxMessageDialogBase*>(window) != nullptr;
    if (action.rfind("logon:", 0) == 0) {
        auto* login = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_LOGON_LOGIN));
        auto* password = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_LOGON_PASSWORD));
        if (login) login->SetValue(wxString::FromUTF8(action.substr(6).c_str()));
        if (password && rule.password) {
            // Typed into the field as a user would: no text object holds the
            // whole password on the way.
            password->Clear();
            LockedSecret::Reader secret(*rule.password);
            for (const char* c = secret.c_str(); *c; ++c) password->WriteText(wxString(wxUniChar(static_cast<unsigned char>(*c))));
        }
        Click(dialog, {1, wxID_OK});
        return;
    }
    int code = wxID_CANCEL;
    if (action == "ok") code = wxID_OK;
    if (action == "yes") code = wxID_YES;
    if (action == "no") code = wxID_NO;
    if (!box) {
        if (code == wxID_OK && Click(dialog, {1, wxID_OK})) return;
        if (code == wxID_CANCEL && Click(dialog, {2, wxID_CANCEL})) return;
    }
    if (dialog->IsModal())
        dialog->EndModal(code);
    else
        dialog->Close();
}

// The test build's robot: the windows written out and answered by script.
#include "framework/demo/demo_robot.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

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

DemoRobot::DemoRobot(const char* script)
{
    std::string all = script ? script : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('|', start);
        if (end == std::string::npos) end = all.size();
        std::string rule = all.substr(start, end - start);
        size_t eq = rule.rfind('=');
        if (eq != std::string::npos && eq > 0) {
            Rule r;
            r.pattern = rule.substr(0, eq);
            r.action = rule.substr(eq + 1);
            if (!r.action.empty() && r.action.back() == '*') {
                r.repeat = true;
                r.action.pop_back();
            }
            m_rules.push_back(r);
        }
        start = end + 1;
    }
}

void DemoRobot::Notify()
{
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
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(window)) texts.push_back(Text(box->GetMessage()));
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
            Answer(window, rule.action);
            break;
        }
    }
}

void DemoRobot::Answer(wxWindow* window, const std::string& action)
{
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (!dialog) return;
    const bool box = dynamic_cast<wxMessageDialogBase*>(window) != nullptr;
    if (action.rfind("logon:", 0) == 0) {
        const std::string rest = action.substr(6);
        const size_t colon = rest.find(':');
        auto* login = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_LOGON_LOGIN));
        auto* password = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_LOGON_PASSWORD));
        if (login) login->SetValue(wxString::FromUTF8(rest.substr(0, colon).c_str()));
        if (password && colon != std::string::npos) password->SetValue(wxString::FromUTF8(rest.substr(colon + 1).c_str()));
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

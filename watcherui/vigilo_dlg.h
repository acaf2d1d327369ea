// CVigiloDlg: the watcher's window (template 102 "Corvela Auto Upgrade").
// It is thin: its 100 ms timer drives CVigiloUpgrade, it shows the waiting
// text and the status line the steps give it, and it asks their questions
// in message boxes.  Minimised while the client still runs, shown normally
// once the work begins; it ends itself when the run has ended.
#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <memory>

#include "watcher/vigilo_upgrade.h"

namespace vigilo {

constexpr int kIdVigiloDialog = 102;
constexpr int kIdWaitingText = 1000;
constexpr int kIdStatusText = 1001;
constexpr int kIdExplanation = 1002;
constexpr int kIdPleaseWait = 1003;
constexpr int kVigiloTimer = 1;

class CVigiloDlg : public wxDialog, public VigiloUi {
public:
    // `boxes`, when given, answers the questions instead of message boxes
    // (runs whose boxes are recorded).
    explicit CVigiloDlg(VigiloOptions options, VigiloUi* boxes = nullptr);
    ~CVigiloDlg() override;

    void Status(const std::string& text) override;
    BoxAnswer Ask(const std::string& text, const std::string& caption, BoxKind kind) override;

    bool Finished() const { return m_upgrade->Finished(); }
    int ExitCode() const { return m_upgrade->ExitCode(); }

private:
    void OnTimer(wxTimerEvent&);

    std::unique_ptr<CVigiloUpgrade> m_upgrade;
    VigiloUi* m_boxes;
    wxTimer m_timer;
    wxStaticText* m_waiting = nullptr;
    wxStaticText* m_status = nullptr;
    bool m_shown = false;
};

}  // namespace vigilo

// The watcher's window (see vigilo_dlg.h).
#include "watcherui/vigilo_dlg.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>

namespace vigilo {

namespace {
// FromUTF8 yields an empty string when the bytes are not valid UTF-8, so such a text would show as
// blank.
wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
}  // namespace

CVigiloDlg::CVigiloDlg(VigiloOptions options, VigiloUi* boxes)
    : wxDialog(nullptr, kIdVigiloDialog, "Corvela Auto Upgrade", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxMINIMIZE_BOX | wxSYSTEM_MENU),
      m_boxes(boxes), m_timer(this, kVigiloTimer)
{
    // The upgrade receives this dialog as its VigiloUi before the labels exist. Status()
    // dereferences m_status, so no step may run until the constructor has created it.
    m_upgrade = std::make_unique<CVigiloUpgrade>(std::move(options), *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Starts empty on purpose: OnTimer takes an empty label to mean that the client's name has not
    // been shown yet.
    m_waiting = new wxStaticText(this, kIdWaitingText, wxString(), wxDefaultPosition, wxSize(460, -1));
    auto* explanation = new wxStaticText(
        this, kIdExplanation,
        "Corvela auto upgrade is completing the upgrade process.  Please do not run any ZAV clients while this "
        "application is running.  For large upgrades, this may take a few moments.");
    explanation->Wrap(460);
    auto* wait = new wxStaticText(this, kIdPleaseWait, "Please wait...");
    m_status = new wxStaticText(this, kIdStatusText, wxString(), wxDefaultPosition, wxSize(460, -1),
                                wxST_ELLIPSIZE_MIDDLE);
    sizer->Add(m_waiting, 0, wxALL | wxEXPAND, 10);
    sizer->Add(explanation, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    sizer->Add(wait, 0, wxALL, 10);
    sizer->Add(m_status, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    Centre();
    Bind(wxEVT_TIMER, &CVigiloDlg::OnTimer, this, kVigiloTimer);
    // One-shot, and re-armed only at the end of OnTimer, so a step that blocks in a message box is
    // not re-entered by another tick.
    m_timer.StartOnce(100);
}

CVigiloDlg::~CVigiloDlg() { m_timer.Stop(); }

void CVigiloDlg::Status(const std::string& text)
{
    m_status->SetLabel(Text(text));
    // Repaints at once, because the step that set the text may keep this thread busy before the
    // event loop runs again.
    m_status->Update();
}

BoxAnswer CVigiloDlg::Ask(const std::string& text, const std::string& caption, BoxKind kind)
{
    if (m_boxes) return m_boxes->Ask(text, caption, kind);
    const long style = kind == BoxKind::Ok ? wxOK : wxYES_NO;
    wxMessageDialog box(this, Text(text), Text(caption), style | wxICON_ERROR);
    // Retry/Cancel is a Yes/No box with new labels, so Retry comes back as wxID_YES and any other
    // answer counts as Cancel.
    if (kind == BoxKind::RetryCancel) box.SetYesNoLabels("&Retry", "&Cancel");
    const int answer = box.ShowModal();
    if (kind == BoxKind::Ok) return BoxAnswer::Ok;
    if (kind == BoxKind::RetryCancel) return answer == wxID_YES ? BoxAnswer::Retry : BoxAnswer::Cancel;
    return answer == wxID_YES ? BoxAnswer::Yes : BoxAnswer::No;
}

// Steps run until one asks for a pause or 50 ms have passed, so the window
// keeps repainting between them; while a box is open no step runs.
void CVigiloDlg::OnTimer(wxTimerEvent&)
{
    const auto start = std::chrono::steady_clock::now();
    bool more = true;
    while (more) {
        more = m_upgrade->Step();
        if (m_waiting->GetLabel().empty() && !m_upgrade->ShortName().empty()) {
            m_waiting->SetLabel(Text("Waiting for <" + m_upgrade->ShortName() + "> to shut down..."));
            if (m_upgrade->Waiting()) Iconize(true);
        }
        // Done once, so a window the user minimises later stays so. Requiring `more` keeps a run
        // that ends before any work from flashing up the window.
        if (!m_shown && !m_upgrade->Waiting() && more) {
            m_shown = true;
            Iconize(false);
            Show();
            Raise();
        }
        // Tested after the step, so each tick does at least one. With 20 ms steps that ask for no
        // delay, the third ends the tick at 60 ms.
        if (m_upgrade->NextDelayMs() > 0 || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(50))
            break;
    }
    if (!more) {
        // EndModal is only valid during ShowModal. A modeless owner reads Finished() and
        // ExitCode() instead.
        if (IsModal()) EndModal(m_upgrade->ExitCode());
        else Hide();
        return;
    }
    // A requested delay of 0 becomes 100 ms, while 1000 stays 1000.
    m_timer.StartOnce(std::max(100, m_upgrade->NextDelayMs()));
}

}  // namespace vigilo

// UpgradeProgressDlg: the modeless progress window of a download (template
// 17001 "Upgrading ZAV software...": progress bar 17000, download line
// 17001, Cancel button 2).  It exists only on the toolkit's thread; between
// two blocks the package code lets it handle its own events (the Cancel
// button among them) and repaint, while other windows wait.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "autoupgrade/au_platform.h"
#include "autoupgrade/au_progress.h"

namespace patchwell {

namespace {

constexpr int kProgressControl = 17000;
constexpr int kDownloadLine = 17001;
constexpr int kCancelButton = 2;

class UpgradeProgressDlg : public wxDialog {
public:
    UpgradeProgressDlg()
        : wxDialog(nullptr, 17001, wxString::FromUTF8(LoadText(kIdsProgressTitle).GetString()), wxDefaultPosition,
                   wxDefaultSize, wxCAPTION)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_line = new wxStaticText(this, kDownloadLine, wxString(), wxDefaultPosition, wxSize(420, -1));
        m_gauge = new wxGauge(this, kProgressControl, 1, wxDefaultPosition, wxSize(420, -1));
        auto* cancel = new wxButton(this, kCancelButton, wxString::FromUTF8(LoadText(kIdsCancel).GetString()));
        sizer->Add(m_line, 0, wxALL | wxEXPAND, 10);
        sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
        sizer->Add(cancel, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        SetSizerAndFit(sizer);
        cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_cancelled = true; });
    }

    void Begin(const CString& line, int range)
    {
        m_line->SetLabel(wxString(line.GetString(), wxConvISO8859_1));
        m_gauge->SetRange(range > 0 ? range : 1);
        m_gauge->SetValue(0);
        Layout();
        Centre();
        Show();
        Update();
    }

    bool Step()
    {
        // Only this window's events run here: a press of Cancel is read,
        // other windows wait for the download.
        wxSafeYield(this, true);
        if (m_cancelled) return false;
        if (m_gauge->GetValue() < m_gauge->GetRange()) m_gauge->SetValue(m_gauge->GetValue() + 1);
        Update();
        return true;
    }

private:
    wxStaticText* m_line;
    wxGauge* m_gauge;
    bool m_cancelled = false;
};

class WindowProgress : public DownloadProgress {
public:
    WindowProgress() : m_dialog(new UpgradeProgressDlg) {}
    ~WindowProgress() override { m_dialog->Destroy(); }
    void Begin(const CString& line, int range) override { m_dialog->Begin(line, range); }
    bool Step() override { return m_dialog->Step(); }

private:
    UpgradeProgressDlg* m_dialog;
};

}  // namespace

std::unique_ptr<DownloadProgress> MakeProgressWindow()
{
    if (!wxTheApp || !wxThread::IsMain()) return nullptr;
    return std::make_unique<WindowProgress>();
}

}  // namespace patchwell

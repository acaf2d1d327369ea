// The please-wait note: its template built in code and its two texts.
#include "framework/please_wait_dlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/tmv_string.h"
#include "ui/ui_thread_check.h"

namespace {

// The note's caption.
constexpr int IDS_PLEASE_WAIT = 24019;
constexpr int IDS_SERVER_LABEL = 24016;

// Each byte becomes the character with the same code (0xE9 becomes U+00E9). No code-page
// conversion takes place that could fail and leave the label empty.
wxString Wx(const CString& text) { return wxString::From8BitData(static_cast<const char*>(text)); }

}  // namespace

PleaseWaitDlg::PleaseWaitDlg(const char* message, const char* address, const char* protocolText, wxWindow* parent)
    : m_strMessage(message ? message : ""), m_pParent(parent)
{
    // An address "srv1" with protocol text "TCP" gives "srv1 (TCP)"; null arguments count as empty
    // text, so two nulls give " ()".
    m_strServer.Format("%s (%s)", address ? address : "", protocolText ? protocolText : "");
}

PleaseWaitDlg::~PleaseWaitDlg() = default;

bool PleaseWaitDlg::Build(wxWindow* parent)
{
    // The window is made at most once: a second start reuses it, and the parent passed then has no
    // effect.
    if (m_bBuilt) return true;
    if (!CheckWindowThread("please-wait note")) return false;
    if (!wxDialog::Create(parent, IDD_PLEASE_WAIT, Wx(CTMVString(IDS_PLEASE_WAIT, 1)), wxDefaultPosition,
                          wxDefaultSize, wxCAPTION))
        return false;
    m_bBuilt = true;
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_pMessage = new wxStaticText(this, IDC_WAIT_MESSAGE, Wx(m_strMessage));
    column->Add(m_pMessage, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Wx(CTMVString(IDS_SERVER_LABEL, 1))), 0, wxRIGHT, 6);
    m_pServer = new wxStaticText(this, IDC_WAIT_SERVER, Wx(m_strServer));
    row->Add(m_pServer, 0);
    column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    CentreOnScreen();
    return true;
}

int PleaseWaitDlg::StartModeless()
{
    // Set before the window is built, so DoModal returns 2 from here on even when Build fails.
    m_bModeless = 1;
    if (!Build(nullptr)) return 0;
    Show();
    Refresh();
    // Refresh only marks the note for painting; Update paints it now, so the text can appear
    // before the caller gets back to the event loop.
    Update();
    return 1;
}

int PleaseWaitDlg::DoModal()
{
    if (m_bModeless) return 2;
    if (!Build(m_pParent)) return -1;
    return ShowModal();
}

void PleaseWaitDlg::SetMessageText(const char* message)
{
    // The text is kept even when no window exists yet, because Build takes its label from here.
    m_strMessage = message ? message : "";
    if (m_pMessage) {
        m_pMessage->SetLabel(Wx(m_strMessage));
        if (GetSizer()) GetSizer()->Fit(this);
        Update();
    }
}

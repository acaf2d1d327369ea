// The dialog base with the framework's status bar: the bar is put below the
// template's controls, so the dialog grows downwards by its height and the
// controls keep their places.
#include "framework/client_dlg.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>

CClientDlg::CClientDlg(UINT templateId, wxWindow* parent) : CXDialog(templateId, parent), m_status(1) { Construct(); }
CClientDlg::CClientDlg(const char* templateName, wxWindow* parent) : CXDialog(templateName, parent), m_status(1)
{
    Construct();
}
CClientDlg::CClientDlg(UINT templateId, const CConnectionHolder* holder, wxWindow* parent)
    : CXDialog(templateId, holder, parent), m_status(1)
{
    Construct();
}
CClientDlg::CClientDlg(const char* templateName, const CConnectionHolder* holder, wxWindow* parent)
    : CXDialog(templateName, holder, parent), m_status(1)
{
    Construct();
}
CClientDlg::CClientDlg() : m_status(1) { Construct(); }

CClientDlg::~CClientDlg() { m_timer.Stop(); }

void CClientDlg::Construct()
{
    m_timer.SetOwner(this, ZAV_CLIENT_DLG_TIMER);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_status.OnUpdateStatus(nullptr); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // Without a sizer the bar is kept at the bottom by hand.
        if (m_bStatusBarCreated && !GetSizer()) {
            wxSize client = GetClientSize();
            m_status.MoveWindow(client.GetHeight(), client.GetWidth());
        }
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        m_timer.Stop();
        e.Skip();
    });
}

void CClientDlg::OnClose()
{
    m_timer.Stop();
    Close();
}

BOOL CClientDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    wxSize before = GetClientSize();
    if (m_status.OnCreate(this) == 0 && m_status.GetStatusBar()) {
        wxStatusBar* bar = m_status.GetStatusBar();
        int barHeight = bar->GetBestSize().GetHeight();
        if (wxSizer* controls = GetSizer()) {
            // The template's own layout goes on above the bar.
            auto* outer = new wxBoxSizer(wxVERTICAL);
            SetSizer(outer, false);
            outer->Add(controls, 1, wxEXPAND);
            outer->Add(bar, 0, wxEXPAND);
            outer->SetSizeHints(this);
            SetClientSize(std::max(before.GetWidth(), GetClientSize().GetWidth()), before.GetHeight() + barHeight);
        } else {
            SetClientSize(before.GetWidth(), before.GetHeight() + barHeight);
            bar->SetSize(0, before.GetHeight(), before.GetWidth(), barHeight);
        }
        m_status.OnUpdateStatus(nullptr);
        m_timer.Start(1000);
        m_nTimerId = ZAV_CLIENT_DLG_TIMER;
        m_bStatusBarCreated = 1;
    }
    return TRUE;
}

// CClientDlg: a dialog of a client program with the framework's status bar
// below its controls, refreshed once a second.
#pragma once

#include <wx/timer.h>

#include "framework/client_status.h"
#include "framework/portico_export.h"
#include "ui/wx_dialog.h"

// The refresh timer's id.
constexpr int ZAV_CLIENT_DLG_TIMER = 1224;

class PORTICO_API CClientDlg : public CXDialog {
public:
    CClientDlg(UINT templateId, wxWindow* parent);
    CClientDlg(const char* templateName, wxWindow* parent);
    CClientDlg(UINT templateId, const CConnectionHolder* holder, wxWindow* parent);
    CClientDlg(const char* templateName, const CConnectionHolder* holder, wxWindow* parent);
    CClientDlg();
    ~CClientDlg() override;

    int AddIndicators(const UINT* ids, int count) { return m_status.AddIndicators(ids, count); }
    void SetStatusBarId(UINT id) { m_status.SetStatusBarId(id); }
    void OnUpdateStatus(wxUpdateUIEvent* ui) { m_status.OnUpdateStatus(ui); }
    void OnUpdatePing(wxUpdateUIEvent* ui) { m_status.OnUpdatePing(ui); }
    CClientStatus& GetClientStatus() { return m_status; }
    int IsStatusBarCreated() const { return m_bStatusBarCreated; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override { CXDialog::DoDataExchange(pDX); }
    // Stops the refresh, then closes as any dialog does.
    void OnClose();

private:
    void Construct();

    CClientStatus m_status;
    wxTimer m_timer;
    int m_nTimerId = 0;
    int m_bStatusBarCreated = 0;
};

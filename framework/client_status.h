// CClientStatus: the status bar that every connection-aware window of a
// client program carries: the program's own first pane, its indicators,
// then the Server, Status, Ping and Secure panes of the framework, filled
// from the application's connection state (or from values the creator
// passes).  Only the user-interface thread touches it.
#pragma once

#include <vector>

#include "framework/client_status_model.h"
#include "framework/portico_export.h"
#include "platform/cstring.h"

class wxStatusBar;
class wxStaticBitmap;
class wxUpdateUIEvent;
class wxWindow;

class PORTICO_API CClientStatus {
public:
    explicit CClientStatus(int createFlag);
    CClientStatus(const CClientStatus&) = delete;
    CClientStatus& operator=(const CClientStatus&) = delete;
    virtual ~CClientStatus();

    // The program's indicators, placed after the first pane; before the
    // window is created.  1.
    int AddIndicators(const UINT* ids, int count);
    void SetStatusBarId(UINT id) { m_nStatusBarId = id; }
    // Makes the bar at the bottom of `parent`: 0, -1 when it cannot be made;
    // 0 without a bar when the create flag is 0.
    int OnCreate(wxWindow* parent);
    void OnUpdateStatus(wxUpdateUIEvent* ui);
    void OnUpdatePing(wxUpdateUIEvent* ui);
    // Keeps the height; the bar's bottom at `bottom`, its width `width`.
    void MoveWindow(int bottom, int width);

    void SetConnectionStatus(long status) { m_lConnectionStatus = status; }
    void SetUserString(const char* text) { m_strUser = text ? text : ""; }
    void SetValuesPassedByCreator(int flag) { m_bValuesPassedByCreator = flag; }
    int GetValuesPassedByCreator() const { return m_bValuesPassedByCreator; }

    wxStatusBar* GetStatusBar() const { return m_pBar; }
    // The pane number of the framework's panes.
    int ServerPane() const { return m_nIndicators + 1; }
    int StatusPane() const { return m_nIndicators + 2; }
    int PingPane() const { return m_nIndicators + 3; }
    int SecurePane() const { return m_nIndicators + 4; }
    // The icons shown now (0 for none), for the window's own checks.
    UINT GetStatusIcon() const { return m_nStatusIcon; }
    UINT GetSecureIcon() const { return m_nSecureIcon; }

private:
    void PlaceIcons();
    void ShowIcon(wxStaticBitmap* holder, int pane, UINT icon, UINT* shown);

    wxStatusBar* m_pBar = nullptr;
    int m_bCreate;
    int m_nIndicators = 0;
    std::vector<UINT> m_indicators;
    UINT m_nStatusBarId = AFX_IDW_STATUS_BAR;
    int m_bValuesPassedByCreator = 0;
    long m_lConnectionStatus = -11;
    CString m_strUser;
    wxStaticBitmap* m_pStatusIcon = nullptr;
    wxStaticBitmap* m_pSecureIcon = nullptr;
    UINT m_nStatusIcon = 0;
    UINT m_nSecureIcon = 0;
};

// The framework's status and secure icons (16 by 16).
class wxBitmap;
PORTICO_API wxBitmap PorticoIcon(UINT id);

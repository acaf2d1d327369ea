// CDlgTimeZone (template 172 "Select Time Zone"): the zone in which the job
// list shows its dates: GMT, the server's zone, the local zone, relative
// time, or another zone (not offered).  The caller sets the show-in-title
// flag and the spans before DoModal and reads the mode, the flag and the
// resulting offset after OK.
#pragma once

#include "platform/ctimespan.h"
#include "ui/wx_dialog.h"

constexpr UINT IDD_SELECT_TIME_ZONE = 172;
constexpr int IDC_TZ_GMT = 1109;
constexpr int IDC_TZ_SERVER = 1107;
constexpr int IDC_TZ_LOCAL = 1108;
constexpr int IDC_TZ_RELATIVE = 1070;
constexpr int IDC_TZ_OTHER = 1110;
constexpr int IDC_TZ_SHOW_IN_TITLE = 1114;
constexpr int IDC_TZ_LOCAL_TEXT = 1116;
constexpr int IDC_TZ_SERVER_TEXT = 1115;
constexpr int IDC_TZ_SELECT = 1112;

class CDlgTimeZone : public CXDialog {
public:
    CDlgTimeZone(wxWindow* parent, int mode);

    int m_nMode;
    int m_bShowInTitle = 0;
    CString m_strLocal;
    CString m_strServer;
    CTimeSpan m_spanResult;
    CTimeSpan m_spanLocal;
    CTimeSpan m_spanServer;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

// The logon dialog (template 28000): login and password, copied back into
// the caller's logon block on OK.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/logon_data.h"
#include "ui/wx_dialog.h"

constexpr UINT IDD_LOGON = 28000;
constexpr int IDC_LOGON_LOGIN = 28008;
constexpr int IDC_LOGON_PASSWORD = 28010;
constexpr int ZAV_LOGON_LOGIN_MAX = 49;
constexpr int ZAV_LOGON_PASSWORD_MAX = 15;

// The title for a server name: "Corvela [%s]" or "Corvela".
ZAV_API CString LogonTitle(const char* serverName);

class ZAV_API CLogon : public CXDialog {
public:
    CLogon(_LogonDialogData* data, wxWindow* parent);
    ~CLogon() override;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    _LogonDialogData* m_pData;
    CString m_strLogin;
    CString m_strPassword;
};

// Runs the logon dialog on the block: IDOK or IDCANCEL.
ZAV_API int RunLogonDialog(_LogonDialogData* data, wxWindow* parent);
// The exported form: the result through `result`; 0, or -314 after an
// exception.
ZAV_API int CorvelaVoiceLogonDlg(_LogonDialogData* data, int* result);

// The password dialogs: the password-status dialog shown after logon
// (template 26154) and the change-password dialog (template 26150).
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/wx_dialog.h"

// Declares a dialog that changes a password and one that reports its expiry and can open the
// first. The control numbers tie the fields made in BuildTemplate to the exchange and the lookups,
// so each must stay unique within its dialog.
constexpr UINT IDD_PASSWORD_UPDATE = 26150;
constexpr UINT IDD_PASSWORD_STATUS = 26154;
constexpr int IDC_PW_OLD = 28069;
constexpr int IDC_PW_NEW = 28070;
constexpr int IDC_PW_CONFIRM = 28071;
constexpr int IDC_PW_CHANGE_NOW = 28072;
constexpr int IDC_PW_MESSAGE = 28073;
constexpr int IDC_PW_COUNTDOWN = 28068;

class ZAV_API CPasswordUpdateDlg : public CXDialog {
public:
    explicit CPasswordUpdateDlg(wxWindow* parent);
    ~CPasswordUpdateDlg() override;

protected:
    void BuildTemplate() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CString m_strNew;
    CString m_strConfirm;
    CString m_strOld;
};

class ZAV_API CPasswordStatus : public CXDialog {
public:
    explicit CPasswordStatus(wxWindow* parent);
    // Can return -1 without opening a window, so callers must expect more than IDOK and IDCANCEL.
    int DoModal() override;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    bool RefreshMessage();
    void OnChangePasswordNow();
    // Holds the check box state; OnInitDialog replaces it with the stored choice.
    int m_bCountdown = 1;
};

// The shared client dialogs on the dialog base: password status and change,
// server selection and registration, language choice, the database-pool
// failure report, SQL server identification and the service password, with
// the exported entry functions that run them.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/language_dialog.h"
#include "ui/wx_dialog.h"

#include <cstdint>

class CKPXListCtrl;

constexpr UINT IDD_PASSWORD_UPDATE = 26150;
constexpr UINT IDD_PASSWORD_STATUS = 26154;
constexpr UINT IDD_SERVER_SELECTION = 26144;
constexpr UINT IDD_REGISTER_SERVER = 26145;
constexpr UINT IDD_CONFIRM_ALL_USERS = 26148;
constexpr UINT IDD_LANGUAGE = 28003;
constexpr UINT IDD_DB_POOL_FAILURE = 28004;
constexpr UINT IDD_DB_FAILURE_INFO = 28005;
constexpr UINT IDD_IDENTIFY_SQL_SERVER = 28006;
constexpr UINT IDD_SERVICE_PASSWORD = 28002;

constexpr int IDC_PW_OLD = 28069;
constexpr int IDC_PW_NEW = 28070;
constexpr int IDC_PW_CONFIRM = 28071;
constexpr int IDC_PW_CHANGE_NOW = 28072;
constexpr int IDC_PW_MESSAGE = 28073;
constexpr int IDC_PW_COUNTDOWN = 28068;
constexpr int IDC_SERVER_LIST = 28043;
constexpr int IDC_SERVER_NEW = 28045;
constexpr int IDC_SERVER_DELETE = 28046;
constexpr int IDC_SERVER_SET_DEFAULT = 28058;
constexpr int IDC_SERVER_MODIFY = 28060;
constexpr int IDC_SERVER_CLEAR_DEFAULT = 28062;
constexpr int IDC_SERVER_ALL_USERS = 28065;
constexpr int IDC_REG_NAME = 28048;
constexpr int IDC_REG_ADDRESS = 28050;
constexpr int IDC_REG_PROTOCOL = 28052;
constexpr int IDC_LANG_WINDOWS = 28013;
constexpr int IDC_LANG_CHOSEN = 28015;
constexpr int IDC_LANG_COMBO = 28016;
constexpr int IDC_LANG_DONT_ASK = 28018;
constexpr int IDC_DB_MORE_INFO = 28027;
constexpr int IDC_DB_SERVER = 28021;
constexpr int IDC_DB_MAPPING = 28022;
constexpr int IDC_DB_ERROR = 28023;
constexpr int IDC_DB_ERROR_TEXT = 28019;
constexpr int IDC_DB_MESSAGE = 28024;
constexpr int IDC_DB_MESSAGE_TEXT = 28020;
constexpr int IDC_SQL_SERVER = 28025;
constexpr int IDC_SQL_LOGIN = 28026;
constexpr int IDC_SQL_PASSWORD = 28028;
constexpr int IDC_SERVICE_PASSWORD = 28010;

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
    int DoModal() override;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    bool RefreshMessage();
    void OnChangePasswordNow();
    int m_bCountdown = 1;
};

class ZAV_API DlgRegisterNewServer : public CXDialog {
public:
    explicit DlgRegisterNewServer(wxWindow* parent);
    DlgRegisterNewServer(const char* name, wxWindow* parent);

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CString m_strName;
    CString m_strAddress;
    CString m_strProtocol;
    CString m_strFormerName;
};

class ZAV_API CDlgServerSelection : public CXDialog {
public:
    CDlgServerSelection(int machineOnly, wxWindow* parent);
    int GetDefaultSettings();
    void RefreshListControl();

    CString m_strAddress;
    CString m_strProtocol;
    CString m_strName;
    CString m_strDefaultAddress;
    CString m_strDefaultProtocol;
    int m_bDefaultFound = 0;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnCommand(int id);
    CKPXListCtrl* m_pList = nullptr;
};

class ZAV_API CLanguageSelectionDlg : public CXDialog {
public:
    explicit CLanguageSelectionDlg(wxWindow* parent);
    int m_nModel = 0;
    int m_bDontAsk = 0;
    DWORD m_dwLcid = 0;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

struct _DBErrorBlock {
    int32_t nDBError;
    int32_t nOSError;
    int32_t nSeverity;
    char szDBErrorText[512];
    int32_t nMessage;
    int32_t nState;
    int32_t nMessageSeverity;
    char szMessageText[512];
};
struct _DBInfoBlock {
    char szServerName[21];
    char szMappingName[128];
};
struct _SQLIdentityInformation {
    char szServerName[31];
    char szLogin[31];
    char szPassword[31];
};

class ZAV_API CDBFailureInfoDlg : public CXDialog {
public:
    CDBFailureInfoDlg(const _DBErrorBlock* error, const _DBInfoBlock* info, wxWindow* parent);

protected:
    void BuildTemplate() override;

private:
    const _DBErrorBlock* m_pError;
    const _DBInfoBlock* m_pInfo;
};

class ZAV_API CDBPoolFailureDlg : public CXDialog {
public:
    CDBPoolFailureDlg(const _DBErrorBlock* error, const _DBInfoBlock* info, wxWindow* parent);

protected:
    void BuildTemplate() override;

private:
    const _DBErrorBlock* m_pError;
    const _DBInfoBlock* m_pInfo;
};

class ZAV_API CIdentifySQLServerDlg : public CXDialog {
public:
    CIdentifySQLServerDlg(_SQLIdentityInformation* identity, DWORD flags, wxWindow* parent);
    ~CIdentifySQLServerDlg() override;

protected:
    void BuildTemplate() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    _SQLIdentityInformation* m_pIdentity;
    DWORD m_dwFlags;
    CString m_strServer;
    CString m_strLogin;
    CString m_strPassword;
};

class ZAV_API CServiceAppPasswordDlg : public CXDialog {
public:
    explicit CServiceAppPasswordDlg(wxWindow* parent);
    int Matched() const { return m_bMatched; }

protected:
    void BuildTemplate() override;
    void OnOK() override;

private:
    int m_bMatched = 0;
};

ZAV_API int CorvelaVoiceLanguageSelectionDlg(int* ignored, int* lcid, int* result, int unused);
ZAV_API int PerformLanguageOperations(uint32_t* lcid);
ZAV_API int CorvelaVoiceDBPoolFailureDlg(_DBErrorBlock* error, _DBInfoBlock* info);
ZAV_API int CorvelaVoiceIdentifySQLServerDlg(_SQLIdentityInformation* identity, int* result, DWORD flags);
ZAV_API int CorvelaVoiceServiceAppPasswordDlg(int* result);

// The common client dialogs on the dialog base: language choice, the
// database-pool failure report, SQL server identification and the service
// password, with the exported entry functions that run them.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/language_dialog.h"
#include "ui/wx_dialog.h"

#include <cstdint>

// Declares four modal client dialogs, a details box opened from one of them, and the functions
// that run them for callers. Data passes through plain blocks of fixed-size character slots or
// through public result fields, which are read after the dialog closes. The dialogs keep the block
// pointers they are given and do not copy the blocks, so a caller must keep them alive for the
// whole run.
constexpr UINT IDD_LANGUAGE = 28003;
constexpr UINT IDD_DB_POOL_FAILURE = 28004;
constexpr UINT IDD_DB_FAILURE_INFO = 28005;
constexpr UINT IDD_IDENTIFY_SQL_SERVER = 28006;
constexpr UINT IDD_SERVICE_PASSWORD = 28002;

// The code finds controls by these ids with FindWindow and casts them to a fixed type, so an id
// must stay unique within its dialog and keep its kind of control.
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

class ZAV_API CLanguageSelectionDlg : public CXDialog {
public:
    explicit CLanguageSelectionDlg(wxWindow* parent);
    // 1 when the user picked a language from the list, 0 for the Windows choice.
    int m_nModel = 0;
    int m_bDontAsk = 0;
    // 0 when the list gave no usable value. It is filled from the list even when m_nModel is 0.
    DWORD m_dwLcid = 0;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// Callers fill this block themselves, so field order and sizes are part of the interface. The
// numbers and texts line up without padding: 12 + 512 + 12 + 512 = 1048 bytes.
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
// Read for the starting texts and written back on OK. Each slot holds up to 30 characters and a
// terminator.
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
    // Borrowed and may be null; written only by OnOK.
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
    // Holds the latest check, so a wrong try sets it back to 0.
    int m_bMatched = 0;
};

ZAV_API int CorvelaVoiceLanguageSelectionDlg(int* ignored, int* lcid, int* result, int unused);
ZAV_API int PerformLanguageOperations(uint32_t* lcid);
ZAV_API int CorvelaVoiceDBPoolFailureDlg(_DBErrorBlock* error, _DBInfoBlock* info);
// Only bit 0 of the flags is used; it disables the login field.
ZAV_API int CorvelaVoiceIdentifySQLServerDlg(_SQLIdentityInformation* identity, int* result, DWORD flags);
ZAV_API int CorvelaVoiceServiceAppPasswordDlg(int* result);

// The server-selection dialog (template 26144), the registration dialog
// (template 26145) and the confirmation before publishing the list for all
// users (template 26148).
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/wx_dialog.h"

// Declares the dialog that picks a server and the one that adds or changes an entry. A caller runs
// CDlgServerSelection and, after IDOK, reads the chosen server from its public members; the
// default server's members are already filled by the constructor.
class CKPXListCtrl;

constexpr UINT IDD_SERVER_SELECTION = 26144;
constexpr UINT IDD_REGISTER_SERVER = 26145;
constexpr UINT IDD_CONFIRM_ALL_USERS = 26148;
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
    // The entry's name on opening; unlike m_strName it does not follow the edit field.
    CString m_strFormerName;
};

class ZAV_API CDlgServerSelection : public CXDialog {
public:
    CDlgServerSelection(int machineOnly, wxWindow* parent);
    int GetDefaultSettings();
    void RefreshListControl();

    // This and the next two are set by OnOK from the selected row. m_strProtocol holds the
    // sequence, not the name shown in the list.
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
    // Null until BuildTemplate creates it as a child window, which the dialog then destroys.
    CKPXListCtrl* m_pList = nullptr;
};

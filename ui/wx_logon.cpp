// The logon dialog and its exported entry function.
#include "ui/wx_logon.h"

#include "common/resource_format.h"
#include "common/tmv_string.h"
#include "ui/password_wipe.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_text.h"

#include <wx/artprov.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {
// Asks for a login and password, starting from the texts in the caller's logon block and writing
// them back only on OK. The constructor copies the block into members, DoDataExchange moves them
// between members and fields, and OnOK stores them in the block. The block is held by pointer, so
// it must outlive the dialog; a null block gives empty fields and stores nothing.
constexpr int IDS_TITLE_WITH_SERVER = 25223;
constexpr int IDS_TITLE = 25224;
constexpr int IDS_LOGIN = 29300;
constexpr int IDS_PASSWORD = 29301;

// A slot without a terminating zero is read up to ZAV_LOGON_TEXT_SIZE characters and no further.
CString SlotText(const char* slot)
{
    return CString(slot, static_cast<int>(strnlen(slot, ZAV_LOGON_TEXT_SIZE)));
}
}

CString LogonTitle(const char* serverName)
{
    if (serverName && *serverName)
        return FormatStringId(IDS_TITLE_WITH_SERVER, {CString(serverName)});
    return CTMVString(IDS_TITLE, 1);
}

CLogon::CLogon(_LogonDialogData* data, wxWindow* parent) : CXDialog(IDD_LOGON, parent), m_pData(data)
{
    if (m_pData) {
        m_strLogin = SlotText(m_pData->szLoginName);
        m_strPassword = SlotText(m_pData->szPassword);
    }
}

CLogon::~CLogon()
{
    // Covers the ways out that skip OnOK, such as Cancel.
    WipeString(m_strPassword);
}

void CLogon::BuildTemplate()
{
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, IDS_LOGIN, IDC_LOGON_LOGIN, ZAV_LOGON_LOGIN_MAX, false);
    AddLabelledEdit(this, grid, IDS_PASSWORD, IDC_LOGON_PASSWORD, ZAV_LOGON_PASSWORD_MAX, true);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             0, wxRIGHT, 10);
    top->Add(grid, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

BOOL CLogon::OnInitDialog()
{
    SetTitle(WxText(LogonTitle(m_pData ? SlotText(m_pData->szServerName).GetString() : "")));
    CXDialog::OnInitDialog();
    return TRUE;
}

void CLogon::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    // The login is sent to the server and kept as the last one that worked.
    DDX_TextStoredAsTyped(pDX, IDC_LOGON_LOGIN, m_strLogin);
    // Each length check follows its own field's exchange, so it judges the text just read.
    DDV_MaxChars(pDX, m_strLogin, ZAV_LOGON_LOGIN_MAX);
    DDX_Text(pDX, IDC_LOGON_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, ZAV_LOGON_PASSWORD_MAX);
}

void CLogon::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_pData) {
        SetLogonText(m_pData->szLoginName, m_strLogin.GetString());
        SetLogonText(m_pData->szPassword, m_strPassword.GetString());
    }
    // The block must have its copy by now, since this destroys the member's text.
    WipeString(m_strPassword);
    // The field lets go of its text too (the toolkit wipes what it frees).
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_LOGON_PASSWORD))) field->Clear();
    EndDialog(IDOK);
}

int RunLogonDialog(_LogonDialogData* data, wxWindow* parent)
{
    CLogon dialog(data, parent);
    return dialog.DoModal();
}

// A return of 0 says only that the dialog ran: after Cancel it is still 0, with IDCANCEL in
// *result. After an exception *result is left as it was.
int CorvelaVoiceLogonDlg(_LogonDialogData* data, int* result)
{
    try {
        const int r = RunLogonDialog(data, nullptr);
        if (result)
            *result = r;
        return 0;
    } catch (...) {
        return -314;
    }
}

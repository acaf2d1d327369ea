// The shared client dialogs: thin windows over the password, server-list
// and language decisions, and the exported functions that run them.
#include "ui/wx_common_dialogs.h"

#include "common/registry.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/message_box.h"
#include "ui/password_rules.h"
#include "ui/password_wipe.h"
#include "ui/resource_format.h"
#include "ui/server_selection.h"
#include "ui/service_password.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"
#include "ui/wx_text.h"

#include "common/language.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

constexpr int IDS_SAME_PASSWORD = 26032;
constexpr int IDS_NO_SERVER_SELECTED = 28044;
constexpr int IDS_CONFIRM_DELETE = 28188;
constexpr int IDS_CONFIRM_CAPTION = 25200;
constexpr int IDS_INVALID_SERVICE_PASSWORD = 25225;
constexpr int IDS_NAME_TAKEN = 29323;
constexpr int IDS_BAD_SERVER_NAME = 29324;
constexpr int IDS_ALL_USERS_FAILED = 29325;
constexpr int IDS_NO_SERVICE_PASSWORD = 29358;

IPasswordServer* ServerOf(const CConnectionHolder& holder)
{
    return ResolvePasswordServer(holder.m_pRpc);
}

int ErrorBox(int textId)
{
    return CTMVError::MessageBoxA(CTMVString(textId, 1).GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
}

CString SlotText(const char* slot, std::size_t size)
{
    return CString(slot, static_cast<int>(strnlen(slot, size)));
}

void CopySlot(char* slot, std::size_t size, const CString& text)
{
    WipeMemory(slot, size);
    std::memcpy(slot, text.GetString(), std::min<std::size_t>(size - 1, static_cast<std::size_t>(text.GetLength())));
}

wxStaticText* Static(wxWindow* parent, int id, const wxString& text)
{
    return new wxStaticText(parent, id, text);
}

}

// ---- change password ---------------------------------------------------

CPasswordUpdateDlg::CPasswordUpdateDlg(wxWindow* parent) : CXDialog(IDD_PASSWORD_UPDATE, parent) {}

CPasswordUpdateDlg::~CPasswordUpdateDlg()
{
    WipeString(m_strNew);
    WipeString(m_strConfirm);
    WipeString(m_strOld);
}

void CPasswordUpdateDlg::BuildTemplate()
{
    SetTitle(IdText(29307));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, 29306, IDC_PW_OLD, ZAV_PASSWORD_MAX_CHARS, true);
    AddLabelledEdit(this, grid, 29304, IDC_PW_NEW, ZAV_PASSWORD_MAX_CHARS, true);
    AddLabelledEdit(this, grid, 29305, IDC_PW_CONFIRM, ZAV_PASSWORD_MAX_CHARS, true);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

void CPasswordUpdateDlg::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PW_NEW, m_strNew);
    DDX_Text(pDX, IDC_PW_CONFIRM, m_strConfirm);
    DDX_Text(pDX, IDC_PW_OLD, m_strOld);
}

void CPasswordUpdateDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CWxEditControl newEdit(dynamic_cast<wxTextCtrl*>(FindWindow(IDC_PW_NEW)));
    CWxEditControl oldEdit(dynamic_cast<wxTextCtrl*>(FindWindow(IDC_PW_OLD)));
    if (m_strOld.Compare(m_strNew.GetString()) == 0 && m_strOld.GetLength() == m_strNew.GetLength()) {
        CTMVError::MessageBoxA(CTMVString(IDS_SAME_PASSWORD, 1).GetString(), IDS_ERROR_CAPTION,
                               MB_OK | MB_ICONWARNING | MB_TASKMODAL, 1);
        newEdit.SetSel(0, -1);
        newEdit.SetFocus();
        return;
    }
    IPasswordServer* server = ServerOf(m_holder);
    if (!ValidatePassword(server, m_strNew, m_strConfirm, &newEdit, m_holder.m_strName.GetString(), -1))
        return;
    const long status = server ? server->UpdateUserPassword(m_holder.m_strName.GetString(), m_strOld.GetString(),
                                                           m_strNew.GetString())
                               : -9;
    if (status == 0) {
        EndDialog(IDOK);
        return;
    }
    if (status == -263) {
        oldEdit.SetSel(0, -1);
        oldEdit.SetFocus();
    }
    CTMVError::KVErrorBox(static_cast<int>(status), -1, nullptr, nullptr);
}

// ---- password status ---------------------------------------------------

CPasswordStatus::CPasswordStatus(wxWindow* parent) : CXDialog(IDD_PASSWORD_STATUS, parent) {}

int CPasswordStatus::DoModal()
{
    const int countdown = ReadPasswordCountdown();
    int days = 0, noExpiry = 0;
    IPasswordServer* server = ServerOf(m_holder);
    const long status =
        server ? server->GetDaysToPasswordExpiration(m_holder.m_strName.GetString(), &days, &noExpiry) : -9;
    switch (DecidePasswordStatus(status, days, noExpiry, countdown)) {
    case PasswordStatusDecision::ShowError:
        CTMVError::KVErrorBox(static_cast<int>(status), -1, nullptr, nullptr);
        return -1;
    case PasswordStatusDecision::Silent:
        return -1;
    case PasswordStatusDecision::Show:
        break;
    }
    return CXDialog::DoModal();
}

void CPasswordStatus::BuildTemplate()
{
    SetTitle(IdText(29308));
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* message = Static(this, IDC_PW_MESSAGE, wxString());
    message->Wrap(360);
    message->SetMinSize(wxSize(360, 48));
    all->Add(message, 0, wxEXPAND | wxALL, 10);
    all->Add(new wxButton(this, IDC_PW_CHANGE_NOW, IdText(29302)), 0, wxLEFT, 10);
    all->Add(new wxCheckBox(this, IDC_PW_COUNTDOWN, IdText(29303)), 0, wxALL, 10);
    all->Add(OkCancelRow(this, false), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangePasswordNow(); }, IDC_PW_CHANGE_NOW);
}

bool CPasswordStatus::RefreshMessage()
{
    CString text;
    bool hide = false;
    const int r = PasswordStatusText(ServerOf(m_holder), m_holder.m_strName.GetString(), text, hide);
    if (r < 0)
        return false;
    if (r > 0)
        if (auto* message = dynamic_cast<wxStaticText*>(FindWindow(IDC_PW_MESSAGE))) {
            message->SetLabel(WxText(text));
            message->Wrap(360);
        }
    if (wxWindow* change = FindWindow(IDC_PW_CHANGE_NOW))
        change->Show(!hide);
    Layout();
    return true;
}

BOOL CPasswordStatus::OnInitDialog()
{
    CXDialog::OnInitDialog();
    if (!RefreshMessage()) {
        m_bCountdown = 1;
        UpdateData(FALSE);
        return FALSE;
    }
    m_bCountdown = ReadPasswordCountdown();
    UpdateData(FALSE);
    return TRUE;
}

void CPasswordStatus::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_PW_COUNTDOWN, m_bCountdown);
}

void CPasswordStatus::OnChangePasswordNow()
{
    CPasswordUpdateDlg change(this);
    change.SetHolder(&m_holder);
    if (change.DoModal() == IDOK)
        RefreshMessage();
}

void CPasswordStatus::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    WritePasswordCountdown(m_bCountdown);
    EndDialog(IDOK);
}

// ---- server registration -----------------------------------------------

DlgRegisterNewServer::DlgRegisterNewServer(wxWindow* parent) : CXDialog(IDD_REGISTER_SERVER, parent) {}

DlgRegisterNewServer::DlgRegisterNewServer(const char* name, wxWindow* parent)
    : CXDialog(IDD_REGISTER_SERVER, parent), m_strName(name ? name : ""), m_strFormerName(name ? name : "")
{
    for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER))
        if (e.name.Compare(m_strName.GetString()) == 0) {
            m_strAddress = e.address;
            m_strProtocol = ShownProtocolFromSequence(e.protocol);
        }
}

void DlgRegisterNewServer::BuildTemplate()
{
    SetTitle(IdText(29317));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, 29318, IDC_REG_NAME, ZAV_SERVER_NAME_MAX, false);
    grid->Add(Static(this, wxID_ANY, IdText(29319)), 0, wxALIGN_CENTER_VERTICAL);
    auto* combo = new CKPXComboBox(this, IDC_REG_PROTOCOL);
    int count = 0;
    const char* const* names = ShownProtocolNames(&count);
    for (int i = 0; i < count; ++i)
        combo->AddStringPlus(static_cast<DWORD_PTR>(i), names[i], 0);
    grid->Add(combo, 1, wxEXPAND);
    AddLabelledEdit(this, grid, 29320, IDC_REG_ADDRESS, 255, false);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

BOOL DlgRegisterNewServer::OnInitDialog()
{
    CXDialog::OnInitDialog();
    if (auto* combo = dynamic_cast<wxComboBox*>(FindWindow(IDC_REG_PROTOCOL))) {
        const int at = combo->FindString(WxText(m_strProtocol), true);
        combo->SetSelection(at >= 0 ? at : 0);
    }
    return TRUE;
}

void DlgRegisterNewServer::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REG_NAME, m_strName);
    DDX_Text(pDX, IDC_REG_ADDRESS, m_strAddress);
    if (pDX->m_bSaveAndValidate)
        DDX_CBString(pDX, IDC_REG_PROTOCOL, m_strProtocol);
}

void DlgRegisterNewServer::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_strName.Trim();
    SaveServerResult result =
        SaveServerEntry(m_strFormerName.GetString(), m_strName.GetString(), m_strAddress.GetString(),
                        m_strProtocol.GetString(), false);
    if (result == SaveServerResult::NameTaken) {
        const CString question = FormatStringId(IDS_NAME_TAKEN, {m_strName});
        if (CTMVError::MessageBoxA(question.GetString(), IDS_CONFIRM_CAPTION, MB_YESNO | MB_ICONWARNING, 1) != IDYES)
            return;
        result = SaveServerEntry(m_strFormerName.GetString(), m_strName.GetString(), m_strAddress.GetString(),
                                 m_strProtocol.GetString(), true);
    }
    if (result == SaveServerResult::InvalidName) {
        ErrorBox(IDS_BAD_SERVER_NAME);
        if (wxWindow* name = FindWindow(IDC_REG_NAME))
            name->SetFocus();
        return;
    }
    EndDialog(IDOK);
}

// ---- server selection --------------------------------------------------

CDlgServerSelection::CDlgServerSelection(int machineOnly, wxWindow* parent)
    : CXDialog(IDD_SERVER_SELECTION, parent)
{
    if (machineOnly)
        m_bDefaultFound = LoadDefaultServer(HKEY_LOCAL_MACHINE, m_strDefaultAddress, m_strDefaultProtocol);
    else
        GetDefaultSettings();
}

int CDlgServerSelection::GetDefaultSettings()
{
    CheckAndCopyCurrentUserSettings();
    m_bDefaultFound = LoadDefaultServer(HKEY_CURRENT_USER, m_strDefaultAddress, m_strDefaultProtocol);
    return m_bDefaultFound;
}

void CDlgServerSelection::BuildTemplate()
{
    SetTitle(IdText(29310));
    m_pList = new CKPXListCtrl(this, IDC_SERVER_LIST, wxDefaultPosition, wxSize(420, 180));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, int> commands[] = {{IDC_SERVER_NEW, 29311},         {IDC_SERVER_MODIFY, 29314},
                                            {IDC_SERVER_DELETE, 29312},      {IDC_SERVER_SET_DEFAULT, 29313},
                                            {IDC_SERVER_CLEAR_DEFAULT, 29315}, {IDC_SERVER_ALL_USERS, 29316}};
    for (const auto& [id, text] : commands) {
        buttons->Add(new wxButton(this, id, IdText(text)), 0, wxEXPAND | wxBOTTOM, 4);
        Bind(wxEVT_BUTTON, [this, cmd = id](wxCommandEvent&) { OnCommand(cmd); }, id);
    }
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pList, 1, wxEXPAND | wxRIGHT, 8);
    top->Add(buttons, 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
}

BOOL CDlgServerSelection::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->AddColumn(28040u, 115, 0);
    m_pList->AddColumn(28041u, 60, 0);
    m_pList->AddColumn(28042u, 90, 0);
    m_pList->AddColumn("Default", 15, 0);
    m_pList->ResizeLastColumnToFit();
    RefreshListControl();
    if (wxWindow* all = FindWindow(IDC_SERVER_ALL_USERS))
        all->Enable(MachineServerListWritable());
    return TRUE;
}

void CDlgServerSelection::RefreshListControl()
{
    if (!m_pList)
        return;
    m_pList->ResetContent();
    for (const ServerEntry& e : RefreshServerEntries())
        m_pList->AddRow(0, 0, 4, e.name.GetString(), ShownProtocolFromSequence(e.protocol).GetString(),
                        e.address.GetString(), e.isDefault ? "Yes" : "");
    if (m_pList->GetItemCount() > 0)
        m_pList->SetCurSel(0);
}

void CDlgServerSelection::OnOK()
{
    const int row = m_pList ? m_pList->GetCurSel() : -1;
    if (row < 0) {
        ErrorBox(IDS_NO_SERVER_SELECTED);
        return;
    }
    CString protocol;
    m_pList->GetItemText(row, 0, m_strName);
    m_pList->GetItemText(row, 1, protocol);
    m_pList->GetItemText(row, 2, m_strAddress);
    m_strProtocol = ProtocolSequenceFromShown(protocol);
    EndDialog(IDOK);
}

void CDlgServerSelection::OnCommand(int id)
{
    const int row = m_pList->GetCurSel();
    CString name;
    if (row >= 0)
        m_pList->GetItemText(row, 0, name);
    switch (id) {
    case IDC_SERVER_NEW: {
        DlgRegisterNewServer dialog(this);
        if (dialog.DoModal() == IDOK) {
            StampModifiedTime(HKEY_CURRENT_USER);
            RefreshListControl();
        }
        break;
    }
    case IDC_SERVER_MODIFY: {
        if (row < 0) {
            ErrorBox(IDS_NO_SERVER_SELECTED);
            break;
        }
        DlgRegisterNewServer dialog(name.GetString(), this);
        if (dialog.DoModal() == IDOK) {
            StampModifiedTime(HKEY_CURRENT_USER);
            RefreshListControl();
        }
        break;
    }
    case IDC_SERVER_DELETE:
        if (row < 0)
            break;
        if (CTMVError::MessageBoxA(CTMVString(IDS_CONFIRM_DELETE, 1).GetString(), IDS_CONFIRM_CAPTION,
                                   MB_YESNO | MB_ICONWARNING, 1) == IDYES) {
            DeleteServerEntry(name.GetString());
            StampModifiedTime(HKEY_CURRENT_USER);
            m_pList->DeleteItem(row);
        }
        break;
    case IDC_SERVER_SET_DEFAULT:
        if (row < 0)
            break;
        SetDefaultServer(name.GetString());
        StampModifiedTime(HKEY_CURRENT_USER);
        RefreshListControl();
        if (row < m_pList->GetItemCount())
            m_pList->SetCurSel(row);
        break;
    case IDC_SERVER_CLEAR_DEFAULT:
        ClearDefaultServer();
        StampModifiedTime(HKEY_CURRENT_USER);
        RefreshListControl();
        break;
    case IDC_SERVER_ALL_USERS: {
        struct Confirm : CXDialog {
            using CXDialog::CXDialog;
            void BuildTemplate() override
            {
                SetTitle(IdText(29321));
                auto* all = new wxBoxSizer(wxVERTICAL);
                auto* text = new wxStaticText(this, wxID_ANY, IdText(29322));
                text->Wrap(320);
                all->Add(text, 0, wxALL, 10);
                all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
                SetSizer(all);
            }
        } question(IDD_CONFIRM_ALL_USERS, this);
        if (question.DoModal() == IDOK && !SaveServersForAllUsers())
            ErrorBox(IDS_ALL_USERS_FAILED);
        break;
    }
    default:
        break;
    }
}

// ---- language ----------------------------------------------------------

CLanguageSelectionDlg::CLanguageSelectionDlg(wxWindow* parent) : CXDialog(IDD_LANGUAGE, parent) {}

void CLanguageSelectionDlg::BuildTemplate()
{
    SetTitle(IdText(29330));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxRadioButton(this, IDC_LANG_WINDOWS, IdText(29331), wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP), 0, wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxRadioButton(this, IDC_LANG_CHOSEN, IdText(29332)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new CKPXComboBox(this, IDC_LANG_COMBO), 1);
    all->Add(row, 0, wxEXPAND | wxALL, 6);
    all->Add(new wxCheckBox(this, IDC_LANG_DONT_ASK, IdText(29333)), 0, wxALL, 6);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxALL, 6);
    SetSizer(all);
}

BOOL CLanguageSelectionDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    auto* combo = dynamic_cast<CKPXComboBox*>(FindWindow(IDC_LANG_COMBO));
    int count = 0;
    const LanguageChoice* choices = LanguageChoices(&count);
    for (int i = 0; i < count; ++i)
        combo->AddStringPlus(choices[i].lcid, choices[i].name, i == 0);
    dynamic_cast<wxRadioButton*>(FindWindow(IDC_LANG_WINDOWS))->SetValue(true);
    dynamic_cast<wxCheckBox*>(FindWindow(IDC_LANG_DONT_ASK))->SetValue(false);
    return TRUE;
}

void CLanguageSelectionDlg::OnOK()
{
    m_nModel = dynamic_cast<wxRadioButton*>(FindWindow(IDC_LANG_CHOSEN))->GetValue() ? 1 : 0;
    m_bDontAsk = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LANG_DONT_ASK))->GetValue() ? 1 : 0;
    auto* combo = dynamic_cast<CKPXComboBox*>(FindWindow(IDC_LANG_COMBO));
    const long data = combo->GetCurData();
    m_dwLcid = data < 0 ? 0 : static_cast<DWORD>(data);
    EndDialog(IDOK);
}

namespace {
LanguageDialogOutcome RunLanguageDialog()
{
    CLanguageSelectionDlg dialog(nullptr);
    LanguageDialogOutcome outcome;
    outcome.result = dialog.DoModal();
    outcome.model = dialog.m_nModel;
    outcome.lcid = dialog.m_dwLcid;
    outcome.dontAsk = dialog.m_bDontAsk;
    return outcome;
}
}

int CorvelaVoiceLanguageSelectionDlg(int*, int* lcid, int* result, int)
{
    try {
        DWORD chosen = lcid ? static_cast<DWORD>(*lcid) : 0;
        const int r = SelectLanguage(RunLanguageDialog, &chosen);
        if (lcid)
            *lcid = static_cast<int>(chosen);
        if (result)
            *result = r;
        return 0;
    } catch (...) {
        return -314;
    }
}

int PerformLanguageOperations(uint32_t* lcid)
{
    unsigned long language = 0;
    const int haveSwitch = ParseCommandLineLanguageArguments(&language);
    return PerformLanguageOperationsFor(haveSwitch, static_cast<DWORD>(language), RunningProgramFile(),
                                        RunLanguageDialog, lcid);
}

// ---- database failure --------------------------------------------------

CDBFailureInfoDlg::CDBFailureInfoDlg(const _DBErrorBlock* error, const _DBInfoBlock* info, wxWindow* parent)
    : CXDialog(IDD_DB_FAILURE_INFO, parent), m_pError(error), m_pInfo(info)
{
}

void CDBFailureInfoDlg::BuildTemplate()
{
    SetTitle(IdText(29343));
    _DBErrorBlock none{};
    _DBInfoBlock noInfo{};
    const _DBErrorBlock& e = m_pError ? *m_pError : none;
    const _DBInfoBlock& i = m_pInfo ? *m_pInfo : noInfo;
    const CString mapping = SlotText(i.szMappingName, sizeof i.szMappingName);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(Static(this, IDC_DB_SERVER, WxText(FormatStringId(29344, {SlotText(i.szServerName, sizeof i.szServerName)}))),
             0, wxALL, 4);
    all->Add(Static(this, IDC_DB_MAPPING, mapping.IsEmpty() ? IdText(29346) : WxText(FormatStringId(29345, {mapping}))),
             0, wxALL, 4);
    all->Add(Static(this, IDC_DB_ERROR, WxText(FormatStringId(29347, {NumberText(e.nDBError), NumberText(e.nSeverity),
                                                                       NumberText(e.nOSError)}))),
             0, wxALL, 4);
    all->Add(new wxTextCtrl(this, IDC_DB_ERROR_TEXT, WxText(SlotText(e.szDBErrorText, sizeof e.szDBErrorText)),
                            wxDefaultPosition, wxSize(380, 60), wxTE_MULTILINE | wxTE_READONLY),
             0, wxEXPAND | wxALL, 4);
    all->Add(Static(this, IDC_DB_MESSAGE, WxText(FormatStringId(29348, {NumberText(e.nMessage), NumberText(e.nState),
                                                                         NumberText(e.nMessageSeverity)}))),
             0, wxALL, 4);
    all->Add(new wxTextCtrl(this, IDC_DB_MESSAGE_TEXT, WxText(SlotText(e.szMessageText, sizeof e.szMessageText)),
                            wxDefaultPosition, wxSize(380, 60), wxTE_MULTILINE | wxTE_READONLY),
             0, wxEXPAND | wxALL, 4);
    all->Add(OkCancelRow(this, false), 0, wxEXPAND | wxALL, 6);
    SetSizer(all);
}

CDBPoolFailureDlg::CDBPoolFailureDlg(const _DBErrorBlock* error, const _DBInfoBlock* info, wxWindow* parent)
    : CXDialog(IDD_DB_POOL_FAILURE, parent), m_pError(error), m_pInfo(info)
{
}

void CDBPoolFailureDlg::BuildTemplate()
{
    SetTitle(IdText(29340));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(Static(this, wxID_ANY, IdText(29341)), 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, IDC_DB_MORE_INFO, IdText(29342)), 0, wxRIGHT, 4);
    row->Add(OkCancelRow(this, false), 1, wxEXPAND);
    all->Add(row, 0, wxEXPAND | wxALL, 10);
    SetSizer(all);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CDBFailureInfoDlg info(m_pError, m_pInfo, this);
        info.DoModal();
    }, IDC_DB_MORE_INFO);
}

int CorvelaVoiceDBPoolFailureDlg(_DBErrorBlock* error, _DBInfoBlock* info)
{
    try {
        CDBPoolFailureDlg dialog(error, info, nullptr);
        dialog.DoModal();
        return 0;
    } catch (...) {
        return -314;
    }
}

// ---- SQL server identification -----------------------------------------

CIdentifySQLServerDlg::CIdentifySQLServerDlg(_SQLIdentityInformation* identity, DWORD flags, wxWindow* parent)
    : CXDialog(IDD_IDENTIFY_SQL_SERVER, parent), m_pIdentity(identity), m_dwFlags(flags)
{
    if (m_pIdentity) {
        m_strServer = SlotText(m_pIdentity->szServerName, sizeof m_pIdentity->szServerName);
        m_strLogin = SlotText(m_pIdentity->szLogin, sizeof m_pIdentity->szLogin);
        m_strPassword = SlotText(m_pIdentity->szPassword, sizeof m_pIdentity->szPassword);
    }
}

CIdentifySQLServerDlg::~CIdentifySQLServerDlg()
{
    WipeString(m_strPassword);
}

void CIdentifySQLServerDlg::BuildTemplate()
{
    SetTitle(IdText(29350));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, 29351, IDC_SQL_SERVER, 30, false);
    AddLabelledEdit(this, grid, 29352, IDC_SQL_LOGIN, 30, false)->Enable(!(m_dwFlags & 1u));
    AddLabelledEdit(this, grid, 29353, IDC_SQL_PASSWORD, 30, true);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

void CIdentifySQLServerDlg::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SQL_SERVER, m_strServer);
    DDX_Text(pDX, IDC_SQL_LOGIN, m_strLogin);
    DDX_Text(pDX, IDC_SQL_PASSWORD, m_strPassword);
}

void CIdentifySQLServerDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_pIdentity) {
        CopySlot(m_pIdentity->szServerName, sizeof m_pIdentity->szServerName, m_strServer);
        CopySlot(m_pIdentity->szLogin, sizeof m_pIdentity->szLogin, m_strLogin);
        CopySlot(m_pIdentity->szPassword, sizeof m_pIdentity->szPassword, m_strPassword);
    }
    EndDialog(IDOK);
}

int CorvelaVoiceIdentifySQLServerDlg(_SQLIdentityInformation* identity, int* result, DWORD flags)
{
    try {
        CIdentifySQLServerDlg dialog(identity, flags, nullptr);
        const int r = dialog.DoModal();
        if (result)
            *result = r;
        return 0;
    } catch (...) {
        return -314;
    }
}

// ---- service password --------------------------------------------------

CServiceAppPasswordDlg::CServiceAppPasswordDlg(wxWindow* parent) : CXDialog(IDD_SERVICE_PASSWORD, parent) {}

void CServiceAppPasswordDlg::BuildTemplate()
{
    SetTitle(IdText(29355));
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* warning = Static(this, wxID_ANY, IdText(29356));
    warning->Wrap(320);
    all->Add(warning, 0, wxALL, 10);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, 29357, IDC_SERVICE_PASSWORD, 30, true);
    all->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxALL, 10);
    SetSizer(all);
}

void CServiceAppPasswordDlg::OnOK()
{
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_SERVICE_PASSWORD));
    CString entry = edit ? TextFromWx(edit->GetValue()) : CString();
    m_bMatched = CheckServiceAppPassword(entry.GetString());
    WipeString(entry);
    if (edit)
        edit->Clear();
    if (!m_bMatched) {
        ErrorBox(ServiceAppPasswordConfigured() ? IDS_INVALID_SERVICE_PASSWORD : IDS_NO_SERVICE_PASSWORD);
        return;
    }
    EndDialog(IDOK);
}

int CorvelaVoiceServiceAppPasswordDlg(int* result)
{
    try {
        int r = IDCANCEL;
        for (;;) {
            CServiceAppPasswordDlg dialog(nullptr);
            r = dialog.DoModal();
            if (r != IDOK || dialog.Matched())
                break;
        }
        if (result)
            *result = r;
        return 0;
    } catch (...) {
        return -314;
    }
}

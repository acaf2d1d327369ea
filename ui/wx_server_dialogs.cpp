// The server-selection and registration dialogs: thin windows over the
// server lists in the registry.
#include "ui/wx_server_dialogs.h"

#include "common/registry.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/message_box.h"
#include "ui/password_wipe.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_text.h"
#include "ui/server_selection.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

namespace {

// Lets the user pick, register, change, delete and publish the server entries kept in the
// registry. The selection dialog fills its list from RefreshServerEntries, and its OnCommand opens
// the registration dialog or calls a registry helper, then brings the list up to date. The
// registration dialog saves the entry itself and answers with IDOK, upon which the selection
// dialog stamps the modified time. Entries hold a protocol sequence while the controls show a
// protocol name, so the value is converted on its way in and out.
constexpr int IDS_NO_SERVER_SELECTED = 28044;
constexpr int IDS_CONFIRM_DELETE = 28188;
constexpr int IDS_CONFIRM_CAPTION = 25200;
constexpr int IDS_NAME_TAKEN = 29323;
constexpr int IDS_BAD_SERVER_NAME = 29324;
constexpr int IDS_ALL_USERS_FAILED = 29325;

int ErrorBox(int textId)
{
    return CTMVError::MessageBoxA(CTMVString(textId, 1).GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
}

wxStaticText* Static(wxWindow* parent, int id, const wxString& text)
{
    return new wxStaticText(parent, id, text);
}

}

// ---- server registration -----------------------------------------------

DlgRegisterNewServer::DlgRegisterNewServer(wxWindow* parent) : CXDialog(IDD_REGISTER_SERVER, parent) {}

// The name is kept twice: m_strName takes the user's edits, while m_strFormerName stays as it was
// on opening, so that OnOK can hand SaveServerEntry both sides of a rename.
DlgRegisterNewServer::DlgRegisterNewServer(const char* name, wxWindow* parent)
    : CXDialog(IDD_REGISTER_SERVER, parent), m_strName(name ? name : ""), m_strFormerName(name ? name : "")
{
    // Just the current user's list is searched. A name that is not in it leaves address and
    // protocol empty.
    for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER))
        if (e.name.Compare(m_strName.GetString()) == 0) {
            m_strAddress = e.address;
            // Converted to the shown name because OnInitDialog looks it up among the combo box
            // texts.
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
        // DoDataExchange touches the combo box only when saving, so its first choice is made here.
        // The lookup is case-sensitive, and a protocol that is not listed, as for a new server,
        // falls back to the first entry.
        const int at = combo->FindString(WxText(m_strProtocol), true);
        combo->SetSelection(at >= 0 ? at : 0);
    }
    return TRUE;
}

void DlgRegisterNewServer::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    // The name becomes a settings key and the address a connection's
    // target: a character the code page cannot hold is refused, never kept
    // as "?".
    DDX_TextStoredAsTyped(pDX, IDC_REG_NAME, m_strName);
    DDX_TextStoredAsTyped(pDX, IDC_REG_ADDRESS, m_strAddress);
    if (pDX->m_bSaveAndValidate)
        DDX_CBString(pDX, IDC_REG_PROTOCOL, m_strProtocol);
}

void DlgRegisterNewServer::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Trimmed ahead of both save attempts, so that they and the question in between use the same
    // name.
    m_strName.Trim();
    // The last argument is false on the first attempt, so a name already in use comes back as
    // NameTaken instead of being replaced. Only after Yes is the same call repeated with true; any
    // other answer leaves the dialog open with the typed values.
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
    // Tested after both attempts, since either can return it. The dialog stays open with the focus
    // on the name.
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
    // The flag decides only where the default address and protocol come from; the list itself is
    // filled by RefreshServerEntries in both cases. With machineOnly set, the current user's
    // settings are not prepared here.
    if (machineOnly)
        m_bDefaultFound = LoadFromRegistry(HKEY_LOCAL_MACHINE, m_strDefaultAddress, m_strDefaultProtocol);
    else
        GetDefaultSettings();
}

int CDlgServerSelection::GetDefaultSettings()
{
    // Must precede the load, which reads the same current-user settings that this call may fill.
    CheckAndCopyCurrentUserSettings();
    m_bDefaultFound = LoadFromRegistry(HKEY_CURRENT_USER, m_strDefaultAddress, m_strDefaultProtocol);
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
        // Each button id gets its own handler. The id is copied into cmd because a C++17 lambda
        // cannot capture a structured binding by its name.
        Bind(wxEVT_BUTTON, [this, cmd = id](wxCommandEvent&) { OnCommand(cmd); }, id);
    }
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pList, 1, wxEXPAND | wxRIGHT, 8);
    top->Add(buttons, 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 10);
    all->Add(OkCancelRow(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    // Activating a row, by double click or Enter, does the same as selecting it and pressing OK.
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
}

BOOL CDlgServerSelection::OnInitDialog()
{
    CXDialog::OnInitDialog();
    // The column order is a contract: RefreshListControl writes name, protocol, address and
    // default mark in this order, and OnOK and OnCommand read them back by number.
    m_pList->AddColumn(28040u, 115, 0);
    m_pList->AddColumn(28041u, 60, 0);
    m_pList->AddColumn(28042u, 90, 0);
    m_pList->AddColumn("Default", 15, 0);
    m_pList->ResizeLastColumnToFit();
    RefreshListControl();
    // Publishing for all users writes the machine-wide list, so the button is enabled only when
    // that list is writable.
    if (wxWindow* all = FindWindow(IDC_SERVER_ALL_USERS))
        all->Enable(MachineServerListWritable());
    return TRUE;
}

void CDlgServerSelection::RefreshListControl()
{
    // This method is public and the list exists only after BuildTemplate, so an earlier call does
    // nothing.
    if (!m_pList)
        return;
    m_pList->ResetContent();
    // The 4 is the number of column texts that follow. The temporary from
    // ShownProtocolFromSequence lives until the call ends, so its pointer stays valid for AddRow.
    for (const ServerEntry& e : RefreshServerEntries())
        m_pList->AddRow(0, 0, 4, e.name.GetString(), ShownProtocolFromSequence(e.protocol).GetString(),
                        e.address.GetString(), e.isDefault ? "Yes" : "");
    // Every reload moves the selection to the first row; a caller that wants another row must
    // select it again afterwards.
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
    // The list shows the protocol's display name, but callers get the sequence, so it is converted
    // back.
    m_strProtocol = ProtocolSequenceFromShown(protocol);
    EndDialog(IDOK);
}

void CDlgServerSelection::OnCommand(int id)
{
    // Row and name are read before a command changes the list. Without a selection the row is -1
    // and the name stays empty, so commands that need an entry test the row first.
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
            // The one row is taken out instead of reloading, which leaves the remaining rows in
            // place.
            m_pList->DeleteItem(row);
        }
        break;
    case IDC_SERVER_SET_DEFAULT:
        if (row < 0)
            break;
        SetDefaultServer(name.GetString());
        StampModifiedTime(HKEY_CURRENT_USER);
        RefreshListControl();
        // The reload selected row 0, so the user's row is restored. The list may have come back
        // shorter: with row 2 and only two entries left, row 0 stays selected.
        if (row < m_pList->GetItemCount())
            m_pList->SetCurSel(row);
        break;
    case IDC_SERVER_CLEAR_DEFAULT:
        ClearDefaultServer();
        StampModifiedTime(HKEY_CURRENT_USER);
        RefreshListControl();
        break;
    case IDC_SERVER_ALL_USERS: {
        // The confirmation needs only a text and two buttons, so it is a local type that inherits
        // CXDialog's constructors.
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
        // The short circuit matters: the list is published only after OK, and a cancel shows no
        // error.
        if (question.DoModal() == IDOK && !SaveServersForAllUsers())
            ErrorBox(IDS_ALL_USERS_FAILED);
        break;
    }
    default:
        break;
    }
}

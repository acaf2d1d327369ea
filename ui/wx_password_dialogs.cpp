// The password-status and change-password dialogs: thin windows over the
// password decisions; the server is reached through the holder's
// connection.
#include "ui/wx_password_dialogs.h"

#include "common/registry.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/message_box.h"
#include "ui/password_wipe.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_text.h"
#include "ui/password_rules.h"
#include "ui/wx_edit_control.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Lets a user change a password, and shows a notice about its expiry with a button that leads to
// the change. The status dialog asks the server before it opens and may not open at all; its
// message is then made by RefreshMessage, once at the start and again after a successful change.
// Both dialogs take the connection and the user name from their holder, which must therefore be
// set before DoModal.
constexpr int IDS_SAME_PASSWORD = 26032;

// Asked afresh at each use and may give null: the change and the expiry query turn that into
// status -9, while RefreshMessage hands it on to PasswordStatusText.
IPasswordServer* ServerOf(const CConnectionHolder& holder)
{
    return ResolvePasswordServer(holder.m_pRpc);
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
    // A refused change leaves the dialog open with its texts, so they are wiped here, when the
    // dialog goes, whichever way it was closed.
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
    // Runs before the server is looked up, so an unchanged password never reaches it. Two empty
    // fields count as the same password too and stop here.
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
    // Without a server the status is -9, which passes both tests below and ends in the error box
    // with the dialog still open.
    const long status = server ? server->UpdateUserPassword(m_holder.m_strName.GetString(), m_strOld.GetString(),
                                                           m_strNew.GetString())
                               : -9;
    if (status == 0) {
        EndDialog(IDOK);
        return;
    }
    // For this status the old password is selected for retyping before the error box appears;
    // other failures leave the focus alone.
    if (status == -263) {
        oldEdit.SetSel(0, -1);
        oldEdit.SetFocus();
    }
    CTMVError::KVErrorBox(static_cast<int>(status), -1, nullptr, nullptr);
}

// ---- password status ---------------------------------------------------

CPasswordStatus::CPasswordStatus(wxWindow* parent) : CXDialog(IDD_PASSWORD_STATUS, parent) {}

// Decides whether there is anything to show before the window is run. With no server the decision
// gets status -9 and zero for both days and noExpiry. A result of -1 means that no dialog was
// shown, with or without an error box.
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
    // Empty for now: RefreshMessage fills it once the dialog is being initialised.
    auto* message = Static(this, IDC_PW_MESSAGE, wxString());
    message->Wrap(360);
    // The width is fixed, the height follows the wrapped text.
    message->SetMinSize(wxSize(360, -1));
    all->Add(message, 0, wxEXPAND | wxALL, 10);
    all->Add(new wxButton(this, IDC_PW_CHANGE_NOW, IdText(29302)), 0, wxLEFT, 10);
    all->Add(new wxCheckBox(this, IDC_PW_COUNTDOWN, IdText(29303)), 0, wxALL, 10);
    all->Add(OkCancelRow(this, false), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangePasswordNow(); }, IDC_PW_CHANGE_NOW);
}

// A negative result changes nothing and gives false. Zero keeps the present message but still
// updates the button and the layout; a positive one also puts in the new text.
bool CPasswordStatus::RefreshMessage()
{
    CString text;
    bool hide = false;
    const int r = PasswordStatusText(ServerOf(m_holder), m_holder.m_strName.GetString(), text, hide);
    if (r < 0)
        return false;
    if (r > 0)
        if (auto* message = dynamic_cast<wxStaticText*>(FindWindow(IDC_PW_MESSAGE))) {
            // The new label arrives unwrapped, so it is wrapped again, and the remembered best
            // size is dropped so that Fit measures the new height.
            message->SetLabel(WxText(text));
            message->Wrap(360);
            message->InvalidateBestSize();
        }
    if (wxWindow* change = FindWindow(IDC_PW_CHANGE_NOW))
        change->Show(!hide);
    // The window grows with the text, so that its last line is never cut.
    Fit();
    // Places the controls again even when Fit leaves the window size as it was, for example after
    // the button was hidden.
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
    // The stored choice must be in the member before UpdateData(FALSE) copies it to the check box.
    m_bCountdown = ReadPasswordCountdown();
    UpdateData(FALSE);
    // Enter takes the notice (OK), not Change Password Now, the first
    // control.
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(IDOK))) {
        ok->SetDefault();
        ok->SetFocus();
        // FALSE tells the caller that the focus has been set here and must not be moved to the
        // first control.
        return FALSE;
    }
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
    // The change runs on this dialog's connection and user name. IDOK comes back only after the
    // server returned 0, so the notice is made anew just then.
    change.SetHolder(&m_holder);
    if (change.DoModal() == IDOK)
        RefreshMessage();
}

void CPasswordStatus::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The choice is stored on OK alone; ticking the box and cancelling leaves the stored value as
    // it was.
    WritePasswordCountdown(m_bCountdown);
    EndDialog(IDOK);
}

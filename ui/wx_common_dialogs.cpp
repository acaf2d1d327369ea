// The common client dialogs: language choice, database-pool failure, SQL
// server identification and the service password, and the exported
// functions that run them.
#include "ui/wx_common_dialogs.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "ui/password_wipe.h"
#include "ui/service_password.h"
#include "ui/wx_dialog_parts.h"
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

// CServiceAppPasswordDlg::OnOK shows this text when a password is configured but the entry does
// not match it, and the next one when none is configured.
constexpr int IDS_INVALID_SERVICE_PASSWORD = 25225;
constexpr int IDS_NO_SERVICE_PASSWORD = 29358;

int ErrorBox(int textId)
{
    // The temporary CTMVString lives until the whole call returns, so its text stays valid while
    // the box is open.
    return CTMVError::MessageBoxA(CTMVString(textId, 1).GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
}

// Reads a fixed-size slot that may lack a terminator. The length stops at the slot's end, so a
// 21-byte slot without a zero byte gives 21 characters and nothing beyond it is read.
CString SlotText(const char* slot, std::size_t size)
{
    return CString(slot, static_cast<int>(strnlen(slot, size)));
}

void CopySlot(char* slot, std::size_t size, const CString& text)
{
    // The whole slot is wiped first so that no tail of a longer old value, such as a password,
    // survives behind a shorter new one.
    WipeMemory(slot, size);
    // At most size - 1 bytes are copied, so a 31-byte slot takes 30 and longer text is cut. No
    // terminator is written here; the slot relies on the wipe above for it.
    std::memcpy(slot, text.GetString(), std::min<std::size_t>(size - 1, static_cast<std::size_t>(text.GetLength())));
}

wxStaticText* Static(wxWindow* parent, int id, const wxString& text)
{
    return new wxStaticText(parent, id, text);
}

}

// ---- language ----------------------------------------------------------

CLanguageSelectionDlg::CLanguageSelectionDlg(wxWindow* parent) : CXDialog(IDD_LANGUAGE, parent) {}

void CLanguageSelectionDlg::BuildTemplate()
{
    SetTitle(IdText(29330));
    auto* all = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts the radio group and the second button, made without it, joins the group.
    // Inserting another radio button between them would change which ones exclude each other.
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
    // The base class runs first, and the lookups below need the controls from BuildTemplate to
    // exist. They use the pointers without a null check, so each id must belong to a control of
    // exactly the expected type.
    CXDialog::OnInitDialog();
    auto* combo = dynamic_cast<CKPXComboBox*>(FindWindow(IDC_LANG_COMBO));
    int count = 0;
    const LanguageChoice* choices = LanguageChoices(&count);
    // The last argument is true for the first choice only.
    for (int i = 0; i < count; ++i)
        combo->AddStringPlus(choices[i].lcid, choices[i].name, i == 0);
    dynamic_cast<wxRadioButton*>(FindWindow(IDC_LANG_WINDOWS))->SetValue(true);
    dynamic_cast<wxCheckBox*>(FindWindow(IDC_LANG_DONT_ASK))->SetValue(false);
    return TRUE;
}

void CLanguageSelectionDlg::OnOK()
{
    // The results are taken from the controls here and nowhere else, so after a cancel the public
    // fields still hold their zero defaults.
    m_nModel = dynamic_cast<wxRadioButton*>(FindWindow(IDC_LANG_CHOSEN))->GetValue() ? 1 : 0;
    m_bDontAsk = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LANG_DONT_ASK))->GetValue() ? 1 : 0;
    auto* combo = dynamic_cast<CKPXComboBox*>(FindWindow(IDC_LANG_COMBO));
    const long data = combo->GetCurData();
    // A negative value becomes 0 instead of wrapping to a huge unsigned number: -1 gives 0, while
    // 1033 passes through unchanged.
    m_dwLcid = data < 0 ? 0 : static_cast<DWORD>(data);
    EndDialog(IDOK);
}

namespace {
// Passed as a function to SelectLanguage and PerformLanguageOperationsFor, so they can ask the
// user without knowing the dialog class. The fields are copied whatever the result was, so the
// receiver has to look at the result first.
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

// The return value tells only whether the call ran: 0, or -314 after any exception, which must not
// leave this exported function. The user's answer goes to *result. Both pointers may be null, and
// a null lcid starts the selection from 0. The outputs are written after the selection has
// finished, so an exception leaves them unchanged.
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
    // Stays 0 unless the parser stores a language. It is an unsigned long because the parser takes
    // a pointer to that type, and it is narrowed to DWORD for the call below.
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
    // An empty mapping name selects a separate text without a placeholder value, instead of
    // formatting an empty name into 29345.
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
    // The details open as a child of this dialog and run modally inside the click, so both
    // borrowed blocks are still in use here. The caller must keep them alive until the outer
    // DoModal returns.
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
    // The caller's values become the starting texts. With a null identity the fields start empty,
    // and OnOK has nowhere to store what was typed.
    if (m_pIdentity) {
        m_strServer = SlotText(m_pIdentity->szServerName, sizeof m_pIdentity->szServerName);
        m_strLogin = SlotText(m_pIdentity->szLogin, sizeof m_pIdentity->szLogin);
        m_strPassword = SlotText(m_pIdentity->szPassword, sizeof m_pIdentity->szPassword);
    }
}

CIdentifySQLServerDlg::~CIdentifySQLServerDlg()
{
    // The dialog's copy of the password is wiped on every way out, cancel and exceptions after
    // construction included.
    WipeString(m_strPassword);
}

void CIdentifySQLServerDlg::BuildTemplate()
{
    SetTitle(IdText(29350));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    AddLabelledEdit(this, grid, 29351, IDC_SQL_SERVER, 30, false);
    // Bit 0 of the flags locks the login field: flags 1 or 3 disable it, 0 or 2 leave it editable.
    // Its starting text is still exchanged and written back.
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
    // The three texts go to the database server as typed.
    DDX_TextStoredAsTyped(pDX, IDC_SQL_SERVER, m_strServer);
    DDX_TextStoredAsTyped(pDX, IDC_SQL_LOGIN, m_strLogin);
    DDX_TextStoredAsTyped(pDX, IDC_SQL_PASSWORD, m_strPassword);
}

void CIdentifySQLServerDlg::OnOK()
{
    // When the exchange fails, the dialog stays open and the caller's block is untouched. A cancel
    // does not come through here, so it leaves the block as it was too.
    if (!UpdateData(TRUE))
        return;
    if (m_pIdentity) {
        CopySlot(m_pIdentity->szServerName, sizeof m_pIdentity->szServerName, m_strServer);
        CopySlot(m_pIdentity->szLogin, sizeof m_pIdentity->szLogin, m_strLogin);
        CopySlot(m_pIdentity->szPassword, sizeof m_pIdentity->szPassword, m_strPassword);
    }
    EndDialog(IDOK);
}

// Returns 0 when the dialog ran, whichever button closed it, and -314 after an exception. The
// caller must check *result for IDOK before using the block, since a cancel leaves the old values
// there.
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
    // The warning is wrapped before the sizer measures it; otherwise one long line would set the
    // dialog's width.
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
    // The plain entry is wiped and the field cleared as soon as the check is done, before the
    // error box can keep the dialog waiting. A wrong entry must therefore be typed again in full.
    WipeString(entry);
    if (edit)
        edit->Clear();
    if (!m_bMatched) {
        ErrorBox(ServiceAppPasswordConfigured() ? IDS_INVALID_SERVICE_PASSWORD : IDS_NO_SERVICE_PASSWORD);
        // Returning without EndDialog keeps the dialog open for another try.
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
            // OnOK closes with IDOK only after a match, so normally one pass is enough. The loop
            // asks again with a new dialog only if IDOK came back without a match.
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

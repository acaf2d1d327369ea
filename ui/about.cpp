// The About box: filled from the program's version data, the server and the
// user's settings.
#include "ui/about.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/version_info.h"
#include "common/vocab.h"
#include "ui/language_dialog.h"
#include "ui/password_rules.h"
#include "ui/wx_password_dialogs.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

namespace {
// Shows program, server and system details in a dialog whose labels start empty and are found
// again by control id when there is text for them. BuildTemplate creates the controls and binds
// the two action buttons; OnInitDialog then fills them. The password line has its own refresh, run
// at opening and again after a password change, which works through the connection in m_holder.
// The countdown choice travels from the stored setting through m_bCountdown to the check box, and
// back to the setting only on OK.
constexpr int IDS_ABOUT_TITLE = 29334;
constexpr int IDS_VERSION_LINE = 29335;
constexpr int IDS_SERVER_VERSION = 29336;
constexpr int IDS_RESET_LANGUAGE = 29337;
constexpr int IDS_CHANGE_NOW = 29302;
constexpr int IDS_COUNTDOWN = 29303;
constexpr int STATUS_NO_MODULE_NAME = -223;
// The width the password line is wrapped to; its height follows its lines.
constexpr int kPasswordLineWidth = 360;

// An id with no window, or with a window that is not a static text, is passed over, since the cast
// then gives null.
void SetStatic(wxWindow* dialog, int id, const CString& text)
{
    if (auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(id)))
        label->SetLabel(WxText(text));
}
}

CZAVAboutDlg::CZAVAboutDlg(int appIndex, wxWindow* parent) : CXDialog(IDD_ABOUT, parent), m_nAppIndex(appIndex) {}

// A null block keeps the one already held. OnInitDialog reads the block once, so it must be set
// before the box opens.
void CZAVAboutDlg::SetOSDataBlock(const OSDataBlock* block)
{
    if (block)
        m_osBlock = *block;
}

void CZAVAboutDlg::BuildTemplate()
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, IDC_ABOUT_VERSION, wxString()), 0, wxEXPAND | wxALL, 4);
    all->Add(new wxStaticText(this, IDC_ABOUT_COPYRIGHT, wxString()), 0, wxEXPAND | wxALL, 4);
    auto* server = new wxBoxSizer(wxHORIZONTAL);
    server->Add(new wxStaticText(this, wxID_ANY, IdText(IDS_SERVER_VERSION)), 0, wxRIGHT, 4);
    server->Add(new wxStaticText(this, IDC_ABOUT_SERVER_VERSION, wxString()), 1);
    all->Add(server, 0, wxEXPAND | wxALL, 4);
    all->Add(new wxStaticText(this, IDC_ABOUT_OS, wxString()), 0, wxEXPAND | wxALL, 4);
    auto* password = new wxStaticText(this, IDC_ABOUT_PASSWORD_TEXT, wxString());
    // The -1 leaves the height free, so the line can become taller as its text wraps.
    password->SetMinSize(wxSize(kPasswordLineWidth, -1));
    all->Add(password, 0, wxEXPAND | wxALL, 4);
    all->Add(new wxButton(this, IDC_ABOUT_CHANGE_PASSWORD, IdText(IDS_CHANGE_NOW)), 0, wxALL, 4);
    all->Add(new wxCheckBox(this, IDC_ABOUT_COUNTDOWN, IdText(IDS_COUNTDOWN)), 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, IDC_ABOUT_RESET_LANGUAGE, IdText(IDS_RESET_LANGUAGE)), 0, wxRIGHT, 4);
    row->Add(OkCancelRow(this, false), 1, wxEXPAND);
    all->Add(row, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    // The password dialog is given this box's own holder, so both use the same connection. The
    // line is rebuilt only after OK, because any other result means no change to show.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CPasswordUpdateDlg change(this);
        change.SetHolder(&m_holder);
        if (change.DoModal() == IDOK)
            RefreshPasswordLine();
    }, IDC_ABOUT_CHANGE_PASSWORD);
    // This runs at the click and does not wait for the box's OK, unlike the countdown choice.
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ResetLanguageSelections(); }, IDC_ABOUT_RESET_LANGUAGE);
}

// The change button needs both flags, so a false `show` hides it whatever `showChange` says.
// Controls that do not exist are skipped.
void CZAVAboutDlg::ShowPasswordControls(bool show, bool showChange)
{
    for (int id : {IDC_ABOUT_PASSWORD_TEXT, IDC_ABOUT_COUNTDOWN})
        if (wxWindow* w = FindWindow(id))
            w->Show(show);
    if (wxWindow* w = FindWindow(IDC_ABOUT_CHANGE_PASSWORD))
        w->Show(show && showChange);
}

// The sign of the status decides what shows: zero hides the password controls, a positive value
// shows the text, and a negative one leaves the controls as they were.
void CZAVAboutDlg::RefreshPasswordLine()
{
    IPasswordServer* server = ResolvePasswordServer(m_holder.m_pRpc);
    // Without a server or a token there is no status to ask for, so the controls are hidden and
    // the method ends before the query.
    if (!server || server->GetToken() == 0) {
        ShowPasswordControls(false, false);
        Layout();
        return;
    }
    CString text;
    bool hideChange = false;
    const int r = PasswordStatusText(server, m_holder.m_strName.GetString(), text, hideChange);
    if (r == 0)
        ShowPasswordControls(false, false);
    else if (r > 0) {
        if (auto* line = dynamic_cast<wxStaticText*>(FindWindow(IDC_ABOUT_PASSWORD_TEXT))) {
            // Wrapped, so that the whole text shows within the line's width.
            line->SetLabel(WxText(text));
            // Wrap puts line breaks into the label itself, so the full text has to be set again
            // before each wrap.
            line->Wrap(kPasswordLineWidth);
            // Drops the remembered size, so that the Fit below measures the wrapped lines.
            line->InvalidateBestSize();
        }
        ShowPasswordControls(true, !hideChange);
    }
    // The box grows or shrinks with the text, so that no line is cut.
    Fit();
    Layout();
}

// The steps build on each other: the version data needs the program's file name, and the labels
// need the version data. A failure in either shows an error box and returns with the box still
// open and the later fields unfilled.
BOOL CZAVAboutDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    const std::string program = RunningProgramFile();
    if (program.empty() || program.size() > 255) {
        CTMVError::KVErrorBox(STATUS_NO_MODULE_NAME, -1, nullptr, nullptr);
        return TRUE;
    }
    _KPXFileVersionInfoRecord version{};
    int error = 0;
    const int status = GetKPXFileVersionInfo(program.c_str(), &version, &error);
    if (status != 0) {
        // The status's text ends with "Error is ": the box names the error.
        CTMVError::KVErrorBox(status, "%s", VersionErrorText(error).GetString());
        return TRUE;
    }
    SetTitle(WxText(FormatStringId(IDS_ABOUT_TITLE, {CString(GetAppTitlesString(m_nAppIndex))})));
    SetStatic(this, IDC_ABOUT_VERSION,
              FormatStringId(IDS_VERSION_LINE, {CString(GetFullAppNamesString(m_nAppIndex)), CString(version.version)}));
    SetStatic(this, IDC_ABOUT_COPYRIGHT, CString(version.copyright));
    RefreshPasswordLine();
    // With no server, or when the query returns a nonzero status, the server's version label stays
    // empty. The text is cut to 128 characters.
    if (IPasswordServer* server = ResolvePasswordServer(m_holder.m_pRpc)) {
        CString text;
        if (server->GetServerVersionData(text) == 0)
            SetStatic(this, IDC_ABOUT_SERVER_VERSION, text.Left(128));
    }
    // The setting must be in the member before UpdateData(FALSE) copies members to controls, or
    // the check box would show the old value.
    m_bCountdown = ReadPasswordCountdown();
    UpdateData(FALSE);
    CString os;
    GetOSString(m_osBlock, os);
    SetStatic(this, IDC_ABOUT_OS, os);
    // A second Fit is needed because the server and system texts were set after the one in
    // RefreshPasswordLine.
    Fit();
    return TRUE;
}

void CZAVAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    // The exchange is left out while the check box does not exist, and m_bCountdown then keeps its
    // value.
    if (FindWindow(IDC_ABOUT_COUNTDOWN))
        DDX_Check(pDX, IDC_ABOUT_COUNTDOWN, m_bCountdown);
}

void CZAVAboutDlg::OnOK()
{
    // This brings the check box's state into m_bCountdown; if the exchange fails, the box stays
    // open and nothing is stored.
    if (!UpdateData(TRUE))
        return;
    WritePasswordCountdown(m_bCountdown);
    EndDialog(IDOK);
}

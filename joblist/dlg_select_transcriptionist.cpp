// The transcriptionist chooser's window.
#include "joblist/dlg_select_transcriptionist.h"

#include "common/tmv_error.h"
#include "joblist/job_edit_decision.h"
#include "joblist/quillet_sites.h"
#include "joblist/transcriptionist_search.h"
#include "joblist/job_dialog_buttons.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstring>

namespace {

// Each list line carries the index of its record in m_rows as item data, and the search, the
// online check and OK reach records through that index, whatever order the lines are sorted in. A
// search empties the list and m_rows before it fills both again. The online check changes only the
// fourth column of the lines already listed. OK copies the user id and site of the selected record
// to the public members, which the caller reads once the dialog has ended.
constexpr int kPleaseSelect = -141;

}  // namespace

CDlgSelectTranscriptionist::CDlgSelectTranscriptionist(wxWindow* parent, CDBPool* pool, CServerRpcConnection* rpc,
                                                       const _SiteFixedRecord* userSite)
    : CXDialog(IDD_SELECT_TRANSCRIPTIONIST, parent), m_pPool(pool), m_pRpc(rpc)
{
    // The site is copied, so the caller's record need not outlive the constructor. m_haveUserSite
    // tells a given site from the zeroed one.
    std::memset(&m_userSite, 0, sizeof m_userSite);
    if (userSite) {
        m_userSite = *userSite;
        m_haveUserSite = true;
    }
}

CDlgSelectTranscriptionist::~CDlgSelectTranscriptionist() { FreeRows(); }

// The lines go before the records because their item data are indexes into m_rows. The list
// pointer is null until BuildTemplate has run, and the destructor comes through here too, hence
// the test.
void CDlgSelectTranscriptionist::FreeRows()
{
    if (m_pList) m_pList->DeleteAllItems();
    m_rows.clear();
}

void CDlgSelectTranscriptionist::BuildTemplate()
{
    SetTitle("Which Transcriptionist?");
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Site:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pSite = new CKPXComboBox(this, IDC_ST_SITE);
    m_pSite->SetMinSize(wxSize(240, -1));
    grid->Add(m_pSite, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Voice Login:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, IDC_ST_VOICE_LOGIN), 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Client Login:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, IDC_ST_CLIENT_LOGIN), 1, wxEXPAND);
    all->Add(grid, 0, wxEXPAND | wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, IDC_ST_SEARCH, "&Search"), 0, wxRIGHT, 8);
    row->Add(new wxCheckBox(this, IDC_ST_EXACT, "E&xact match only"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(new wxButton(this, IDC_ST_ONLINE, "Online?"));
    all->Add(row, 0, wxLEFT | wxRIGHT, 8);
    m_pList = new CKPXListCtrl(this, IDC_ST_LIST, wxDefaultPosition, wxSize(340, 200),
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    all->Add(m_pList, 1, wxEXPAND | wxALL, 8);
    all->Add(JobDialogButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_ST_SEARCH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOnline(); }, IDC_ST_ONLINE);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        // The second argument repeats the third one given to AddColumn in OnInitDialog: 25 for
        // column 0 and 0 for the others.
        m_pList->SortItemsByColumn(e.GetColumn(), e.GetColumn() == 0 ? 25 : 0);
    });
}

BOOL CDlgSelectTranscriptionist::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->AddColumn(UINT(25252), 60, 25);
    m_pList->AddColumn(UINT(25253), 100, 0);
    m_pList->AddColumn(UINT(25254), 100, 0);
    m_pList->AddColumn(UINT(25255), 50, 0);
    // Without a user's site the combo gets no entries and no selection. A search then runs with
    // siteSelected false, and the online check passes an empty site text.
    if (m_haveUserSite) AddSiteComboEntries(m_pSite, LoadSiteComboEntries(m_userSite, m_pPool));
    if (m_pSite->GetCount() > 0) m_pSite->SetSelection(0);
    return TRUE;
}

void CDlgSelectTranscriptionist::DoDataExchange(CDataExchange* pDX)
{
    // The logins are sent as search terms: a character the code page cannot
    // hold is refused rather than searched for as "?".
    DDX_TextStoredAsTyped(pDX, IDC_ST_VOICE_LOGIN, m_strVoiceLogin);
    DDX_TextStoredAsTyped(pDX, IDC_ST_CLIENT_LOGIN, m_strClientLogin);
    DDX_Check(pDX, IDC_ST_EXACT, m_bExact);
}

void CDlgSelectTranscriptionist::OnSearch()
{
    // The old rows go before the input is checked, so a refused login also leaves the list empty.
    FreeRows();
    if (!UpdateData(TRUE)) return;
    // A longer login is refused with the length message, not cut.
    if (auto* login = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_ST_VOICE_LOGIN))) {
        CWxEditControl edit(login);
        if (!ValidateTextLength(m_strVoiceLogin, TRANSCRIPTIONIST_LOGIN_CHARS, &edit)) return;
    }
    TranscriptionistSearch s;
    // Whether a site is chosen travels as a flag of its own, so the search need not read a meaning
    // into some site number.
    s.siteSelected = m_pSite->GetSelection() != wxNOT_FOUND;
    if (s.siteSelected) s.site = int32_t(m_pSite->GetCurData());
    s.voiceLogin = m_strVoiceLogin;
    s.clientLogin = m_strClientLogin;
    s.exact = m_bExact;
    // A failed search leaves the list empty, without a message.
    if (!SearchTranscriptionists(m_pPool, s, m_rows)) m_rows.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const _VoiceUserBioFixedRecord& r = m_rows[i];
        // The item data is the record's index, which stays with the line when a column click sorts
        // the list. The "?" fills the fourth column until the online check has an answer for the
        // line.
        m_pList->AddRow(LIST_ITEM_DATA(i), 0, 4, r.UserId, r.LastName, r.FirstName, "?");
    }
}

void CDlgSelectTranscriptionist::OnOnline()
{
    wxBusyCursor wait;
    const CString site =
        m_pSite->GetSelection() != wxNOT_FOUND ? ReadSiteIdText(m_pPool, int32_t(m_pSite->GetCurData())) : CString("");
    // The answers are matched to m_rows by index, not to the lines by position. After a sort the
    // top line may carry index 5 and then takes online[5]. A line whose index lies past the end of
    // the answers keeps its present text.
    const std::vector<CString> online = CheckTranscriptionistsOnline(m_pRpc, site, m_rows);
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        const size_t index = size_t(m_pList->GetItemData(row));
        if (index < online.size()) m_pList->UpdateCol(row, 3, online[index], 0);
    }
}

void CDlgSelectTranscriptionist::OnOK()
{
    if (!UpdateData(TRUE)) return;
    const int row = m_pList->GetCurSel();
    // No selection is turned into an index one past the last record, so the single range test
    // below refuses it as well. With 3 records the index becomes 3, the message appears and the
    // dialog stays open.
    const size_t index = row >= 0 ? size_t(m_pList->GetItemData(row)) : m_rows.size();
    if (index >= m_rows.size()) {
        CTMVError::KVErrorBox(kPleaseSelect, -1, nullptr, nullptr);
        return;
    }
    m_strUserId = m_rows[index].UserId;
    m_lSite = m_rows[index].Site;
    EndDialog(IDOK);
}

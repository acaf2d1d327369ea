// The skipped jobs dialog's window.
#include "joblist/skipped_jobs_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <list>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/tmv_error.h"
#include "dbclient/db_pool.h"
#include "joblist/quillet_app.h"
#include "platform/cstringarray.h"
#include "platform/last_error.h"
#include "platform/shell_verbs.h"
#include "ui/list_export.h"
#include "ui/sonvale_security.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

namespace {
// Runs the window that lists skipped jobs and prints them. ShowSkippedJobsDialog reads the
// logged-on user's site, and the dialog keeps a copy of it. BuildTemplate must have created the
// controls before OnInitDialog adds the columns and OnSearch fills the rows. OnSearch leaves the
// database work and the row texts to the functions of the skipped jobs query. OnPrint exports what
// the list holds at that moment, without searching again.
constexpr int kWidths[] = {50, 50, 50, 150, 800};

// Writes the lines as the list's CSV export stores them (WriteExportFile):
// an earlier print file is replaced, never left torn, and a link planted
// at its name is replaced, not followed.  0, or the Windows code.
DWORD WriteWhole(const CString& path, const std::list<CString>& lines)
{
    // The list control delivers its lines as a std::list, so they are copied in the same order
    // into the vector handed over here.
    return WriteExportFile(path, std::vector<CString>(lines.begin(), lines.end()));
}

// A box naming the file and the system's reason for the failure.
void ReportFailure(const CString& path, DWORD code, const char* what)
{
    CString reason;
    GetOSErrorString(code, reason);
    CString text;
    text.Format("The file '%s' could not be %s: %s", path.GetString(), what, reason.GetString());
    CommonMessageBox(text.GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR);
}
}  // namespace

CSkippedJobsDlg::CSkippedJobsDlg(const SkippedJobsUserSite& site, wxWindow* parent)
    : CXDialog(IDD_SKIPPED_JOBS, parent), m_site(site)
{
}

void CSkippedJobsDlg::BuildTemplate()
{
    SetTitle("Skipped Jobs");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, "User Id"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pUser = new wxTextCtrl(this, IDC_SKIPPED_USER, wxEmptyString, wxDefaultPosition, wxSize(160, -1));
    m_pUser->SetMaxLength(50);
    top->Add(m_pUser, 0, wxRIGHT, 6);
    auto* search = new wxButton(this, IDC_SKIPPED_SEARCH, "&Search");
    // As the default button, Search is what Enter in the user field triggers, rather than OK.
    search->SetDefault();
    top->Add(search, 0, wxRIGHT, 6);
    top->Add(new wxButton(this, IDC_SKIPPED_PRINT, "Print..."), 0, wxRIGHT, 6);
    top->AddStretchSpacer();
    top->Add(new wxButton(this, 1, "OK"), 0);
    m_pCount = new wxStaticText(this, IDC_SKIPPED_COUNT, "Records Matched:");
    m_pList = new CKPXListCtrl(this, IDC_SKIPPED_LIST, wxDefaultPosition, wxSize(760, 300));
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { m_pList->SortItemsByColumn(e.GetColumn(), 0); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_SKIPPED_SEARCH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, IDC_SKIPPED_PRINT);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxEXPAND | wxALL, 10);
    all->Add(m_pCount, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    all->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
}

// The columns have to exist before OnSearch adds rows, and their order is the order of the cells
// that SkippedJobRowTexts returns. kWidths is indexed by heading, so a sixth heading would need a
// sixth width, or the loop would read past the array.
BOOL CSkippedJobsDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->SetOwnerDraw();
    const std::vector<CString> headings = SkippedJobsHeadings();
    for (size_t c = 0; c < headings.size(); ++c) m_pList->AddColumn(headings[c].GetString(), kWidths[c], 0);
    m_pList->ResizeLastColumnToFit();
    return TRUE;
}

// Replaces the earlier result: the list is emptied first, so rows of two searches never mix. The
// visible sites are loaded again on every search.
void CSkippedJobsDlg::OnSearch()
{
    m_pList->ResetContent();
    wxBusyCursor wait;
    CDBPool* pool = GetGlobalPool();
    const CString user(m_pUser->GetValue().utf8_str().data());
    int added = 0;
    bool failed = false;
    // The search returns its complete vector before the first row is added. An empty user field
    // puts no user condition in the select.
    for (const SkippedJobRow& row :
         RunSkippedJobsSearch(pool, user, LoadSkippedJobsVisibleSites(pool, m_site), &failed)) {
        CStringArray texts;
        for (const CString& t : row.texts) texts.Add(t);
        m_pList->AddRow(1, texts, int(row.texts.size()), 0);
        ++added;
    }
    // Rows fetched before a failure stay in the list, and the label marks them: 12 rows and a
    // failure give "Records Matched: 12 (partial/cancelled)".
    m_pCount->SetLabel(WxText(SkippedJobsCountText(added, failed)));
}

// Without a print path this returns "" and shows no box. A failed write shows a box and also
// returns "". A failed "Print" verb shows a box but still returns the path, because the file has
// been written by then.
CString CSkippedJobsDlg::OnPrint()
{
    const CString path = SkippedJobsPrintPath();
    if (path.IsEmpty())
        return path;
    std::list<CString> lines;
    m_pList->ToCSVList(lines);
    if (const DWORD code = WriteWhole(path, lines)) {
        ReportFailure(path, code, "written");
        return CString();
    }
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpVerb = "Print";
    info.lpFile = path.GetString();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteEx(&info)) {
        const DWORD code = GetLastError();
        // A code of 0 would give the box no reason to name, so ERROR_NO_ASSOCIATION stands in for
        // it.
        ReportFailure(path, code ? code : DWORD(ERROR_NO_ASSOCIATION), "printed");
    }
    return path;
}

void ShowSkippedJobsDialog()
{
    // Without an application or security object the defaults stay, uniqueId 0 and visibility 0,
    // and the search is then limited to jobs whose dictator site is 0.
    SkippedJobsUserSite site;
    if (CQuilletApp* app = GetQuilletApp())
        if (const SonvaleSecurity* rights = app->GetSecurityObject()) {
            site.uniqueId = rights->GetSite().UniqueId;
            // The cast keeps the flag between 0 and 255, so it cannot turn negative when widened
            // to int.
            site.visibility = static_cast<unsigned char>(rights->GetSite().VisibilityFlag);
        }
    CSkippedJobsDlg dialog(site, nullptr);
    dialog.DoModal();
}

// The review access dialogs' windows.
#include "joblist/review_access_dlg.h"
#include "joblist/admin_dialog_texts.h"
#include "joblist/site_selection.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <vector>

#include "dbclient/db_pool.h"
#include "joblist/job_list_manager.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_printer.h"

namespace {

// The chooser lives in a function-local static, so it is made at first use and every search dialog
// shares the one set last. It is empty until SetSiteChooser stores one, so callers test it before
// they call it.
CReviewAccessByUserDlg::SiteChooser& Chooser()
{
    static CReviewAccessByUserDlg::SiteChooser chooser;
    return chooser;
}

// The four texts must keep the order in which the OnInitDialog methods add their columns: job id,
// site, user, date. `data` is the same for all rows of a call, so it cannot tell one row from
// another.
void AddRows(CKPXListCtrl* list, const std::vector<ReviewAccessRow>& rows, LIST_ITEM_DATA data)
{
    for (const ReviewAccessRow& r : rows) {
        CString job;
        // Fetch casts the signed database id to unsigned, and "%u" keeps it so: a stored -1 would
        // show as 4294967295.
        job.Format("%u", unsigned(r.jobId));
        list->AddRow(data, 4, job.GetString(), r.site.GetString(), r.user.GetString(), r.date.GetString());
    }
}

void SortOnClick(CKPXListCtrl* list)
{
    // The handler is bound to the list itself and holds its plain pointer, so it goes when the
    // list goes.
    list->Bind(wxEVT_LIST_COL_CLICK, [list](wxListEvent& e) {
        wxBusyCursor wait;
        list->SortItemsByColumn(e.GetColumn(), 0);
    });
}

}  // namespace

// ---- the reviews of given jobs ----------------------------------------------

CReviewAccessDlg::CReviewAccessDlg(const int32_t* jobIds, int count, int32_t reportSite, wxWindow* parent)
    : CXDialog(IDD_REVIEW_ACCESS, parent), m_pJobIds(jobIds), m_nCount(jobIds ? count : 0), m_nReportSite(reportSite)
{
}

// Creates the controls that OnInitDialog uses without a null test, so it has to run first.
void CReviewAccessDlg::BuildTemplate()
{
    SetTitle("Review Access");
    m_pList = new CKPXListCtrl(this, IDC_REVIEW_LIST, wxDefaultPosition, wxSize(360, 220));
    SortOnClick(m_pList);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_REVIEW_PRINT, "&Print"), 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, 1, "OK"), 0);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, IDC_REVIEW_PRINT);
    auto* all = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the list all extra height when the dialog grows, while the button row
    // keeps its own.
    all->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
}

BOOL CReviewAccessDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    wxBusyCursor wait;
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_JOB_ID), 50, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_USER_SITE), 60, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_USER_ID), 75, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_DATE_REVIEWED), 140, 0);
    // The caller's array is read here and not copied earlier, so it must live until the dialog has
    // been initialised. The constructor turns a null pointer into a count of 0, which gives an
    // empty range.
    const std::vector<int32_t> ids(m_pJobIds, m_pJobIds + m_nCount);
    AddRows(m_pList, LoadJobReviews(GetGlobalPool(), ids, m_nReportSite), 0);
    // The rows are loaded only once, so the button's state is settled here. OnPrint itself does
    // not test for an empty list.
    if (wxWindow* print = FindWindow(IDC_REVIEW_PRINT))
        print->Enable(m_pList->GetItemCount() > 0);
    return TRUE;
}

void CReviewAccessDlg::OnPrint()
{
    CPrinterObject printer;
    printer.OutputListControl(m_pList);
    printer.ExecutePrint("NoName");
}

// ---- the search ------------------------------------------------------------

CReviewAccessByUserDlg::SiteChooser CReviewAccessByUserDlg::SetSiteChooser(SiteChooser chooser)
{
    // The old chooser is saved before it is overwritten, so that a caller can put it back later.
    // Setting an empty one makes dialogs opened afterwards disable "...", and OnChooseSites
    // returns at once in one already open.
    SiteChooser previous = Chooser();
    Chooser() = std::move(chooser);
    return previous;
}

// The selection starts empty, so a search made before any choice is limited by the report's site
// alone.
CReviewAccessByUserDlg::CReviewAccessByUserDlg(int32_t reportSite, wxWindow* parent)
    : CXDialog(IDD_REVIEW_ACCESS_BY_USER, parent), m_nReportSite(reportSite)
{
}

void CReviewAccessByUserDlg::BuildTemplate()
{
    SetTitle("Review Access By User & Site");
    // The grid fills row by row in the order of the Add calls, so label, field and button must be
    // added in threes.
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "User"), 0, wxALIGN_CENTER_VERTICAL);
    m_pUser = new wxTextCtrl(this, IDC_REVIEW_USER, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_pUser, 0, wxEXPAND);
    auto* search = new wxButton(this, IDC_REVIEW_SEARCH, "&Search");
    search->SetDefault();
    grid->Add(search, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Sites"), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only because it shows site names and codes, which cannot be parsed back into ids. The
    // ids themselves are kept in m_strSiteSelection.
    m_pSites = new wxTextCtrl(this, IDC_REVIEW_SITES, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                              wxTE_READONLY);
    grid->Add(m_pSites, 0, wxEXPAND);
    auto* choose = new wxButton(this, IDC_REVIEW_CHOOSE_SITES, "...", wxDefaultPosition, wxSize(40, -1));
    grid->Add(choose, 0);
    m_pList = new CKPXListCtrl(this, IDC_REVIEW_LIST, wxDefaultPosition, wxSize(420, 240));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_REVIEW_SEARCH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseSites(); }, IDC_REVIEW_CHOOSE_SITES);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, 1, "OK"), 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 10);
    all->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
}

BOOL CReviewAccessByUserDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->SetOwnerDraw();
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_JOB_ID), 50, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_SITE), 70, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_USER), 100, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_DATE_TIME), 150, 0);
    m_pList->ResizeLastColumnToFit();
    // Tested once, when the dialog opens; OnChooseSites tests again because the shared chooser can
    // change meanwhile.
    if (wxWindow* choose = FindWindow(IDC_REVIEW_CHOOSE_SITES))
        choose->Enable(static_cast<bool>(Chooser()));
    ShowSiteText();
    return TRUE;
}

void CReviewAccessByUserDlg::ShowSiteText()
{
    // The chooser's display text: "<All sites>" for none; an id without a
    // site row is left out of the text and kept in the selection.
    m_pSites->ChangeValue(wxString::FromUTF8(FormatSiteSelectionText(GetGlobalPool(), m_strSiteSelection).GetString()));
}

void CReviewAccessByUserDlg::OnChooseSites()
{
    if (!Chooser())
        return;
    // The chooser works on a copy, so whatever it wrote before returning false is dropped and the
    // earlier selection stays.
    CString selection = m_strSiteSelection;
    if (!Chooser()(this, m_nReportSite, selection))
        return;
    m_strSiteSelection = selection;
    // Only the site text is refreshed. The rows of the last search stay in the list until OnSearch
    // runs again.
    ShowSiteText();
}

void CReviewAccessByUserDlg::OnSearch()
{
    // Emptied before the query, so rows of two searches never mix and a search without a match
    // leaves an empty list.
    m_pList->ResetContent();
    wxBusyCursor wait;
    const CString user(m_pUser->GetValue().utf8_str().data());
    AddRows(m_pList, SearchReviews(GetGlobalPool(), user, m_strSiteSelection, m_nReportSite), 1);
}

// The dialog points into `jobIds` without copying it. That holds because DoModal returns only
// after the dialog has ended, while the caller's vector is still there.
void ShowReviewAccessDialog(const std::vector<int32_t>& jobIds, int32_t reportSite, wxWindow* parent)
{
    CReviewAccessDlg dialog(jobIds.data(), int(jobIds.size()), reportSite, parent);
    dialog.DoModal();
}

void ShowReviewAccessByUserDialog(int32_t reportSite, wxWindow* parent)
{
    CReviewAccessByUserDlg dialog(reportSite, parent);
    dialog.DoModal();
}

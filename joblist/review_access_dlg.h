// The review access dialogs: CReviewAccessDlg lists the reviews of the jobs
// selected in a job list and prints them; CReviewAccessByUserDlg searches
// the reviews of a user, of a set of sites, or of both.  Both are limited
// to what the site of the job list's report may see; the selects are
// review_access_query's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "joblist/review_access_query.h"
#include "ui/wx_dialog.h"

class CKPXListCtrl;
class wxTextCtrl;

enum : int {
    IDD_REVIEW_ACCESS = 150,
    IDD_REVIEW_ACCESS_BY_USER = 254,
    IDC_REVIEW_LIST = 1085,
    IDC_REVIEW_PRINT = 1103,
    IDC_REVIEW_USER = 1053,
    IDC_REVIEW_SEARCH = 1153,
    IDC_REVIEW_SITES = 1157,
    IDC_REVIEW_CHOOSE_SITES = 1228,
};

class CReviewAccessDlg : public CXDialog {
public:
    // The job ids stay the caller's; `reportSite` is the P_Site of the job
    // list's report.
    CReviewAccessDlg(const int32_t* jobIds, int count, int32_t reportSite, wxWindow* parent);
    CKPXListCtrl* GetList() const { return m_pList; }
    void OnPrint();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    const int32_t* m_pJobIds;
    int m_nCount;
    int32_t m_nReportSite;
    CKPXListCtrl* m_pList = nullptr;
};

class CReviewAccessByUserDlg : public CXDialog {
public:
    CReviewAccessByUserDlg(int32_t reportSite, wxWindow* parent);
    CKPXListCtrl* GetList() const { return m_pList; }

    // The site chooser of "...": given the report's site and the selection
    // text, true with a new selection on OK.  Without one the button is
    // disabled.
    using SiteChooser = std::function<bool(wxWindow* owner, int32_t governingSite, CString& selection)>;
    static SiteChooser SetSiteChooser(SiteChooser chooser);

    void OnSearch();
    void OnChooseSites();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    void ShowSiteText();

    int32_t m_nReportSite;
    CString m_strSiteSelection;
    CKPXListCtrl* m_pList = nullptr;
    wxTextCtrl* m_pUser = nullptr;
    wxTextCtrl* m_pSites = nullptr;
};

// The job list view's commands: the reviews of the selected jobs, and the
// search, both for the report's site.
void ShowReviewAccessDialog(const std::vector<int32_t>& jobIds, int32_t reportSite, wxWindow* parent);
void ShowReviewAccessByUserDialog(int32_t reportSite, wxWindow* parent);

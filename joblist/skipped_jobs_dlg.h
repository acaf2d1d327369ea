// CSkippedJobsDlg: searches the skipped-job audit entries of one user or of
// all, limited to the jobs of the sites the logged-on user's site may see,
// shows "Records Matched: %d", and prints the list: a CSV file under the
// user's application data handed to the desktop's "Print" verb.
#pragma once

#include "joblist/skipped_jobs_query.h"
#include "ui/wx_dialog.h"

class CKPXListCtrl;
class wxStaticText;
class wxTextCtrl;

enum : int {
    IDD_SKIPPED_JOBS = 142,
    IDC_SKIPPED_SEARCH = 1053,
    IDC_SKIPPED_COUNT = 1059,
    IDC_SKIPPED_LIST = 1085,
    IDC_SKIPPED_PRINT = 1103,
    IDC_SKIPPED_USER = 1156,
};

class CSkippedJobsDlg : public CXDialog {
public:
    explicit CSkippedJobsDlg(const SkippedJobsUserSite& site, wxWindow* parent = nullptr);

    CKPXListCtrl* GetList() const { return m_pList; }
    void OnSearch();
    // Writes the print file and hands it to the "Print" verb; the file's
    // path, or "" when nothing was written.  Failures are not reported.
    CString OnPrint();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    SkippedJobsUserSite m_site;
    CKPXListCtrl* m_pList = nullptr;
    wxStaticText* m_pCount = nullptr;
    wxTextCtrl* m_pUser = nullptr;
};

// The job list view's "Show Skipped Jobs..." command: the dialog for the
// logged-on user's site, modal, without a parent.
void ShowSkippedJobsDialog();

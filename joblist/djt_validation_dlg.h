// CDJTValidationDlg: the jobs waiting for DJT validation at the sites the
// logged-on user may see; Clear takes the selected jobs out of the
// automatic validation, Refresh lists the queue again.  The select and the
// removal are djt_validation_query's.
#pragma once

#include <cstdint>
#include <vector>

#include "joblist/djt_validation_query.h"
#include "ui/wx_dialog.h"

class CKPXListCtrl;

enum : int {
    IDD_DJT_VALIDATION = 154,
    IDC_DJT_REFRESH = 1084,
    IDC_DJT_LIST = 1089,
    IDC_DJT_CLEAR = 1090,
};

class CDJTValidationDlg : public CXDialog {
public:
    CDJTValidationDlg(int32_t userSite, int visibility, wxWindow* parent = nullptr);
    CKPXListCtrl* GetList() const { return m_pList; }
    void OnClear();
    void OnRefresh();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    void Fill();

    int32_t m_nUserSite;
    int m_nVisibility;
    // The rows listed; a list row's item data is its index here, so that
    // Clear removes exactly the row shown (sorting moves the item data).
    std::vector<DJTValidationRow> m_rows;
    CKPXListCtrl* m_pList = nullptr;
};

// The job list view's "Show DJT Validation Status" command: the dialog for
// the logged-on user's site, modal, without a parent.
void ShowDJTValidationDialog();

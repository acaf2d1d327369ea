// CAdminGroupsDlg (template 155 "Administrative Groups"): the privilege list
// of a report, one row per administrative group with its Execute, Modify,
// View and Delete rights; New, Modify and Delete change the caller's list
// at once (the list keeps the changes also after Cancel).  Some group must
// always keep the Modify right.  Edit mode 2 shows the list only.
#pragma once

#include "joblist/report_privilege_list.h"
#include "ui/wx_dialog.h"

class CKPXListCtrl;

constexpr UINT IDD_ADMIN_GROUPS = 155;
constexpr int IDC_GROUP_NEW = 1028;
constexpr int IDC_GROUP_MODIFY = 1029;
constexpr int IDC_GROUP_DELETE = 1030;
constexpr int IDC_GROUP_LIST = 1089;

class CAdminGroupsDlg : public CXDialog {
public:
    // `list` is the report sheet's list (not owned); `reportSite` the site
    // of the report being edited, whose groups New offers.
    CAdminGroupsDlg(ReportPrivilegeList* list, int editMode, int32_t reportSite, wxWindow* parent);

    void OnNew();
    void OnModify();
    void OnDelete();
    CKPXListCtrl* GetList() const { return m_pList; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Shows box 177 when no entry holds Modify.
    bool CheckValid();
    void AddEntryRow(const _ReportPrivilegeItem& item);
    void RewriteRow(int row, const _ReportPrivilegeItem& item);
    void UpdateButtons();
    int RunPrivileges(int mode, _ReportPrivilegeItem* item);

    ReportPrivilegeList* m_pEntries;
    int m_nEditMode;
    int32_t m_nReportSite;
    CKPXListCtrl* m_pList = nullptr;
};

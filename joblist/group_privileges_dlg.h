// CGroupPrivilegesDlg (template 156 "Privileges"): one entry of a report's
// privilege list: the group (chosen from the groups not yet listed when the
// entry is new, fixed otherwise) and its four rights.  Mode 0 new, 1
// modify, 2 view only (only Cancel closes it).
#pragma once

#include "joblist/report_privilege_list.h"
#include "ui/wx_dialog.h"

#include <vector>

class CKPXComboBox;
class wxCheckBox;

constexpr UINT IDD_GROUP_PRIVILEGES = 156;
constexpr int IDC_PRIV_GROUP = 1092;
constexpr int IDC_PRIV_DELETE = 1030;
constexpr int IDC_PRIV_EXECUTE = 1093;
constexpr int IDC_PRIV_MODIFY = 1029;
constexpr int IDC_PRIV_VIEW = 1050;

class CGroupPrivilegesDlg : public CXDialog {
public:
    // `listed` is the groups dialog's list (mode 0 leaves its groups out);
    // `reportSite` the report's site, whose groups mode 0 offers.
    CGroupPrivilegesDlg(int mode, _ReportPrivilegeItem* item, const ReportPrivilegeList* listed, int32_t reportSite,
                        wxWindow* parent);

    CKPXComboBox* GetGroups() const { return m_pGroups; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_nMode;
    _ReportPrivilegeItem* m_pItem;
    const ReportPrivilegeList* m_pListed;
    int32_t m_nReportSite;
    std::vector<GroupChoice> m_choices;  // by combo index
    CKPXComboBox* m_pGroups = nullptr;
    wxCheckBox* m_checks[4] = {};  // Execute, Modify, View, Delete
};

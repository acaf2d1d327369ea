// CNewReportMainPage: the report sheet's "Main" page: name, statuses,
// maximum jobs, sort column and order, and the "&Groups..." button.  Its
// apply step is the sheet's save.
#pragma once

#include "ui/wx_property_sheet.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxButton;

constexpr UINT IDD_REPORT_MAIN = 280;
constexpr int IDC_REPORT_NAME = 1000;
constexpr int IDC_REPORT_MAX_JOBS = 1086;
constexpr int IDC_REPORT_SORT = 1067;
constexpr int IDC_REPORT_ASCENDING = 1068;
constexpr int IDC_REPORT_DESCENDING = 1069;
constexpr int IDC_REPORT_GROUPS = 1091;

class CNewReportMainPage : public CXPropertyPage {
public:
    CNewReportMainPage();

    BOOL OnKillActive() override;
    BOOL OnApply() override;
    // A click on the status box of `bit`.
    void OnStatusClicked(int32_t bit);
    void OnGroups();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void UpdateStatusChecks();

    wxTextCtrl* m_pName = nullptr;
    wxCheckBox* m_pChecks[8] = {};
    wxChoice* m_pSort = nullptr;
    wxRadioButton* m_pAscending = nullptr;
    wxRadioButton* m_pDescending = nullptr;
    wxButton* m_pGroups = nullptr;
    CString m_strName;
    int32_t m_mask = 0;
    int m_nMaxJobs = 0;
    int m_nSortOrder = -1;
};

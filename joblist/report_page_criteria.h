// The report sheet's two search pages: "Users and Dates" (site selections
// through the site chooser, user texts, dates or the run-time prompt
// marker) and "Id Fields" (job id, length, priority, the six id fields, the
// speech-recognition criteria, the accession number and the flags).  Both
// check and write their criteria when the user leaves them.
#pragma once

#include "joblist/report_sheet_rules.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_property_sheet.h"

#include <memory>

class wxTextCtrl;
class wxStaticText;

constexpr UINT IDD_REPORT_USERS_DATES = 281;
constexpr UINT IDD_REPORT_ID_FIELDS = 282;
constexpr int IDC_ID_FLAGS = 1273;
constexpr int IDC_ID_FLAGS_PICK = 1257;
constexpr int IDC_ID_ACCESSION = 1270;

class CNewReportUsersAndDatesPage : public CXPropertyPage {
public:
    CNewReportUsersAndDatesPage();
    BOOL OnKillActive() override;
    // Runs the site chooser for site criterion `index` (0 to 3).
    void PickSites(int index);
    // Runs the date range picker for date criterion `index` (0 to 6, in the
    // page's order from "D/T Dictation Created:" to "Target Time:").
    void PickDateRange(int index);
    wxTextCtrl* SiteEdit(int i) const { return m_pSites[i]; }
    wxTextCtrl* DateEdit(int i) const { return m_pDates[i]; }
    const UsersAndDatesValues& Values() const { return m_values; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    UsersAndDatesValues m_values;
    CString m_siteTexts[4];  // the display texts of the site selections
    wxTextCtrl* m_pSites[4] = {};
    wxTextCtrl* m_pUsers[4] = {};
    wxTextCtrl* m_pDates[7] = {};
};

class CNewReportIdFieldsPage : public CXPropertyPage {
public:
    CNewReportIdFieldsPage();
    BOOL OnKillActive() override;
    void OnFlags();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    bool AccessionEnabled() const;

    IdFieldValues m_values;
    wxTextCtrl* m_pJobId = nullptr;
    wxTextCtrl* m_pLength = nullptr;
    wxTextCtrl* m_pPriority = nullptr;
    wxTextCtrl* m_pFields[6] = {};
    wxTextCtrl* m_pZasState = nullptr;
    wxTextCtrl* m_pZasLength = nullptr;
    wxTextCtrl* m_pAccession = nullptr;
    wxStaticText* m_pAccessionLabel = nullptr;
    wxTextCtrl* m_pFlags = nullptr;
};

// CNewReportSheet: the modal sheet in which a report definition is made,
// changed, viewed or composed as a quick report.  Its four pages (main,
// users and dates, id fields, output) write into the caller's record as the
// user leaves them; OK checks every page that was shown and stores the
// record with its privilege rows in one step.  The sheet has no Apply step.
#pragma once

#include "dbclient/tables.h"
#include "joblist/report_privilege_list.h"
#include "ui/wx_property_sheet.h"

#include <cstdint>

class CDBPool;
class CNewReportMainPage;
class CNewReportUsersAndDatesPage;
class CNewReportIdFieldsPage;
class CNewReportOutputPage;

// What the sheet needs of the program around it.
struct ReportSheetEnvironment {
    CDBPool* pool = nullptr;
    int32_t userGroupId = 0;
    CString userGroupName;
    bool groupsOption = false;     // option 3 "Report Groups"
    bool accessionLookup = false;  // the program looks up accession numbers
};

class CNewReportSheet : public CXPropertySheet {
public:
    CNewReportSheet(_ReportFixedRecord* report, _SiteFixedRecord* site, int mode, const ReportSheetEnvironment& env,
                    wxWindow* parent = nullptr, UINT selectPage = 0);
    ~CNewReportSheet() override;

    // Checks the shown pages, then stores by mode: 1 stored (or accepted),
    // 0 refused or failed (the sheet stays open; a failed store is shown).
    int SaveReport();

    _ReportFixedRecord* GetReport() const { return m_pReport; }
    _SiteFixedRecord* GetSite() const { return m_pSite; }
    int GetMode() const { return m_nMode; }
    ReportPrivilegeList* GetPrivilegeList() { return &m_privileges; }
    // False when the report's privilege rows could not be read: the list is
    // empty, cannot be edited, and OK leaves the stored rows alone.
    bool PrivilegesRead() const { return m_bPrivilegesRead; }
    const ReportSheetEnvironment& GetEnvironment() const { return m_env; }

    CNewReportMainPage* GetMainPage() const { return m_pMain; }
    CNewReportUsersAndDatesPage* GetUsersAndDatesPage() const { return m_pUsers; }
    CNewReportIdFieldsPage* GetIdFieldsPage() const { return m_pIds; }
    CNewReportOutputPage* GetOutputPage() const { return m_pOutput; }

private:
    void Initialize();

    _ReportFixedRecord* m_pReport;
    _SiteFixedRecord* m_pSite;
    int m_nMode;
    ReportSheetEnvironment m_env;
    ReportPrivilegeList m_privileges;
    bool m_bPrivilegesRead = true;
    CNewReportMainPage* m_pMain = nullptr;
    CNewReportUsersAndDatesPage* m_pUsers = nullptr;
    CNewReportIdFieldsPage* m_pIds = nullptr;
    CNewReportOutputPage* m_pOutput = nullptr;
};

// The sheet a page belongs to (null outside one).
CNewReportSheet* ReportSheetOf(wxWindow* page);

// Runs the sheet modally on the records in a mode: IDOK when the user ended
// with OK and the sheet stored (or accepted) the record, else IDCANCEL.
int RunReportSheet(int mode, _ReportFixedRecord* report, _SiteFixedRecord* site, const ReportSheetEnvironment& env,
                   wxWindow* parent);
// The same with the running program's pool, user group, options and
// accession flag: the report list's sheet hook.
int RunReportSheetInProgram(_ReportFixedRecord* report, _SiteFixedRecord* site, int mode);

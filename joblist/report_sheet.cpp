// CNewReportSheet: pages, title, privilege list, default columns and save.
#include "joblist/report_sheet.h"

#include "common/tmv_error.h"
#include "joblist/quillet_app.h"
#include "joblist/report_list_context.h"
#include "joblist/report_list_texts.h"
#include "joblist/report_page_criteria.h"
#include "joblist/report_page_main.h"
#include "joblist/report_page_output.h"
#include "joblist/report_sheet_rules.h"
#include "joblist/report_sheet_store.h"
#include "platform/message_box.h"

// Runs the modal sheet on a report record that stays the caller's. The constructor creates the
// pages, hands the record to the program object, reads the privilege rows and fills in default
// columns; saving checks the pages and then stores record and rows together. Both records must
// outlive the sheet, which keeps only their pointers, while the environment is copied.
// RunReportSheetInProgram gathers that environment from the running program and passes it to
// RunReportSheet.
CNewReportSheet::CNewReportSheet(_ReportFixedRecord* report, _SiteFixedRecord* site, int mode,
                                 const ReportSheetEnvironment& env, wxWindow* parent, UINT selectPage)
    // The title by mode is the sheet's caption: the window is made later.
    : CXPropertySheet(ReportSheetTitle(mode, report->Name).GetString(), parent, selectPage), m_pReport(report), m_pSite(site), m_nMode(mode), m_env(env)
{
    m_pMain = new CNewReportMainPage;
    m_pUsers = new CNewReportUsersAndDatesPage;
    m_pIds = new CNewReportIdFieldsPage;
    m_pOutput = new CNewReportOutputPage;
    if (CQuilletApp* app = GetQuilletApp())
        app->SetReportRecord(report);
    Initialize();
}

// The program's record pointer is cleared only if it still names this sheet's record, so one set
// by somebody else stays. The sheet owns the privilege entries and frees them here.
CNewReportSheet::~CNewReportSheet()
{
    // The privileges dialog must not read the record once the sheet ends.
    if (CQuilletApp* app = GetQuilletApp())
        if (app->GetReportRecord() == m_pReport)
            app->SetReportRecord(nullptr);
    for (_ReportPrivilegeItem* item : m_privileges)
        delete item;
}

void CNewReportSheet::Initialize()
{
    AddPage(m_pMain);
    AddPage(m_pUsers);
    AddPage(m_pIds);
    AddPage(m_pOutput);
    // Apply followed by OK would store the report twice.
    HideApplyButton(true);
    CString message;
    // Modes other than 0, 1 and 2, such as quick report 5, read nothing and return 1, so an empty
    // list there is no failure.
    m_bPrivilegesRead = LoadPrivilegeList(m_env.pool, m_nMode, *m_pReport, m_env.userGroupId, m_env.userGroupName,
                                          &m_privileges, &message) == 1;
    if (!m_bPrivilegesRead)
        CTMVError::MessageBoxA(FillTextArgument(ReportSheetText(IDS_PRIVILEGES_NOT_READ), message),
                               IDS_SHEET_ERROR_CAPTION, MB_OK | MB_ICONSTOP, 0);
    // A record that already has a column list keeps it. In view mode this touches only the record
    // in memory, because mode 2 is not stored.
    ApplyDefaultDisplayList(m_pReport);
}

int CNewReportSheet::SaveReport()
{
    CXPropertyPage* pages[] = {m_pMain, m_pUsers, m_pIds, m_pOutput};
    // A page that was never initialized is skipped, and its part of the record keeps the values it
    // came with. The first page to refuse ends the save before anything is stored.
    for (CXPropertyPage* page : pages)
        if (page->IsInitialized() && !page->OnKillActive())
            return 0;
    // For modes other than 0 and 1 the store returns 1 without touching the database, which is how
    // a quick report gets accepted.
    if (StoreReportAndPrivileges(m_env.pool, m_nMode, m_pReport, &m_privileges, m_bPrivilegesRead) != 1) {
        CTMVError::MessageBoxA(ReportSheetText(IDS_REPORT_NOT_STORED), IDS_SHEET_ERROR_CAPTION, MB_OK | MB_ICONSTOP,
                               0);
        return 0;
    }
    return 1;
}

CNewReportSheet* ReportSheetOf(wxWindow* page)
{
    // The search starts at the given window itself, so passing the sheet returns the sheet.
    for (wxWindow* w = page; w; w = w->GetParent())
        if (auto* sheet = dynamic_cast<CNewReportSheet*>(w))
            return sheet;
    return nullptr;
}

int RunReportSheet(int mode, _ReportFixedRecord* report, _SiteFixedRecord* site, const ReportSheetEnvironment& env,
                   wxWindow* parent)
{
    CNewReportSheet sheet(report, site, mode, env, parent);
    return sheet.DoModal() == IDOK ? IDOK : IDCANCEL;
}

int RunReportSheetInProgram(_ReportFixedRecord* report, _SiteFixedRecord* site, int mode)
{
    ReportListContext* ctx = GetReportListContext();
    if (!ctx || !ctx->pool)
        return IDCANCEL;
    ReportSheetEnvironment env;
    env.pool = ctx->pool;
    env.userGroupId = ctx->adminGroupId;
    env.userGroupName = ReadAdminGroupName(ctx->pool, ctx->adminGroupId);
    // The option callback may be unset, so it is tested before the call; without it the option
    // counts as off.
    env.groupsOption = ctx->optionAvailable && ctx->optionAvailable(3);
    CQuilletApp* app = GetQuilletApp();
    env.accessionLookup = app && app->GetAccessionLookupFlag() != 0;
    wxWindow* parent = app ? static_cast<wxWindow*>(app->GetMainFrame()) : nullptr;
    return RunReportSheet(mode, report, site, env, parent);
}

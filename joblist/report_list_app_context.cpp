// The report list's context taken from the running job-list program.  It is
// read afresh on each use, since File > Connect builds a new pool; only the
// user-interface thread uses it.
#include "joblist/report_list_app_context.h"

#include "dbclient/db_rpc_pool.h"
#include "joblist/dlg_access_audit.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_app.h"
#include "joblist/quillet_doc.h"
#include "joblist/report_list_context.h"
#include "joblist/report_list_store.h"
#include "joblist/report_sheet.h"
#include "ui/sonvale_security.h"

#include <cstring>

ReportListContext* QuilletAppReportListContext()
{
    CQuilletApp* app = GetQuilletApp();
    if (!app || !app->GetDBPool())
        return nullptr;
    static ReportListContext ctx;
    ctx.pool = app->GetDBPool();
    ctx.rpc = app->GetRpc();
    app->GetUserNameA(ctx.userName);
    // The user's site as the rights record carries it, as every window reads it.
    if (CClientSonvaleSecurity* security = app->GetSecurityObject())
        FillReportListUser(ctx, *security);
    ctx.connectionStatus = [app] { return app->GetConnectionStatus(); };
    ctx.listBusy = [] { return ListBusyFlag.load() != 0; };
    // Execute (and a quick report's OK) open the job list document.
    ctx.openJobList = [](const _ReportFixedRecord& report, bool once) { OpenJobListDocument(report, once ? 1 : 0); };
    ctx.runReportSheet = RunReportSheetInProgram;
    // Double-clicking "Audit Access" opens the access audit search.
    ctx.runAccessAudit = [] { ShowAccessAuditDialog(); };
    return &ctx;
}

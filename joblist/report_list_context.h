// What the report list window needs of the program around it: the database
// pool, the server connection (report locks and audit entries), the user's
// name, site and administrative group, the program options, the connection
// status and the job list's busy flag, and the hooks of the windows that
// other parts of the program supply (the report sheet, the job list, the
// access audit dialog).  The program fills one process-wide context once
// it is connected; tests point it at a pool of their own.
#pragma once

#include "dbclient/tables.h"
#include "platform/cstring.h"

#include <cstdint>
#include <functional>

class CDBPool;
class CServerRpcConnection;
class SonvaleSecurity;

// Report sheet modes.
constexpr int REPORT_SHEET_NEW = 0;
constexpr int REPORT_SHEET_MODIFY = 1;
constexpr int REPORT_SHEET_VIEW_ONLY = 2;
constexpr int REPORT_SHEET_QUICK = 5;

// Object type of a report's server lock.
constexpr int32_t REPORT_LOCK_OBJECT_TYPE = 0;

// Audit events of the report list.
constexpr unsigned REPORT_AUDIT_NEW = 300000;
constexpr unsigned REPORT_AUDIT_CHANGED = 300001;
constexpr unsigned REPORT_AUDIT_DELETED = 300002;
constexpr unsigned REPORT_AUDIT_VIEWED = 300003;

struct ReportListContext {
    CDBPool* pool = nullptr;
    CServerRpcConnection* rpc = nullptr;
    CString userName;
    _SiteFixedRecord site{};  // the user's site
    int32_t adminGroupId = 0;
    std::function<bool(int option)> optionAvailable;
    std::function<long()> connectionStatus;  // 0 while connected
    std::function<bool()> listBusy;          // a job list is loading

    // Runs the report sheet on the records in a mode: IDOK when the user
    // ended with OK and the sheet stored (or, for a quick report, accepted)
    // the record.  Unset: the commands that need the sheet stay disabled.
    std::function<int(_ReportFixedRecord* report, _SiteFixedRecord* site, int mode)> runReportSheet;
    // Opens a job list window on a copy of the record (once: a quick
    // report).  Unset: Execute stops after its checks.
    std::function<void(const _ReportFixedRecord& report, bool once)> openJobList;
    // Runs the access audit dialog modally.  Unset: nothing happens.
    std::function<void()> runAccessAudit;
};

// The process-wide context: the one set, else the running program's; null
// without either.
ReportListContext* GetReportListContext();
void SetReportListContext(ReportListContext* context);

// Copies the user's site and group out of the rights record and answers
// the program options from it.
void FillReportListUser(ReportListContext& context, const SonvaleSecurity& security);

// The server's lock of a report (action 1): 0 when granted, else the
// server's status with its explanation in `holderText`.
long LockReport(const ReportListContext& context, int32_t reportId, CString* holderText);
void UnlockReport(const ReportListContext& context, int32_t reportId);
// One audit entry of the report list; its result is not looked at.
void AuditReport(const ReportListContext& context, unsigned event, const char* reportName);

// The report list's context while the job-list program runs: the
// application's pool, server connection, user, site, group and options,
// its connection status and the job list's busy flag.
#pragma once

struct ReportListContext;

// Null when no program runs or it has no pool yet.
ReportListContext* QuilletAppReportListContext();

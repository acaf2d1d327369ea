// The eight reports of a new installation: each starts as a new report
// record, then gets its name, the job states it lists, 250 rows and a
// display text of column tokens with the default width of each token's
// row in the job list's column table.
#include "dbclient/record_defaults.h"

#include "common/client_log.h"
#include "dbclient/db_utils.h"
#include "dbclient/record_defaults_internal.h"
#include "dbclient/tables.h"
#include "platform/cstring.h"

#include <cstdlib>

namespace {

// The default width of a token's row in the job list's column table; -1
// when the table has no such token.
int DefaultColumnWidth(int token)
{
    for (std::size_t i = 0; i < g_jobListColumnWidths_count; ++i)
        if (g_jobListColumnWidths[i].nToken == token) return g_jobListColumnWidths[i].nWidth;
    return -1;
}

// "token,width,token,width..." for the tokens of the list; a token the
// column table lacks is left out (and logged).
CString DisplayText(const char* tokens)
{
    CString out;
    const char* p = tokens;
    while (*p) {
        char* end = nullptr;
        const long token = std::strtol(p, &end, 10);
        if (end == p) break;
        const int width = DefaultColumnWidth(static_cast<int>(token));
        if (width < 0) {
            ClientLog("Default report column %ld is not a job list column", token);
        } else {
            if (!out.IsEmpty()) out += ",";
            out.AppendFormat("%ld,%d", token, width);
        }
        p = end;
        if (*p == ',') ++p;
    }
    return out;
}

}  // namespace

void SetupDefaultReports(_ReportFixedRecord* reports)
{
    if (!reports) return;
    for (std::size_t i = 0; i < g_defaultReports_count && i < static_cast<std::size_t>(kDefaultReportCount); ++i) {
        const DefaultReportRow& row = g_defaultReports[i];
        _ReportFixedRecord* report = &reports[i];
        InitializeReportFixedRecord(report);
        SetDefaultColumn(ReportFixedRecordTable, report, "Name", row.name);
        report->DatabaseMask = row.databaseMask;
        report->SelectRowCount = 250;
        SetDefaultColumn(ReportFixedRecordTable, report, "DisplayInformation", DisplayText(row.tokens));
    }
}

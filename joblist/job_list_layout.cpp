// Saving the job list window's column layout into its report row.
#include "joblist/job_list_layout.h"

#include "common/client_log.h"
#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "dbclient/tables.h"
#include "rpc/server_rpc_connection.h"
#include "ui/list_ctrl_display.h"

#include <cstring>

namespace {

// Writes the column layout a window shows into its report row, and answers with a code for the
// step at which it ended. The text is built and compared before the server is asked for anything;
// then the report is locked, one column is updated, and the lock is given back. The lock and the
// WHERE condition on the old text work together: the first guards the time of the update, the
// second catches a change made since the window read the row.
constexpr LONG kReportObjectKind = 0;

}  // namespace

int ColumnWidthInCharacters(int pixels, int averageCharWidth)
{
    // A width of zero or less cannot be divided by, so the pixels go back unconverted.
    if (averageCharWidth <= 0) return pixels;
    if (pixels <= 0) return 0;
    // Adding the divisor less one rounds up: at 7 pixels per character, 49 pixels give 55 / 7 = 7
    // and 50 give 56 / 7 = 8.
    return (pixels + averageCharWidth - 1) / averageCharWidth;
}

int SaveJobListLayout(CServerRpcConnection* rpc, CDBPool* pool, int32_t reportId, const CListCtrlDisplay& display,
                      const char* savedLayout)
{
    _ReportFixedRecord report;
    std::memset(&report, 0, sizeof report);
    if (!display.GetDisplayList(report.DisplayInformation, sizeof report.DisplayInformation)) {
        ClientLog("Job list layout of report %d not saved: it does not fit in %d characters.", reportId,
                  static_cast<int>(sizeof report.DisplayInformation - 1));
        return JOB_LAYOUT_TOO_LONG;
    }
    // An equal text needs neither lock nor update. A null savedLayout skips this test and also the
    // condition on the old text below, so the row is then written whatever layout it holds.
    if (savedLayout && std::strcmp(savedLayout, report.DisplayInformation) == 0) return JOB_LAYOUT_UNCHANGED;

    char holder[121] = {};
    // Without a server connection the update runs unlocked, with only the WHERE condition to guard
    // it.
    if (rpc) {
        const long locked = rpc->LockGenericObject(kReportObjectKind, reportId, 1, holder, sizeof holder - 1);
        if (locked != 0) {
            // The call was offered one byte less than the buffer holds, and this last byte ends
            // the text before it is printed with %s.
            holder[sizeof holder - 1] = 0;
            CTMVError::KVErrorBox(static_cast<int>(locked), "%s", holder);
            return JOB_LAYOUT_LOCKED;
        }
    }
    int result = JOB_LAYOUT_SAVED;
    {
        CDBConnection c(pool);
        CReportTable table;
        int32_t id = reportId;
        report.UniqueId = reportId;
        table.AddToWhere(0, ReportCol::UniqueId, "=", &id);
        if (savedLayout) {
            table.AddToWhere("AND");
            table.AddToWhere(0, ReportCol::DisplayInformation, "=", savedLayout);
        }
        // Stays -1 when the update fails, which keeps a failure apart from an update that ran but
        // matched no row.
        long changed = -1;
        if (table.Update(&c, &report, ReportCol::DisplayInformation, __FILE__, __LINE__) == 1)
            changed = table.GetLastRowCount(&c);
        if (changed < 0) {
            CTMVError::KVErrorBox(-153, -1, nullptr, nullptr);
            result = JOB_LAYOUT_FAILED;
        } else if (changed == 0) {
            // The row no longer holds the layout this window read: the newer
            // one stays, and this window's change is dropped.
            ClientLog("Job list layout of report %d not saved: the report's layout changed meanwhile.", reportId);
            result = JOB_LAYOUT_KEPT_NEWER;
        }
    }
    // Every outcome after the lock comes through here, because the branches above set result and
    // do not return. An early return added there would leave the report locked.
    if (rpc) {
        char unlockHolder[121] = {};
        rpc->LockGenericObject(kReportObjectKind, reportId, 2, unlockHolder, sizeof unlockHolder - 1);
    }
    return result;
}

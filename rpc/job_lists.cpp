// Fetching the job procedures' growing lists whole, with bounded retries
// and bounded room.
#include "rpc/job_lists.h"

#include "rpc/server_rpc_connection.h"

namespace {

// Each public function wraps one connection call in a lambda, which FetchGrowing repeats with a
// larger buffer until the rows fit, another status comes back or a limit is reached. The spare
// rows leave room for entries added between two calls: a needed count of 30 is retried with 35.
constexpr DWORD kExtraRows = 5;

// `call(rows, capacity, &count)` answers the procedure's status and, on
// -41, the needed count.
template <typename Row, typename Call>
long FetchGrowing(std::vector<Row>* rows, DWORD first, Call call)
{
    if (!rows) return long(RPC_X_NULL_REF_POINTER);
    constexpr DWORD kMaxRows = DWORD(ZAV_GROWING_LIST_MAX_BYTES / sizeof(Row));
    DWORD capacity = first;
    for (int attempt = 0; attempt < ZAV_GROWING_LIST_MAX_CALLS; ++attempt) {
        // Every attempt starts from zeroed rows, so nothing a refused call wrote survives into the
        // next.
        rows->assign(capacity, Row{});
        DWORD count = 0;
        long result = call(rows->data(), capacity, &count);
        if (result == 0) {
            // A count above the capacity must not grow the list with rows the call never filled.
            rows->resize(count < capacity ? count : capacity);
            return 0;
        }
        if (result != kListTooSmall) {
            rows->clear();
            return result;
        }
        // Subtracting on this side keeps a huge count from wrapping past zero in the addition
        // below.
        if (count > kMaxRows - kExtraRows) break;  // more room than one list may take
        capacity = count + kExtraRows;
    }
    rows->clear();
    return kListTooSmall;
}

}  // namespace

long RetrieveAllLockedJobs(CServerRpcConnection& c, std::vector<_ExportableLockedJobsInfo>* rows)
{
    return FetchGrowing(rows, ZAV_LOCKED_LIST_FIRST_ROWS, [&](auto* data, DWORD capacity, DWORD* count) {
        return c.RetrieveLockedJobsList(data, capacity, count);
    });
}

long RetrieveAllLockedObjects(CServerRpcConnection& c, std::vector<_ExportableLockedObjectInfo>* rows)
{
    return FetchGrowing(rows, ZAV_LOCKED_LIST_FIRST_ROWS, [&](auto* data, DWORD capacity, DWORD* count) {
        return c.RetrieveLockedObjectList(data, capacity, count);
    });
}

long RISIGetAllJobNumbers(CServerRpcConnection& c, const char* accession, std::vector<_RISIJobIdList>* rows,
                          LONG* status)
{
    if (!status) return long(RPC_X_NULL_REF_POINTER);
    return FetchGrowing(rows, ZAV_RIS_JOBS_FIRST_ROWS, [&](auto* data, DWORD capacity, DWORD* count) {
        LONG found = 0;
        // A negative found turns into a huge DWORD, which after -41 ends the retries at the cap.
        long result = c.RISIGetJobNumber(accession, LONG(capacity), data, &found, status);
        *count = DWORD(found);
        return result;
    });
}

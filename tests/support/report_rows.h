// Readers of the report rows a test checks the server's tables against:
// how many reports there are, and a report's privilege rows.
#pragma once

#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The number of report rows, or -1 when the count fails.
inline long ReportCount(CDBPool* pool)
{
    CDBConnection c(pool);
    CReportTable t;
    unsigned long n = 0;
    t.SetSelectToCount(0, ReportCol::UniqueId, &n, nullptr);
    if (t.ExecuteSelect(&c) != 1) return -1;
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? long(n) : -1;
}

// A report's privilege rows as (group, mask) in order, the default row as
// group 0; {{-1, -1}} when the read fails or is cut short.
inline std::vector<std::pair<int32_t, int16_t>> StoredPrivilegeRows(CDBPool* pool, int32_t reportId)
{
    std::vector<std::pair<int32_t, int16_t>> rows;
    CDBConnection c(pool);
    CReportPrivilegeMapTable t;
    _ReportPrivilegeMapFixedRecord r;
    std::memset(&r, 0, sizeof r);
    t.SetFullSelect(0, &r);
    t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &reportId);
    if (t.ExecuteSelect(&c) != 1) return {{-1, -1}};
    for (;;) {
        std::memset(&r, 0, sizeof r);
        const int got = t.SelectNext(&c);
        if (got == KPXSQL_NO_MORE_ROWS) break;
        if (got != KPXSQL_ROW) return {{-1, -1}};
        rows.emplace_back(r.AdminGroupPointer, r.PrivilegeMask);
    }
    t.SelectDone(&c);
    std::sort(rows.begin(), rows.end());
    return rows;
}

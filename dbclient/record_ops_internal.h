// Helpers shared by the record helpers that run statements: the column of
// a table object by name, the pool a null pool stands for, and the select
// of one integer column into a target.
#pragma once

#include "dbclient/db_connection.h"
#include "dbclient/db_pool.h"
#include "dbclient/sql_table.h"

#include <cstdint>
#include <cstring>

// The index of the named column of table 0; -1 when it has none (every
// operation refuses -1 as an invalid index).
inline int KpxColumn(const CKPXSQLTable& table, const char* name)
{
    const int n = table.GetFieldCount(0);
    for (int i = 0; i < n; ++i) {
        const char* c = table.GetColumnName(0, i);
        if (c && std::strcmp(c, name) == 0) return i;
    }
    return -1;
}

// A null pool means the global pool.
inline CDBPool* KpxPool(CDBPool* pool) { return pool ? pool : GetGlobalPool(); }

// Appends " AND " when the object already has a WHERE clause.
inline void KpxAndTerm(CKPXSQLTable& table) { if (table.HasAWhereClause()) table.AddToWhere(" AND "); }

// The results of a select of one row: 0 read, -143 none, -153 failed.
constexpr int kRecordFound = 0;
constexpr int kRecordNotFound = -143;
constexpr int kRecordStepFailed = -153;
constexpr int kRecordBadIndex = -252;
constexpr int kRecordExecuteFailed = -305;

// Runs the object's select and fetches its first row, then drops the rest.
inline int KpxSelectOne(CKPXSQLTable& table, CDBConnection& c, const char* file, unsigned long line)
{
    if (table.ExecuteSelect(&c, file, line) != 1) return kRecordStepFailed;
    const int r = table.SelectNext(&c);
    table.SelectDone(&c);
    if (r == -1) return kRecordFound;
    if (r == -2) return kRecordNotFound;
    return kRecordStepFailed;
}

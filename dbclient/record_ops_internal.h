// Helpers shared by the record helpers that run statements: the pool a
// null pool stands for, and the select of one integer column into a target.
#pragma once

#include "dbclient/db_connection.h"
#include "dbclient/db_pool.h"
#include "dbclient/sql_table.h"

#include <cstdint>
#include <cstring>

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

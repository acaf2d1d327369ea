// One number from the server's database: the first column of the first row
// a select answers, for tests that check counts and single fields.
#pragma once

#include "dbclient/db_connection.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/sql_table.h"

#include <cstdint>
#include <string>

// The number a one-column select answers; -1 when it fails or finds no row.
inline long SelectNumber(CDBConnection& c, const std::string& sql)
{
    CKPXSQLTable t(GlobalTableNames[DB_Aud_Online], AudioFixedRecordTable);
    int32_t value = -1;
    t.SetSelect(0, AudioCol::JobId, &value);
    t.SetSpecialSelect(sql.c_str());
    if (t.ExecuteSelect(c) != 1) return -1;
    const int r = t.SelectNext(c);
    c.Cancel();
    return r == KPXSQL_ROW ? value : -1;
}

inline long SelectNumber(CDBPool* pool, const std::string& sql)
{
    CDBConnection c(pool);
    return SelectNumber(c, sql);
}

// What the job list query's sources share among themselves: column
// look-ups by name and the quiet drop of a temporary table.
#pragma once

#include "dbclient/tables.h"
#include "platform/cstring.h"

class CDBConnection;

// The index of the column `name` in a field-node table, -1 when absent.
int ColumnIndex(LPKPXSQLFIELDNODE nodes, const char* name);
// The same in the job tables' nodes.
int JobColumn(const char* name);

// Runs "DROP TABLE name" on c with handlers that show and log nothing (the
// table may well not exist); the statement's result.
int DropTableQuietly(CDBConnection& c, const CString& name);

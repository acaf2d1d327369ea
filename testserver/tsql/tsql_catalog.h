// Test equipment: the SQL Server catalogue of the test server's SQL engine.
// The system tables a statement names are temporary views over what is
// really there, made again for every statement that reads them: in each
// database sysobjects, syscolumns and sysindexes over SQLite's own schema
// and sysfiles over the database's file; in master sysdatabases and
// sysdevices over the catalog's files, sysprocesses over the connected
// sessions, syslogins and sysservers over the server's state.  msdb holds
// the backup and restore history as real tables, made when msdb is first
// opened.  Keys and unique indexes (tsql_keys.h) are kept in each
// database's table "tsql$constraints".
#pragma once

#include <string>
#include <vector>

#include "testserver/tsql/tsql_session.h"
#include "testserver/tsql/tsql_translator.h"

namespace tsql {

struct CatalogViewText {
    std::vector<std::string> statements;  // SQLite statements that make the view
    TableInfo table;                      // the view as a table
};

// The view of system table `table` in database `database` (its SQLite
// schema and file); false when the name is no system table there.
bool CatalogView(Catalog& catalog, const std::string& database, const std::string& schema, const std::string& file,
                 const std::string& table, CatalogViewText& out);

// SQLite statements that make msdb's history tables where missing.
std::vector<std::string> MsdbTableStatements(const std::string& schema);

// The table of a database's constraints, made where missing.
inline constexpr const char* kConstraintTable = "tsql$constraints";
std::string ConstraintTableStatement(const std::string& schema);

}  // namespace tsql

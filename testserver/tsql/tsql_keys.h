// Test equipment: SQL Server's keys on the test server's SQLite tables.
// A PRIMARY KEY or UNIQUE constraint and a unique index are each a unique
// SQLite index over the key's columns with NULL made a value of its own
// (SQL Server counts NULLs as equal in a key, SQLite does not), named
// "<table>$<name>", so that SQLite's failure names the index.  A foreign
// key is a set of triggers that refuse a child without its parent and a
// parent taken from under its children with SQL Server's 547.  Every key is
// a row of the database's constraint table (kind 1 primary key, 2 unique,
// 3 foreign key, 4 unique index).
#pragma once

#include <string>
#include <vector>

#include "testserver/tsql/tsql_translator.h"

namespace tsql {

enum class KeyKind { PrimaryKey = 1, Unique = 2, ForeignKey = 3, UniqueIndex = 4 };

// The name SQL Server gives a constraint written without one
// ("PK__Jobs__1A2B3C4D"), the same for the same table and columns.
std::string GeneratedConstraintName(KeyKind kind, const std::string& table, const std::vector<std::string>& columns);

// The unique index that holds a key of `table` (in `schema`) over `columns`.
std::string UniqueKeyIndexStatement(const TableInfo& table, const std::string& index, const std::vector<std::string>& columns);

// The row of the constraint table for a key.
std::string KeyRowStatement(const std::string& schema, const std::string& name, const std::string& table, KeyKind kind,
                            const std::vector<std::string>& columns, const std::string& refTable,
                            const std::vector<std::string>& refColumns, const std::string& index);

struct ForeignKey {
    std::string name;
    std::string database;  // as the server spells it, for messages
    std::string schema;
    std::string child;
    std::vector<std::string> childColumns;
    std::string parent;
    std::vector<std::string> parentColumns;
};

// The triggers that check a foreign key on insert, update and delete.
std::vector<std::string> ForeignKeyTriggerStatements(const ForeignKey& key);
// The statements that drop them.
std::vector<std::string> DropForeignKeyTriggerStatements(const std::string& schema, const std::string& name);
// A query whose one row, when there is one, is a child row without its
// parent (ALTER TABLE refuses the key then).
std::string OrphanQuery(const ForeignKey& key);
// SQL Server's 547 for a statement ("INSERT", "UPDATE", "DELETE", "ALTER
// TABLE") that breaks the key: of the child's side (FOREIGN KEY, naming
// the parent) or the parent's (REFERENCE, naming the child).
TranslateError ForeignKeyConflict(const ForeignKey& key, const std::string& statement, bool parentSide);

// The comma-separated column list of a constraint row, split.
std::vector<std::string> SplitColumns(const std::string& list);
std::string JoinColumns(const std::vector<std::string>& columns);

}  // namespace tsql

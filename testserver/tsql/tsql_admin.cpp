// Test equipment: the administration statements of the test server's SQL
// engine.  ALTER TABLE ADD adds a column for real; its constraints are kept
// in the database's constraint table and hold as SQL Server's do (PRIMARY
// KEY and UNIQUE through a unique index, FOREIGN KEY through triggers, see
// tsql_keys.h); DROP CONSTRAINT removes them.
// GRANT, BACKUP LOG, DUMP TRANSACTION, ALTER DATABASE ... MODIFY FILE and
// DBCC SHRINKFILE are checked (their database, table and file must be
// there, their words known) and change nothing; the statement log shows
// them.
#include <algorithm>
#include <set>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_keys.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql::detail {

namespace {

// Parses the administration statements, checking names against the schema source as it reads, and
// leaves a plan of kind Exec. Only ALTER TABLE puts SQL into that plan; for the others the checks
// are the whole work. A failed check ends the parse with a numbered SQL error. Constraints live as
// rows in one table per schema, and the code that adds, drops or references a key depends on those
// rows agreeing with the indexes and triggers made beside them.
std::string ConstraintsOf(const std::string& schema) {
    return QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable);
}

}  // namespace

// Called as soon as the database name is read, so an unknown database is reported before any
// mistake later in the statement.
void Parser::ExistingDatabase(const std::string& name) {
    if (!ctx_.schema->HasDatabase(name))
        Fail(911, "Could not locate entry in sysdatabases for database '" + name +
                      "'. No entry found with that name. Make sure that the name is entered correctly.");
}

// Handles three forms: DROP CONSTRAINT, ADD CONSTRAINT and, when neither matches, ADD with a plain
// column. Checks read the database at once through the query lambda, while the changes are only
// collected in plan.statements, in the order they have to run. Each constraint form returns by
// itself, so the code at the end sees columns only.
void Parser::AlterTable(Plan& plan) {
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    const TableInfo& table = item.table;
    // rfind from position 0 can match only at the start, which makes this a prefix test: tables in
    // the temp schema whose names begin with tsql$ cannot be altered.
    if (table.schema == "temp" && table.name.rfind("tsql$", 0) == 0) Fail(8104, "The current user is not the database or object owner of table '" + name.written + "'. Cannot perform SET operation.");
    auto hasColumn = [&](const TableInfo& t, const std::string& column) {
        for (const ColumnInfo& c : t.columns)
            if (SameName(c.name, column)) return true;
        return false;
    };
    // Reads a bracketed list of at least one column and keeps the order written, which is the
    // order the index or foreign key gets. Each name is checked as it is read, so the first
    // unknown one is the one reported.
    auto columnList = [&](const TableInfo& t) {
        ExpectPunct("(");
        std::vector<std::string> list;
        do {
            std::string column = Name();
            if (!hasColumn(t, column))
                Fail(1911, "Column name '" + column + "' does not exist in the target table.");
            list.push_back(column);
        } while (AcceptPunct(","));
        ExpectPunct(")");
        return list;
    };
    std::vector<std::vector<std::string>> rows;
    TranslateError err;
    const std::string constraints = ConstraintsOf(table.schema);
    // Runs immediately, not as part of the plan. The constraint table's own statement goes first
    // so that the read also works in a database that has had no constraint yet. The result stays
    // in rows as well as being returned, and the next call overwrites it.
    auto query = [&](const std::string& sql) {
        rows.clear();
        if (!ctx_.schema->Query(ConstraintTableStatement(table.schema), rows, err) || !ctx_.schema->Query(sql, rows, err))
            throw Failure{err};
        return rows;
    };
    plan.kind = Plan::Exec;
    if (AcceptWord("DROP")) {
        ExpectWord("CONSTRAINT");
        std::string constraint = Name();
        // Rows of kind UniqueIndex share this table but are not constraints, so DROP CONSTRAINT
        // answers 3728 for them.
        query("SELECT idx, kind FROM " + constraints + " WHERE name = " + QuoteString(constraint) + " AND tbl = " +
              QuoteString(table.name) + " AND kind <> " + std::to_string(static_cast<int>(KeyKind::UniqueIndex)));
        if (rows.empty()) Fail(3728, "'" + constraint + "' is not a constraint.");
        // Copied, because the reference check below reuses rows while found is still needed after
        // it.
        const std::vector<std::string> found = rows[0];
        // The kind comes back from the query as text, so it is compared with the enum's number
        // written as text.
        if (found[1] == std::to_string(static_cast<int>(KeyKind::PrimaryKey)) ||
            found[1] == std::to_string(static_cast<int>(KeyKind::Unique))) {
            query("SELECT k.name, k.tbl FROM " + constraints + " k, " + constraints + " u WHERE u.name = " + QuoteString(constraint) +
                  " AND k.kind = 3 AND k.ref_table = u.tbl AND k.ref_columns = u.columns");
            if (!rows.empty())
                Fail(3725, "The constraint '" + constraint + "' is being referenced by table '" + rows[0][1] +
                               "', foreign key constraint '" + rows[0][0] + "'.");
        }
        plan.statements.push_back("DELETE FROM " + constraints + " WHERE name = " + QuoteString(constraint));
        // The index name is empty for a foreign key, which is held by triggers; only a key has an
        // index to drop.
        if (!found[0].empty())
            plan.statements.push_back("DROP INDEX IF EXISTS " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(found[0]));
        for (const std::string& sql : DropForeignKeyTriggerStatements(table.schema, constraint)) plan.statements.push_back(sql);
        return;
    }
    ExpectWord("ADD");
    if (AcceptWord("CONSTRAINT")) {
        std::string constraint = Name();
        // The search does not name a table: a constraint name may be used once in the whole
        // database, which is what lets DROP CONSTRAINT delete its row by name alone.
        query("SELECT name FROM " + constraints + " WHERE name = " + QuoteString(constraint));
        if (!rows.empty()) Fail(2714, "There is already an object named '" + constraint + "' in the database.");
        if (PeekWord("PRIMARY") || PeekWord("UNIQUE")) {
            bool primary = AcceptWord("PRIMARY");
            if (primary) ExpectWord("KEY");
            else ExpectWord("UNIQUE");
            // Either word, or neither, is accepted; the choice is not kept, since the index is
            // built the same way.
            if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
            std::vector<std::string> columns = columnList(table);
            // UNIQUE may cover nullable columns; only PRIMARY KEY insists that each of its columns
            // is declared NOT NULL.
            if (primary)
                for (const ColumnInfo& c : table.columns)
                    for (const std::string& k : columns)
                        if (SameName(c.name, k) && !c.notNull)
                            Fail(8111, "Cannot define PRIMARY KEY constraint on nullable column in table '" + table.name + "'.");
            // Constraint PK_a on table orders gets the index orders$PK_a. The name is stored in
            // the key's row, where DROP CONSTRAINT finds it again.
            std::string index = table.name + "$" + constraint;
            // The constraint table has to be there before the key's row is written to it, so its
            // statement leads the plan.
            plan.statements.push_back(ConstraintTableStatement(table.schema));
            plan.statements.push_back(UniqueKeyIndexStatement(table, index, columns));
            plan.statements.push_back(KeyRowStatement(table.schema, constraint, table.name,
                                                      primary ? KeyKind::PrimaryKey : KeyKind::Unique, columns, "", {}, index));
            return;
        }
        ExpectWord("FOREIGN");
        ExpectWord("KEY");
        std::vector<std::string> columns = columnList(table);
        ExpectWord("REFERENCES");
        TableName referenced = ParseTableName();
        // A reference without a database means the one that holds the altered table, so altering a
        // table in another database also finds its parent there.
        if (referenced.database.empty()) referenced.database = item.database;
        FromItem target = ResolveTable(referenced, true, exists);
        // Each database is a schema of its own here, so differing schemas mean a reference across
        // databases.
        if (target.table.schema != table.schema)
            Fail(1763, "Cross-database foreign key references are not supported. Foreign key '" + referenced.written + "'.");
        std::vector<std::string> refColumns;
        ExpectPunct("(");
        do {
            std::string column = Name();
            if (!hasColumn(target.table, column))
                Fail(1770, "Foreign key '" + constraint + "' references invalid column '" + column + "' in referenced table '" +
                               target.table.name + "'.");
            refColumns.push_back(column);
        } while (AcceptPunct(","));
        ExpectPunct(")");
        if (columns.size() != refColumns.size())
            Fail(8139, "Number of referencing columns in foreign key differs from number of referenced columns, table '" +
                           table.name + "'.");
        // The referenced columns must be a key of their table, in any order.
        auto sameSet = [](std::vector<std::string> a, std::vector<std::string> b) {
            for (std::string& x : a) x = Lower(x);
            for (std::string& x : b) x = Lower(x);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            return a == b;
        };
        bool keyed = false;
        // One key has to match the whole list; naming only part of a composite key is refused.
        for (const auto& k : query("SELECT columns FROM " + constraints + " WHERE kind IN (1, 2, 4) AND tbl = " +
                                   QuoteString(target.table.name)))
            keyed = keyed || sameSet(SplitColumns(k[0]), refColumns);
        if (!keyed)
            Fail(1776, "There are no primary or candidate keys in the referenced table '" + target.table.name +
                           "' that match the referencing column list in the foreign key '" + constraint + "'.");
        ForeignKey key{constraint, ctx_.schema->DatabaseName(table.schema), table.schema, table.name, columns,
                       target.table.name, refColumns};
        // The triggers act on later changes only, so rows already in the table are checked here. A
        // single row without a parent refuses the constraint before anything is planned.
        if (!query(OrphanQuery(key)).empty()) throw Failure{ForeignKeyConflict(key, "ALTER TABLE", false)};
        plan.statements.push_back(ConstraintTableStatement(table.schema));
        for (const std::string& sql : ForeignKeyTriggerStatements(key)) plan.statements.push_back(sql);
        // The row keeps the referenced table and columns for later checks, and its empty index
        // name tells DROP CONSTRAINT that there is no index to remove.
        plan.statements.push_back(
            KeyRowStatement(table.schema, constraint, table.name, KeyKind::ForeignKey, columns, target.table.name, refColumns, ""));
        return;
    }
    // A column: name, type and NULL; a column that allows no nulls needs a
    // default, which this form has not.
    std::string column = Name();
    if (hasColumn(table, column))
        Fail(2705, "Column names in each table must be unique. Column name '" + column + "' in table '" + name.written +
                       "' is specified more than once.");
    std::string typeName = Lower(Name());
    static const std::set<std::string> sized = {"char", "varchar", "binary", "varbinary"};
    static const std::set<std::string> plain = {"int", "integer", "smallint", "tinyint", "bit", "datetime",
                                                "smalldatetime", "float", "real", "money", "smallmoney", "text", "image"};
    std::string declared;
    if (sized.count(typeName)) {
        // A sized type written without a length gets 1, so a plain varchar is declared as
        // varchar(1).
        int64_t length = 1;
        if (AcceptPunct("(")) {
            length = Integer();
            ExpectPunct(")");
        }
        if (length < 1 || length > 8000)
            Fail(131, "The size (" + std::to_string(length) + ") given to the column '" + column +
                          "' exceeds the maximum allowed for any data type (8000).");
        declared = typeName + "(" + std::to_string(length) + ")";
    } else if (plain.count(typeName)) {
        // Both spellings are declared as int, so the stored column type has one form.
        declared = typeName == "integer" ? "int" : typeName;
    } else {
        Fail(2715, "Column or parameter #1: Cannot find data type " + typeName + ".");
    }
    bool notNull = false;
    // NOT NULL is read in full before it is refused, so NOT followed by another word is a syntax
    // error and not error 4901.
    if (AcceptWord("NOT")) {
        ExpectWord("NULL");
        notNull = true;
    } else {
        AcceptWord("NULL");
    }
    if (notNull)
        Fail(4901, "ALTER TABLE only allows columns to be added that can contain nulls or have a DEFAULT definition "
                   "specified. Column '" + column + "' cannot be added to table '" + name.written +
                   "' because it does not allow nulls and does not specify a DEFAULT definition.");
    std::string def = QuoteIdentifier(column) + " " + declared;
    // The search for "char" catches both char and varchar. Binary, image and number columns get no
    // collation.
    if (typeName.find("char") != std::string::npos || typeName == "text") def += " COLLATE TSQLCHAR";
    plan.statements.push_back("ALTER TABLE " + TableRef(table) + " ADD COLUMN " + def);
}

// Reads one or more permissions, a table and one or more grantees. The table must resolve; the
// permissions must be known words.
void Parser::Grant(Plan& plan) {
    static const std::set<std::string> permissions = {"ALL", "SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE", "EXEC",
                                                      "REFERENCES"};
    do {
        const Token& tok = Peek();
        if (tok.kind != Token::Identifier || !permissions.count(Upper(tok.text))) SyntaxError();
        ++pos_;
        // PRIVILEGES is optional and allowed only straight after ALL.
        if (Upper(tok.text) == "ALL") AcceptWord("PRIVILEGES");
    } while (AcceptPunct(","));
    ExpectWord("ON");
    TableName object = ParseTableName();
    bool exists = false;
    ResolveTable(object, true, exists);
    ExpectWord("TO");
    do {
        // Grantee names are read but not looked up, so an unknown user is no error.
        if (!AcceptWord("PUBLIC")) Name();
    } while (AcceptPunct(","));
    plan.kind = Plan::Exec;
}

// dump selects the opening words: TRAN or TRANSACTION when true, LOG when false. From the database
// name on both forms are alike, and one of TO or WITH must follow, so a bare BACKUP LOG with just
// a database is refused.
void Parser::BackupLog(Plan& plan, bool dump) {
    if (dump) {
        if (!AcceptWord("TRAN")) ExpectWord("TRANSACTION");
    } else {
        ExpectWord("LOG");
    }
    std::string database = Name();
    ExistingDatabase(database);
    if (AcceptWord("TO")) {
        // The backup target is only a name to step over; nothing is written to it.
        Name();
    } else {
        ExpectWord("WITH");
        if (!AcceptWord("NO_LOG")) ExpectWord("TRUNCATE_ONLY");
    }
    plan.kind = Plan::Exec;
}

namespace {

// Whether file is one of the files of the database whose schema is given.
bool HasFile(SchemaSource& source, const std::string& schema, const std::string& file) {
    TableInfo files;
    std::vector<std::vector<std::string>> rows;
    TranslateError err;
    // A missing sysfiles table and a failed query both count as "no such file". The error text is
    // dropped, and the callers raise their own message.
    if (!source.FindTable(schema, "sysfiles", files)) return false;
    if (!source.Query("SELECT fileid FROM " + QuoteIdentifier(files.schema) + "." + QuoteIdentifier(files.name) +
                          " WHERE name = " + QuoteString(file),
                      rows, err))
        return false;
    return !rows.empty();
}

}  // namespace

// Accepts a form such as MODIFY FILE (NAME = data1, SIZE = 20 MB). The bracket is read to its end
// before the file is looked up, so a syntax error is reported ahead of a missing file.
void Parser::AlterDatabase(Plan& plan) {
    std::string database = Name();
    ExistingDatabase(database);
    ExpectWord("MODIFY");
    ExpectWord("FILE");
    ExpectPunct("(");
    ExpectWord("NAME");
    if (!AcceptOp("=")) SyntaxError();
    std::string file = Name();
    bool any = false;
    while (AcceptPunct(",")) {
        if (!AcceptWord("SIZE") && !AcceptWord("FILEGROWTH") && !AcceptWord("MAXSIZE")) SyntaxError();
        if (!AcceptOp("=")) SyntaxError();
        if (Integer() < 0) SyntaxError();
        // The unit is optional: a bare number, a size unit or a percent sign all pass.
        if (!AcceptWord("KB") && !AcceptWord("MB") && !AcceptWord("GB") && !AcceptWord("TB")) AcceptOp("%");
        any = true;
    }
    ExpectPunct(")");
    // NAME alone asks for no change, so at least one option has to follow it.
    if (!any) SyntaxError();
    std::string schema;
    TranslateError err;
    if (!ctx_.schema->Schema(database, false, schema, err)) throw Failure{err};
    if (!HasFile(*ctx_.schema, schema, file)) Fail(5041, "MODIFY FILE failed. File '" + file + "' does not exist.");
    plan.kind = Plan::Exec;
}

// Knows SHRINKFILE only; other DBCC commands get error 2526. The file is looked up after the
// closing bracket, as in AlterDatabase.
void Parser::Dbcc(Plan& plan) {
    if (!AcceptWord("SHRINKFILE"))
        Fail(2526, "Incorrect DBCC statement. Check the documentation for the correct DBCC syntax and options.");
    ExpectPunct("(");
    std::string file = Name();
    // Integer runs only once a comma has been taken, which makes the size optional: (data1) and
    // (data1, 10) both pass, and a negative size is a syntax error.
    if (AcceptPunct(",") && Integer() < 0) SyntaxError();
    ExpectPunct(")");
    std::string schema;
    TranslateError err;
    if (!ctx_.schema->Schema("", false, schema, err)) throw Failure{err};
    if (!HasFile(*ctx_.schema, schema, file))
        Fail(8985, "Could not locate file '" + file + "' in sysfiles.");
    plan.kind = Plan::Exec;
}

}  // namespace tsql::detail

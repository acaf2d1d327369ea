// Test equipment: the administration statements of the test server's SQL
// engine.  ALTER TABLE ADD adds a column for real; its constraints are kept
// in the database's constraint table (PRIMARY KEY and UNIQUE also get a
// unique index, so that they hold) and DROP CONSTRAINT removes them.
// GRANT, BACKUP LOG, DUMP TRANSACTION, ALTER DATABASE ... MODIFY FILE and
// DBCC SHRINKFILE are checked (their database, table and file must be
// there, their words known) and change nothing; the statement log shows
// them.
#include <set>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql::detail {

namespace {

std::string ConstraintsOf(const std::string& schema) {
    return QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable);
}

}  // namespace

void Parser::ExistingDatabase(const std::string& name) {
    if (!ctx_.schema->HasDatabase(name))
        Fail(911, "Could not locate entry in sysdatabases for database '" + name +
                      "'. No entry found with that name. Make sure that the name is entered correctly.");
}

void Parser::AlterTable(Plan& plan) {
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    const TableInfo& table = item.table;
    if (table.schema == "temp" && table.name.rfind("tsql$", 0) == 0) Fail(8104, "The current user is not the database or object owner of table '" + name.written + "'. Cannot perform SET operation.");
    auto hasColumn = [&](const TableInfo& t, const std::string& column) {
        for (const ColumnInfo& c : t.columns)
            if (SameName(c.name, column)) return true;
        return false;
    };
    auto columnList = [&](const TableInfo& t, bool forIndex) {
        ExpectPunct("(");
        std::string list;
        do {
            std::string column = Name();
            if (!hasColumn(t, column))
                Fail(1911, "Column name '" + column + "' does not exist in the target table.");
            list += (list.empty() ? "" : forIndex ? ", " : ",") + (forIndex ? QuoteIdentifier(column) : column);
        } while (AcceptPunct(","));
        ExpectPunct(")");
        return list;
    };
    std::vector<std::vector<std::string>> rows;
    TranslateError err;
    const std::string constraints = ConstraintsOf(table.schema);
    plan.kind = Plan::Exec;
    if (AcceptWord("DROP")) {
        ExpectWord("CONSTRAINT");
        std::string constraint = Name();
        if (!ctx_.schema->Query(ConstraintTableStatement(table.schema), rows, err) ||
            !ctx_.schema->Query("SELECT idx FROM " + constraints + " WHERE name = " + QuoteString(constraint) +
                                    " AND tbl = " + QuoteString(table.name),
                                rows, err))
            throw Failure{err};
        if (rows.empty()) Fail(3728, "'" + constraint + "' is not a constraint.");
        plan.statements.push_back("DELETE FROM " + constraints + " WHERE name = " + QuoteString(constraint));
        if (!rows[0][0].empty())
            plan.statements.push_back("DROP INDEX IF EXISTS " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(rows[0][0]));
        return;
    }
    ExpectWord("ADD");
    if (AcceptWord("CONSTRAINT")) {
        std::string constraint = Name();
        if (!ctx_.schema->Query(ConstraintTableStatement(table.schema), rows, err) ||
            !ctx_.schema->Query("SELECT name FROM " + constraints + " WHERE name = " + QuoteString(constraint), rows, err))
            throw Failure{err};
        if (!rows.empty()) Fail(2714, "There is already an object named '" + constraint + "' in the database.");
        std::string insert = "INSERT INTO " + constraints + " (name, tbl, kind, columns, ref_table, ref_columns, idx) VALUES (" +
                             QuoteString(constraint) + ", " + QuoteString(table.name) + ", ";
        if (PeekWord("PRIMARY") || PeekWord("UNIQUE")) {
            bool primary = AcceptWord("PRIMARY");
            if (primary) ExpectWord("KEY");
            else ExpectWord("UNIQUE");
            if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
            size_t start = pos_;
            std::string indexColumns = columnList(table, true);
            pos_ = start;
            std::string columns = columnList(table, false);
            std::string index = table.name + "$" + constraint;
            plan.statements.push_back(ConstraintTableStatement(table.schema));
            plan.statements.push_back("CREATE UNIQUE INDEX " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(index) +
                                      " ON " + QuoteIdentifier(table.name) + " (" + indexColumns + ")");
            plan.statements.push_back(insert + (primary ? "1" : "2") + ", " + QuoteString(columns) + ", NULL, NULL, " +
                                      QuoteString(index) + ")");
            return;
        }
        ExpectWord("FOREIGN");
        ExpectWord("KEY");
        std::string columns = columnList(table, false);
        ExpectWord("REFERENCES");
        TableName referenced = ParseTableName();
        if (referenced.database.empty()) referenced.database = item.database;
        FromItem target = ResolveTable(referenced, true, exists);
        if (target.table.schema != table.schema)
            Fail(1763, "Cross-database foreign key references are not supported. Foreign key '" + referenced.written + "'.");
        std::string refColumns;
        ExpectPunct("(");
        do {
            std::string column = Name();
            if (!hasColumn(target.table, column))
                Fail(1770, "Foreign key '" + constraint + "' references invalid column '" + column + "' in referenced table '" +
                               target.table.name + "'.");
            refColumns += (refColumns.empty() ? "" : ",") + column;
        } while (AcceptPunct(","));
        ExpectPunct(")");
        if (std::count(columns.begin(), columns.end(), ',') != std::count(refColumns.begin(), refColumns.end(), ','))
            Fail(8139, "Number of referencing columns in foreign key differs from number of referenced columns, table '" +
                           table.name + "'.");
        plan.statements.push_back(ConstraintTableStatement(table.schema));
        plan.statements.push_back(insert + "3, " + QuoteString(columns) + ", " + QuoteString(target.table.name) + ", " +
                                  QuoteString(refColumns) + ", NULL)");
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
        declared = typeName == "integer" ? "int" : typeName;
    } else {
        Fail(2715, "Column or parameter #1: Cannot find data type " + typeName + ".");
    }
    bool notNull = false;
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
    if (typeName.find("char") != std::string::npos || typeName == "text") def += " COLLATE TSQLCHAR";
    plan.statements.push_back("ALTER TABLE " + TableRef(table) + " ADD COLUMN " + def);
}

void Parser::Grant(Plan& plan) {
    static const std::set<std::string> permissions = {"ALL", "SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE", "EXEC",
                                                      "REFERENCES"};
    do {
        const Token& tok = Peek();
        if (tok.kind != Token::Identifier || !permissions.count(Upper(tok.text))) SyntaxError();
        ++pos_;
        if (Upper(tok.text) == "ALL") AcceptWord("PRIVILEGES");
    } while (AcceptPunct(","));
    ExpectWord("ON");
    TableName object = ParseTableName();
    bool exists = false;
    ResolveTable(object, true, exists);
    ExpectWord("TO");
    do {
        if (!AcceptWord("PUBLIC")) Name();
    } while (AcceptPunct(","));
    plan.kind = Plan::Exec;
}

void Parser::BackupLog(Plan& plan, bool dump) {
    if (dump) {
        if (!AcceptWord("TRAN")) ExpectWord("TRANSACTION");
    } else {
        ExpectWord("LOG");
    }
    std::string database = Name();
    ExistingDatabase(database);
    if (AcceptWord("TO")) {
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
    if (!source.FindTable(schema, "sysfiles", files)) return false;
    if (!source.Query("SELECT fileid FROM " + QuoteIdentifier(files.schema) + "." + QuoteIdentifier(files.name) +
                          " WHERE name = " + QuoteString(file),
                      rows, err))
        return false;
    return !rows.empty();
}

}  // namespace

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
        if (!AcceptWord("KB") && !AcceptWord("MB") && !AcceptWord("GB") && !AcceptWord("TB")) AcceptOp("%");
        any = true;
    }
    ExpectPunct(")");
    if (!any) SyntaxError();
    std::string schema;
    TranslateError err;
    if (!ctx_.schema->Schema(database, false, schema, err)) throw Failure{err};
    if (!HasFile(*ctx_.schema, schema, file)) Fail(5041, "MODIFY FILE failed. File '" + file + "' does not exist.");
    plan.kind = Plan::Exec;
}

void Parser::Dbcc(Plan& plan) {
    if (!AcceptWord("SHRINKFILE"))
        Fail(2526, "Incorrect DBCC statement. Check the documentation for the correct DBCC syntax and options.");
    ExpectPunct("(");
    std::string file = Name();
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

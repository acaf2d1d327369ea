// Test equipment: the translator of the test server's SQL engine.  It reads
// one statement of a tokenized batch in SQL Server's dialect and builds the
// SQLite text that does the same, from its own tokens only: string literals
// re-quoted with inner quotes doubled, identifiers checked and quoted, names
// resolved against the session's databases.  A shape it does not know is an
// error with SQL Server's number and text, never a guess.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testserver/tsql/tsql_tokenizer.h"

namespace tsql {

struct SqlType {
    std::string name;  // lower case: "int", "char", "datetime"...; empty when only the value tells
    int32_t length = 0;
    int32_t scale = 0;  // numeric and decimal as CONVERT names them (length is then the precision)
};

bool IsCharType(const SqlType& t);   // char, varchar, text
bool IsDateType(const SqlType& t);   // datetime, smalldatetime
bool IsBinaryType(const SqlType& t); // image, binary, varbinary
bool IsNumberType(const SqlType& t); // int, smallint, tinyint, bit, float, real, money, smallmoney, numeric, decimal
// The type of a column as SQLite declares it ("char(25)", "INTEGER"...).
SqlType TypeFromDeclared(std::string_view declared);

struct TranslateError {
    int32_t number = 0;
    std::string message;
};

struct ColumnInfo {
    std::string name;
    SqlType type;
    bool notNull = false;
};

struct TableInfo {
    std::string schema;  // SQLite schema ("temp" or the attached name)
    std::string name;    // the table's own spelling
    std::vector<ColumnInfo> columns;
    int identityColumn = -1;
};

// A table as a statement names it: [db.[owner].]table or #temp.
struct TableName {
    std::string database;  // empty: the current database
    std::string table;
    std::string written;   // as the statement wrote it, for messages
    bool temporary() const { return !table.empty() && table[0] == '#'; }
};

// What the translator asks of the session.
class SchemaSource {
public:
    virtual ~SchemaSource() = default;
    // The SQLite schema of a database ("" = current), attaching it when
    // needed; false with the error when it cannot be used.
    virtual bool Schema(const std::string& database, bool temporary, std::string& schema, TranslateError& err) = 0;
    // The table in that schema; false when there is none.
    virtual bool FindTable(const std::string& schema, const std::string& table, TableInfo& out) = 0;
    // Whether the database's file is there.
    virtual bool HasDatabase(const std::string& name) { return true; }
    // The text of a server variable (upper case: "@@VERSION"); false when
    // the session has none of that name.
    virtual bool ServerValue(const std::string& name, std::string& out) { return false; }
    // The database whose SQLite schema is given, as the server spells it.
    virtual std::string DatabaseName(const std::string& schema) { return schema; }
    // Rows of a SQLite query, as texts, for checks the translator makes.
    virtual bool Query(const std::string& sql, std::vector<std::vector<std::string>>& rows, TranslateError& err) {
        err = {50000, "The test server cannot check this statement."};
        return false;
    }
};

struct ResultColumnPlan {
    std::string name;
    SqlType type;
};

// An argument of a stored procedure call as written.
struct ProcedureArgument {
    enum Kind { String, Number, Word } kind = Word;
    std::string text;
};

struct Plan {
    enum Kind { Rows, Exec, SetRowCount, SetTextSize, SetNoCount, SetAnsiNulls, SetQuotedIdentifier, Begin, Commit, Rollback, Use, Procedure } kind = Exec;
    // SQLite statements run in order (all in one savepoint when several);
    // for Rows the last one returns the rows.
    std::vector<std::string> statements;
    std::vector<ResultColumnPlan> columns;  // Rows: the visible columns
    bool rowPointer = false;  // Rows: one hidden last column holds the row id of the one table read
    bool insertsIdentity = false;  // sets @@IDENTITY from the last row inserted
    bool countsRows = false;  // rowsAffected from the changes of the last statement
    int64_t number = 0;  // SET ROWCOUNT / TEXTSIZE value; SET NOCOUNT, ANSI_NULLS and QUOTED_IDENTIFIER 1 on
    std::string database;  // USE
    // Procedure: the one called, its arguments and, for INSERT ... EXECUTE,
    // the table its rows go into.
    std::string procedure;
    std::vector<ProcedureArgument> arguments;
    bool insertsRows = false;
    TableInfo insertInto;
};

struct TranslateContext {
    SchemaSource* schema = nullptr;
    int64_t rowCount = 0;  // SET ROWCOUNT in force
    bool ansiNulls = true;  // SET ANSI_NULLS in force
    // SET QUOTED_IDENTIFIER in force: off, "x" is a text as 'x' is.  It
    // takes effect as the batch is read, for the statements after it.
    bool quotedIdentifier = true;
};

class Translator {
public:
    Translator(const std::vector<Token>& tokens, TranslateContext context);
    bool AtEnd() const;
    void SetRowCount(int64_t rows) { context_.rowCount = rows; }
    void SetAnsiNulls(bool on) { context_.ansiNulls = on; }
    bool QuotedIdentifier() const { return context_.quotedIdentifier; }
    // The next statement's plan; false with the error when it cannot be
    // translated (the rest of the batch is then not read).
    bool Next(Plan& plan, TranslateError& err);

private:
    // Double-quoted tokens as texts or names, by SET QUOTED_IDENTIFIER.
    void QuoteTokens(size_t from);
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    TranslateContext context_;
};

// Bounds on what one batch may ask of the engine: its length in bytes and
// the nesting of its expressions and subqueries.  Past them the batch fails
// with SQL Server's errors 8623 and 191.
constexpr size_t kMaxBatchLength = 1u << 20;
constexpr int kMaxNestingDepth = 300;
TranslateError BatchTooComplex();
TranslateError NestedTooDeeply();

std::string QuoteIdentifier(std::string_view name);
std::string QuoteString(std::string_view value);

}  // namespace tsql

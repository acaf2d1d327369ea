// Test equipment: the stored procedure calls of the test server's SQL
// engine (see tsql_procedures.h): the call's translation, the check of its
// arguments against the procedure's shape, and what each procedure does.
#include "testserver/tsql/tsql_procedures.h"

#include <algorithm>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql {

namespace detail {

// Takes a stored procedure call from its tokens to its effect. The parser reads the name and
// arguments, checks them against the table entry's shape and leaves a plan holding the entry's own
// spelling of the name. RunProcedure later looks that name up again, gives way to a configured
// failure, and otherwise follows the entry's action: through the session for schema work, through
// the catalog's server state for options, users and servers. The check has to come first, because
// the code that renames or lists keys indexes the arguments without counting them.
void Parser::Procedure(Plan& plan) {
    // [db.[owner].]name: the procedure is the last part.
    std::string name = Name();
    // The inner loop swallows repeated dots, so an omitted owner is accepted: in master..sp_x the
    // first Name() gives master, both dots are consumed, and the next Name() gives sp_x. Each part
    // overwrites the one before it, so a database prefix does not affect the lookup.
    while (AcceptPunct(".")) {
        while (AcceptPunct(".")) {
        }
        name = Name();
    }
    const ProcedureShape* p = FindProcedure(name);
    if (!p) Fail(2812, "Could not find stored procedure '" + name + "'.");
    std::vector<ProcedureArgument> args;
    const Token& first = Peek();
    // A call without arguments stops at the end of the tokens, at a semicolon or where another
    // statement begins. Without the last test the keyword of the following statement would be read
    // as a bare word argument.
    bool none = first.kind == Token::End || (first.kind == Token::Punct && first.text == ";") || StartsStatement(first);
    if (!none) {
        do {
            const Token& tok = Peek();
            ProcedureArgument a;
            if (tok.kind == Token::String) {
                a.kind = ProcedureArgument::String;
                a.text = tok.text;
                ++pos_;
            } else if (tok.kind == Token::Number || PeekOp("-")) {
                a.kind = ProcedureArgument::Number;
                // Numbers are kept as decimal text like the other kinds; only the kind field lets
                // the shape check tell 5 from '5'.
                a.text = std::to_string(Integer());
            } else if (tok.kind == Token::Identifier || tok.kind == Token::QuotedIdentifier) {
                a.kind = ProcedureArgument::Word;
                a.text = tok.text;
                ++pos_;
            } else {
                // A comma promises another argument, so a comma followed by the end of the tokens
                // lands here too.
                SyntaxError();
            }
            args.push_back(std::move(a));
        } while (AcceptPunct(","));
    }
    TranslateError err;
    // Checking now makes a misshapen call fail in translation, before any part of it has run.
    if (!CheckProcedureArguments(*p, args, err)) throw Failure{err};
    plan.kind = Plan::Procedure;
    plan.procedure = p->name;
    plan.arguments = std::move(args);
}

}  // namespace detail

namespace {

using detail::Lower;
using detail::SameName;
using detail::Upper;

bool DatabaseExists(Catalog& catalog, const std::string& name) {
    for (const std::string& db : catalog.Databases())
        if (SameName(db, name)) return true;
    return false;
}

// Splits a comma-separated column list and trims spaces around each item: "a, b" gives "a" and
// "b". An empty text gives one empty item, not an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma - at);
        // For an item of spaces only, find_first_not_of returns npos and the erase empties the
        // item.
        item.erase(0, item.find_first_not_of(' '));
        while (!item.empty() && item.back() == ' ') item.pop_back();
        out.push_back(item);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// Builds the sp_fkeys answer from the constraint table of the current database: the foreign keys
// that refer to the named table, one row per column pair. It reads arguments[0] unchecked, so the
// procedure's shape must require an argument.
bool Fkeys(const Plan& plan, SchemaSource& session, const std::string& current, ResultSet& out, TranslateError& err) {
    const std::string table = plan.arguments[0].text;
    std::string schema;
    if (!session.Schema("", false, schema, err)) return false;
    std::vector<std::vector<std::string>> none, keys, primary;
    // This statement has to run before the two SELECTs below, which read the constraint table it
    // is built for.
    if (!session.Query(ConstraintTableStatement(schema), none, err)) return false;
    const std::string constraints = QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable);
    if (!session.Query("SELECT name, tbl, columns, ref_table, ref_columns FROM " + constraints +
                           " WHERE kind = 3 AND ref_table = " + QuoteString(table) + " ORDER BY tbl, name",
                       keys, err) ||
        !session.Query("SELECT name FROM " + constraints + " WHERE kind = 1 AND tbl = " + QuoteString(table), primary, err))
        return false;
    static const char* const names[] = {"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME",
                                        "FKTABLE_QUALIFIER", "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME",
                                        "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE", "FK_NAME", "PK_NAME", "DEFERRABILITY"};
    // The number of columns must equal that of the receiving table in INSERT ... EXECUTE, since
    // the session refuses rows of another width.
    size_t count = 14;
    // The 6.x table of the answer has no DEFERRABILITY.
    if (plan.insertsRows && plan.insertInto.columns.size() == 13) count = 13;
    for (size_t i = 0; i < count; ++i) {
        bool number = i == 8 || i == 9 || i == 10 || i == 13;
        out.columns.push_back({names[i], number ? "smallint" : "varchar", number ? 2 : 128});
    }
    for (const auto& k : keys) {
        // Indexes follow the SELECT list above: 0 name, 1 referring table, 2 its columns, 3
        // referenced table, 4 referenced columns.
        std::vector<std::string> fk = SplitList(k[2]), pk = SplitList(k[4]);
        // The two lists are paired by position. Columns "a,b" referring to "x,y" give the rows a-x
        // with KEY_SEQ 1 and b-y with KEY_SEQ 2; lists of unequal length stop at the shorter one.
        for (size_t i = 0; i < fk.size() && i < pk.size(); ++i) {
            std::vector<Value> row = {Value::MakeText(current), Value::MakeText("dbo"), Value::MakeText(k[3]),
                                      Value::MakeText(pk[i]), Value::MakeText(current), Value::MakeText("dbo"),
                                      Value::MakeText(k[1]), Value::MakeText(fk[i]),
                                      Value::MakeInteger(static_cast<int64_t>(i) + 1), Value::MakeInteger(1),
                                      Value::MakeInteger(1), Value::MakeText(k[0]),
                                      primary.empty() ? Value::MakeNull() : Value::MakeText(primary[0][0]),
                                      Value::MakeInteger(7)};
            // Cuts off DEFERRABILITY when the heading has 13 columns, so each row stays as wide as
            // the heading.
            row.resize(count);
            out.rows.push_back(std::move(row));
        }
    }
    return true;
}

// Renames a table or a column by translating the dotted object name into an ALTER TABLE on the
// session's connection. Both arguments[0] and arguments[1] are read unchecked, so the shape must
// require two.
bool Rename(const Plan& plan, SchemaSource& session, TranslateError& err) {
    const std::string object = plan.arguments[0].text;
    const std::string newName = plan.arguments[1].text;
    std::vector<std::string> parts(1);
    for (char c : object) {
        if (c == '.') parts.emplace_back();
        else parts.back() += c;
    }
    // Sets the error and returns false, so that each refusal can be written as one return
    // statement.
    auto ambiguous = [&]() {
        err = {15248, "Either the parameter @objname is ambiguous or the claimed @objtype (" +
                          (plan.arguments.size() > 2 ? plan.arguments[2].text : std::string()) + ") is wrong."};
        return false;
    };
    if (!IsPlainIdentifier(newName)) {
        err = {15600, "An invalid parameter or option was specified for procedure 'sp_rename'."};
        return false;
    }
    std::string database, table, column;
    // One part is a table, two are table.column, and three are database, owner and table, of which
    // the owner is not used. "T.c" therefore names column c of T, and a column can be named only
    // in the current database.
    if (parts.size() == 1) table = parts[0];
    else if (parts.size() == 2) table = parts[0], column = parts[1];
    else if (parts.size() == 3) database = parts[0], table = parts[2];
    else return ambiguous();
    for (const std::string& part : {database, table, column})
        if (!part.empty() && !IsPlainIdentifier(part)) return ambiguous();
    std::string schema;
    if (!session.Schema(database, false, schema, err)) return false;
    TableInfo info;
    // The schema comparison rejects a table that FindTable reports under a schema other than the
    // one asked for.
    if (!session.FindTable(schema, table, info) || info.schema != schema) return ambiguous();
    std::vector<std::vector<std::string>> none;
    // Uses the table's stored spelling from the lookup, not the spelling of the call.
    const std::string ref = QuoteIdentifier(schema) + "." + QuoteIdentifier(info.name);
    if (column.empty()) return session.Query("ALTER TABLE " + ref + " RENAME TO " + QuoteIdentifier(newName), none, err);
    bool found = false;
    for (const ColumnInfo& c : info.columns) found = found || SameName(c.name, column);
    if (!found) return ambiguous();
    return session.Query("ALTER TABLE " + ref + " RENAME COLUMN " + QuoteIdentifier(column) + " TO " +
                             QuoteIdentifier(newName),
                         none, err);
}

}  // namespace

// The pointer leads into the global table, so it stays valid for the whole run and callers may
// keep it.
const ProcedureShape* FindProcedure(std::string_view name) {
    for (size_t i = 0; i < g_tsqlProcedures_count; ++i)
        if (SameName(g_tsqlProcedures[i].name, name)) return &g_tsqlProcedures[i];
    return nullptr;
}

// A shape has one letter per argument, with a bar before the optional ones: n takes a number, s a
// quoted string, w a string or a bare word. With "sn|w", two or three arguments pass, and a single
// one fails with error 201 naming parameter 2.
bool CheckProcedureArguments(const ProcedureShape& p, const std::vector<ProcedureArgument>& args, TranslateError& err) {
    const std::string shape = p.shape;
    const size_t bar = shape.find('|');
    const size_t required = bar == std::string::npos ? shape.size() : bar;
    std::string letters = shape;
    if (bar != std::string::npos) letters.erase(bar, 1);
    if (args.size() < required) {
        err = {201, "Procedure '" + std::string(p.name) + "' expects parameter number " + std::to_string(args.size() + 1) +
                        ", which was not supplied."};
        return false;
    }
    // This test must stay ahead of the loop, which uses the argument's index to read its letter.
    if (args.size() > letters.size()) {
        err = {8144, "Procedure or function " + std::string(p.name) + " has too many arguments specified."};
        return false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const char want = letters[i];
        const ProcedureArgument::Kind kind = args[i].kind;
        if (want == 'n' && kind != ProcedureArgument::Number) {
            err = {8114, "Error converting data type varchar to int."};
            return false;
        }
        if ((want == 's' && kind != ProcedureArgument::String) || (want == 'w' && kind == ProcedureArgument::Number)) {
            err = {50000, "Argument " + std::to_string(i + 1) + " of " + p.name + " does not have the shape the test server expects."};
            return false;
        }
    }
    return true;
}

bool RunProcedure(const Plan& plan, SchemaSource& session, Catalog& catalog, const std::string& current, ResultSet& out,
                  TranslateError& err) {
    const ProcedureShape* p = FindProcedure(plan.procedure);
    if (!p) {
        err = {2812, "Could not find stored procedure '" + plan.procedure + "'."};
        return false;
    }
    // A configured error ends the call before any state changes. An answer with error 0 lets the
    // procedure run normally.
    if (auto answer = catalog.Server().ProcedureAnswer(p->name); answer && answer->error) {
        err = {answer->error, answer->message.empty() ? "The procedure " + std::string(p->name) + " failed." : answer->message};
        return false;
    }
    const std::vector<ProcedureArgument>& a = plan.arguments;
    // Gives an empty text for an argument that was left out, so the cases below can ask for
    // optional ones freely.
    auto text = [&](size_t i) { return i < a.size() ? a[i].text : std::string(); };
    auto noDatabase = [&](const std::string& name) {
        err = {15010, "The database '" + name + "' does not exist. Use sp_helpdb to show available databases."};
        return false;
    };
    ServerState& server = catalog.Server();
    std::string message;
    int32_t number = 0;
    switch (p->action) {
    case PROC_ACCEPT: return true;
    // The error is set only when the lookup fails, since || skips noDatabase for a database that
    // exists.
    case PROC_DATABASE: return DatabaseExists(catalog, text(0)) || noDatabase(text(0));
    case PROC_DBOPTION: {
        if (a.empty()) return true;
        if (!DatabaseExists(catalog, text(0))) return noDatabase(text(0));
        // With one or two arguments the call only checks the database; it takes the third to
        // change an option.
        if (a.size() < 3) return true;
        const std::string value = Upper(text(2));
        if (value != "TRUE" && value != "FALSE" && value != "ON" && value != "OFF") {
            err = {15241, "Usage: sp_dboption [dbname [,optname [,'true' | 'false']]]"};
            return false;
        }
        if (!server.SetDatabaseOption(text(0), text(1), value == "TRUE" || value == "ON")) {
            err = {15011, "Database option '" + text(1) + "' does not exist. Specify one of the supported options."};
            return false;
        }
        return true;
    }
    case PROC_DROPDEVICE: {
        if (a.size() > 1 && Upper(text(1)) != "DELFILE") {
            err = {15600, "An invalid parameter or option was specified for procedure 'sp_dropdevice'."};
            return false;
        }
        // Each database counts as having two devices, so a database Sales makes Sales_Data and
        // Sales_Log known. Nothing is removed.
        for (const std::string& db : catalog.Databases())
            if (SameName(db + "_Data", text(0)) || SameName(db + "_Log", text(0))) return true;
        err = {15012, "The device '" + text(0) + "' does not exist. Use sp_helpdevice to show available devices."};
        return false;
    }
    case PROC_ADDUSER: number = server.AddUser(current, text(0), message); break;
    case PROC_DROPUSER: number = server.DropUser(current, text(0), message); break;
    case PROC_DROPSERVER: number = server.DropServer(text(0), message); break;
    case PROC_ADDSERVER:
        if (a.size() > 1 && Upper(text(1)) != "LOCAL") {
            err = {15600, "An invalid parameter or option was specified for procedure 'sp_addserver'."};
            return false;
        }
        // A second argument can only be LOCAL at this point, so its mere presence marks the server
        // as local.
        number = server.AddServer(text(0), a.size() > 1, message);
        break;
    case PROC_RENAME: return Rename(plan, session, err);
    case PROC_FKEYS: return Fkeys(plan, session, current, out, err);
    }
    // Only the user and server cases break out of the switch; their calls return 0 for success or
    // an error number with its message.
    if (number) {
        err = {number, message};
        return false;
    }
    return true;
}

}  // namespace tsql

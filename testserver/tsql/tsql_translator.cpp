// Test equipment: the statement translator of the test server's SQL engine
// (see the header).  Each statement is parsed by recursive descent into the
// SQLite text; expressions carry their SQL Server type so that date
// literals become stored dates where a date is compared or assigned, and the
// select list's types travel with the rows.  The old outer joins (*= and =*)
// become LEFT JOINs whose conditions take the inner table's own terms.
#include "testserver/tsql/tsql_translator.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_keys.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql {

namespace detail {

namespace {

// Sent with error 147 by every WHERE that Parser reads in this file: FromAndWhere for a select,
// and Update and Delete for their own conditions.
const char* const kAggregateInWhere =
    "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a "
    "select list, and the column being aggregated is an outer reference.";

// Expressions are compared by their generated SQLite text, so a term counts as grouped only when
// both were written to the same SQL: grouping by a + b does not cover b + a.
bool Contains(const std::vector<std::string>& list, const std::string& sql) {
    return std::find(list.begin(), list.end(), sql) != list.end();
}

// The first column of e outside an aggregate that the GROUP BY list does
// not hold (e itself may be one of its expressions); "" when none.
std::string Ungrouped(const Expr& e, const std::vector<std::string>& groupSql) {
    // A whole expression that is itself a grouping term passes at once, whatever columns it is
    // built from. Otherwise each pair in bare is tested alone: the first half is the name for the
    // error message, the second the SQL to look up.
    if (Contains(groupSql, e.sql)) return {};
    for (const auto& [name, sql] : e.bare)
        if (!Contains(groupSql, sql)) return name;
    return {};
}

}  // namespace

// ---------------------------------------------------------------- select

int Parser::ServerMajorVersion() const {
    // Returns 0 when the schema gives no version or the text has no number in the expected place.
    // Callers test for major > 0 && major < 7, so an unknown version is treated like 7.0 or later.
    std::string version;
    if (!ctx_.schema->ServerValue("@@VERSION", version)) return 0;
    // The major version in "... 7.00 - 7.00.1063 ...": the number after " - ".
    for (size_t at = version.find(" - "); at != std::string::npos; at = version.find(" - ", at + 1)) {
        // In "7.00 - 7.00.1063" the digits after " - " give 7 and the next character is a point,
        // so 7 is returned. The test on major ends the run once it reaches 1000, which keeps a
        // long number from overflowing; a digit then follows instead of the point and the search
        // goes on.
        size_t i = at + 3;
        int major = 0;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])) && major < 1000)
            major = major * 10 + (version[i++] - '0');
        if (i > at + 3 && i < version.size() && version[i] == '.') return major;
    }
    return 0;
}

// Reads the hints after a table name and its alias, and leaves nothing in the SQL. With no hint
// present it returns without moving, so FromAndWhere can call it after every table.
void Parser::TableHints() {
    // The old form: HOLDLOCK alone.  Hints change nothing here.
    if (AcceptWord("HOLDLOCK")) return;
    const int major = ServerMajorVersion();
    const bool with = PeekWord("WITH") && PeekPunct("(", 1);
    if (with && major > 0 && major < 7) SyntaxError();  // WITH (hints) came with 7.0
    // Without WITH, a bracket opens a hint list only when a word follows it. Any other bracket is
    // left unread for the caller.
    if (!with && !(PeekPunct("(") && Peek(1).kind == Token::Identifier)) return;
    if (with) ++pos_;
    ExpectPunct("(");
    static const std::set<std::string> hints = {"FASTFIRSTROW", "HOLDLOCK", "NOLOCK", "PAGLOCK", "READCOMMITTED",
                                                "READPAST", "READUNCOMMITTED", "REPEATABLEREAD", "ROWLOCK",
                                                "SERIALIZABLE", "TABLOCK", "TABLOCKX", "UPDLOCK", "XLOCK"};
    // At least one hint is needed, as an empty pair of brackets meets ")" where a word must be.
    // The comma between hints is optional, so (NOLOCK HOLDLOCK) reads the same as (NOLOCK,
    // HOLDLOCK).
    for (;;) {
        const Token& tok = Peek();
        if (tok.kind != Token::Identifier) SyntaxError();
        std::string word = Upper(tok.text);
        ++pos_;
        if (word == "INDEX") {
            // INDEX (name or number, ...) or INDEX = name or number.
            if (AcceptOp("=")) {
                if (Peek().kind == Token::Number) Integer();
                else Name();
            } else {
                ExpectPunct("(");
                do {
                    if (Peek().kind == Token::Number) Integer();
                    else Name();
                } while (AcceptPunct(","));
                ExpectPunct(")");
            }
        } else if (!hints.count(word)) {
            Fail(321, tok.text + " is not a recognized table hints option.");
        }
        if (AcceptPunct(")")) return;
        AcceptPunct(",");
    }
}

// Reads FROM and, if allowed, WHERE, and returns them as text with a leading space, or an empty
// string when neither is there. The tables go into scope before WHERE is parsed, because its
// column names are looked up there. Nothing is written until all terms are known, since one *=
// anywhere in WHERE decides how a table appears in FROM.
std::string Parser::FromAndWhere(Scope& scope, SelectCore& core, bool allowWhere) {
    // FROM list: old-style comma joins only.
    std::string sql;
    if (AcceptWord("FROM")) {
        do {
            TableName name = ParseTableName();
            bool exists = false;
            FromItem item = ResolveTable(name, true, exists);
            // A name after the table is its alias, whatever the word: a
            // bare FASTFIRSTROW or NOLOCK names the table, hints nothing.
            if (AcceptWord("AS") || IsNameToken(Peek())) {
                item.exposed = Name();
                item.aliased = true;
            }
            TableHints();
            if (PeekWord("JOIN") || PeekWord("LEFT") || PeekWord("INNER") || PeekWord("RIGHT") || PeekWord("CROSS") ||
                PeekWord("FULL"))
                Fail(50000, "The test server takes joins written in the WHERE clause only.");
            // The check runs before the new item joins the list, so it is not compared with
            // itself. Exposed names must differ because the generated columns are qualified with
            // them; the same table twice needs an alias on at least one.
            for (const FromItem& other : scope.items)
                if (SameName(other.exposed, item.exposed))
                    Fail(1013, "Tables or functions '" + item.exposed + "' and '" + other.exposed +
                                   "' have the same exposed names. Use correlation names to distinguish them.");
            // The AS is written even where the batch gave no alias, so that column text of the
            // form "exposed"."column" finds its table under that name.
            item.sqlRef = TableRef(item.table) + " AS " + QuoteIdentifier(item.exposed);
            scope.items.push_back(std::move(item));
        } while (AcceptPunct(","));
    }
    // A copy is kept with the select, as scope belongs to the caller and is gone by the time
    // ParseSelect reads ORDER BY and needs the tables again.
    core.from = scope.items;
    std::vector<Expr> terms;
    if (allowWhere && AcceptWord("WHERE")) {
        Expr where = Or(scope);
        ExpectCondition(where);
        if (where.aggregate) Fail(147, kAggregateInWhere);
        // Conditions joined by AND at the top are placed one by one; a condition of any other
        // shape stays whole and is placed as a single term.
        if (!where.conjuncts.empty()) terms = where.conjuncts;
        else terms.push_back(where);
    }
    // Outer joins: each inner table joins with its outer-join terms and its
    // own terms; every other term stays in WHERE.
    std::vector<std::vector<std::string>> on(scope.items.size());
    // Indexed like scope.items: on[i] collects the conditions of table i's LEFT JOIN, needs[i] the
    // tables that must be written before it. For FROM a, b WHERE a.x *= b.y AND b.z = 1 AND a.w =
    // 2, on[1] gets the first two terms, needs[1] is {0}, and a.w = 2 stays in WHERE.
    std::vector<std::set<int>> needs(scope.items.size());
    std::vector<bool> inner(scope.items.size(), false);
    // All inner tables are marked before any term is placed, because a plain term on an inner
    // table may stand ahead of the *= that makes it one.
    for (const Expr& t : terms)
        if (t.ojInner >= 0) inner[static_cast<size_t>(t.ojInner)] = true;
    std::vector<std::string> where;
    for (const Expr& t : terms) {
        if (t.ojInner >= 0) {
            on[static_cast<size_t>(t.ojInner)].push_back(t.sql);
            needs[static_cast<size_t>(t.ojInner)].insert(t.ojOuter);
            continue;
        }
        // A term that holds an outer-join operator but names no inner table of its own cannot be
        // turned into a LEFT JOIN.
        if (t.outerJoinOp) Fail(301, "Query contains an outer-join request that is not permitted.");
        bool touchesInner = false;
        for (int table : t.tables)
            if (inner[static_cast<size_t>(table)]) touchesInner = true;
        // A condition on the inner table alone goes into ON. Left in WHERE it would test the nulls
        // of unmatched rows and could drop the rows the outer join is there to keep. A term that
        // ties an inner table to another one fits neither place and is refused.
        if (touchesInner) {
            if (t.tables.size() != 1) Fail(301, "Query contains an outer-join request that is not permitted.");
            on[static_cast<size_t>(*t.tables.begin())].push_back(t.sql);
            continue;
        }
        where.push_back(t.sql);
    }
    if (!scope.items.empty()) {
        sql += " FROM ";
        std::vector<bool> placed(scope.items.size(), false);
        bool first = true;
        for (size_t i = 0; i < scope.items.size(); ++i) {
            // Tables that are not the inner side of a join come first, separated by commas, and
            // the joins are added behind them. In SQLite a comma and a JOIN bind alike from left
            // to right, so an ON may name any table already written.
            if (inner[i]) continue;
            sql += (first ? "" : ", ") + scope.items[i].sqlRef;
            first = false;
            placed[i] = true;
        }
        // Still true when every table is an inner one, as with a.x *= b.x AND b.y *= a.y: there is
        // no table to start from.
        if (first) Fail(301, "Query contains an outer-join request that is not permitted.");
        // A table is joined once all it needs is placed. With c, b, a listed and a *= b, b *= c,
        // the first round places b but passes over c, and the second places c. Each round that can
        // make progress places at least one table, so as many rounds as tables suffice; what is
        // left after them is a circle and fails with 301.
        for (size_t round = 0; round < scope.items.size(); ++round) {
            for (size_t i = 0; i < scope.items.size(); ++i) {
                if (placed[i]) continue;
                bool ready = true;
                for (int n : needs[i])
                    if (!placed[static_cast<size_t>(n)]) ready = false;
                if (!ready) continue;
                sql += " LEFT JOIN " + scope.items[i].sqlRef + " ON ";
                for (size_t k = 0; k < on[i].size(); ++k) sql += (k ? " AND " : "") + on[i][k];
                placed[i] = true;
            }
        }
        for (bool p : placed)
            if (!p) Fail(301, "Query contains an outer-join request that is not permitted.");
    }
    // The terms are joined with a bare AND and no brackets are added here, so each must arrive as
    // text that keeps its meaning beside an AND.
    if (!where.empty()) {
        sql += " WHERE ";
        for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : "") + where[i];
    }
    return sql;
}

// Parses one SELECT up to its HAVING, but not in the order written: the list is skipped, INTO,
// FROM, WHERE and GROUP BY are read, then the list, then HAVING. The SQL is kept as head (SELECT
// and its list) and tail (the clauses), so that ParseSelect can put a column between them and
// UnionTypes can rewrite the list alone.
SelectCore Parser::ParseSelectCore(Scope* outer, bool allowInto) {
    SelectCore core;
    // Subqueries of this select list are not the insert's values.
    const std::vector<SqlType>* targets = insertTargets_;
    insertTargets_ = nullptr;
    // Puts the insert's types back on every way out, a thrown failure included. The next SELECT of
    // a UNION in the same INSERT needs them as well.
    struct Restore {
        const std::vector<SqlType>*& member;
        const std::vector<SqlType>* value;
        ~Restore() { member = value; }
    } restore{insertTargets_, targets};
    ExpectWord("SELECT");
    if (AcceptWord("DISTINCT")) core.distinct = true;
    else AcceptWord("ALL");
    if (PeekWord("TOP")) {
        // TOP came with 7.0: an older server reads the word as a column.
        const int major = ServerMajorVersion();
        // The position moves past TOP before the error is raised, so that it falls on what follows
        // the word and not on TOP.
        if (major > 0 && major < 7) {
            ++pos_;
            SyntaxError();
        }
        ++pos_;
        // A top below zero is how the rest of the code knows that no TOP was given, so a negative
        // count must not get through. TOP 0 is valid and becomes LIMIT 0.
        core.top = Integer();
        if (core.top < 0) SyntaxError();
        if (AcceptWord("PERCENT")) {
            if (core.top > 100) Fail(1031, "Percent values must be between 0 and 100.");
            core.topPercent = true;
        }
    }
    // The select list names columns of the FROM list that follows it: skip
    // it, read FROM and WHERE, then come back.
    size_t listStart = pos_;
    // Counts brackets so that only words of this select end the list. In SELECT (SELECT MAX(x)
    // FROM t) FROM u the first FROM is at depth 1 and is skipped. A ")" at depth 0 closes the
    // subquery this select stands in.
    int depth = 0;
    for (;;) {
        const Token& tok = Peek();
        if (tok.kind == Token::End) break;
        if (tok.kind == Token::Punct && tok.text == "(") ++depth;
        if (tok.kind == Token::Punct && tok.text == ")") {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && tok.kind == Token::Punct && tok.text == ";") break;
        // A word that starts a statement ends the list too, since statements may follow each other
        // with no separator; the position test keeps the list's first token from being taken for
        // one.
        if (depth == 0 && (IsWord(tok, "INTO") || IsWord(tok, "FROM") || IsWord(tok, "WHERE") || IsWord(tok, "GROUP") ||
                           IsWord(tok, "HAVING") || IsWord(tok, "ORDER") || IsWord(tok, "UNION") ||
                           IsWord(tok, "COMPUTE") || IsWord(tok, "FOR") || IsWord(tok, "OPTION") || (pos_ > listStart && StartsStatement(tok))))
            break;
        ++pos_;
    }
    size_t listEnd = pos_;
    // The target is only recorded in core and never becomes part of the SQL text, which lets
    // Select use that text directly behind an INSERT.
    if (AcceptWord("INTO")) {
        if (!allowInto) SyntaxError();
        core.hasInto = true;
        core.into = ParseTableName();
    }
    Scope scope;
    scope.outer = outer;
    std::string fromWhere = FromAndWhere(scope, core, true);
    std::string groupBy, having;
    if (AcceptWord("GROUP")) {
        ExpectWord("BY");
        core.grouped = true;
        do {
            // The SQL of each term goes into groupSql, the list against which Ungrouped later
            // checks the select list, HAVING and ORDER BY.
            Expr e = Additive(scope);
            if (e.aggregate || e.subquery)
                Fail(144, "Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause.");
            RefuseLargeObjectCompare(e.type);
            // Each term names a column of the FROM list.
            if (e.tables.empty()) Fail(164, "GROUP BY expressions must refer to column names that appear in the select list.");
            groupBy += (groupBy.empty() ? " GROUP BY " : ", ") + e.sql;
            core.groupSql.push_back(e.sql);
        } while (AcceptPunct(","));
    }
    // Parsing jumps back to the list now that scope holds the tables. This position is where it
    // resumes, at HAVING or whatever else follows.
    size_t afterClauses = pos_;
    // Select list.
    pos_ = listStart;
    std::string list;
    for (;;) {
        // A star is written out column by column, so the names and types travel with the select.
        // Each column also fills bare, which makes SELECT * fail the grouping check like a column
        // written by hand.
        if (PeekOp("*")) {
            ++pos_;
            if (scope.items.empty()) SyntaxError();
            for (const FromItem& item : scope.items)
                for (const ColumnInfo& c : item.table.columns) {
                    SelectItem si;
                    si.name = c.name;
                    si.expr.type = c.type;
                    si.expr.sql = QuoteIdentifier(item.exposed) + "." + QuoteIdentifier(c.name);
                    si.expr.bare.push_back({item.exposed + "." + c.name, si.expr.sql});
                    core.items.push_back(si);
                }
        } else if ((IsNameToken(Peek()) || Peek().kind == Token::Identifier) && PeekPunct(".", 1) && PeekOp("*", 2)) {
            // The three tokens of prefix.* are taken together. The prefix is matched with the
            // exposed name, so a table that has an alias is found under the alias alone.
            std::string prefix = Peek().text;
            pos_ += 3;
            bool found = false;
            for (const FromItem& item : scope.items) {
                if (!SameName(item.exposed, prefix)) continue;
                found = true;
                for (const ColumnInfo& c : item.table.columns) {
                    SelectItem si;
                    si.name = c.name;
                    si.expr.type = c.type;
                    si.expr.sql = QuoteIdentifier(item.exposed) + "." + QuoteIdentifier(c.name);
                    si.expr.bare.push_back({item.exposed + "." + c.name, si.expr.sql});
                    core.items.push_back(si);
                }
            }
            if (!found) Fail(107, "The column prefix '" + prefix + "' does not match with a table name or alias name used in the query.");
        } else {
            SelectItem si;
            // name = expression names the column, as expression AS name does.
            const bool named = (IsNameToken(Peek()) || Peek().kind == Token::String) && PeekOp("=", 1);
            if (named) {
                si.name = Peek().text;
                pos_ += 2;
            }
            si.expr = Additive(scope);
            // A condition has no value that a column could return, so it is refused as a list
            // item.
            if (si.expr.predicate) SyntaxError();
            // After name = expression no second name may follow: the item must end at a comma or
            // at the end of the list.
            if (named) {
                if (pos_ < listEnd && !PeekPunct(",")) SyntaxError();
            } else if (si.expr.form == Expr::ColumnRef) {
                // A plain column brings its own name; an alias read below replaces it. Other
                // expressions stay unnamed unless given one, which matters to SELECT INTO.
                si.name = si.expr.columnName;
            }
            if (named) {
            } else if (AcceptWord("AS")) {
                if (Peek().kind == Token::String) si.name = Peek().text, ++pos_;
                else si.name = Name();
            } else if (Peek().kind == Token::String) {
                si.name = Peek().text;
                ++pos_;
            } else if (IsNameToken(Peek()) && pos_ < listEnd) {
                si.name = Name();
            }
            if (si.expr.aggregate) core.aggregate = true;
            core.items.push_back(std::move(si));
        }
        if (pos_ >= listEnd) break;
        ExpectPunct(",");
    }
    // Parsing must stop exactly where the skip found the end. An expression that read on past that
    // point would have taken words of the clauses, which have already been read.
    if (pos_ != listEnd) SyntaxError();
    if (core.distinct)
        for (const SelectItem& si : core.items) RefuseLargeObjectDistinct(si.expr.type);
    // For INSERT ... SELECT each value is brought to the form its target column stores. The loop
    // is bounded by both counts because Insert compares them only after the select is parsed.
    if (targets)
        for (size_t i = 0; i < core.items.size() && i < targets->size(); ++i)
            core.items[i].expr = ToStored(core.items[i].expr, (*targets)[i]);
    for (const SelectItem& si : core.items) list += (list.empty() ? "" : ", ") + si.expr.sql;
    pos_ = afterClauses;
    if (AcceptWord("HAVING")) {
        Expr e = Or(scope);
        ExpectCondition(e);
        // HAVING makes this an aggregate select even without GROUP BY, so plain columns in the
        // list are then refused with 8118 and ParseSelect adds no row id.
        core.aggregate = true;
        if (std::string column = Ungrouped(e, core.groupSql); !column.empty()) {
            if (core.grouped)
                Fail(8121, "Column '" + column + "' is invalid in the HAVING clause because it is not contained in either an aggregate function or the GROUP BY clause.");
            Fail(8119, "Column '" + column + "' is invalid in the HAVING clause because it is not contained in an aggregate function and there is no GROUP BY clause.");
        }
        having = " HAVING " + e.sql;
    }
    // Every column of a grouped select is grouped or inside an aggregate.
    if (core.grouped || core.aggregate)
        for (const SelectItem& si : core.items) {
            std::string column = Ungrouped(si.expr, core.groupSql);
            if (column.empty()) continue;
            if (core.grouped)
                Fail(8120, "Column '" + column + "' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause.");
            Fail(8118, "Column '" + column + "' is invalid in the select list because it is not contained in an aggregate function and there is no GROUP BY clause.");
        }
    // Built after the list has been converted for an insert, so head holds the final expressions.
    // Both tail parts begin with their own space or are empty.
    core.head = std::string("SELECT ") + (core.distinct ? "DISTINCT " : "") + list;
    core.tail = fromWhere + groupBy + having;
    core.sql = core.head + core.tail;
    return core;
}

namespace {

// A name two different items of the select list have is ambiguous in ORDER
// BY; the same column listed twice is not.
void RefuseAmbiguousOrderName(const std::vector<SelectItem>& items, const std::string& name) {
    // The generated SQL tells whether two items are the same column: for ORDER BY x, a list of
    // a.x, b.x fails with 209, while a.x, a.x passes.
    const std::string* seen = nullptr;
    for (const SelectItem& si : items) {
        if (si.name.empty() || !SameName(si.name, name)) continue;
        if (seen && *seen != si.expr.sql) Fail(209, "Ambiguous column name '" + name + "'.");
        seen = &si.expr.sql;
    }
}

}  // namespace

// Needs at least one select and the same number of items in all of them, since each column number
// is used on every core; ParseSelect has checked that before calling.
void Parser::UnionTypes(std::vector<SelectCore>& cores) {
    // A column of a UNION takes a number type that one of its selects
    // gives it: the char values of the others convert, row by row.
    for (size_t c = 0; c < cores.front().items.size(); ++c) {
        // Where several selects give the column a number type, the last one in the statement is
        // taken. With none the column is left as it is.
        const SqlType* number = nullptr;
        for (const SelectCore& core : cores)
            if (IsNumberType(core.items[c].expr.type)) number = &core.items[c].expr.type;
        if (!number) continue;
        // Copied, because number points into the very items that the loop below rewrites.
        const SqlType to = *number;
        for (SelectCore& core : cores) {
            Expr& e = core.items[c].expr;
            // In SELECT 1 UNION SELECT '2' the second item is converted, so that SQLite compares
            // two numbers and not a number with a text. Items that are neither char nor string
            // literals keep their expression.
            if (e.form == Expr::StringLit || IsCharType(e.type)) e = ToNumber(std::move(e), to, nullptr);
        }
    }
    // The text of a core was fixed when it was parsed, so head and sql are built again from the
    // changed items; tail is not affected.
    for (SelectCore& core : cores) {
        std::string list;
        for (const SelectItem& si : core.items) list += (list.empty() ? "" : ", ") + si.expr.sql;
        core.head = std::string("SELECT ") + (core.distinct ? "DISTINCT " : "") + list;
        core.sql = core.head + core.tail;
    }
}

// Parses a whole query: the selects of a UNION, ORDER BY, and the row limit. It appends to cores
// and orderBy, so both must come in empty. An extraLimit of 0 means no limit beyond TOP. When
// rowPointer comes back true, the SQL returns one column more than the items of the first core.
std::string Parser::ParseSelect(Scope* outer, bool allowInto, std::vector<SelectCore>& cores, std::string& orderBy,
                                int64_t extraLimit, bool topLevel, bool& rowPointer) {
    cores.push_back(ParseSelectCore(outer, allowInto));
    std::vector<bool> unionAll;
    while (AcceptWord("UNION")) {
        bool all = AcceptWord("ALL");
        cores.push_back(ParseSelectCore(outer, false));
        if (cores.back().items.size() != cores.front().items.size())
            Fail(205, "All queries in an SQL statement containing a UNION operator must have an equal number of expressions in their target lists.");
        // A single LIMIT at the end covers the whole union and is taken from the first select, so
        // a TOP in a later one has no place in the SQL.
        if (cores.back().top >= 0) Fail(50000, "TOP in a UNION is not supported by the test server.");
        // A UNION without ALL takes its rows distinct.
        if (!all)
            for (const SelectCore* core : {&cores.front(), &cores.back()})
                for (const SelectItem& si : core->items) RefuseLargeObjectDistinct(si.expr.type);
        unionAll.push_back(all);
    }
    if (cores.size() > 1) UnionTypes(cores);
    std::string sql = cores.front().sql;
    for (size_t i = 1; i < cores.size(); ++i) sql += (unionAll[i - 1] ? " UNION ALL " : " UNION ") + cores[i].sql;
    // Taken only after the last select has been added, because growing the vector would leave a
    // reference to its first element dangling.
    const SelectCore& first = cores.front();
    // A row id has a meaning only when each result row is one row of one table. DISTINCT,
    // grouping, aggregates, unions and joins rule it out, and under DISTINCT the extra column
    // would also change the answer. A subquery or an insert must not get it, as its column count
    // matters.
    rowPointer = topLevel && cores.size() == 1 && first.from.size() == 1 && !first.distinct && !first.grouped &&
                 !first.aggregate && !first.hasInto;
    if (rowPointer)  // the hidden row id goes after the visible columns
        sql = first.head + ", " + QuoteIdentifier(first.from[0].exposed) + ".rowid" + first.tail;
    if (AcceptWord("ORDER")) {
        ExpectWord("BY");
        // Holds the terms without their direction, so ORDER BY 1, 1 DESC is refused as a repeated
        // column.
        std::set<std::string> terms;
        do {
            std::string term;
            if (Peek().kind == Token::Number) {
                int64_t n = Integer();
                // Positions count from 1: with two items in the list, ORDER BY 2 is the last valid
                // one and 3 fails with 108. The test must come before the index n - 1 is used.
                if (n < 1 || n > static_cast<int64_t>(first.items.size()))
                    Fail(108, "The ORDER BY position number " + std::to_string(n) + " is out of range of the number of items in the select list.");
                RefuseLargeObjectOrder(first.items[static_cast<size_t>(n - 1)].expr.type);
                term = std::to_string(n);
            } else {
                // A select-list name, else an expression on the FROM list.
                size_t save = pos_;
                // A name given to an expression, or to a column under another name, sorts by its
                // position: SELECT price * 2 AS price ... ORDER BY price becomes ORDER BY 1. An
                // item that merely keeps its column's name is not taken here and goes through the
                // expression path, or the union's lookup. Minus one means nothing was found.
                int position = -1;
                if (IsNameToken(Peek()) && !PeekPunct(".", 1)) {
                    RefuseAmbiguousOrderName(first.items, Peek().text);
                    for (size_t i = 0; i < first.items.size(); ++i)
                        if (!first.items[i].name.empty() && SameName(first.items[i].name, Peek().text) &&
                            (first.items[i].expr.form != Expr::ColumnRef ||
                             !SameName(first.items[i].name, first.items[i].expr.columnName)))
                            position = static_cast<int>(i) + 1;
                }
                if (position > 0) {
                    ++pos_;
                    RefuseLargeObjectOrder(first.items[static_cast<size_t>(position - 1)].expr.type);
                    term = std::to_string(position);
                } else if (cores.size() > 1) {
                    // A union sorts by its result columns.
                    std::vector<std::string> parts;
                    // Of a dotted name only the last part counts, since the result of a union has
                    // columns but no tables. The names are those of the first select, and the
                    // first match is taken.
                    parts.push_back(Name());
                    while (AcceptPunct(".")) parts.push_back(Name());
                    for (size_t i = 0; i < first.items.size() && position < 0; ++i)
                        if (SameName(first.items[i].name, parts.back())) position = static_cast<int>(i) + 1;
                    if (position < 0) Fail(104, "ORDER BY items must appear in the select list if the statement contains a UNION operator.");
                    RefuseLargeObjectOrder(first.items[static_cast<size_t>(position - 1)].expr.type);
                    term = std::to_string(position);
                } else {
                    pos_ = save;
                    // The scope used for FROM ended with ParseSelectCore, so it is built again
                    // from the saved tables. The outer scope is set as well, so that a subquery's
                    // ORDER BY can still name outer columns.
                    Scope scope;
                    scope.items = first.from;
                    scope.outer = outer;
                    Expr e = Additive(scope);
                    RefuseLargeObjectOrder(e.type);
                    term = e.sql;
                    bool listed = false;
                    // Whether the term is in the select list is decided by its SQL. DISTINCT needs
                    // it there, because a sort value outside the list need not be one value per
                    // distinct row; a listed term has also passed the grouping check already.
                    for (const SelectItem& si : first.items)
                        if (si.expr.sql == e.sql) listed = true;
                    if (first.distinct && !listed)
                        Fail(145, "ORDER BY items must appear in the select list if SELECT DISTINCT is specified.");
                    if (std::string column = Ungrouped(e, first.groupSql); !column.empty() && !listed) {
                        if (first.grouped)
                            Fail(8127, "Column \"" + column + "\" is invalid in the ORDER BY clause because it is not contained in either an aggregate function or the GROUP BY clause.");
                        if (first.aggregate)
                            Fail(8126, "Column \"" + column + "\" is invalid in the ORDER BY clause because it is not contained in an aggregate function and there is no GROUP BY clause.");
                    }
                }
            }
            if (!terms.insert(term).second)
                Fail(169, "A column has been specified more than once in the order by list. Columns in the order by list must be unique.");
            if (AcceptWord("DESC")) term += " DESC";
            else AcceptWord("ASC");
            orderBy += (orderBy.empty() ? " ORDER BY " : ", ") + term;
        } while (AcceptPunct(","));
    }
    sql += orderBy;
    int64_t limit = first.top;
    if (first.topPercent) {
        // TOP n PERCENT: that share of the rows, rounded up.
        std::string rows = "(SELECT (COUNT(*) * " + std::to_string(first.top) + " + 99) / 100 FROM (" + sql + "))";
        // With two arguments min is SQLite's scalar function, which picks the smaller of the share
        // and the row limit.
        if (extraLimit > 0) rows = "min(" + rows + ", " + std::to_string(extraLimit) + ")";
        return sql + " LIMIT " + rows;
    }
    // The smaller limit wins: TOP 10 with an extraLimit of 5 gives 5. TOP 0 stays 0, and with no
    // TOP the negative value gives way to extraLimit.
    if (extraLimit > 0 && (limit < 0 || extraLimit < limit)) limit = extraLimit;
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
    return sql;
}

// Checks the OPTION clause at the end of a statement and throws it away; without that word it does
// nothing. It is called after ORDER BY or the WHERE has been read, where the clause stands.
void Parser::QueryHints() {
    if (!PeekWord("OPTION")) return;
    // Query hints came with 7.0; an older server reads the word as an error.
    const int major = ServerMajorVersion();
    if (major > 0 && major < 7) Fail(102, "Incorrect syntax near 'OPTION'.");
    ++pos_;
    ExpectPunct("(");
    // The hints change how a plan is made, not what it answers.
    do {
        if (AcceptWord("FAST") || AcceptWord("MAXDOP")) {
            if (Peek().kind != Token::Number) SyntaxError();
            Integer();
        } else if (AcceptWord("HASH") || AcceptWord("MERGE") || AcceptWord("CONCAT") || AcceptWord("LOOP")) {
            if (!AcceptWord("UNION") && !AcceptWord("JOIN") && !AcceptWord("GROUP")) SyntaxError();
        } else if (AcceptWord("ORDER")) {
            if (!AcceptWord("GROUP")) ExpectWord("UNION");
        } else if (AcceptWord("FORCE")) {
            ExpectWord("ORDER");
        } else if (AcceptWord("ROBUST") || AcceptWord("KEEP") || AcceptWord("KEEPFIXED")) {
            ExpectWord("PLAN");
        } else if (AcceptWord("EXPAND")) {
            ExpectWord("VIEWS");
        } else {
            SyntaxError();
        }
    } while (AcceptPunct(","));
    ExpectPunct(")");
}

void Parser::Select(Plan& plan) {
    std::vector<SelectCore> cores;
    std::string orderBy;
    bool rowPointer = false;
    // Statement leaves the position on the word SELECT for this method, so the saved value lets
    // the whole query be parsed a second time.
    size_t start = pos_;
    // A select into a table is limited by SET ROWCOUNT in SQL; a select
    // that returns rows stops fetching at the limit instead.
    std::string sql = ParseSelect(nullptr, true, cores, orderBy, 0, true, rowPointer);
    QueryHints();
    const SelectCore& first = cores.front();
    // The usual case: the rows go back to the client. The columns come from the first select,
    // which names those of a union too, and the hidden row id is announced by rowPointer alone,
    // not listed among them.
    if (!first.hasInto) {
        plan.kind = Plan::Rows;
        plan.statements.push_back(sql);
        plan.rowPointer = rowPointer;
        for (const SelectItem& si : first.items) plan.columns.push_back({si.name, si.expr.type});
        plan.countsRows = true;
        return;
    }
    // Only the first pass shows whether there is an INTO, so the limit is written by parsing again
    // from the start with the row count. ParseSelect appends to its outputs, which is why they are
    // emptied first.
    if (ctx_.rowCount > 0) {
        cores.clear();
        orderBy.clear();
        pos_ = start;
        sql = ParseSelect(nullptr, true, cores, orderBy, ctx_.rowCount, true, rowPointer);
        QueryHints();
    }
    bool exists = false;
    FromItem target = ResolveTable(first.into, false, exists);
    if (exists) Fail(2714, "There is already an object named '" + first.into.written + "' in the database.");
    std::string create = "CREATE TABLE " + TableRef(target.table) + " (";
    std::string names;
    std::set<std::string> seen;
    // Builds the column definitions and the insert's column list side by side from the same items,
    // so that both keep the order of the select list. Every item needs a name, and names are
    // compared in lower case.
    for (size_t i = 0; i < first.items.size(); ++i) {
        const SelectItem& si = first.items[i];
        if (si.name.empty())
            Fail(8155, "No column was specified for column " + std::to_string(i + 1) + " of '" + first.into.written + "'.");
        if (!seen.insert(Lower(si.name)).second)
            Fail(2705, "Column names in each table must be unique. Column name '" + si.name + "' in table '" +
                           first.into.written + "' is specified more than once.");
        // The new column takes the type of its expression. A sized type is declared at least 1
        // long, so a length of 0 becomes varchar(1); an expression without a known type gets a
        // column without one.
        SqlType type = si.expr.type;
        std::string declared;
        if (type.name.empty()) declared = "";
        else if (type.name == "char" || type.name == "varchar" || type.name == "binary" || type.name == "varbinary")
            declared = type.name + "(" + std::to_string(std::max(type.length, 1)) + ")";
        else declared = type.name;
        create += (i ? ", " : "") + QuoteIdentifier(si.name) + (declared.empty() ? "" : " " + declared);
        // Char columns get the same collation here as in CreateTable, so that comparisons do not
        // depend on how the table was made.
        if (IsCharType(type)) create += " COLLATE TSQLCHAR";
        names += (i ? ", " : "") + QuoteIdentifier(si.name);
    }
    create += ")";
    // The select without its INTO: rebuild the text of the first core.
    plan.kind = Plan::Exec;
    // The table must exist before the insert, so the order of the two statements counts. The query
    // text carries no row id column, as an INTO turns rowPointer off.
    plan.statements.push_back(create);
    plan.statements.push_back("INSERT INTO " + TableRef(target.table) + " (" + names + ") " + sql);
    plan.countsRows = true;
}

// ---------------------------------------------------------------- data changes

void Parser::Insert(Plan& plan) {
    AcceptWord("INTO");
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    const TableInfo& table = item.table;
    // INSERT ... EXEC: Procedure fills the plan for the call, and the marks added afterwards say
    // which table receives its rows. No column list is read on this path.
    if (AcceptWord("EXEC") || AcceptWord("EXECUTE")) {
        Procedure(plan);
        plan.insertsRows = true;
        plan.insertInto = table;
        return;
    }
    // Holds indexes into table.columns in the order the values will be given, not the table's
    // order. Names and target types are both taken through it, which keeps each value with its
    // column.
    std::vector<int> columns;
    if (AcceptPunct("(")) {
        do {
            std::string column = Name();
            int found = -1;
            for (size_t c = 0; c < table.columns.size(); ++c)
                if (SameName(table.columns[c].name, column)) found = static_cast<int>(c);
            if (found < 0) Fail(207, "Invalid column name '" + column + "'.");
            // The identity column gets its number from SQLite, so it can neither be named here nor
            // is it part of the default list below.
            if (found == table.identityColumn)
                Fail(544, "Cannot insert explicit value for identity column in table '" + table.name +
                              "' when IDENTITY_INSERT is set to OFF.");
            if (std::find(columns.begin(), columns.end(), found) != columns.end())
                Fail(264, "Column name '" + column + "' appears more than once in the result column list.");
            columns.push_back(found);
        } while (AcceptPunct(","));
        ExpectPunct(")");
    } else {
        // Without a list the values match the table's columns in their order, leaving out the
        // identity column: a table of id (identity), a, b takes two values.
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (static_cast<int>(c) != table.identityColumn) columns.push_back(static_cast<int>(c));
    }
    std::string names;
    for (size_t i = 0; i < columns.size(); ++i)
        names += (i ? ", " : "") + QuoteIdentifier(table.columns[static_cast<size_t>(columns[i])].name);
    std::string sql = "INSERT INTO " + TableRef(table) + " (" + names + ") ";
    const char* mismatch = "Insert Error: Column name or number of supplied values does not match table definition.";
    if (AcceptWord("VALUES")) {
        ExpectPunct("(");
        Scope none;
        // VALUES has no table behind it, so a column name in one of its expressions has nothing to
        // refer to.
        none.columnsAllowed = false;
        std::vector<Expr> values;
        do values.push_back(Additive(none));
        while (AcceptPunct(","));
        ExpectPunct(")");
        // Must come before the loop, which uses the position of each value as an index into
        // columns.
        if (values.size() != columns.size()) Fail(213, mismatch);
        sql += "VALUES (";
        for (size_t i = 0; i < values.size(); ++i) {
            const ColumnInfo& col = table.columns[static_cast<size_t>(columns[i])];
            Expr v = ToStored(values[i], col.type);
            sql += (i ? ", " : "") + v.sql;
        }
        sql += ")";
    } else if (PeekWord("SELECT")) {
        std::vector<SelectCore> cores;
        std::string orderBy;
        bool rowPointer = false;
        std::vector<SqlType> targets;
        for (int c : columns) targets.push_back(table.columns[static_cast<size_t>(c)].type);
        // The parser member points at a local vector, so it must be cleared before this block
        // ends, whether the select succeeds or throws. ParseSelectCore uses it to convert the
        // items of each select of the query.
        insertTargets_ = &targets;
        try {
            // Called as not top level, so no hidden row id is added, which would be one value too
            // many for the insert. SET ROWCOUNT goes into the SQL as the limit.
            sql += ParseSelect(nullptr, false, cores, orderBy, ctx_.rowCount, false, rowPointer);
        } catch (...) {
            insertTargets_ = nullptr;
            throw;
        }
        insertTargets_ = nullptr;
        // Looking at the first select is enough, as ParseSelect has made sure that all selects of
        // a union have the same number of items.
        if (cores.front().items.size() != columns.size()) Fail(213, mismatch);
        QueryHints();
    } else {
        SyntaxError();
    }
    plan.kind = Plan::Exec;
    plan.statements.push_back(sql);
    // Tells the caller that the insert produces an identity value; a negative identityColumn means
    // that the table has none.
    plan.insertsIdentity = table.identityColumn >= 0;
    plan.countsRows = true;
}

void Parser::Update(Plan& plan) {
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    ExpectWord("SET");
    Scope scope;
    item.sqlRef = TableRef(item.table) + " AS " + QuoteIdentifier(item.exposed);
    // The one table is in scope for the new values as well as for WHERE, so SET a = a + 1 can read
    // the old value.
    scope.items.push_back(item);
    std::string set;
    std::set<int> assigned;
    do {
        std::vector<std::string> parts;
        parts.push_back(Name());
        while (AcceptPunct(".")) parts.push_back(Name());
        if (parts.size() > 2) SyntaxError();
        // The column may be qualified by the alias or by the table's own name. More than two parts
        // were refused just before.
        if (parts.size() == 2 && !SameName(parts[0], item.exposed) && !SameName(parts[0], item.table.name))
            Fail(107, "The column prefix '" + parts[0] + "' does not match with a table name or alias name used in the query.");
        int found = -1;
        for (size_t c = 0; c < item.table.columns.size(); ++c)
            if (SameName(item.table.columns[c].name, parts.back())) found = static_cast<int>(c);
        if (found < 0) Fail(207, "Invalid column name '" + parts.back() + "'.");
        const ColumnInfo& col = item.table.columns[static_cast<size_t>(found)];
        if (found == item.table.identityColumn) Fail(8102, "Cannot update identity column '" + col.name + "'.");
        if (!assigned.insert(found).second)
            Fail(264, "Column name '" + col.name + "' appears more than once in the result column list.");
        if (!AcceptOp("=")) SyntaxError();
        Expr v = Additive(scope);
        if (v.aggregate) Fail(157, "An aggregate may not appear in the set list of an UPDATE statement.");
        v = ToStored(std::move(v), col.type);
        // The assigned column is written without its table, since SQLite takes no qualified name
        // on the left of a SET.
        set += (set.empty() ? "" : ", ") + QuoteIdentifier(col.name) + " = " + v.sql;
    } while (AcceptPunct(","));
    if (PeekWord("FROM")) Fail(50000, "UPDATE with a FROM list is not supported by the test server.");
    std::string where;
    if (AcceptWord("WHERE")) {
        Expr e = Or(scope);
        ExpectCondition(e);
        if (e.aggregate) Fail(147, kAggregateInWhere);
        if (e.outerJoinOp) Fail(301, "Query contains an outer-join request that is not permitted.");
        where = " WHERE " + e.sql;
    }
    QueryHints();
    std::string sql = "UPDATE " + item.sqlRef + " SET " + set;
    // SET ROWCOUNT n limits how many rows change. The condition moves into a subquery that picks
    // at most n row ids, so LIMIT counts matching rows only; applied outside it, the condition
    // could leave fewer than n.
    if (ctx_.rowCount > 0)
        sql += " WHERE rowid IN (SELECT " + QuoteIdentifier(item.exposed) + ".rowid FROM " + item.sqlRef + where +
               " LIMIT " + std::to_string(ctx_.rowCount) + ")";
    else
        sql += where;
    plan.kind = Plan::Exec;
    plan.statements.push_back(sql);
    plan.countsRows = true;
}

// Serves DELETE and TRUNCATE TABLE. The second reads no WHERE and no hints, ignores SET ROWCOUNT
// and reports no row count; both become a DELETE in SQLite, which has no TRUNCATE.
void Parser::Delete(Plan& plan, bool truncate) {
    if (truncate) ExpectWord("TABLE");
    else AcceptWord("FROM");
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    item.sqlRef = TableRef(item.table) + " AS " + QuoteIdentifier(item.exposed);
    std::string where;
    if (!truncate && PeekWord("FROM")) Fail(50000, "DELETE with a FROM list is not supported by the test server.");
    if (!truncate && AcceptWord("WHERE")) {
        Scope scope;
        scope.items.push_back(item);
        Expr e = Or(scope);
        ExpectCondition(e);
        if (e.aggregate) Fail(147, kAggregateInWhere);
        if (e.outerJoinOp) Fail(301, "Query contains an outer-join request that is not permitted.");
        where = " WHERE " + e.sql;
    }
    if (!truncate) QueryHints();
    std::string sql = "DELETE FROM " + item.sqlRef;
    // The same way of limiting rows as in Update: the subquery picks the row ids under the WHERE,
    // and the outer statement removes those.
    if (!truncate && ctx_.rowCount > 0)
        sql += " WHERE rowid IN (SELECT " + QuoteIdentifier(item.exposed) + ".rowid FROM " + item.sqlRef + where +
               " LIMIT " + std::to_string(ctx_.rowCount) + ")";
    else
        sql += where;
    plan.kind = Plan::Exec;
    plan.statements.push_back(sql);
    plan.countsRows = !truncate;
}

// ---------------------------------------------------------------- definitions

void Parser::CreateTable(Plan& plan) {
    // Two passes: the loop reads columns and keys and checks what can be checked at once, then the
    // keys are settled against the full column list, because a key may stand before or after the
    // columns it names. The plan then holds the table, its keys and the identity seed, in that
    // order.
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, false, exists);
    if (exists) Fail(2714, "There is already an object named '" + name.written + "' in the database.");
    ExpectPunct("(");
    // Runs in step with created.columns: entry i of both is the same column, and a separate key
    // clause adds to neither. The pass over the primary key relies on this when it appends to defs
    // by index.
    std::vector<std::string> defs;
    std::set<std::string> seen;
    bool identity = false;
    int64_t seed = 1;
    std::string identityName;
    // The keys, each made a unique index after the table; the columns that
    // said NULL (a primary key's columns are NOT NULL, and cannot be NULL).
    struct Key {
        KeyKind kind;
        std::string name;
        std::vector<std::string> columns;
    };
    std::vector<Key> keys;
    std::set<std::string> saidNull;
    TableInfo created = item.table;
    // Reads a key for both forms. A key written behind a column passes that column in; a key
    // standing alone passes an empty list and has its names read from brackets. The column names
    // are not checked here, as later columns are not known yet.
    auto key = [&](std::string constraint, std::vector<std::string> columns) {
        bool primary = AcceptWord("PRIMARY");
        if (primary) ExpectWord("KEY");
        else ExpectWord("UNIQUE");
        if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
        if (columns.empty()) {
            ExpectPunct("(");
            do columns.push_back(Name());
            while (AcceptPunct(","));
            ExpectPunct(")");
        }
        for (const Key& k : keys)
            if (primary && k.kind == KeyKind::PrimaryKey)
                Fail(8110, "Cannot add multiple PRIMARY KEY constraints to table '" + name.written + "'.");
        keys.push_back({primary ? KeyKind::PrimaryKey : KeyKind::Unique, std::move(constraint), std::move(columns)});
    };
    do {
        std::string constraint;
        if (AcceptWord("CONSTRAINT")) constraint = Name();
        if (PeekWord("PRIMARY") || PeekWord("UNIQUE")) {
            key(constraint, {});
            continue;
        }
        // A CONSTRAINT name at this level must belong to a PRIMARY KEY or UNIQUE clause, which has
        // been handled above; anything else after it is refused.
        if (!constraint.empty()) SyntaxError();
        std::string column = Name();
        if (!seen.insert(Lower(column)).second)
            Fail(2705, "Column names in each table must be unique. Column name '" + column + "' in table '" +
                           name.written + "' is specified more than once.");
        std::string typeName = Lower(Name());
        static const std::set<std::string> sized = {"char", "varchar", "binary", "varbinary"};
        static const std::set<std::string> plain = {"int", "integer", "smallint", "tinyint", "bit", "datetime",
                                                    "smalldatetime", "float", "real", "money", "smallmoney",
                                                    "text", "image", "numeric", "decimal"};
        std::string declared;
        if (sized.count(typeName)) {
            // A sized type without brackets is 1 long, so char means char(1). Lengths from 1 to
            // 8000 are accepted.
            int64_t length = 1;
            if (AcceptPunct("(")) {
                length = Integer();
                ExpectPunct(")");
            }
            if (length < 1 || length > 8000) Fail(131, "The size (" + std::to_string(length) + ") given to the column '" + column + "' exceeds the maximum allowed for any data type (8000).");
            declared = typeName + "(" + std::to_string(length) + ")";
        } else if (plain.count(typeName)) {
            // The two spellings of int become one, because the identity check and the stored type
            // compare this text.
            declared = typeName == "integer" ? "int" : typeName;
            if ((typeName == "numeric" || typeName == "decimal" || typeName == "float") && AcceptPunct("(")) {
                int64_t p = Integer();
                declared += "(" + std::to_string(p);
                if (AcceptPunct(",")) declared += "," + std::to_string(Integer());
                declared += ")";
                ExpectPunct(")");
            }
        } else {
            Fail(2715, "Column or parameter #" + std::to_string(defs.size() + 1) + ": Cannot find data type " + typeName + ".");
        }
        std::string def = QuoteIdentifier(column) + " " + declared;
        created.columns.push_back({column, TypeFromDeclared(declared), false});
        bool isIdentity = false;
        bool notNull = false;
        // Takes the column's attributes in any order until a word fits none of them; the comma or
        // closing bracket is left for the outer loop.
        for (;;) {
            std::string columnConstraint;
            if (AcceptWord("CONSTRAINT")) {
                columnConstraint = Name();
                if (!PeekWord("PRIMARY") && !PeekWord("UNIQUE")) SyntaxError();
            }
            if (AcceptWord("IDENTITY")) {
                if (identity) Fail(2744, "Multiple identity columns specified for table '" + name.written + "'. Only one identity column per table is allowed.");
                if (declared != "int" && declared != "smallint" && declared != "tinyint" && declared.rfind("numeric", 0) != 0)
                    Fail(2749, "Identity column '" + column + "' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a scale of 0, and constrained to be nonnullable.");
                if (AcceptPunct("(")) {
                    seed = Integer();
                    ExpectPunct(",");
                    if (Integer() != 1) Fail(50000, "Identity increments other than 1 are not supported by the test server.");
                    ExpectPunct(")");
                }
                identity = isIdentity = true;
                identityName = column;
            } else if (AcceptWord("NOT")) {
                ExpectWord("NULL");
                notNull = true;
            } else if (AcceptWord("NULL")) {
                // Remembered because a primary key may be declared further on; only then is a
                // column that said NULL an error.
                saidNull.insert(Lower(column));
            } else if (AcceptWord("DEFAULT")) {
                Scope none;
                none.columnsAllowed = false;
                // A default must be a single string, number or NULL. For a date column it is
                // converted with ToDate, so that a defaulted value has the same form as one that
                // was inserted.
                Expr v = Unary(none);
                if (v.form != Expr::StringLit && v.form != Expr::NumberLit && v.form != Expr::NullLit) SyntaxError();
                if (declared == "datetime" || declared == "smalldatetime") v = ToDate(v);
                def += " DEFAULT (" + v.sql + ")";
            } else if (PeekWord("PRIMARY") || PeekWord("UNIQUE")) {
                key(columnConstraint, {column});
            } else {
                break;
            }
        }
        if (isIdentity) {
            // Replaces everything gathered for the column, as SQLite allows AUTOINCREMENT only on
            // a column declared INTEGER PRIMARY KEY. The table's other keys become separate
            // indexes and not SQLite primary keys, so an identity column can stand beside a
            // primary key on another column.
            def = QuoteIdentifier(column) + " INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
        } else {
            if (notNull) def += " NOT NULL";
            // Among the sized types this picks char and varchar; binary and varbinary keep
            // SQLite's plain byte comparison.
            if (sized.count(typeName) && typeName.find("char") != std::string::npos) def += " COLLATE TSQLCHAR";
            if (typeName == "text") def += " COLLATE TSQLCHAR";
        }
        if (notNull || isIdentity) created.columns.back().notNull = true;
        defs.push_back(def);
    } while (AcceptPunct(","));
    ExpectPunct(")");
    // A primary key's columns allow no nulls.
    for (const Key& k : keys) {
        if (k.kind != KeyKind::PrimaryKey) continue;
        for (const std::string& column : k.columns) {
            size_t at = created.columns.size();
            for (size_t i = 0; i < created.columns.size(); ++i)
                if (SameName(created.columns[i].name, column)) at = i;
            if (at == created.columns.size())
                Fail(1911, "Column name '" + column + "' does not exist in the target table.");
            if (saidNull.count(Lower(column)))
                Fail(8111, "Cannot define PRIMARY KEY constraint on nullable column in table '" + name.written + "'.");
            if (!created.columns[at].notNull) defs[at] += " NOT NULL";
            created.columns[at].notNull = true;
        }
    }
    std::string sql = "CREATE TABLE " + TableRef(item.table) + " (";
    for (size_t i = 0; i < defs.size(); ++i) sql += (i ? ", " : "") + defs[i];
    sql += ")";
    plan.kind = Plan::Exec;
    plan.statements.push_back(sql);
    // The key rows planned below go into this table, so its statement has to run before them. It
    // also runs at once during the name check, so it must stand being repeated.
    if (!keys.empty()) plan.statements.push_back(ConstraintTableStatement(item.table.schema));
    for (Key& k : keys) {
        for (const std::string& column : k.columns) {
            bool found = false;
            for (const ColumnInfo& c : created.columns) found = found || SameName(c.name, column);
            if (!found) Fail(1911, "Column name '" + column + "' does not exist in the target table.");
        }
        if (k.name.empty()) k.name = GeneratedConstraintName(k.kind, item.table.name, k.columns);
        std::vector<std::vector<std::string>> rows;
        TranslateError err;
        // The name check reads the database while translating, ahead of the planned statements.
        // The first call prepares the constraint table, without which the SELECT after it could
        // fail.
        if (!ctx_.schema->Query(ConstraintTableStatement(item.table.schema), rows, err) ||
            !ctx_.schema->Query("SELECT name FROM " + QuoteIdentifier(item.table.schema) + "." +
                                    QuoteIdentifier(kConstraintTable) + " WHERE name = " + QuoteString(k.name),
                                rows, err))
            throw Failure{err};
        if (!rows.empty()) Fail(2714, "There is already an object named '" + k.name + "' in the database.");
        // The identity column is SQLite's row id, unique already.
        bool rowId = identity && k.columns.size() == 1 && SameName(k.columns[0], identityName);
        // With table orders and key pk the index is called orders$pk. A key on the identity column
        // alone gets no index and is recorded with an empty index name.
        std::string index = rowId ? std::string() : item.table.name + "$" + k.name;
        if (!rowId) plan.statements.push_back(UniqueKeyIndexStatement(created, index, k.columns));
        plan.statements.push_back(KeyRowStatement(item.table.schema, k.name, item.table.name, k.kind, k.columns, "", {}, index));
    }
    // SQLite gives the next row the stored number plus one, so a seed of 100 is written as 99. The
    // row must be added after the table is created, and a seed of 1 needs none.
    if (identity && seed != 1) {
        plan.statements.push_back("INSERT INTO " + QuoteIdentifier(item.table.schema) + ".sqlite_sequence (name, seq) VALUES (" +
                                  QuoteString(item.table.name) + ", " + std::to_string(seed - 1) + ")");
    }
}

void Parser::CreateIndex(Plan& plan, bool unique) {
    std::string index = Name();
    ExpectWord("ON");
    TableName name = ParseTableName();
    bool exists = false;
    FromItem item = ResolveTable(name, true, exists);
    ExpectPunct("(");
    std::string cols;
    // Two forms of the same list: cols is quoted text with the directions, for a plain index, and
    // columns has the bare names, for a unique one, where direction makes no difference to what
    // counts as a duplicate.
    std::vector<std::string> columns;
    do {
        std::string column = Name();
        bool found = false;
        for (const ColumnInfo& c : item.table.columns)
            if (SameName(c.name, column)) found = true;
        if (!found) Fail(1911, "Column name '" + column + "' does not exist in the target table.");
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(column);
        columns.push_back(column);
        if (AcceptWord("DESC")) cols += " DESC";
        else AcceptWord("ASC");
    } while (AcceptPunct(","));
    ExpectPunct(")");
    // Index names belong to their table on the server, to the schema here.
    const std::string sqliteName = item.table.name + "$" + index;
    plan.kind = Plan::Exec;
    if (!unique) {
        // In SQLite the schema goes with the index name, and the table after ON is written without
        // one.
        plan.statements.push_back("CREATE INDEX " + QuoteIdentifier(item.table.schema) + "." + QuoteIdentifier(sqliteName) +
                                  " ON " + QuoteIdentifier(item.table.name) + " (" + cols + ")");
        return;
    }
    // A unique index is a candidate key a foreign key may refer to.
    plan.statements.push_back(ConstraintTableStatement(item.table.schema));
    plan.statements.push_back(UniqueKeyIndexStatement(item.table, sqliteName, columns));
    // The index is recorded under its full name, table included, both as key and as index, so
    // equal index names on two tables do not clash.
    plan.statements.push_back(KeyRowStatement(item.table.schema, sqliteName, item.table.name, KeyKind::UniqueIndex, columns, "",
                                              {}, sqliteName));
}

void Parser::DropTable(Plan& plan) {
    plan.kind = Plan::Exec;
    do {
        // Each table is checked against the database as it is during translation, and its
        // statements are added to the one plan. A failure on a later name throws, so no plan comes
        // back for the earlier ones either.
        TableName name = ParseTableName();
        bool exists = false;
        FromItem item = ResolveTable(name, false, exists);
        if (!exists)
            Fail(3701, "Cannot drop the table '" + name.written + "', because it does not exist in the system catalog.");
        // Its keys go with it; a table another one's foreign key refers to
        // stays.
        const std::string& schema = item.table.schema;
        const std::string constraints = QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable);
        const std::string table = QuoteString(item.table.name);
        std::vector<std::vector<std::string>> rows, ownKeys;
        TranslateError err;
        // The first call prepares the constraint table for the two reads after it. A foreign key
        // by which the table refers to itself does not count as a reference from outside, which is
        // why its own rows are left out.
        if (!ctx_.schema->Query(ConstraintTableStatement(schema), rows, err) ||
            !ctx_.schema->Query("SELECT name FROM " + constraints + " WHERE kind = 3 AND ref_table = " + table +
                                    " AND tbl <> " + table, rows, err) ||
            !ctx_.schema->Query("SELECT name FROM " + constraints + " WHERE kind = 3 AND tbl = " + table, ownKeys, err))
            throw Failure{err};
        if (!rows.empty())
            Fail(3726, "Could not drop object '" + name.written + "' because it is referenced by a FOREIGN KEY constraint.");
        // Triggers of the table's own foreign keys go first, then its key rows, and the table
        // last. The rows are removed for all kinds of key, so that a new table of the same name
        // starts without old ones.
        for (const auto& k : ownKeys)
            for (const std::string& sql : DropForeignKeyTriggerStatements(schema, k[0])) plan.statements.push_back(sql);
        plan.statements.push_back("DELETE FROM " + constraints + " WHERE tbl = " + table);
        plan.statements.push_back("DROP TABLE " + TableRef(item.table));
    } while (AcceptPunct(","));
}

// Nothing is changed here: the plan only carries the option and its value to whoever runs it. The
// one setting the translator itself must follow, QUOTED_IDENTIFIER, is picked up in Next.
void Parser::SetOption(Plan& plan) {
    if (AcceptWord("ROWCOUNT")) {
        plan.kind = Plan::SetRowCount;
        plan.number = Integer();
        // Zero stands for no limit, as the statements above apply a row count only when it is
        // greater than 0.
        if (plan.number < 0) plan.number = 0;
        return;
    }
    if (AcceptWord("TEXTSIZE")) {
        plan.kind = Plan::SetTextSize;
        plan.number = Integer();
        return;
    }
    // ANSI_NULLS is only peeked at, so that the next line can still accept it and by that tell the
    // two options apart.
    if (AcceptWord("NOCOUNT") || PeekWord("ANSI_NULLS")) {
        plan.kind = AcceptWord("ANSI_NULLS") ? Plan::SetAnsiNulls : Plan::SetNoCount;
        if (AcceptWord("ON")) plan.number = 1;
        else if (AcceptWord("OFF")) plan.number = 0;
        else SyntaxError();
        return;
    }
    if (AcceptWord("QUOTED_IDENTIFIER")) {
        plan.kind = Plan::SetQuotedIdentifier;
        if (AcceptWord("ON")) plan.number = 1;
        else if (AcceptWord("OFF")) plan.number = 0;
        else SyntaxError();
        return;
    }
    Fail(50000, "SET " + Peek().text + " is not supported by the test server.");
}

// Reads one statement and fills the plan by its first word. The methods called start behind that
// word, except Select and, for a call by bare name, Procedure, which read it themselves.
void Parser::Statement(Plan& plan) {
    while (AcceptPunct(";")) {
    }
    const Token& tok = Peek();
    if (tok.kind != Token::Identifier) SyntaxError();
    std::string word = Upper(tok.text);
    if (word == "SELECT") return Select(plan);
    ++pos_;
    if (word == "INSERT") return Insert(plan);
    if (word == "UPDATE") return Update(plan);
    if (word == "DELETE") return Delete(plan, false);
    if (word == "TRUNCATE") return Delete(plan, true);
    if (word == "CREATE") {
        if (AcceptWord("TABLE")) return CreateTable(plan);
        bool unique = AcceptWord("UNIQUE");
        if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
        ExpectWord("INDEX");
        return CreateIndex(plan, unique);
    }
    if (word == "DROP") {
        ExpectWord("TABLE");
        return DropTable(plan);
    }
    if (word == "SET") return SetOption(plan);
    if (word == "BEGIN") {
        if (!AcceptWord("TRAN")) ExpectWord("TRANSACTION");
        // Skips an optional transaction name. In BEGIN TRAN INSERT ... the word INSERT starts the
        // next statement and must not be taken for a name.
        if (IsNameToken(Peek()) && !StartsStatement(Peek())) ++pos_;
        plan.kind = Plan::Begin;
        return;
    }
    if (word == "COMMIT" || word == "ROLLBACK") {
        if (AcceptWord("TRAN") || AcceptWord("TRANSACTION")) {
            if (IsNameToken(Peek()) && !StartsStatement(Peek())) ++pos_;
        } else {
            AcceptWord("WORK");
        }
        plan.kind = word == "COMMIT" ? Plan::Commit : Plan::Rollback;
        return;
    }
    if (word == "USE") {
        plan.kind = Plan::Use;
        plan.database = Name();
        return;
    }
    if (word == "EXEC" || word == "EXECUTE") return Procedure(plan);
    if (word == "ALTER" && AcceptWord("TABLE")) return AlterTable(plan);
    if (word == "ALTER" && AcceptWord("DATABASE")) return AlterDatabase(plan);
    if (word == "GRANT") return Grant(plan);
    if (word == "BACKUP") return BackupLog(plan, false);
    if (word == "DUMP") return BackupLog(plan, true);
    if (word == "DBCC") return Dbcc(plan);
    // A procedure's bare name calls it when it opens the batch.
    if (pos_ == 1 && tok.kind == Token::Identifier && !Reserved().count(word)) {
        --pos_;
        return Procedure(plan);
    }
    // Steps back so that a syntax error falls on the unknown word itself and not on the token
    // after it.
    --pos_;
    if (Reserved().count(word)) Fail(50000, "The statement " + word + " is not supported by the test server.");
    SyntaxError();
}

}  // namespace detail

using detail::Failure;
using detail::Lower;
using detail::Parser;
using detail::Reserved;
using detail::StartsStatement;
using detail::Upper;

// These tests compare lower-case names, the form that TypeFromDeclared produces. A type with an
// empty name belongs to no group.
bool IsCharType(const SqlType& t) { return t.name == "char" || t.name == "varchar" || t.name == "text"; }
bool IsDateType(const SqlType& t) { return t.name == "datetime" || t.name == "smalldatetime"; }
bool IsBinaryType(const SqlType& t) { return t.name == "image" || t.name == "binary" || t.name == "varbinary"; }
bool IsNumberType(const SqlType& t) {
    static const std::set<std::string> names = {"int", "smallint", "tinyint", "bit", "float", "real",
                                                "money", "smallmoney", "numeric", "decimal"};
    return names.count(t.name) != 0;
}

// Splits a declared type into name and length. "VARCHAR(30)" gives varchar and 30; "numeric(10,2)"
// reads 10 but takes the fixed 17, as the number in brackets counts for the sized types alone. A
// sized type without brackets gets length 0 here, and an unknown name is kept with its default
// length.
SqlType TypeFromDeclared(std::string_view declared) {
    std::string d = Lower(declared);
    SqlType t;
    size_t paren = d.find('(');
    t.name = d.substr(0, paren);
    while (!t.name.empty() && t.name.back() == ' ') t.name.pop_back();
    if (t.name == "integer") t.name = "int";
    int32_t n = 0;
    if (paren != std::string::npos) {
        for (size_t i = paren + 1; i < d.size() && std::isdigit(static_cast<unsigned char>(d[i])); ++i) n = n * 10 + (d[i] - '0');
    }
    if (t.name == "char" || t.name == "varchar" || t.name == "binary" || t.name == "varbinary") t.length = n;
    else if (t.name == "int" || t.name == "real" || t.name == "smallmoney" || t.name == "smalldatetime") t.length = 4;
    else if (t.name == "smallint") t.length = 2;
    else if (t.name == "tinyint" || t.name == "bit") t.length = 1;
    else if (t.name == "datetime" || t.name == "float" || t.name == "money") t.length = 8;
    else if (t.name == "text" || t.name == "image") t.length = 16;
    else if (t.name == "numeric" || t.name == "decimal") t.length = 17;
    return t;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
// Names put into SQL text should go through this.
std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The same for string values, with single quotes: it's becomes 'it''s'.
std::string QuoteString(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The kinds of double-quoted tokens depend on the session's setting, which the tokenizer is not
// given, so they are set here before anything is parsed.
Translator::Translator(const std::vector<Token>& tokens, TranslateContext context) : tokens_(tokens), context_(context) {
    QuoteTokens(0);
}

// Sets each double-quoted token from the given position on to an identifier or a string. The
// doubleQuoted mark itself stays, so a later SET can turn the same tokens round again.
void Translator::QuoteTokens(size_t from) {
    for (size_t i = from; i < tokens_.size(); ++i)
        if (tokens_[i].doubleQuoted) tokens_[i].kind = context_.quotedIdentifier ? Token::QuotedIdentifier : Token::String;
}

// Trailing semicolons count as the end, so that a caller does not ask Next for a statement that is
// not there. The position is not moved.
bool Translator::AtEnd() const {
    size_t p = pos_;
    while (p < tokens_.size() && tokens_[p].kind == Token::Punct && tokens_[p].text == ";") ++p;
    return p >= tokens_.size() || tokens_[p].kind == Token::End;
}

TranslateError BatchTooComplex() {
    return {8623, "The query processor ran out of internal resources and could not produce a query plan. This is a "
                  "rare event and only expected for extremely complex queries or queries that reference a very large "
                  "number of tables or partitions. Please simplify the query."};
}

TranslateError NestedTooDeeply() {
    return {191, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
                 "queries."};
}

// Translates the statement at the current position and leaves the position behind it, so repeated
// calls walk through the batch. On false, err is set and the plan may be half filled and must not
// be run. The token list must hold at least its End token, as the code below indexes the last one.
bool Translator::Next(Plan& plan, TranslateError& err) {
    plan = Plan{};
    try {
        Parser parser(tokens_, pos_, context_);
        parser.Statement(plan);
        // The setting applies to the rest of the same batch: after SET QUOTED_IDENTIFIER OFF, a
        // following SELECT "abc" must read a string. The tokens ahead are changed here, before the
        // next call parses them.
        if (plan.kind == Plan::SetQuotedIdentifier) {
            context_.quotedIdentifier = plan.number != 0;
            QuoteTokens(pos_);
        }
        // A statement ends at ";", at the end, or where the next one starts.
        const Token& next = tokens_[std::min(pos_, tokens_.size() - 1)];
        // Statements need no separator, but what follows must be able to begin one. In DROP TABLE
        // t 5 the 5 is left over and the whole statement fails with 102; a reserved word in that
        // place gives 156.
        bool boundary = next.kind == Token::End || (next.kind == Token::Punct && next.text == ";") || StartsStatement(next);
        if (!boundary) {
            if (next.kind == Token::Identifier && Reserved().count(Upper(next.text)))
                throw Failure{TranslateError{156, "Incorrect syntax near the keyword '" + next.text + "'."}};
            throw Failure{TranslateError{102, "Incorrect syntax near '" + next.text + "'."}};
        }
        return true;
    } catch (const Failure& f) {
        err = f.error;
        // Moves to the End token, so AtEnd is true and the rest of the batch is not translated
        // after an error.
        pos_ = tokens_.size() - 1;
        return false;
    }
}

}  // namespace tsql

// Test equipment: the translator's names and expressions (see
// tsql_translator.h): table names onto SQLite schemas, column references
// resolved through the select's scopes, operators, functions and literals
// with the SQL Server types they carry.
#include <cctype>
#include <set>

#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql::detail {

// ---------------------------------------------------------------- names

TableName Parser::ParseTableName() {
    TableName name;
    const Token& first = Peek();
    if (first.kind == Token::Identifier && first.text[0] == '#') {
        ++pos_;
        std::string rest = first.text.substr(1);
        if (rest.empty() || rest[0] == '#') Fail(50000, "Global temporary tables are not supported: '" + first.text + "'.");
        for (char c : rest)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) SyntaxError();
        name.table = first.text;
        name.written = first.text;
        return name;
    }
    std::vector<std::string> parts;
    parts.push_back(Name());
    std::string written = parts.back();
    while (PeekPunct(".")) {
        ++pos_;
        written += ".";
        if (PeekPunct(".")) {
            parts.push_back("");
            continue;
        }
        parts.push_back(Name());
        written += parts.back();
    }
    if (parts.size() == 1) {
        name.table = parts[0];
    } else if (parts.size() == 2) {
        name.table = parts[1];  // owner.table
    } else if (parts.size() == 3) {
        name.database = parts[0];
        name.table = parts[2];
    } else {
        Fail(50000, "Names of other servers are not supported: '" + written + "'.");
    }
    if (name.table.empty()) SyntaxError();
    name.written = written;
    return name;
}

FromItem Parser::ResolveTable(const TableName& name, bool mustExist, bool& exists) {
    FromItem item;
    std::string schema;
    TranslateError err;
    if (!ctx_.schema->Schema(name.database, name.temporary(), schema, err)) throw Failure{err};
    item.database = name.database;
    item.exposed = name.table;
    exists = ctx_.schema->FindTable(schema, name.table, item.table);
    if (!exists) {
        if (mustExist) Fail(208, "Invalid object name '" + name.written + "'.");
        item.table.schema = schema;
        item.table.name = name.table;
    }
    return item;
}

// ---------------------------------------------------------------- expressions

Expr Parser::ToDate(Expr e) {
    if (e.form != Expr::StringLit) return e;
    auto d = ParseDateLiteral(e.literal);
    if (!d) Fail(241, "Syntax error converting datetime from character string.");
    e.sql = QuoteString(StoredDateText(*d));
    e.type = Type("datetime", 8);
    e.form = Expr::Other;
    return e;
}

Expr Parser::Or(Scope& s) {
    Nesting nesting(*this);
    Expr left = And(s);
    if (!PeekWord("OR")) return left;
    Expr out;
    out.sql = "(" + left.sql;
    Merge(out, left);
    while (AcceptWord("OR")) {
        Expr right = And(s);
        out.sql += " OR " + right.sql;
        Merge(out, right);
    }
    out.sql += ")";
    out.type = Type("int", 4);
    return out;
}

Expr Parser::And(Scope& s) {
    Expr left = Not(s);
    if (!PeekWord("AND")) return left;
    Expr out;
    out.conjuncts.push_back(left);
    Merge(out, left);
    while (AcceptWord("AND")) {
        Expr right = Not(s);
        Merge(out, right);
        out.conjuncts.push_back(std::move(right));
    }
    out.sql = "(";
    for (size_t i = 0; i < out.conjuncts.size(); ++i) out.sql += (i ? " AND " : "") + out.conjuncts[i].sql;
    out.sql += ")";
    out.type = Type("int", 4);
    return out;
}

Expr Parser::Not(Scope& s) {
    Nesting nesting(*this);
    if (AcceptWord("NOT")) {
        Expr inner = Not(s);
        Expr out;
        out.sql = "(NOT " + inner.sql + ")";
        Merge(out, inner);
        out.type = Type("int", 4);
        return out;
    }
    return Comparison(s);
}

Expr Parser::Comparison(Scope& s) {
    if (PeekWord("EXISTS")) {
        ++pos_;
        Expr sub = Subquery(s, false);
        sub.sql = "EXISTS " + sub.sql;
        sub.type = Type("int", 4);
        return sub;
    }
    Expr left = Additive(s);
    const Token& tok = Peek();
    static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>", "*=", "=*"};
    if (tok.kind == Token::Operator && ops.count(tok.text)) {
        std::string op = tok.text;
        ++pos_;
        Expr right = Additive(s);
        Expr out;
        Merge(out, left);
        Merge(out, right);
        out.type = Type("int", 4);
        if (op == "*=" || op == "=*") {
            if (op == "=*") std::swap(left, right);
            if (left.tables.size() != 1 || right.tables.size() != 1 || *left.tables.begin() == *right.tables.begin() ||
                left.aggregate || right.aggregate)
                Fail(301, "Query contains an outer-join request that is not permitted.");
            CoerceForCompare(left, right);
            out.sql = "(" + left.sql + " = " + right.sql + ")";
            out.outerJoinOp = true;
            out.ojOuter = *left.tables.begin();
            out.ojInner = *right.tables.begin();
            return out;
        }
        CoerceForCompare(left, right);
        if (op == "!=") op = "<>";
        if (op == "!<") op = ">=";
        if (op == "!>") op = "<=";
        // "= NULL" holds for no row under ANSI_NULLS, for a missing value
        // only once the session set ANSI_NULLS OFF.
        if (!ctx_.ansiNulls && (op == "=" || op == "<>") &&
            (left.form == Expr::NullLit || right.form == Expr::NullLit)) {
            const Expr& other = left.form == Expr::NullLit ? right : left;
            out.sql = "(" + other.sql + (op == "=" ? " IS NULL)" : " IS NOT NULL)");
            return out;
        }
        out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        return out;
    }
    bool negated = false;
    if (PeekWord("NOT") && (PeekWord("LIKE", 1) || PeekWord("IN", 1) || PeekWord("BETWEEN", 1))) {
        negated = true;
        ++pos_;
    }
    if (AcceptWord("LIKE")) {
        Expr pattern = Additive(s);
        Expr out;
        Merge(out, left);
        Merge(out, pattern);
        out.type = Type("int", 4);
        std::string escape;
        if (AcceptWord("ESCAPE")) {
            Expr e = Primary(s);
            if (e.form != Expr::StringLit || e.literal.size() != 1) SyntaxError();
            escape = ", " + e.sql;
        }
        out.sql = std::string("(") + (negated ? "NOT " : "") + "tsql_like(" + left.sql + ", " + pattern.sql + escape + "))";
        return out;
    }
    if (AcceptWord("BETWEEN")) {
        Expr low = Additive(s);
        ExpectWord("AND");
        Expr high = Additive(s);
        CoerceForCompare(left, low);
        CoerceForCompare(left, high);
        Expr out;
        Merge(out, left);
        Merge(out, low);
        Merge(out, high);
        out.type = Type("int", 4);
        out.sql = "(" + left.sql + (negated ? " NOT" : "") + " BETWEEN " + low.sql + " AND " + high.sql + ")";
        return out;
    }
    if (AcceptWord("IN")) {
        Expr out;
        Merge(out, left);
        out.type = Type("int", 4);
        if (PeekPunct("(") && PeekWord("SELECT", 1)) {
            Expr sub = Subquery(s, false);
            Merge(out, sub);
            out.sql = "(" + left.sql + (negated ? " NOT IN " : " IN ") + sub.sql + ")";
            return out;
        }
        ExpectPunct("(");
        std::string list;
        do {
            Expr item = Additive(s);
            Expr copy = left;
            CoerceForCompare(copy, item);
            Merge(out, item);
            list += (list.empty() ? "" : ", ") + item.sql;
        } while (AcceptPunct(","));
        ExpectPunct(")");
        out.sql = "(" + left.sql + (negated ? " NOT IN (" : " IN (") + list + "))";
        return out;
    }
    if (negated) SyntaxError();
    if (AcceptWord("IS")) {
        bool isNot = AcceptWord("NOT");
        ExpectWord("NULL");
        Expr out;
        Merge(out, left);
        out.type = Type("int", 4);
        out.sql = "(" + left.sql + (isNot ? " IS NOT NULL)" : " IS NULL)");
        return out;
    }
    return left;
}

Expr Parser::Additive(Scope& s) {
    Expr left = Multiplicative(s);
    while (PeekOp("+") || PeekOp("-") || PeekOp("&") || PeekOp("|") || PeekOp("^")) {
        std::string op = Peek().text;
        ++pos_;
        Expr right = Multiplicative(s);
        Expr out;
        Merge(out, left);
        Merge(out, right);
        if (op == "+" && (IsCharType(left.type) || IsCharType(right.type) || left.form == Expr::StringLit ||
                          right.form == Expr::StringLit)) {
            out.sql = "(" + left.sql + " || " + right.sql + ")";
            out.type = Type("varchar", left.type.length + right.type.length);
        } else if (op == "^") {
            out.sql = "((" + left.sql + " | " + right.sql + ") - (" + left.sql + " & " + right.sql + "))";
            out.type = Type("int", 4);
        } else {
            out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
            bool real = left.type.name == "float" || right.type.name == "float";
            out.type = (op == "&" || op == "|") ? Type("int", 4) : real ? Type("float", 8) : left.type.name.empty() ? right.type : left.type;
            if (IsDateType(out.type)) Fail(50000, "Date arithmetic is written with DateAdd on the test server.");
        }
        left = std::move(out);
    }
    return left;
}

Expr Parser::Multiplicative(Scope& s) {
    Expr left = Unary(s);
    while (PeekOp("*") || PeekOp("/") || PeekOp("%")) {
        std::string op = Peek().text;
        ++pos_;
        Expr right = Unary(s);
        Expr out;
        Merge(out, left);
        Merge(out, right);
        out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        bool real = left.type.name == "float" || right.type.name == "float";
        out.type = real ? Type("float", 8) : Type("int", 4);
        left = std::move(out);
    }
    return left;
}

Expr Parser::Unary(Scope& s) {
    Nesting nesting(*this);
    if (PeekOp("-") || PeekOp("+") || PeekOp("~")) {
        std::string op = Peek().text;
        ++pos_;
        Expr inner = Unary(s);
        if (inner.form == Expr::NumberLit && op == "-") {
            // Two minus signs side by side would start an SQL comment.
            inner.sql = inner.sql[0] == '-' ? inner.sql.substr(1) : "-" + inner.sql;
            return inner;
        }
        Expr out = inner;
        out.form = Expr::Other;
        out.conjuncts.clear();
        out.ojOuter = out.ojInner = -1;
        out.sql = "(" + op + inner.sql + ")";
        return out;
    }
    return Primary(s);
}

Expr Parser::Subquery(Scope& s, bool scalar) {
    ExpectPunct("(");
    std::vector<SelectCore> cores;
    std::string orderBy;
    bool rowPointer = false;
    Expr out;
    // References to the enclosing select count as its tables.
    std::string sql = ParseSelect(&s, false, cores, orderBy, 0, false, rowPointer);
    ExpectPunct(")");
    if (scalar && cores[0].items.size() != 1)
        Fail(116, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
    out.sql = "(" + sql + ")";
    if (!cores[0].items.empty()) out.type = cores[0].items[0].expr.type;
    return out;
}

Expr Parser::Primary(Scope& s) {
    const Token& tok = Peek();
    Expr e;
    switch (tok.kind) {
    case Token::Number:
        ++pos_;
        e.form = Expr::NumberLit;
        e.sql = tok.text;
        e.type = tok.text.find_first_of(".eE") != std::string::npos ? Type("float", 8) : Type("int", 4);
        return e;
    case Token::String:
        ++pos_;
        e.form = Expr::StringLit;
        e.literal = tok.text;
        e.sql = QuoteString(tok.text);
        e.type = Type("varchar", static_cast<int32_t>(tok.text.size()));
        return e;
    case Token::Variable: {
        ++pos_;
        std::string v = Upper(tok.text);
        if (v == "@@IDENTITY") e.sql = "tsql_identity()", e.type = Type("numeric", 17);
        else if (v == "@@ROWCOUNT") e.sql = "tsql_rowcount()", e.type = Type("int", 4);
        else if (v == "@@ERROR") e.sql = "0", e.type = Type("int", 4);
        else if (v == "@@TRANCOUNT") e.sql = "tsql_trancount()", e.type = Type("int", 4);
        else if (std::string text; ctx_.schema->ServerValue(v, text))
            e.sql = QuoteString(text), e.type = Type("varchar", static_cast<int32_t>(text.size()));
        else if (v.rfind("@@", 0) == 0) Fail(50000, "The variable " + tok.text + " is not supported by the test server.");
        else Fail(137, "Must declare the variable '" + tok.text + "'.");
        return e;
    }
    case Token::Punct:
        if (tok.text == "(") {
            if (PeekWord("SELECT", 1)) return Subquery(s, true);
            ++pos_;
            Expr inner = Or(s);
            ExpectPunct(")");
            if (inner.form == Expr::NullLit || inner.form == Expr::StringLit || inner.form == Expr::NumberLit)
                return inner;  // "(null)" stays the NULL literal
            inner.sql = "(" + inner.sql + ")";
            inner.conjuncts.clear();
            inner.ojOuter = inner.ojInner = -1;
            inner.form = Expr::Other;
            return inner;
        }
        SyntaxError();
    case Token::Identifier:
    case Token::QuotedIdentifier: {
        if (tok.kind == Token::Identifier && Upper(tok.text) == "NULL") {
            ++pos_;
            e.form = Expr::NullLit;
            e.sql = "NULL";
            return e;
        }
        if (tok.kind == Token::Identifier && PeekPunct("(", 1)) {
            std::string name = tok.text;
            pos_ += 2;
            return Function(s, name);
        }
        if (!IsNameToken(tok)) SyntaxError();
        std::vector<std::string> parts;
        parts.push_back(Name());
        while (PeekPunct(".")) {
            ++pos_;
            if (PeekPunct(".")) {
                parts.push_back("");
                continue;
            }
            parts.push_back(Name());
        }
        return Column(s, std::move(parts));
    }
    default: SyntaxError();
    }
}

Expr Parser::Column(Scope& s, std::vector<std::string> parts) {
    std::string written;
    for (size_t i = 0; i < parts.size(); ++i) written += (i ? "." : "") + parts[i];
    if (!s.columnsAllowed)
        Fail(128, "The name '" + written +
                      "' is not permitted in this context. Only constants, expressions, or variables allowed here. "
                      "Column names are not permitted.");
    std::string column = parts.back();
    parts.pop_back();
    int depth = 0;
    for (Scope* scope = &s; scope; scope = scope->outer, ++depth) {
        int found = -1;
        int foundColumn = -1;
        bool prefixMatched = false;
        for (size_t i = 0; i < scope->items.size(); ++i) {
            const FromItem& item = scope->items[i];
            if (!parts.empty()) {
                const std::string& table = parts.back();
                // An aliased table is known by its alias only.
                bool match = SameName(table, item.exposed) || (!item.aliased && SameName(table, item.table.name));
                if (parts.size() >= 2 && !parts.front().empty()) match = match && SameName(parts.front(), item.database);
                if (!match) continue;
                prefixMatched = true;
            }
            for (size_t c = 0; c < item.table.columns.size(); ++c) {
                if (!SameName(item.table.columns[c].name, column)) continue;
                if (found >= 0) Fail(209, "Ambiguous column name '" + column + "'.");
                found = static_cast<int>(i);
                foundColumn = static_cast<int>(c);
            }
        }
        if (!parts.empty() && prefixMatched && found < 0) Fail(207, "Invalid column name '" + column + "'.");
        if (found < 0) continue;
        const FromItem& item = scope->items[static_cast<size_t>(found)];
        const ColumnInfo& info = item.table.columns[static_cast<size_t>(foundColumn)];
        Expr e;
        e.form = Expr::ColumnRef;
        e.columnName = info.name;
        e.type = info.type;
        e.sql = QuoteIdentifier(item.exposed) + "." + QuoteIdentifier(info.name);
        if (depth == 0) e.tables.insert(found);
        return e;
    }
    if (!parts.empty())
        Fail(107, "The column prefix '" + parts.back() + "' does not match with a table name or alias name used in the query.");
    Fail(207, "Invalid column name '" + column + "'.");
}

Expr Parser::Function(Scope& s, const std::string& nameWritten) {
    std::string name = Upper(nameWritten);
    Expr out;
    auto args = [&](size_t count) {
        std::vector<Expr> list;
        if (!PeekPunct(")")) {
            do list.push_back(Or(s));
            while (AcceptPunct(","));
        }
        ExpectPunct(")");
        if (list.size() != count)
            Fail(174, "The " + Lower(name) + " function requires " + std::to_string(count) + " arguments.");
        for (const Expr& a : list) Merge(out, a);
        return list;
    };
    static const std::set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
    if (aggregates.count(name)) {
        if (name == "COUNT" && PeekOp("*")) {
            ++pos_;
            ExpectPunct(")");
            out.sql = "count(*)";
            out.type = Type("int", 4);
            out.aggregate = true;
            return out;
        }
        bool distinct = AcceptWord("DISTINCT");
        if (!distinct) AcceptWord("ALL");
        Expr arg = Or(s);
        ExpectPunct(")");
        if (arg.aggregate) Fail(130, "Cannot perform an aggregate function on an expression containing an aggregate or a subquery.");
        Merge(out, arg);
        std::string inner = (distinct ? "DISTINCT " : "") + arg.sql;
        if (name == "COUNT") out.sql = "count(" + inner + ")", out.type = Type("int", 4);
        else if (name == "SUM") out.sql = "sum(" + inner + ")", out.type = arg.type.name == "float" ? arg.type : Type("int", 4);
        else if (name == "AVG") {
            bool real = arg.type.name == "float" || arg.type.name == "real" || arg.type.name == "money";
            // The server's average of whole numbers is a whole number.
            out.sql = real ? "avg(" + inner + ")" : "CAST(avg(" + inner + ") AS INTEGER)";
            out.type = real ? Type("float", 8) : Type("int", 4);
        } else {
            out.sql = Lower(name) + "(" + inner + ")";
            out.type = arg.type;
        }
        out.aggregate = true;
        return out;
    }
    if (name == "DATEADD" || name == "DATEDIFF" || name == "DATEPART") {
        const Token& part = Peek();
        if (part.kind != Token::Identifier || !IsDatePart(part.text)) Fail(155, "'" + part.text + "' is not a recognized " + name + " option.");
        ++pos_;
        std::string partSql = QuoteString(Lower(part.text));
        ExpectPunct(",");
        std::vector<Expr> rest;
        do rest.push_back(Or(s));
        while (AcceptPunct(","));
        ExpectPunct(")");
        for (const Expr& a : rest) Merge(out, a);
        if (name == "DATEPART") {
            if (rest.size() != 1) Fail(174, "The datepart function requires 2 arguments.");
            out.sql = "tsql_datepart(" + partSql + ", " + ToDate(rest[0]).sql + ")";
            out.type = Type("int", 4);
        } else if (name == "DATEADD") {
            if (rest.size() != 2) Fail(174, "The dateadd function requires 3 arguments.");
            out.sql = "tsql_dateadd(" + partSql + ", " + rest[0].sql + ", " + ToDate(rest[1]).sql + ")";
            out.type = Type("datetime", 8);
        } else {
            if (rest.size() != 2) Fail(174, "The datediff function requires 3 arguments.");
            out.sql = "tsql_datediff(" + partSql + ", " + ToDate(rest[0]).sql + ", " + ToDate(rest[1]).sql + ")";
            out.type = Type("int", 4);
        }
        return out;
    }
    if (name == "GETDATE") {
        args(0);
        out.sql = "tsql_getdate()";
        out.type = Type("datetime", 8);
        return out;
    }
    if (name == "DATALENGTH") {
        auto a = args(1);
        out.sql = "tsql_datalength(" + a[0].sql + ")";
        out.type = Type("int", 4);
        return out;
    }
    if (name == "ISNULL") {
        auto a = args(2);
        CoerceForCompare(a[0], a[1]);
        out.sql = "ifnull(" + a[0].sql + ", " + a[1].sql + ")";
        out.type = a[0].type.name.empty() ? a[1].type : a[0].type;
        return out;
    }
    if (name == "UPPER" || name == "LOWER" || name == "LTRIM" || name == "RTRIM") {
        auto a = args(1);
        std::string fn = name == "UPPER" ? "tsql_upper" : name == "LOWER" ? "tsql_lower" : name == "LTRIM" ? "tsql_ltrim" : "tsql_rtrim";
        out.sql = fn + "(" + a[0].sql + ")";
        out.type = Type("varchar", a[0].type.length);
        return out;
    }
    if (name == "SUBSTRING") {
        auto a = args(3);
        out.sql = "substr(" + a[0].sql + ", " + a[1].sql + ", " + a[2].sql + ")";
        out.type = Type("varchar", a[0].type.length);
        return out;
    }
    if (name == "ABS") {
        auto a = args(1);
        out.sql = "abs(" + a[0].sql + ")";
        out.type = a[0].type;
        return out;
    }
    Fail(195, "'" + nameWritten + "' is not a recognized function name.");
}

}  // namespace tsql::detail

// Test equipment: the translator's names and expressions (see
// tsql_translator.h): table names onto SQLite schemas, column references
// resolved through the select's scopes, operators, functions and literals
// with the SQL Server types they carry.
#include <cctype>
#include <cstdio>
#include <set>

#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_functions.h"
#include "testserver/tsql/tsql_parser.h"

namespace tsql::detail {

// ---------------------------------------------------------------- names

TableName Parser::ParseTableName() {
    // A "#name" is a session table and is kept whole as both table and written text. Any other
    // name is read as dotted parts: "db..t" gives "db", "" and "t", so the database is "db" and
    // the table "t". An owner is read but not kept.
    TableName name;
    const Token& first = Peek();
    if (first.kind == Token::Identifier && first.text[0] == '#') {
        ++pos_;
        std::string rest = first.text.substr(1);
        if (rest.empty() || rest[0] == '#') Fail(50000, "Global temporary tables are not supported: '" + first.text + "'.");
        // The cast keeps isalnum defined for bytes above 127, which may be negative as plain char.
        for (char c : rest)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) SyntaxError();
        name.table = first.text;
        name.written = first.text;
        return name;
    }
    std::vector<std::string> parts;
    parts.push_back(Name());
    std::string written = parts.back();
    // Each pass takes one dot. When another dot follows at once, an empty part stands for the
    // omitted owner and the second dot is left for the next pass, so "db..t" is written back with
    // both dots.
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
    // Turns a parsed name into a FROM item. A missing table is error 208 only when mustExist is
    // set; otherwise `exists` reports it and the item still carries the schema and name looked
    // for. A database that gives no schema throws in either case.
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
    // Only literals are converted here, while the statement is translated, so a bad date text
    // fails before a row is read. Other expressions come back unchanged. '01/02/2000' becomes
    // '2000-01-02 00:00:00.000', the text that compares correctly with stored dates.
    if (e.form != Expr::StringLit) return e;
    bool outOfRange = false;
    auto d = ParseDateLiteral(e.literal, &outOfRange);
    if (!d) {
        const DateTextError err = DateTextErrorOf(outOfRange);
        Fail(err.number, err.message);
    }
    // Text, type and form change together. Left as a StringLit, the value would still count as
    // text in CoerceNumbers, and a second ToDate would parse the old literal again.
    e.sql = QuoteString(StoredDateText(*d));
    e.type = Type("datetime", 8);
    e.form = Expr::Other;
    return e;
}

void Parser::ExpectCondition(const Expr& e) const {
    // Conditions and plain values share one grammar and one Expr type; `predicate` tells them
    // apart. The message names the next unread token, or the last one read when the text has
    // ended: "WHERE a" reports near 'a'.
    if (e.predicate) return;
    const Token& tok = Peek();
    std::string near = tok.kind == Token::End ? (pos_ > 0 ? t_[pos_ - 1].text : std::string()) : tok.text;
    Fail(4145, "An expression of non-boolean type specified in a context where a condition is expected, near '" + near + "'.");
}

namespace {

// The order in which SQL Server converts one type to the other: the value
// of the lower converts to the higher.
int Precedence(const SqlType& t) {
    // Ranks run from 1 for bit to 10 for float. Text, dates and untyped values give 0, so a number
    // outranks them. The loop bound has to follow the length of this list.
    static const char* const order[] = {"bit", "tinyint", "smallint", "int", "decimal", "numeric",
                                        "smallmoney", "money", "real", "float"};
    for (int i = 0; i < 10; ++i)
        if (t.name == order[i]) return i + 1;
    return 0;
}

bool IsWholeType(const SqlType& t) { return t.name == "int" || t.name == "smallint" || t.name == "tinyint" || t.name == "bit"; }
bool IsFloatType(const SqlType& t) { return t.name == "float" || t.name == "real"; }

// Seventeen significant digits bring a double back exactly. A whole value such as 3.0 prints as
// "3", which SQLite would read as an integer and divide as one, so ".0" is added. The "n" in the
// search keeps inf and nan from getting it.
std::string NumberText(const NumberValue& v) {
    if (!v.real) return std::to_string(v.i);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v.r);
    std::string text = buf;
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string SourceName(const Expr& e) {
    // The type name handed to the run-time conversions as the source type. Literals and untyped
    // values go as varchar.
    if (e.form == Expr::StringLit || e.type.name.empty()) return "varchar";
    return e.type.name;
}

}  // namespace

Expr Parser::ToNumber(Expr e, const SqlType& to, const Expr* anchor) {
    // NULL and values that are not text pass through. A literal is converted on the spot where it
    // can be, so '12' against an int becomes the constant 12; a column, or a literal that does not
    // convert, becomes a tsql_num call made as the statement runs.
    if (e.form == Expr::NullLit) return e;
    if (!IsCharType(e.type) && e.form != Expr::StringLit) return e;
    const std::string target = to.name == "decimal" ? "numeric" : to.name;
    if (e.form == Expr::StringLit) {
        NumberValue v;
        if (!TextToNumber(e.literal, target, "varchar", v)) {
            e.sql = NumberText(v);
            e.form = Expr::NumberLit;
            e.type = to;
            return e;
        }
    }
    // A constant that cannot convert fails with the first row it meets:
    // tied to a column of that row, it is not computed before.
    std::string tie = anchor && !anchor->tables.empty() && e.form == Expr::StringLit ? ", " + anchor->sql : "";
    // The tie is a further argument after the source type. An anchor without tables of this
    // select, such as a constant or a column of an enclosing select, adds none.
    e.sql = "tsql_num(" + QuoteString(target) + ", " + e.sql + ", " + QuoteString(SourceName(e)) + tie + ")";
    e.form = Expr::Other;
    e.type = to;
    return e;
}

void Parser::CoerceNumbers(Expr& a, Expr& b) {
    // At most one side changes: text facing a number takes the number's type, with the number as
    // its anchor. Two texts or two numbers are left as they are.
    auto charLike = [](const Expr& e) { return e.form == Expr::StringLit || IsCharType(e.type); };
    if (IsNumberType(a.type) && charLike(b)) b = ToNumber(std::move(b), a.type, &a);
    else if (IsNumberType(b.type) && charLike(a)) a = ToNumber(std::move(a), b.type, &b);
}

Expr Parser::ToStored(Expr e, const SqlType& to) {
    // Makes a value ready for a column of type `to`. What can be settled from the constant is
    // settled now; the rest is wrapped in a function that converts or checks each value at run
    // time. Convert uses the date branch too.
    if (e.form == Expr::NullLit) return e;
    if (IsDateType(to)) {
        if (e.form == Expr::StringLit) return ToDate(std::move(e));
        if (IsCharType(e.type)) {
            // The text of a column or expression is known only as rows are read, so its conversion
            // waits until then.
            e.sql = "tsql_todate(" + e.sql + ")";
            e.type = to;
            e.form = Expr::Other;
        }
        return e;
    }
    if (IsNumberType(to)) {
        // After this step a text is either a number constant or a tsql_num call already typed as
        // `to`. The whole-type tests below rely on that to avoid wrapping it a second time.
        if (e.form == Expr::StringLit || IsCharType(e.type)) e = ToNumber(std::move(e), to, nullptr);
        if (!IsWholeType(to)) return e;
        if (e.form == Expr::NumberLit) {
            NumberValue v, out;
            // The constant's text decides how it is read: a point or exponent makes it a double,
            // anything else a 64-bit integer.
            bool real = e.sql.find_first_of(".eE") != std::string::npos;
            if (real) v.real = true, v.r = std::strtod(e.sql.c_str(), nullptr);
            else v.i = std::strtoll(e.sql.c_str(), nullptr, 10);
            // When the constant fits, its converted text replaces it and no call is needed. When
            // it does not, control falls through to the tsql_num call below, so the value is dealt
            // with as the statement runs.
            if (!NumberToNumber(v, to.name, e.type.name, out)) {
                e.sql = NumberText(out);
                return e;
            }
        } else if (e.type.name == to.name || (Precedence(e.type) <= Precedence(to) && IsWholeType(e.type))) {
            // A whole type ranked no higher than the target cannot overflow it: smallint (3) into
            // int (4) passes as it is, while int into smallint goes through tsql_num.
            return e;
        }
        e.sql = "tsql_num(" + QuoteString(to.name) + ", " + e.sql + ", " + QuoteString(SourceName(e)) + ")";
        e.form = Expr::Other;
        e.type = to;
        return e;
    }
    if ((to.name == "char" || to.name == "varchar") && to.length > 0) {
        // A literal is measured itself, a char expression by its declared length. varchar(10) into
        // varchar(20) needs no check; a text column, or an expression whose length is unknown (0),
        // goes through tsql_fit.
        if (e.form == Expr::StringLit && CharFits(e.literal, to.length)) return e;
        if (e.form != Expr::StringLit && IsCharType(e.type) && e.type.name != "text" && e.type.length > 0 &&
            e.type.length <= to.length)
            return e;
        if (e.form == Expr::StringLit || IsCharType(e.type)) {
            e.sql = "tsql_fit(" + e.sql + ", " + std::to_string(to.length) + ")";
            e.form = Expr::Other;
        }
    }
    // Bytes longer than a binary column are refused as rows are stored.
    if ((to.name == "binary" || to.name == "varbinary") && to.length > 0 && IsBinaryType(e.type) &&
        (e.type.name == "image" || e.type.length <= 0 || e.type.length > to.length)) {
        // A length of zero or less means the size is not known here, so such a value is checked at
        // run time like an image or one declared too long.
        e.sql = "tsql_fitbinary(" + e.sql + ", " + std::to_string(to.length) + ")";
        e.form = Expr::Other;
    }
    return e;
}

Expr Parser::Or(Scope& s) {
    // Or, Not and Unary each hold a Nesting object for the whole call; parentheses, NOT and signs
    // recurse through these three.
    Nesting nesting(*this);
    Expr left = And(s);
    // Without an OR the operand goes back untouched, condition or not. Parenthesized arithmetic
    // such as "(a + 1)" comes through here, so ExpectCondition may run only once an OR is seen.
    if (!PeekWord("OR")) return left;
    ExpectCondition(left);
    Expr out;
    out.sql = "(" + left.sql;
    Merge(out, left);
    while (AcceptWord("OR")) {
        Expr right = And(s);
        ExpectCondition(right);
        out.sql += " OR " + right.sql;
        Merge(out, right);
    }
    out.sql += ")";
    out.type = Type("int", 4);
    out.predicate = true;
    return out;
}

Expr Parser::And(Scope& s) {
    Expr left = Not(s);
    if (!PeekWord("AND")) return left;
    ExpectCondition(left);
    Expr out;
    // Besides the joined text, each operand is kept as its own conjunct with its tables and
    // outer-join marks, so "a.id *= b.id AND a.x = 1" can still be taken apart. A single operand
    // returns above with no conjuncts of its own added.
    out.conjuncts.push_back(left);
    Merge(out, left);
    while (AcceptWord("AND")) {
        Expr right = Not(s);
        ExpectCondition(right);
        // Merge has to come before the push, which moves `right` away.
        Merge(out, right);
        out.conjuncts.push_back(std::move(right));
    }
    out.sql = "(";
    for (size_t i = 0; i < out.conjuncts.size(); ++i) out.sql += (i ? " AND " : "") + out.conjuncts[i].sql;
    out.sql += ")";
    out.type = Type("int", 4);
    out.predicate = true;
    return out;
}

Expr Parser::Not(Scope& s) {
    Nesting nesting(*this);
    // NOT binds looser than a comparison: "NOT a = 1" negates the whole "a = 1". The recursion
    // takes a run of several NOTs.
    if (AcceptWord("NOT")) {
        Expr inner = Not(s);
        ExpectCondition(inner);
        Expr out;
        out.sql = "(NOT " + inner.sql + ")";
        Merge(out, inner);
        out.type = Type("int", 4);
        out.predicate = true;
        return out;
    }
    return Comparison(s);
}

Expr Parser::Comparison(Scope& s) {
    // Tested before Additive, since Primary would take EXISTS and its parenthesis for a function
    // call. The select is read as not scalar, so its list may hold more than one column.
    if (PeekWord("EXISTS")) {
        ++pos_;
        Expr sub = Subquery(s, false);
        sub.sql = "EXISTS " + sub.sql;
        sub.type = Type("int", 4);
        sub.predicate = true;
        return sub;
    }
    // If no comparison follows, this value is returned at the end unchanged and without
    // `predicate`. That is how plain arithmetic passes through the condition levels.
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
        out.predicate = true;
        if (op == "*=" || op == "=*") {
            // After the swap the left side is the one whose rows are kept, whichever way the
            // operator was written. "b.id =* a.id" is then handled as "a.id *= b.id".
            if (op == "=*") std::swap(left, right);
            // Each side must use exactly one table of this select, and not the same one, because
            // ojOuter and ojInner each hold a single FROM position.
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
        // Both operands may be rewritten here, so the comparison text is put together only
        // afterwards.
        CoerceForCompare(left, right);
        // SQLite has no "!<" or "!>", so they become their opposites. "!=" is folded into "<>" so
        // that the NULL test below has one spelling to look for.
        if (op == "!=") op = "<>";
        if (op == "!<") op = ">=";
        if (op == "!>") op = "<=";
        // "= NULL" holds for no row under ANSI_NULLS, for a missing value
        // only once the session set ANSI_NULLS OFF.
        if (!ctx_.ansiNulls && (op == "=" || op == "<>") &&
            (left.form == Expr::NullLit || right.form == Expr::NullLit)) {
            // With NULL on both sides `other` is the right one, so "NULL = NULL" becomes "NULL IS
            // NULL", which holds.
            const Expr& other = left.form == Expr::NullLit ? right : left;
            out.sql = "(" + other.sql + (op == "=" ? " IS NULL)" : " IS NOT NULL)");
            return out;
        }
        out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        return out;
    }
    bool negated = false;
    // NOT is taken only when LIKE, IN or BETWEEN comes right after it; otherwise it stays unread
    // for the caller.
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
        out.predicate = true;
        std::string escape;
        if (AcceptWord("ESCAPE")) {
            // Its length is checked as rows are compared (506).
            Expr e = Primary(s);
            if (e.form != Expr::StringLit && !IsCharType(e.type)) SyntaxError();
            Merge(out, e);
            escape = ", " + e.sql;
        }
        out.sql = std::string("(") + (negated ? "NOT " : "") + "tsql_like(" + left.sql + ", " + pattern.sql + escape + "))";
        return out;
    }
    if (AcceptWord("BETWEEN")) {
        // The bounds are read with Additive, which stops before AND. Reading them as conditions
        // would swallow the AND that separates them.
        Expr low = Additive(s);
        ExpectWord("AND");
        Expr high = Additive(s);
        CoerceForCompare(left, low);
        // The second call works on `left` as the first one left it, so a conversion made for the
        // low bound is already in place for the high one.
        CoerceForCompare(left, high);
        Expr out;
        Merge(out, left);
        Merge(out, low);
        Merge(out, high);
        out.type = Type("int", 4);
        out.predicate = true;
        out.sql = "(" + left.sql + (negated ? " NOT" : "") + " BETWEEN " + low.sql + " AND " + high.sql + ")";
        return out;
    }
    if (AcceptWord("IN")) {
        Expr out;
        Merge(out, left);
        out.type = Type("int", 4);
        out.predicate = true;
        if (PeekPunct("(") && PeekWord("SELECT", 1)) {
            RefuseLargeObjectCompare(left.type);
            Expr sub = Subquery(s, false);
            RefuseLargeObjectCompare(sub.type);
            Merge(out, sub);
            out.sql = "(" + left.sql + (negated ? " NOT IN " : " IN ") + sub.sql + ")";
            return out;
        }
        ExpectPunct("(");
        std::string list;
        std::string leftSql = left.sql;
        do {
            Expr item = Additive(s);
            // Each item is matched against a fresh copy, so converting the left side for one item
            // does not change how the next item is coerced. The loop reads an item before looking
            // for a comma, so an empty list is a syntax error.
            Expr copy = left;
            CoerceForCompare(copy, item);
            if (copy.sql != left.sql) leftSql = copy.sql;  // a char value against numbers
            Merge(out, item);
            list += (list.empty() ? "" : ", ") + item.sql;
        } while (AcceptPunct(","));
        ExpectPunct(")");
        out.sql = "(" + leftSql + (negated ? " NOT IN (" : " IN (") + list + "))";
        return out;
    }
    if (negated) SyntaxError();
    if (AcceptWord("IS")) {
        bool isNot = AcceptWord("NOT");
        ExpectWord("NULL");
        Expr out;
        Merge(out, left);
        out.type = Type("int", 4);
        out.predicate = true;
        out.sql = "(" + left.sql + (isNot ? " IS NOT NULL)" : " IS NULL)");
        return out;
    }
    return left;
}

Expr Parser::Additive(Scope& s) {
    // All five operators share one level and group from the left. Each step is put in parentheses,
    // because SQLite ranks & and | below +: "1 & 3 + 4" must give (1 & 3) + 4 = 5, not 1 & 7 = 1.
    Expr left = Multiplicative(s);
    while (PeekOp("+") || PeekOp("-") || PeekOp("&") || PeekOp("|") || PeekOp("^")) {
        std::string op = Peek().text;
        ++pos_;
        Expr right = Multiplicative(s);
        Expr out;
        Merge(out, left);
        Merge(out, right);
        auto charLike = [](const Expr& e) { return e.form == Expr::StringLit || IsCharType(e.type); };
        // Text and text join; text and a number add, the text converted to
        // the number's type.
        if (op == "+" && (charLike(left) || left.form == Expr::NullLit) && (charLike(right) || right.form == Expr::NullLit) &&
            (charLike(left) || charLike(right))) {
            // A NULL literal joins as text only beside a real text; two NULLs take the number
            // path. The lengths add up: 'ab' + 'cde' is a varchar of 5.
            out.sql = "(" + left.sql + " || " + right.sql + ")";
            out.type = Type("varchar", left.type.length + right.type.length);
            left = std::move(out);
            continue;
        }
        CoerceNumbers(left, right);
        if (op == "^") {
            // SQLite has no exclusive-or operator. The bits in either operand less the bits in
            // both give the same result: 6 ^ 3 is 7 - 2 = 5.
            out.sql = "((" + left.sql + " | " + right.sql + ") - (" + left.sql + " & " + right.sql + "))";
            out.type = Type("int", 4);
        } else {
            out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
            // The operand type ranked higher gives the result type, so smallint + float is float.
            // Between two types of rank 0 an untyped side yields to the typed one.
            const SqlType& higher = Precedence(left.type) >= Precedence(right.type) ? left.type : right.type;
            out.type = (op == "&" || op == "|") ? Type("int", 4) : higher.name.empty() ? (left.type.name.empty() ? right.type : left.type) : higher;
            // The operands are tested as well as the result, because a date ranks 0: date + int
            // would otherwise be typed int and slip past.
            if (IsDateType(left.type) || IsDateType(right.type) || IsDateType(out.type))
                Fail(50000, "Date arithmetic is written with DateAdd on the test server.");
            // The text already stands in parentheses, so putting the function name in front makes
            // it a call: "tsql_int(a + b)". Two smallints also add up to an int. & and | go
            // without the wrapper, since combining the bits of two ints cannot leave the int
            // range.
            if (IsWholeType(out.type) && op != "&" && op != "|") {
                out.type = Type("int", 4);
                out.sql = "tsql_int" + out.sql;
            } else if (IsFloatType(out.type)) {
                out.sql = "tsql_float" + out.sql;
            }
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
        CoerceNumbers(left, right);
        Expr out;
        Merge(out, left);
        Merge(out, right);
        // One operand of a number type other than a whole one makes the result a float: 7 / 2
        // stays whole and gives 3, 7 / 2.0 gives 3.5.
        const bool real = (IsNumberType(left.type) && !IsWholeType(left.type)) || (IsNumberType(right.type) && !IsWholeType(right.type));
        out.type = real ? Type("float", 8) : Type("int", 4);
        if (op == "*") {
            out.sql = "(" + left.sql + " * " + right.sql + ")";
            out.sql = (real ? "tsql_float" : "tsql_int") + out.sql;
        } else if (right.form == Expr::NumberLit && std::strtod(right.sql.c_str(), nullptr) != 0) {
            // SQLite answers NULL for a zero divisor, so its own operator is used only with a
            // constant known not to be zero. Parsing the constant also catches zeros written as
            // 0.0 or 0e5.
            out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        } else {
            // A divisor that may be zero fails as the server's does.
            out.sql = std::string(op == "/" ? "tsql_div(" : "tsql_mod(") + left.sql + ", " + right.sql + ")";
        }
        // Products got their wrapper above; this adds it to fractional quotients and remainders.
        if (real && op != "*") out.sql = "tsql_float(" + out.sql + ")";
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
        // The sign goes into the constant so that it remains a NumberLit, which the divisor test
        // and ToStored look for. A second minus takes the first away: "- -5" becomes "5".
        if (inner.form == Expr::NumberLit && op == "-") {
            // Two minus signs side by side would start an SQL comment.
            inner.sql = inner.sql[0] == '-' ? inner.sql.substr(1) : "-" + inner.sql;
            return inner;
        }
        // The copy keeps the operand's type, tables and aggregate mark, while whatever described
        // it as a literal, a column or a list of conditions is reset.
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
    // The current scope is passed on as the enclosing one, which lets Column resolve names of the
    // outer select from inside the parentheses.
    ExpectPunct("(");
    std::vector<SelectCore> cores;
    std::string orderBy;
    bool rowPointer = false;
    Expr out;
    // References to the enclosing select count as its tables.
    std::string sql = ParseSelect(&s, false, cores, orderBy, 0, false, rowPointer);
    // A negative `top` means the select has no TOP. Without one the order of a subquery's rows has
    // no effect, and the server refuses it.
    if (!orderBy.empty() && cores[0].top < 0)
        Fail(1033, "The ORDER BY clause is invalid in views, inline functions, derived tables, and subqueries, unless TOP is also specified.");
    ExpectPunct(")");
    if (scalar && cores[0].items.size() != 1)
        Fail(116, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
    out.sql = "(" + sql + ")";
    out.subquery = true;
    // The first column of the first select gives the type, which comparisons around the subquery
    // use for their conversions.
    if (!cores[0].items.empty()) out.type = cores[0].items[0].expr.type;
    return out;
}

Expr Parser::Primary(Scope& s) {
    // The reference keeps naming this token after pos_ has moved on, which the cases below depend
    // on.
    const Token& tok = Peek();
    Expr e;
    switch (tok.kind) {
    case Token::Number: {
        ++pos_;
        // Counts the digits before an exponent: "12.50e3" has four. Leading zeros count as well.
        size_t digits = 0;
        for (char c : tok.text) {
            if (c == 'e' || c == 'E') break;
            if (c >= '0' && c <= '9') ++digits;
        }
        const bool real = tok.text.find_first_of(".eE") != std::string::npos;
        if (digits > 38 && tok.text.find_first_of("eE") == std::string::npos)
            Fail(1007, "The number '" + tok.text + "' is out of the range for numeric representation (maximum precision 38).");
        e.form = Expr::NumberLit;
        e.sql = tok.text;
        // 2147483647 is the last constant typed int; 2147483648 becomes numeric in the next step.
        e.type = real ? Type("float", 8) : Type("int", 4);
        // A whole number beyond an int is a numeric constant.
        if (!real && (digits > 10 || std::strtoll(tok.text.c_str(), nullptr, 10) > 2147483647)) e.type = Type("numeric", 17);
        // Eighteen digits fit a 64-bit integer whatever their value, nineteen may not. The added
        // ".0" makes SQLite read the constant as a real.
        if (!real && digits > 18) e.sql += ".0";  // past SQLite's integers
        return e;
    }
    case Token::Binary: {
        ++pos_;
        std::string hex = tok.text.substr(2);
        // SQLite's blob literals need an even number of hex digits, so 0xABC becomes X'0ABC' and
        // counts as two bytes.
        if (hex.size() % 2) hex = "0" + hex;
        e.sql = "X'" + hex + "'";
        e.type = Type("varbinary", static_cast<int32_t>(hex.size() / 2));
        return e;
    }
    case Token::String:
        ++pos_;
        e.form = Expr::StringLit;
        // The plain text is kept beside the quoted one: ToDate and ToNumber parse `literal`, while
        // `sql` goes into the statement.
        e.literal = tok.text;
        e.sql = QuoteString(tok.text);
        e.type = Type("varchar", static_cast<int32_t>(tok.text.size()));
        return e;
    case Token::Variable: {
        ++pos_;
        // Names are matched without regard to case. The fixed ones come first, then the values the
        // schema supplies; what remains is either an unsupported "@@" name or an undeclared
        // variable, each with its own error.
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
            // A parenthesis before SELECT is a scalar subquery with exactly one column. Anything
            // else starts again at Or, so the same parentheses serve conditions and arithmetic.
            if (PeekWord("SELECT", 1)) return Subquery(s, true);
            ++pos_;
            Expr inner = Or(s);
            ExpectPunct(")");
            // Strings and numbers also drop their parentheses and stay literals, so ('5') is still
            // converted during translation just as '5' is.
            if (inner.form == Expr::NullLit || inner.form == Expr::StringLit || inner.form == Expr::NumberLit)
                return inner;  // "(null)" stays the NULL literal
            inner.sql = "(" + inner.sql + ")";
            // A parenthesized AND counts as one condition from here on; its parts are no longer
            // offered one by one to the enclosing AND.
            inner.conjuncts.clear();
            inner.ojOuter = inner.ojInner = -1;
            inner.form = Expr::Other;
            return inner;
        }
        // This has to leave by exception; returning would run on into the identifier case below.
        SyntaxError();
    case Token::Identifier:
    case Token::QuotedIdentifier: {
        // Only the unquoted word is the literal. A quoted NULL goes on to be read as a name.
        if (tok.kind == Token::Identifier && Upper(tok.text) == "NULL") {
            ++pos_;
            e.form = Expr::NullLit;
            e.sql = "NULL";
            return e;
        }
        if (tok.kind == Token::Identifier && PeekPunct("(", 1)) {
            std::string name = tok.text;
            // Skips the name and its opening parenthesis. Function starts at the first argument
            // and takes the closing parenthesis itself.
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
    // Once the column is taken off, `parts` holds just the prefix, with the table name last. It is
    // empty for a column written alone.
    std::string column = parts.back();
    parts.pop_back();
    int depth = 0;
    // Scopes are searched from the innermost outwards and the first one with the column wins, so
    // an inner column hides an outer one of the same name.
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
                // The search goes on after a hit to notice a second one: "id" found in two tables
                // of the same scope is an error, while a match in an outer scope never competes.
                if (found >= 0) Fail(209, "Ambiguous column name '" + column + "'.");
                found = static_cast<int>(i);
                foundColumn = static_cast<int>(c);
            }
        }
        // A prefix that names a table of this scope settles the search. Going further out could
        // bind the column to an outer table of the same name.
        if (!parts.empty() && prefixMatched && found < 0) Fail(207, "Invalid column name '" + column + "'.");
        if (found < 0) continue;
        const FromItem& item = scope->items[static_cast<size_t>(found)];
        const ColumnInfo& info = item.table.columns[static_cast<size_t>(foundColumn)];
        Expr e;
        e.form = Expr::ColumnRef;
        e.columnName = info.name;
        e.type = info.type;
        e.sql = QuoteIdentifier(item.exposed) + "." + QuoteIdentifier(info.name);
        // Only columns of the current select are recorded. One from an enclosing select has a
        // fixed value while the inner select runs, so it must not count as one of its tables or
        // bare columns.
        if (depth == 0) {
            e.tables.insert(found);
            e.bare.push_back({item.exposed + "." + info.name, e.sql});
        }
        return e;
    }
    if (!parts.empty())
        Fail(107, "The column prefix '" + parts.back() + "' does not match with a table name or alias name used in the query.");
    Fail(207, "Invalid column name '" + column + "'.");
}

Expr Parser::Function(Scope& s, const std::string& nameWritten) {
    // The upper-case name picks the branch; the name as written is kept for the unknown-function
    // message.
    std::string name = Upper(nameWritten);
    Expr out;
    // Reads the arguments through the closing parenthesis, insists on the exact count and merges
    // each into `out`. Branches using it therefore set only the text and type.
    auto args = [&](size_t count) {
        std::vector<Expr> list;
        if (!PeekPunct(")")) {
            do list.push_back(Additive(s));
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
        // ALL is the default and is dropped from the text.
        if (!distinct) AcceptWord("ALL");
        Expr arg = Additive(s);
        ExpectPunct(")");
        if (arg.aggregate || arg.subquery)
            Fail(130, "Cannot perform an aggregate function on an expression containing an aggregate or a subquery.");
        if ((name == "SUM" || name == "AVG") && (arg.form == Expr::StringLit || IsCharType(arg.type)))
            Fail(409, "The sum or average aggregate operation cannot take a " + (arg.type.name.empty() ? std::string("varchar") : arg.type.name) +
                          " data type as an argument.");
        Merge(out, arg);
        out.bare.clear();  // columns inside an aggregate are not bare
        std::string inner = (distinct ? "DISTINCT " : "") + arg.sql;
        if (name == "COUNT") out.sql = "count(" + inner + ")", out.type = Type("int", 4);
        else if (name == "SUM" && arg.type.name == "float") out.sql = "tsql_float(sum(" + inner + "))", out.type = arg.type;
        else if (name == "SUM") out.sql = "sum(" + inner + ")", out.type = Type("int", 4);
        else if (name == "AVG") {
            // SQLite's avg gives a real even for integers: 1 and 2 average to 1.5, which the cast
            // cuts to 1.
            bool real = arg.type.name == "float" || arg.type.name == "real" || arg.type.name == "money";
            // The server's average of whole numbers is a whole number.
            out.sql = real ? "avg(" + inner + ")" : "CAST(avg(" + inner + ") AS INTEGER)";
            out.type = real ? Type("float", 8) : Type("int", 4);
        } else {
            // With a single argument SQLite's min and max are aggregates, and the result keeps the
            // type of the argument.
            out.sql = Lower(name) + "(" + inner + ")";
            out.type = arg.type;
        }
        out.aggregate = true;
        return out;
    }
    if (name == "DATEADD" || name == "DATEDIFF" || name == "DATEPART") {
        // The date part is a bare word, so it is checked and taken before any expression is read;
        // Additive would look it up as a column. It reaches the run-time function as a lower-case
        // string.
        const Token& part = Peek();
        if (part.kind != Token::Identifier || !IsDatePart(part.text)) Fail(155, "'" + part.text + "' is not a recognized " + name + " option.");
        ++pos_;
        std::string partSql = QuoteString(Lower(part.text));
        ExpectPunct(",");
        std::vector<Expr> rest;
        do rest.push_back(Additive(s));
        while (AcceptPunct(","));
        ExpectPunct(")");
        for (const Expr& a : rest) Merge(out, a);
        if (name == "DATEPART") {
            if (rest.size() != 1) Fail(174, "The datepart function requires 2 arguments.");
            // ToDate, here and in the two branches below, puts a date literal into stored form and
            // lets other expressions through.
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
        // The replacement takes the type of the first value.
        if (IsDateType(a[0].type)) a[1] = ToDate(std::move(a[1]));
        if (IsNumberType(a[0].type)) a[1] = ToNumber(std::move(a[1]), a[0].type, nullptr);
        // and its length: a longer text is cut.
        if ((a[0].type.name == "char" || a[0].type.name == "varchar") && a[0].type.length > 0 &&
            (a[1].form == Expr::StringLit || IsCharType(a[1].type)))
            a[1].sql = "substr(" + a[1].sql + ", 1, " + std::to_string(a[0].type.length) + ")";
        // With a NULL literal first there is no type to follow, and the result takes that of the
        // replacement. With a varchar(3) first, a replacement 'abcdef' has been cut to 'abc'.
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
        // The source's length serves as the upper bound, since a part is no longer than the whole.
        out.type = Type("varchar", a[0].type.length);
        return out;
    }
    if (name == "COALESCE") {
        // The list is read here and not through `args`, which demands one exact count.
        std::vector<Expr> list;
        if (!PeekPunct(")")) {
            do list.push_back(Additive(s));
            while (AcceptPunct(","));
        }
        ExpectPunct(")");
        if (list.size() < 2) Fail(189, "The coalesce function requires 2 to 254 arguments.");
        // The result has the type of highest precedence among the values.
        for (const Expr& a : list) {
            Merge(out, a);
            if (out.type.name.empty() || (IsNumberType(a.type) && !IsNumberType(out.type))) out.type = a.type;
        }
        out.sql = "coalesce(";
        // A second pass is needed because the type is known only once all values were seen: in
        // COALESCE('7', n) with an int n, the '7' becomes a number here.
        for (size_t i = 0; i < list.size(); ++i) {
            Expr a = list[i];
            if (IsDateType(out.type)) a = ToDate(a);
            else if (IsNumberType(out.type)) a = ToNumber(a, out.type, nullptr);
            out.sql += (i ? ", " : "") + a.sql;
        }
        out.sql += ")";
        return out;
    }
    if (name == "CONVERT") return Convert(s, false);
    if (name == "CAST") return Convert(s, true);
    if (name == "ABS") {
        auto a = args(1);
        out.sql = "abs(" + a[0].sql + ")";
        out.type = a[0].type;
        // Whole numbers stay ints: the smallest int has no absolute value.
        if (IsWholeType(a[0].type)) out.sql = "tsql_int(" + out.sql + ")", out.type = Type("int", 4);
        else if (IsFloatType(a[0].type)) out.sql = "tsql_float(" + out.sql + ")";
        return out;
    }
    Fail(195, "'" + nameWritten + "' is not a recognized function name.");
}

SqlType Parser::TypeName() {
    const Token& tok = Peek();
    if (tok.kind != Token::Identifier && tok.kind != Token::QuotedIdentifier) SyntaxError();
    std::string name = Lower(tok.text);
    ++pos_;
    static const std::set<std::string> known = {"int", "integer", "smallint", "tinyint", "bit", "float", "real",
                                                "money", "smallmoney", "numeric", "decimal", "char", "varchar",
                                                "datetime", "smalldatetime", "text", "binary", "varbinary"};
    // The name is checked before it is looked up, so TypeFromDeclared gets only names from this
    // list.
    if (!known.count(name)) Fail(243, "Type " + tok.text + " is not a defined system type.");
    if (name == "integer") name = "int";
    SqlType t = TypeFromDeclared(name);
    if (name == "char" || name == "varchar" || name == "binary" || name == "varbinary") {
        t.length = 30;  // CONVERT's length when none is given
        if (AcceptPunct("(")) {
            int64_t n = Integer();
            if (n < 1 || n > 8000)
                Fail(131, "The size (" + std::to_string(n) + ") given to the type '" + name +
                              "' exceeds the maximum allowed for any data type (8000).");
            t.length = static_cast<int32_t>(n);
            ExpectPunct(")");
        }
    } else if (name == "numeric" || name == "decimal") {
        t.length = 18;  // the precision and scale when none are given
        if (AcceptPunct("(")) {
            // For these types `length` carries the precision: numeric(5,2) has length 5 and scale
            // 2. A scale larger than the precision is refused.
            t.length = static_cast<int32_t>(Integer());
            if (AcceptPunct(",")) t.scale = static_cast<int32_t>(Integer());
            ExpectPunct(")");
            if (t.length < 1 || t.length > 38 || t.scale < 0 || t.scale > t.length) SyntaxError();
        }
    } else if (name == "float" && AcceptPunct("(")) {
        // The precision of float(n) is read and dropped; the type stays the same for every n.
        Integer();
        ExpectPunct(")");
    }
    return t;
}

Expr Parser::Convert(Scope& s, bool cast) {
    Expr out;
    SqlType to;
    Expr value;
    int64_t style = 0;
    // The two spellings differ only in order: CAST(value AS type) against CONVERT(type, value,
    // style). CAST leaves the style at 0.
    if (cast) {
        value = Additive(s);
        ExpectWord("AS");
        to = TypeName();
    } else {
        to = TypeName();
        ExpectPunct(",");
        value = Additive(s);
        if (AcceptPunct(",")) style = Integer();
    }
    ExpectPunct(")");
    Merge(out, value);
    out.type = to;
    // The NULL still carries the target type, which `out` was given above.
    if (value.form == Expr::NullLit) {
        out.sql = "NULL";
        return out;
    }
    if (IsWholeType(to) && IsDateType(value.type)) {
        // A date-time as a whole number: its days since 1900-01-01, from
        // noon on the next day's.
        out.sql = "tsql_num(" + QuoteString(to.name) + ", tsql_datedays(" + value.sql + "), 'int')";
        return out;
    }
    if (IsNumberType(to)) {
        out.sql = "tsql_num(" + QuoteString(to.name == "decimal" ? "numeric" : to.name) + ", " + value.sql + ", " +
                  QuoteString(SourceName(value)) + ")";
        // numeric(5,2) leaves three whole digits, so 999.99 fits and 1000 does not.
        if (to.name == "numeric" || to.name == "decimal") {
            // Rounded to the scale; more whole digits than the precision
            // leaves them are an overflow.  A constant with a point is numeric.
            const bool decimalConstant = value.form == Expr::NumberLit && value.sql.find('.') != std::string::npos &&
                                        value.sql.find_first_of("eE") == std::string::npos;
            // Primary types 1.5 as float, but for this conversion it is named numeric; 1.5e0 stays
            // a float.
            std::string source = decimalConstant || value.type.name == "decimal" ? "numeric" : SourceName(value);
            out.sql = "tsql_precision(" + out.sql + ", " + std::to_string(to.length) + ", " + std::to_string(to.scale) + ", " +
                      QuoteString(source) + ")";
        }
        return out;
    }
    if (IsDateType(to)) {
        // Only the text is taken over, as `out` already has the type and the merged tables. A bad
        // date literal fails here, during translation.
        out.sql = ToStored(value, to).sql;
        return out;
    }
    if (IsCharType(to)) {
        // Text is cut to the length; a date-time is written in the style.
        std::string text = IsDateType(value.type) ? "tsql_datetext(" + value.sql + ", " + std::to_string(style) + ")"
                                                  : "CAST(" + value.sql + " AS TEXT)";
        // A text target is not cut. For varchar without a length TypeName has set 30, so
        // CONVERT(varchar, x) keeps at most 30 characters.
        out.sql = to.name == "text" ? text : "substr(" + text + ", 1, " + std::to_string(to.length) + ")";
        return out;
    }
    out.sql = "CAST(" + value.sql + " AS BLOB)";
    return out;
}

}  // namespace tsql::detail

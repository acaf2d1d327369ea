// Test equipment: the parts of the SQL engine's translator shared by its
// expression and statement files: the parse state, the typed expression
// value, the FROM list's scopes and the select's pieces.
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "testserver/tsql/tsql_reserved_words.h"
#include "testserver/tsql/tsql_translator.h"

namespace tsql::detail {


inline std::string Upper(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
inline std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
inline bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// The reserved keywords (tsql_reserved_words.tsv), upper case.
inline const std::set<std::string>& Reserved() {
    static const std::set<std::string> words(g_tsqlReservedWords, g_tsqlReservedWords + g_tsqlReservedWords_count);
    return words;
}

inline bool StartsStatement(const Token& t) {
    if (t.kind != Token::Identifier) return false;
    static const std::set<std::string> words = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "SET",
                                                "BEGIN", "COMMIT", "ROLLBACK", "USE", "TRUNCATE", "EXEC", "EXECUTE",
                                                "ALTER", "GRANT"};
    return words.count(Upper(t.text)) != 0;
}

struct Failure {
    TranslateError error;
};

[[noreturn]] inline void Fail(int32_t number, std::string message) { throw Failure{TranslateError{number, std::move(message)}}; }

inline SqlType Type(std::string name, int32_t length) { return SqlType{std::move(name), length}; }

// text and image values are compared only by IS NULL and LIKE, and never
// sorted, grouped or made distinct.
inline bool IsLargeObject(const SqlType& t) { return t.name == "text" || t.name == "image"; }
inline void RefuseLargeObjectCompare(const SqlType& t) {
    if (IsLargeObject(t))
        Fail(306, "The text, ntext, and image data types cannot be compared or sorted, except when using IS NULL or LIKE operator.");
}
inline void RefuseLargeObjectOrder(const SqlType& t) {
    if (IsLargeObject(t)) Fail(420, "The text, ntext, and image data types cannot be used in an ORDER BY clause.");
}
inline void RefuseLargeObjectDistinct(const SqlType& t) {
    if (IsLargeObject(t)) Fail(8163, "The text, ntext, or image data type cannot be selected as DISTINCT.");
}

struct Expr {
    enum Form { Other, StringLit, NullLit, NumberLit, ColumnRef };
    std::string sql;
    SqlType type;
    Form form = Other;
    std::string literal;  // StringLit: the value
    std::string columnName;  // ColumnRef: the column's name
    std::set<int> tables;  // from-items of the current select referenced
    bool aggregate = false;
    bool subquery = false;  // holds a subquery
    bool predicate = false;  // a condition (comparison, LIKE, IN, AND...), not a value
    // Columns of the current select referenced outside any aggregate, as
    // the server names them ("Site.SiteName"), with the SQL of each.
    std::vector<std::pair<std::string, std::string>> bare;
    bool outerJoinOp = false;  // holds *= or =* somewhere
    int ojOuter = -1, ojInner = -1;  // exactly one outer-join comparison
    std::vector<Expr> conjuncts;  // a top-level AND: its terms
};

struct FromItem {
    TableInfo table;
    std::string database;  // as written
    std::string exposed;   // alias, else the table name as written
    bool aliased = false;  // an alias hides the table's own name
    std::string sqlRef;    // "schema"."table" AS "exposed"
};

struct Scope {
    std::vector<FromItem> items;
    Scope* outer = nullptr;
    bool columnsAllowed = true;
};

struct SelectItem {
    Expr expr;
    std::string name;  // output name ("" when none)
};

struct SelectCore {
    std::string sql;  // without ORDER BY / LIMIT
    std::string head;  // "SELECT [DISTINCT] list"
    std::string tail;  // FROM ... HAVING
    std::vector<SelectItem> items;
    bool distinct = false;
    bool grouped = false;
    bool aggregate = false;
    std::vector<std::string> groupSql;  // the GROUP BY expressions
    int64_t top = -1;
    bool topPercent = false;  // TOP top PERCENT
    std::vector<FromItem> from;
    bool hasInto = false;
    TableName into;
};

class Parser {
public:
    Parser(const std::vector<Token>& tokens, size_t& pos, TranslateContext& ctx) : t_(tokens), pos_(pos), ctx_(ctx) {}

    void Statement(Plan& plan);

private:
    const std::vector<Token>& t_;
    size_t& pos_;
    TranslateContext& ctx_;
    // The column types an INSERT ... SELECT writes into: the outermost
    // select lists of that statement convert their values to them (a date
    // literal becomes a stored date, as in INSERT ... VALUES).
    const std::vector<SqlType>* insertTargets_ = nullptr;
    int depth_ = 0;

    // Held by every recursive step of the expression grammar, so that
    // nesting is bounded before the stack is.
    class Nesting {
    public:
        explicit Nesting(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxNestingDepth) {
                --p_.depth_;
                throw Failure{NestedTooDeeply()};
            }
        }
        ~Nesting() { --p_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    // ---- token helpers
    const Token& Peek(size_t ahead = 0) const {
        size_t i = std::min(pos_ + ahead, t_.size() - 1);
        return t_[i];
    }
    bool IsWord(const Token& tok, const char* word) const {
        return tok.kind == Token::Identifier && Upper(tok.text) == word;
    }
    bool PeekWord(const char* word, size_t ahead = 0) const { return IsWord(Peek(ahead), word); }
    bool PeekPunct(const char* p, size_t ahead = 0) const {
        const Token& tok = Peek(ahead);
        return tok.kind == Token::Punct && tok.text == p;
    }
    bool PeekOp(const char* p, size_t ahead = 0) const {
        const Token& tok = Peek(ahead);
        return tok.kind == Token::Operator && tok.text == p;
    }
    bool AcceptWord(const char* word) {
        if (!PeekWord(word)) return false;
        ++pos_;
        return true;
    }
    bool AcceptPunct(const char* p) {
        if (!PeekPunct(p)) return false;
        ++pos_;
        return true;
    }
    bool AcceptOp(const char* p) {
        if (!PeekOp(p)) return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void SyntaxError() const {
        const Token& tok = Peek();
        if (tok.kind == Token::End) {
            std::string last = pos_ > 0 ? t_[pos_ - 1].text : std::string();
            Fail(170, "Incorrect syntax near '" + last + "'.");
        }
        if (tok.kind == Token::Identifier && Reserved().count(Upper(tok.text)))
            Fail(156, "Incorrect syntax near the keyword '" + tok.text + "'.");
        Fail(102, "Incorrect syntax near '" + tok.text + "'.");
    }
    void ExpectWord(const char* word) {
        if (!AcceptWord(word)) SyntaxError();
    }
    void ExpectPunct(const char* p) {
        if (!AcceptPunct(p)) SyntaxError();
    }
    bool IsNameToken(const Token& tok) const {
        if (tok.kind == Token::QuotedIdentifier) return !tok.text.empty();
        return tok.kind == Token::Identifier && !Reserved().count(Upper(tok.text));
    }
    std::string Name() {
        const Token& tok = Peek();
        if (!IsNameToken(tok)) SyntaxError();
        ++pos_;
        return tok.text;
    }
    int64_t Integer() {
        bool negative = AcceptOp("-");
        const Token& tok = Peek();
        if (tok.kind != Token::Number || tok.text.find_first_not_of("0123456789") != std::string::npos ||
            tok.text.size() > 18)
            SyntaxError();
        ++pos_;
        int64_t v = std::stoll(tok.text);
        return negative ? -v : v;
    }

    // ---- names
    TableName ParseTableName();
    FromItem ResolveTable(const TableName& name, bool mustExist, bool& exists);
    std::string TableRef(const TableInfo& info) const {
        return QuoteIdentifier(info.schema) + "." + QuoteIdentifier(info.name);
    }

    // ---- expressions
    Expr Or(Scope& s);
    Expr And(Scope& s);
    Expr Not(Scope& s);
    Expr Comparison(Scope& s);
    Expr Additive(Scope& s);
    Expr Multiplicative(Scope& s);
    Expr Unary(Scope& s);
    Expr Primary(Scope& s);
    Expr Function(Scope& s, const std::string& name);
    Expr Column(Scope& s, std::vector<std::string> parts);
    Expr Subquery(Scope& s, bool scalar);
    Expr ToDate(Expr e);
    void CoerceForCompare(Expr& a, Expr& b) {
        RefuseLargeObjectCompare(a.type);
        RefuseLargeObjectCompare(b.type);
        if (IsDateType(a.type)) b = ToDate(std::move(b));
        if (IsDateType(b.type)) a = ToDate(std::move(a));
        CoerceNumbers(a, b);
    }
    static void Merge(Expr& into, const Expr& from) {
        into.tables.insert(from.tables.begin(), from.tables.end());
        into.aggregate = into.aggregate || from.aggregate;
        into.subquery = into.subquery || from.subquery;
        into.outerJoinOp = into.outerJoinOp || from.outerJoinOp;
        into.bare.insert(into.bare.end(), from.bare.begin(), from.bare.end());
    }
    // A condition where one is expected (WHERE, HAVING, an operand of AND,
    // OR and NOT), else the server's 4145 naming the token after it.
    void ExpectCondition(const Expr& e) const;
    // SQL Server's conversions: a char value where a number is compared or
    // computed converts to the number's type, row by row (245 and its kin
    // when it does not); `anchor` keeps a constant that cannot convert
    // from being evaluated before any row is read.
    Expr ToNumber(Expr e, const SqlType& to, const Expr* anchor);
    // A value as it is stored in a column of type `to`: converted, range
    // and length checked row by row (220, 8115, 245, 8152).
    Expr ToStored(Expr e, const SqlType& to);
    void CoerceNumbers(Expr& a, Expr& b);
    Expr Convert(Scope& s, bool cast);
    // The type a CONVERT or CAST names.
    SqlType TypeName();

    // ---- statements
    // The major version the server says it is (0 when it does not say).
    int ServerMajorVersion() const;
    // OPTION (hint, ...) at the end of a statement, where the server's
    // version has query hints (7.0 on).
    void QueryHints();
    // Table hints after a table of the FROM list: HOLDLOCK, (hint, ...) or
    // WITH (hint, ...).
    void TableHints();
    SelectCore ParseSelectCore(Scope* outer, bool allowInto);
    // The selects of a UNION give each column one type.
    void UnionTypes(std::vector<SelectCore>& cores);
    std::string ParseSelect(Scope* outer, bool allowInto, std::vector<SelectCore>& cores, std::string& orderBy,
                            int64_t extraLimit, bool topLevel, bool& rowPointer);
    std::string FromAndWhere(Scope& scope, SelectCore& core, bool allowWhere);
    void Select(Plan& plan);
    void Insert(Plan& plan);
    void Update(Plan& plan);
    void Delete(Plan& plan, bool truncate);
    void CreateTable(Plan& plan);
    void CreateIndex(Plan& plan, bool unique);
    void DropTable(Plan& plan);
    void SetOption(Plan& plan);
    // Stored procedure calls and the administration statements.
    void Procedure(Plan& plan);
    void AlterTable(Plan& plan);
    void AlterDatabase(Plan& plan);
    void Grant(Plan& plan);
    void BackupLog(Plan& plan, bool dump);
    void Dbcc(Plan& plan);
    // The database a statement names must exist (its file is there).
    void ExistingDatabase(const std::string& name);
};


}  // namespace tsql::detail

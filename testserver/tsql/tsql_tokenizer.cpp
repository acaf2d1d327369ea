// Test equipment: splits SQL Server batch text into tokens (see the header).
#include "testserver/tsql/tsql_tokenizer.h"

#include <cctype>

namespace tsql {

namespace {

// Turns batch text into a flat list of tokens in one left-to-right pass. Tokenize skips blanks and
// comments, then lets the first character, with a look at the next one, choose the kind of token;
// each branch moves the position past what it consumed. Quoted forms are stored decoded, while
// numbers, binary constants and names keep their source spelling. A malformed piece ends the scan
// with an error number and message and an empty list; a good scan closes with an End token.
// IsPlainIdentifier stands apart and applies a narrower rule to a whole name.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// "$", "#" and "@" count only after the first character, so a#b is one name. Bytes from 0x80 up
// are accepted, which keeps multi-byte characters whole.
bool IsIdentPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80; }

}  // namespace

// Narrower than the names Tokenize accepts: no "$", "#", "@" or bytes from 0x80 up, and at most
// 128 bytes. The empty test has to come first because name[0] is read next.
bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    unsigned char first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || c == '_')) return false;
    }
    return true;
}

TokenizeResult Tokenize(std::string_view s) {
    TokenizeResult out;
    size_t i = 0;
    const size_t n = s.size();
    // The one character that starts no token, or the one token that is
    // not well formed.
    auto fail = [&](size_t at, size_t end) {
        // Only records the failure; the caller must return at once, or scanning would go on and
        // refill the cleared list.
        out.ok = false;
        out.error = std::string(s.substr(at, end - at));
        out.errorNumber = 102;
        out.message = "Incorrect syntax near '" + out.error + "'.";
        out.tokens.clear();
    };
    // An open quote or bracket: the text after it, as the server names it.
    auto unclosed = [&](size_t at) {
        out.ok = false;
        out.error = std::string(s.substr(at));
        out.errorNumber = 105;
        // at + 1 drops the opening mark from the message. It is in range even when the mark is the
        // last character, and the quoted text is then empty.
        out.message = "Unclosed quotation mark before the character string '" + std::string(s.substr(at + 1)) + "'.";
        out.tokens.clear();
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) { ++i; continue; }
        // Tested before the operators, which would otherwise take "--" as two minus signs.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) {
                out.ok = false;
                out.error = std::string(s.substr(i));
                out.errorNumber = 113;
                out.message = "Missing end comment mark '*/'.";
                out.tokens.clear();
                return out;
            }
            i = end + 2;
            continue;
        }
        Token t;
        // Taken before the N prefix is skipped, so the offset of N'abc' is that of the N.
        t.offset = i;
        // N'...' is a national text: the same characters here.
        bool national = (c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'';
        if (national) ++i;
        if (national || c == '\'') {
            std::string value;
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                // SQLite texts end at a zero byte, so a value cannot hold one.
                if (s[j] == '\0') { fail(i, i + 1); return out; }
                if (s[j] == '\'') {
                    // A doubled quote stands for one: 'it''s' yields it's, and '''' yields a
                    // single quote.
                    if (j + 1 < n && s[j + 1] == '\'') { value += '\''; j += 2; continue; }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            if (!closed) { unclosed(i); return out; }
            t.kind = Token::String;
            t.text = std::move(value);
            i = j;
        } else if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            std::string value;
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == close) {
                    // Only the closing mark is doubled: [a]]b] yields a]b, while a "[" inside
                    // brackets is ordinary text.
                    if (j + 1 < n && s[j + 1] == close) { value += close; j += 2; continue; }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            if (!closed) { unclosed(i); return out; }
            // "" is an empty text where double quotes mark texts.
            if (value.empty() && c == '[') { fail(i, j); return out; }
            t.kind = Token::QuotedIdentifier;
            // Keeps the two spellings apart, so that the reader of the tokens can decide whether
            // double quotes mark a name or a text.
            t.doubleQuoted = c == '"';
            t.text = std::move(value);
            i = j;
        } else if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            // A binary constant: 0x and hexadecimal digits (none is an
            // empty value).
            size_t j = i + 2;
            while (j < n && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
            // This branch precedes the number branch, which would split 0x1F into 0 and x1F. The
            // text keeps its 0x prefix.
            t.kind = Token::Binary;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            // Digits are optional on one side of the point: "1." and ".5" are both numbers, and
            // 1.2.3 becomes 1.2 and .3.
            if (j < n && s[j] == '.') {
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                // k looks ahead and j moves only once a digit is found, so 1e+5 is one number but
                // "1e+" gives 1, e and +.
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
                    while (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
                    j = k;
                }
            }
            // Letters after the digits start the next token, as on the server
            // ("10MB" is 10 and MB).
            t.kind = Token::Number;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (c == '@' || c == '#' || IsIdentStart(c)) {
            size_t j = i;
            if (c == '@') {
                ++j;
                if (j < n && s[j] == '@') ++j;
            } else if (c == '#') {
                ++j;
                if (j < n && s[j] == '#') ++j;
            }
            size_t startName = j;
            while (j < n && IsIdentPart(static_cast<unsigned char>(s[j]))) ++j;
            // True only for a bare "@", "@@", "#" or "##". A name without a prefix has already
            // consumed its own first character.
            if (j == startName && c != '_' && !IsIdentStart(c)) { fail(i, i + 1); return out; }
            // A "#" name is an Identifier with its marks kept in the text, so temporary tables are
            // recognised by spelling.
            t.kind = c == '@' ? Token::Variable : Token::Identifier;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else {
            static const char* const two[] = {"*=", "=*", "<>", "!=", "<=", ">=", "!<", "!>"};
            const char* op = nullptr;
            for (const char* candidate : two) {
                // At the last character substr yields one byte, which matches no pair. Pairs go
                // before single characters so that "<=" is not split.
                if (s.substr(i, 2) == candidate) { op = candidate; break; }
            }
            if (op) {
                // "=*" directly before a closing bracket or comma is "=" and "*"
                // only in shapes no statement has, so it stays the operator.
                t.kind = Token::Operator;
                t.text = op;
                i += 2;
            } else if (std::string_view("=<>+-*/%&|^~").find(static_cast<char>(c)) != std::string_view::npos) {
                t.kind = Token::Operator;
                t.text = std::string(1, static_cast<char>(c));
                ++i;
            } else if (std::string_view("(),.;").find(static_cast<char>(c)) != std::string_view::npos) {
                t.kind = Token::Punct;
                t.text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                fail(i, i + 1);
                return out;
            }
        }
        out.tokens.push_back(std::move(t));
    }
    // Present even for an empty or comment-only batch, so a successful list is never empty and a
    // reader can stop at End.
    Token end;
    end.kind = Token::End;
    end.offset = n;
    out.tokens.push_back(end);
    return out;
}

}  // namespace tsql

// The tokenizer: each kind of token the server's dialect has, and the texts
// it must refuse.
#include <gtest/gtest.h>

#include "testserver/tsql/tsql_tokenizer.h"

namespace tsql_test {
namespace {

using tsql::Token;

// Flattens a tokenizer result into one string so a whole case can be compared at once. A refusal
// becomes the error number, a space and the message, with no tokens; otherwise each token before
// End becomes kind:text, so "a.b" gives "id:a p:. id:b".
std::string Describe(const std::string& text) {
    tsql::TokenizeResult r = tsql::Tokenize(text);
    if (!r.ok) return std::to_string(r.errorNumber) + " " + r.message;
    std::string out;
    for (const Token& t : r.tokens) {
        if (t.kind == Token::End) break;
        // Stays "?" for a kind the switch doesn't list, so a new kind shows up as a mismatch in
        // the comparison.
        const char* kind = "?";
        switch (t.kind) {
        case Token::Identifier: kind = "id"; break;
        case Token::QuotedIdentifier: kind = "qid"; break;
        case Token::Variable: kind = "var"; break;
        case Token::Number: kind = "num"; break;
        case Token::String: kind = "str"; break;
        case Token::Binary: kind = "bin"; break;
        case Token::Operator: kind = "op"; break;
        case Token::Punct: kind = "p"; break;
        case Token::End: break;
        }
        // The kind prefix keeps an empty token visible: '' yields "str:" with nothing after it.
        out += std::string(out.empty() ? "" : " ") + kind + ":" + t.text;
    }
    return out;
}

TEST(Tokenizer, tokensOfTheDialect) {
    // Expected texts are the decoded values: delimiters are gone and doubled ones collapsed, so
    // [a]]b] is expected as a]b. A sign is its own operator, making -4 two tokens.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT a.b FROM Db..T", "id:SELECT id:a p:. id:b id:FROM id:Db p:. p:. id:T"},
        {"[odd name] \"quoted\"\"x\" [a]]b]", "qid:odd name qid:quoted\"x qid:a]b"},
        {"#123 ##g @@IDENTITY @v", "id:#123 id:##g var:@@IDENTITY var:@v"},
        {"'it''s' '' N'abc'", "str:it's str: str:abc"},
        {"0x01 0xABcd 0x", "bin:0x01 bin:0xABcd bin:0x"},
        {"10MB 12abc", "num:10 id:MB num:12 id:abc"},
        {"1 2.50 .5 1e3 -4", "num:1 num:2.50 num:.5 num:1e3 op:- num:4"},
        {"a*=b c =* d e<>f g!=h i<=j k>=l", "id:a op:*= id:b id:c op:=* id:d id:e op:<> id:f id:g op:!= id:h id:i op:<= id:j id:k op:>= id:l"},
        {"COUNT(*) x & 4 | 2", "id:COUNT p:( op:* p:) id:x op:& num:4 op:| num:2"},
        {"a -- line comment\n b /* block\n comment */ c;", "id:a id:b id:c p:;"},
        // Refusals name the one token, as the server's do.
        {"'unclosed", "105 Unclosed quotation mark before the character string 'unclosed'."},
        {"a [open name", "105 Unclosed quotation mark before the character string 'open name'."},
        {"a /* never closed", "113 Missing end comment mark '*/'."},
        {"a ` b", "102 Incorrect syntax near '`'."},
        {"a `b c", "102 Incorrect syntax near '`'."},
        {"[]", "102 Incorrect syntax near '[]'."},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.first), c.second) << c.first;
    // The explicit length carries the NUL into the string. Without it the text would end at 'a and
    // be refused merely as unclosed, hiding what this checks.
    EXPECT_FALSE(tsql::Tokenize(std::string("'a\0b'", 5)).ok);
}

TEST(Tokenizer, plainIdentifiers) {
    EXPECT_TRUE(tsql::IsPlainIdentifier("SonvOnline"));
    EXPECT_TRUE(tsql::IsPlainIdentifier("_a1"));
    EXPECT_FALSE(tsql::IsPlainIdentifier(""));
    EXPECT_FALSE(tsql::IsPlainIdentifier("1a"));
    EXPECT_FALSE(tsql::IsPlainIdentifier("../x"));
    EXPECT_FALSE(tsql::IsPlainIdentifier("a b"));
    // Only the refusal of 129 characters is pinned here; 128 is not tried.
    EXPECT_FALSE(tsql::IsPlainIdentifier(std::string(129, 'a')));
}

}  // namespace
}  // namespace tsql_test

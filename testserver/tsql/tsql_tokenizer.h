// Test equipment: the tokenizer of the test server's SQL engine.  It splits
// a batch in SQL Server's dialect into identifiers ([bracketed] and
// "quoted" ones included, #temporary names, @@variables), numbers, 'string'
// literals (with '' standing for one quote), operators (the old outer-join
// operators *= and =* among them) and punctuation; comments are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tsql {

struct Token {
    enum Kind { Identifier, QuotedIdentifier, Variable, Number, String, Operator, Punct, End } kind = End;
    std::string text;  // identifier without brackets, string value unquoted
    size_t offset = 0;  // in the batch
};

struct TokenizeResult {
    std::vector<Token> tokens;  // ends with one End token
    bool ok = true;
    std::string error;  // text near which tokenizing failed
};

TokenizeResult Tokenize(std::string_view batch);

// A plain identifier: a letter or underscore, then letters, digits and
// underscores, at most 128 characters.
bool IsPlainIdentifier(std::string_view name);

}  // namespace tsql

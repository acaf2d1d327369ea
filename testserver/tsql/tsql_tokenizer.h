// Test equipment: the tokenizer of the test server's SQL engine.  It splits
// a batch in SQL Server's dialect into identifiers ([bracketed] and
// "quoted" ones included, #temporary names, @@variables), numbers, 0x binary
// constants, 'string' literals (with '' standing for one quote, N'...' as
// well), operators (the old outer-join operators *= and =* among them) and
// punctuation; comments are dropped.  A text it cannot split fails with
// SQL Server's error: an open comment (113), an open quote or bracket
// (105), else the one token it cannot read (102).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tsql {

struct Token {
    enum Kind { Identifier, QuotedIdentifier, Variable, Number, String, Binary, Operator, Punct, End } kind = End;
    std::string text;  // identifier without brackets, string value unquoted, binary as written ("0x01")
    size_t offset = 0;  // in the batch
    bool doubleQuoted = false;  // QuotedIdentifier: written in "double quotes"
};

struct TokenizeResult {
    std::vector<Token> tokens;  // ends with one End token
    bool ok = true;
    std::string error;  // the text near which tokenizing failed
    int errorNumber = 0;  // SQL Server's number of the failure
    std::string message;  // and its text
};

TokenizeResult Tokenize(std::string_view batch);

// A plain identifier: a letter or underscore, then letters, digits and
// underscores, at most 128 characters.
bool IsPlainIdentifier(std::string_view name);

}  // namespace tsql

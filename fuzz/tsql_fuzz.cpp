// Fuzz target: the test server's SQL engine front end, the tokenizer and
// the translator, on any batch a client may send, against a fixed schema of
// a few tables.  Every statement is translated until the first failure;
// what must hold is that nothing crashes, nothing overflows and the
// translator never runs away (nesting and length are bounded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "testserver/tsql/tsql_tokenizer.h"
#include "testserver/tsql/tsql_translator.h"

namespace {

using namespace tsql;

class FixedSchema : public SchemaSource {
public:
    bool Schema(const std::string& database, bool temporary, std::string& schema, TranslateError& err) override
    {
        if (temporary) {
            schema = "temp";
            return true;
        }
        if (database.empty() || database == "master" || database == "Orvanta") {
            schema = "main";
            return true;
        }
        err = {911, "Database '" + database + "' does not exist."};
        return false;
    }
    bool FindTable(const std::string& schema, const std::string& table, TableInfo& out) override
    {
        for (const TableInfo& t : Tables())
            if (t.name == table) {
                out = t;
                out.schema = schema;
                return true;
            }
        return false;
    }

private:
    static const std::vector<TableInfo>& Tables()
    {
        static const std::vector<TableInfo> tables = [] {
            std::vector<TableInfo> t(2);
            t[0].name = "Jobs";
            t[0].columns = {{"JobId", {"int", 4}, true},       {"Name", {"char", 25}, false},
                            {"Created", {"datetime", 8}, false}, {"Amount", {"money", 8}, false},
                            {"Notes", {"text", 16}, false},     {"Flags", {"smallint", 2}, false},
                            {"Rate", {"float", 8}, false},      {"Audio", {"image", 16}, false}};
            t[0].identityColumn = 0;
            t[1].name = "Users";
            t[1].columns = {{"UserId", {"int", 4}, true}, {"Login", {"varchar", 32}, false},
                            {"Active", {"bit", 1}, false}};
            return t;
        }();
        return tables;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBatchLength) return 0;
    std::string batch(reinterpret_cast<const char*>(data), size);
    TokenizeResult tokens = Tokenize(batch);
    for (const Token& t : tokens.tokens) (void)IsPlainIdentifier(t.text);
    if (!tokens.ok) return 0;
    FixedSchema schema;
    TranslateContext context;
    context.schema = &schema;
    Translator translator(tokens.tokens, context);
    for (int i = 0; i < 64 && !translator.AtEnd(); ++i) {
        Plan plan;
        TranslateError err;
        if (!translator.Next(plan, err)) break;
    }
    return 0;
}

// Fuzz target: a search string as a user types it into a report criterion or
// a search dialog, expanded by the table object into a WHERE term for each
// kind of column, with the object's switches taken from the first byte.
// Every term must run on the test server's SQL engine, and none may widen
// what was typed: outside its quoted values a term names its column once
// per comparison (never the column compared with itself), and a string of
// items that cannot be expanded matches nothing.
// fuzz-link: zav_dbclient_core
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

#include "dbclient/sql_table.h"
#include "testserver/tsql/tsql_session.h"

namespace {

struct Engine {
    std::string folder;
    std::unique_ptr<tsql::Catalog> catalog;
    std::unique_ptr<tsql::Session> session;
    ~Engine()
    {
        session.reset();
        catalog.reset();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

void Prepare(Engine& e)
{
    std::error_code tempError;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(tempError);
    std::string folder = (tempError ? std::filesystem::path("/tmp") : temp).string() + "/zav-search-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    e.folder = folder;
    e.catalog = std::make_unique<tsql::Catalog>(folder);
    e.session = std::make_unique<tsql::Session>(*e.catalog);
    const char* setup =
        "CREATE TABLE T (DictatorId char(25) NULL, JobId int NULL, Created datetime NULL, TZ smallint NULL, "
        "Pri smallint NULL, St tinyint NULL)\n"
        "INSERT INTO T (DictatorId, JobId, Created, TZ, Pri, St) VALUES ('                     jdoe', 5, "
        "'12/01/2026 07:00:00', 60, 100, 2)\n"
        "INSERT INTO T (DictatorId, JobId, Created, TZ, Pri, St) VALUES ('                      100', 100, "
        "'01/31/2005 10:00:00', 0, 300, 0)\n";
    if (!e.session->Execute(setup).ok) std::abort();
}

Engine& TheEngine()
{
    static Engine engine;
    if (!engine.session) Prepare(engine);
    return engine;
}

// The text outside single-quoted literals.
std::string Unquoted(const std::string& term)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < term.size(); ++i) {
        if (term[i] == '\'') {
            if (quoted && i + 1 < term.size() && term[i + 1] == '\'') {
                ++i;
                continue;
            }
            quoted = !quoted;
            out += ' ';
            continue;
        }
        if (!quoted) out += term[i];
    }
    if (quoted) std::abort();  // a literal left open
    return out;
}

size_t Count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

void Check(const std::string& column, const std::string& term, const std::string& input)
{
    if (term.empty()) {
        if (!input.empty()) std::abort();
        return;
    }
    if (term.front() != '(' || term.back() != ')') std::abort();
    const std::string bare = Unquoted(term);
    // Each comparison names the column once; "(1 = 0)" names none.
    const size_t comparisons = Count(bare, " = ") + Count(bare, " >= ") + Count(bare, " <= ") + Count(bare, " > ") +
                               Count(bare, " < ") + Count(bare, " BETWEEN ") - Count(bare, "(1 = 0)");
    if (Count(bare, column) != comparisons) std::abort();
    tsql::Outcome outcome = TheEngine().session->Execute("SELECT COUNT(*) FROM T WHERE " + term);
    if (!outcome.ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 300) return 0;
    const uint8_t switches = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (input.find('\0') != std::string::npos) return 0;
    CKPXSQLTable table;
    table.SetUseIdFieldComplexStringExpansion(switches & 1);
    table.SetUseSpaceStrippingForComplexStringExpansion((switches >> 1) & 1);
    table.SetServerToGMTConversionFlag((switches >> 2) & 1);
    table.SetServerToGMTConversionBias(int((switches >> 3) & 7) * 60 - 240);
    const bool zone = (switches >> 6) & 1;
    static const struct {
        const char* column;
        int kind;
    } columns[] = {{"DictatorId", 0}, {"JobId", 1}, {"Created", 2}, {"Pri", 3}, {"St", 4}};
    for (const auto& c : columns) {
        CString out;
        table.ExpandComplexString(c.column, CString(input.c_str()), c.kind, out, zone && c.kind == 2 ? "TZ" : "");
        Check(c.column, out.GetString(), input);
    }
    return 0;
}

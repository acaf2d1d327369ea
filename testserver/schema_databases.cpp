// Test equipment: the five databases created from the schema, the seed file
// and the audio of the seeded jobs (see schema_databases.h).
#include "testserver/schema_databases.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "dbclient/schema_tables.h"
#include "platform/replace_file.h"
#include "testserver/jobs_state.h"
#include "testserver/seed_manifest.h"
#include "testserver/tsql/tsql_session.h"

namespace testdb {

namespace {

// SQL Server's "Invalid object name".
constexpr int32_t kInvalidObjectName = 208;

// Gives the SQL type of a column, or null for a type it does not know, which makes CreateTableText
// give up. Only char uses the buffer: a length of 21 becomes "char (20)". The other results are
// literals, so the caller must read the result before reusing the buffer but never frees it.
const char* TypeText(const tagKPXSQLFIELDNODE& n, char* buffer, size_t size)
{
    switch (n.type) {
    case KPX_FT_CHAR: std::snprintf(buffer, size, "char (%d)", int(n.length - 1)); return buffer;
    case KPX_FT_INT:
    case KPX_FT_INT2: return "int";
    case KPX_FT_DATETIME: return "datetime";
    case KPX_FT_IMAGE: return "image";
    case KPX_FT_FLOAT: return "float";
    case KPX_FT_IDENTITY: return "int IDENTITY (1,1)";
    case KPX_FT_TINYINT: return "tinyint";
    case KPX_FT_SMALLINT: return "smallint";
    default: return nullptr;
    }
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) == 0;
}

// Strips the spaces at both ends, such as the padding of a char column. A value that is not text,
// NULL included, gives an empty string, which WriteSeedAudio skips.
std::string TrimmedText(const tsql::Value& v)
{
    std::string s = v.kind == tsql::Value::Text ? v.bytes : std::string();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

// Builds the text from the schema's column list, for instance "CREATE TABLE T (Id int IDENTITY
// (1,1), Name char (20) NOT NULL)". An index out of range or a column of unknown type gives an
// empty string.
std::string CreateTableText(int index)
{
    if (index < 0 || index >= DB_TABLE_COUNT) return {};
    std::string sql = std::string("CREATE TABLE ") + GlobalTableNames[index] + " (";
    LPKPXSQLFIELDNODE nodes = GlobalTablePointers[index];
    char buffer[32];
    // The column list has no count; an entry with a null name ends it.
    for (int c = 0; nodes[c].name; ++c) {
        const char* type = TypeText(nodes[c], buffer, sizeof buffer);
        if (!type) return {};
        if (c) sql += ", ";
        sql += std::string(nodes[c].name) + " " + type;
        // An identity column gets no NULL clause, since its type text is complete.
        if (nodes[c].type != KPX_FT_IDENTITY) sql += KpxCreatedNullable(nodes[c].attributes) ? " NULL" : " NOT NULL";
    }
    return sql + ")";
}

// Probes each table with a SELECT and creates those that are missing. It stops at the first
// failure with `ok` still false; the tables made up to then stay and count as existing in a later
// run.
SchemaOutcome CreateSchemaTables(tsql::Catalog& catalog)
{
    SchemaOutcome result;
    tsql::Session session(catalog);
    for (int i = 0; i < DB_TABLE_COUNT; ++i) {
        tsql::Outcome probe = session.Execute(std::string("SELECT COUNT(*) FROM ") + GlobalTableNames[i]);
        if (probe.ok) {
            ++result.existing;
            continue;
        }
        // Only error 208 means that the table is missing. Any other error stops the run, so that
        // an unreadable table is not taken for an absent one.
        if (probe.errorNumber != kInvalidObjectName) {
            result.error = std::string(GlobalTableNames[i]) + ": " + probe.message;
            return result;
        }
        tsql::Outcome made = session.Execute(CreateTableText(i));
        if (!made.ok) {
            result.error = std::string(GlobalTableNames[i]) + ": " + made.message;
            return result;
        }
        ++result.created;
    }
    result.ok = true;
    return result;
}

bool LoadSeed(tsql::Catalog& catalog, const std::string& file, std::string* error)
{
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read the seed file " + file;
        return false;
    }
    // One session serves the whole file, so what a batch sets up in the session is there for later
    // batches.
    tsql::Session session(catalog);
    std::string batch, line;
    int lineNumber = 0, batchStart = 1;
    auto run = [&]() {
        // A blank batch, such as between two GO lines or after the last one, counts as success and
        // is not sent to the engine.
        if (batch.find_first_not_of(" \t\r\n") == std::string::npos) return true;
        tsql::Outcome outcome = session.Execute(batch);
        if (!outcome.ok) {
            *error = file + ":" + std::to_string(batchStart) + ": error " + std::to_string(outcome.errorNumber) + ": " +
                     outcome.message;
            return false;
        }
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // The separator is tested on a copy without trailing blanks and carriage return, so files
        // with Windows line ends work while the batch keeps the line as read. "GO" and "go" match;
        // "Go" or an indented GO is ordinary text.
        std::string word = line;
        while (!word.empty() && (word.back() == '\r' || word.back() == ' ' || word.back() == '\t')) word.pop_back();
        if (word == "GO" || word == "go") {
            if (!run()) return false;
            batch.clear();
            batchStart = lineNumber + 1;
            continue;
        }
        batch += line + "\n";
    }
    // The last batch needs no GO after it.
    return run();
}

// Returns only the number of files it wrote; those skipped or already there are not counted, so 0
// is a success. The first file that cannot be written ends it with -1, and the earlier ones stay.
int WriteSeedAudio(tsql::Catalog& catalog, const std::string& folder, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create the audio folder " + folder;
        return -1;
    }
    tsql::Session session(catalog);
    tsql::Outcome jobs = session.Execute(
        "SELECT JobId, AudioFilePath FROM SonvOnline.dbo.Aud_Online WHERE AudioFilePath IS NOT NULL ORDER BY JobId");
    if (!jobs.ok || jobs.results.empty()) {
        *error = "cannot read the on-line jobs: " + jobs.message;
        return -1;
    }
    int written = 0;
    for (const std::vector<tsql::Value>& row : jobs.results.front().rows) {
        const std::string name = TrimmedText(row[1]);
        // Only plain file names: a seed names no place outside the folder.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos || row[0].kind != tsql::Value::Integer)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // An existing file is kept. This also settles two jobs with the same file name: rows come
        // in JobId order, so the lower job's audio is written and the other is skipped.
        if (::stat(path.c_str(), &st) == 0) continue;
        // The audio is made from the job number, which is why rows whose JobId is not an integer
        // were passed over above.
        if (!WriteFileAtomically(path, jobs_server::GeneratedWave(uint32_t(row[0].i)))) {
            *error = "cannot write " + path;
            return -1;
        }
        ++written;
    }
    return written;
}

}  // namespace testdb

namespace testdb {

// A variable that is set but empty counts as not set.
std::string SeedAudioFolder(const std::string& dbDir)
{
    const char* audio = std::getenv("ZAV_TESTSERVER_AUDIO_DIR");
    return audio && *audio ? std::string(audio) : dbDir + "/audio";
}

// Creates the tables, then loads the seed, then writes the audio, since the job audio is found by
// reading the seeded rows. Returns 2 for a missing folder option, 1 when a step fails and 0
// otherwise, also when nothing was asked for.
int PrepareDatabases(const std::string& dbDir, bool schema, const std::string& seedFile)
{
    if (!schema && seedFile.empty()) return 0;
    if (dbDir.empty()) {
        std::fprintf(stderr, "testserver: --schema and --seed need --db-dir\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(dbDir, ec);
    tsql::Catalog catalog(dbDir);
    SchemaOutcome made = CreateSchemaTables(catalog);
    if (!made.ok) {
        std::fprintf(stderr, "testserver: cannot create the databases: %s\n", made.error.c_str());
        return 1;
    }
    // With the schema option alone the work ends here, without seed or audio.
    if (seedFile.empty()) return 0;
    std::string error;
    // One table that was there before is enough to skip the seed, so a restart does not insert its
    // rows a second time.
    if (made.existing == 0) {
        if (!LoadAnySeed(catalog, seedFile, &error)) {
            std::fprintf(stderr, "testserver: seed not loaded (%s now holds its first batches): %s\n",
                         dbDir.c_str(), error.c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "testserver: %d of the tables in %s existed already; the seed is not loaded again\n",
                     made.existing, dbDir.c_str());
    }
    const std::string audio = SeedAudioFolder(dbDir);
    // Runs even when the seed was not loaded again, so audio files deleted since are made anew.
    // The manifest step comes first; a file it leaves in the folder is kept by WriteSeedAudio, and
    // if it fails the second step is not tried.
    if (!WriteManifestAudio(seedFile, audio, &error) || WriteSeedAudio(catalog, audio, &error) < 0) {
        std::fprintf(stderr, "testserver: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace testdb

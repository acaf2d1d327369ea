// Test equipment: the server's five databases (SonvOnline, SonvOffline,
// SonvUserConfig, SonvSystemConfig, SonvAudit) created from the database
// library's schema, and the sample rows of a seed file.
//
// Every table is created as the schema states it: char(length - 1), int,
// datetime, image, float, int IDENTITY (1,1), tinyint, smallint; NULL-able
// when the column has attribute 0x40, or 0x01 (an int below 1 written as
// NULL, which a NOT NULL column would refuse); NOT NULL otherwise.  Tables
// that already exist are kept as they are.
//
// A seed file is a text in the server's SQL, batches separated by lines
// holding only "GO", run through the server's SQL engine in one session.
// It is loaded only into databases whose tables were all created by this
// start, so that a restart over the same folder keeps its data.
//
// Seeded jobs have real audio: every job of Aud_Online whose AudioFilePath
// names a plain file gets a generated WAVE file of that name in the audio
// folder (written once; an existing file is kept).
#pragma once

#include <string>

namespace tsql {
class Catalog;
}

namespace testdb {

struct SchemaOutcome {
    bool ok = false;
    int created = 0;   // tables created now
    int existing = 0;  // tables that were there already
    std::string error; // what failed, when !ok
};

// Creates the tables of the five databases that do not exist yet.
SchemaOutcome CreateSchemaTables(tsql::Catalog& catalog);

// The CREATE TABLE text of table `index` of the schema.
std::string CreateTableText(int index);

// Runs the seed file's batches; false with the file, the line of the
// failing batch and the server's message in error.
bool LoadSeed(tsql::Catalog& catalog, const std::string& file, std::string* error);

// Writes the audio of every seeded on-line job into folder (created when
// missing); the number of files written, or -1 with error.
int WriteSeedAudio(tsql::Catalog& catalog, const std::string& folder, std::string* error);

}  // namespace testdb

namespace testdb {

// The start-up step of the server program: with schema or a seed file, the
// tables in dbDir are created, the seed loaded into a fresh set and the
// seeded jobs' audio written (into ZAV_TESTSERVER_AUDIO_DIR when set, else
// dbDir/audio).  0, or the program's exit status after a message on stderr.
int PrepareDatabases(const std::string& dbDir, bool schema, const std::string& seedFile);

}  // namespace testdb

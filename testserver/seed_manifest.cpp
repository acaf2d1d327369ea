// Test equipment: the manifest seeds "demo" and "bench:N" (see
// seed_manifest.h): fixed tables of dictators, transcriptionists and
// statuses from which the job rows and audio files are generated.
#include "testserver/seed_manifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/replace_file.h"
#include "testserver/schema_databases.h"
#include "testserver/tsql/tsql_session.h"

#ifndef ZAV_TESTSERVER_SEED_DIR
// Turns a seed name into database rows and matching audio files by plain arithmetic on a job's
// running number, so nothing has to be stored. LoadAnySeed picks the path: a seed file goes
// straight to LoadSeed, while the manifest seeds first load the sample rows and then build INSERT
// batches through InsertRows, OnlineRow and PurgedRow. WriteManifestAudio makes the files
// separately, and the two halves agree because both take names from DemoAudioName or kBenchAudio.
// The special rows and files rest on the DemoManifest figures, so a changed figure moves rows and
// audio together.
#define ZAV_TESTSERVER_SEED_DIR "testserver/seed"
#endif

namespace testdb {

namespace {

using M = DemoManifest;

constexpr const char* kDictators[] = {"jdoe", "rkumar", "mlee", "cdavis"};
// A name with a quote, as the demonstration needs one.
constexpr const char* kTranscriptionists[] = {"asmith", "tbrown", "o'neill"};
// Runs parallel to kTranscriptionists and is read with the same index n % 3, so both tables need
// the same length and order.
constexpr int kTranscriptionistSites[] = {1, 3, 4};
// Parallel to kDictators, read with n % 4; the first and last dictators share site 1.
constexpr int kDictatorSites[] = {1, 3, 4, 1};
// Index 5 is left out because PurgedRow writes it for the purged jobs.
constexpr uint8_t kStatusCycle[] = {0, 1, 2, 3, 4, 6, 7};
constexpr const char* kWorkTypes[] = {"CONSULT", "DISCHARGE", "OPNOTE", "XRAY"};
constexpr uint32_t kRisFlag = 0x200;
// Bounds the length of one INSERT statement: the 3000 on-line demo jobs go in as 30 statements.
constexpr uint32_t kBatch = 100;
constexpr const char* kBenchAudio = "BENCH.WAV";

// The values are matched to these columns by position, so OnlineRow must yield its 20 values in
// exactly this order.
const char* kOnlineColumns =
    "INSERT INTO SonvOnline.dbo.Aud_Online (JobId, DictatorId, Field1, Field2, DateDictCreated, DateDictClosed, "
    "DateTransBegin, Length, AudioFilePath, TranscriptionistId, DictatedMachine, Priority, CurrentAudioTableIndex, "
    "ChannelDictated, DictatorSite, RecordingMethod, Flags, TranscriptionistSite, DateDictTZ, DateTransTZ)\n";
const char* kPurgedColumns =
    "INSERT INTO SonvOffline.dbo.Aud_Purged (JobId, DictatorId, Field1, Field2, DateDictCreated, DateDictClosed, "
    "DateTransBegin, DateTransCompleted, DateAudioPurged, Length, TranscriptionistId, DictatedMachine, Priority, "
    "CurrentAudioTableIndex, ChannelDictated, DictatorSite, RecordingMethod, Flags, TranscriptionistSite, DateDictTZ, "
    "DateTransTZ, DatePurgedTZ)\n";

// A text right-aligned in 25 characters, quotes doubled, as a literal.
std::string IdField(const std::string& text)
{
    // Padding is counted before the quotes are doubled, so the stored value is 25 characters wide:
    // "o'neill" gets 18 blanks although its literal is one character longer. Text above 25
    // characters gets no padding and is not cut.
    std::string padded = std::string(25 - std::min<size_t>(25, text.size()), ' ') + text;
    std::string out = "'";
    for (char c : padded) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Spreads jobs over days 1 to 28 and start hours 7 to 18. For n = 30 and no shift this gives day 3
// at 13:30. The largest shift used here is 5, which reaches hour 23 at most, so the later steps of
// a job stay on the same day and in order.
std::string Date(uint32_t n, int hourShift)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "'12/%02u/2026 %02u:%02u:00'", unsigned(1 + n % 28),
                  unsigned((7 + n % 12 + unsigned(hourShift)) % 24), unsigned(n * 7 % 60));
    return buffer;
}

std::string OnlineRow(uint32_t id, uint32_t n, const std::string& audio, bool demo)
{
    const uint8_t index = demo ? DemoStatusIndex(id) : 0;
    // Indexes 0, 1 and 7 stand for jobs without a transcriptionist: begin time, transcriptionist
    // and its time zone become NULL and the site 0. Bench rows have index 0 and so take this form
    // too.
    const bool worked = index != 0 && index != 1 && index != 7;
    const size_t t = n % 3;
    // Must use the same step as the accession number insert in LoadDemo, which gives a number to
    // exactly the jobs flagged here.
    const bool ris = demo && n % M::kRisEvery == 0;
    std::string row = std::to_string(id) + ", " + IdField(kDictators[n % 4]) + ", " +
                      IdField(std::to_string(2000000 + n)) + ", " + IdField(kWorkTypes[n % 4]) + ", " + Date(n, 0) +
                      ", " + Date(n, 1) + ", " + (worked ? Date(n, 2) : "NULL") + ", " + std::to_string(10 + n % 300) +
                      ", '" + audio + "', " + (worked ? IdField(kTranscriptionists[t]) : "NULL") + ", 'STATION" +
                      std::to_string(n % 12) + "', " + (n % 9 == 0 ? "200" : "100") + ", " + std::to_string(index) +
                      ", " + std::to_string(n % 8) + ", " + std::to_string(kDictatorSites[n % 4]) + ", 14, " +
                      std::to_string(ris ? kRisFlag : 0u) + ", " +
                      std::to_string(worked ? kTranscriptionistSites[t] : 0) + ", 300, " + (worked ? "300" : "NULL");
    return row;
}

std::string PurgedRow(uint32_t id, uint32_t n)
{
    const size_t t = n % 3;
    // The five dates use shifts 0 to 4, so dictation, transcription and purge follow one another
    // hour by hour. Values are in the column order of kPurgedColumns.
    return std::to_string(id) + ", " + IdField(kDictators[n % 4]) + ", " + IdField(std::to_string(3000000 + n)) +
           ", " + IdField(kWorkTypes[n % 4]) + ", " + Date(n, 0) + ", " + Date(n, 1) + ", " + Date(n, 2) + ", " +
           Date(n, 3) + ", " + Date(n, 4) + ", " + std::to_string(10 + n % 300) + ", " +
           IdField(kTranscriptionists[t]) + ", 'STATION" + std::to_string(n % 12) + "', 100, 5, " +
           std::to_string(n % 8) + ", " + std::to_string(kDictatorSites[n % 4]) + ", 14, 0, " +
           std::to_string(kTranscriptionistSites[t]) + ", 300, 300, 300";
}

bool Execute(tsql::Session& session, const std::string& sql, const char* what, std::string* error)
{
    // Callers chain these calls with ||, so the first failing statement ends the load and its text
    // stays in error.
    tsql::Outcome o = session.Execute(sql);
    if (o.ok) return true;
    *error = std::string(what) + ": error " + std::to_string(o.errorNumber) + ": " + o.message;
    return false;
}

// Inserts count rows in batches of UNION ALL selects.
template <typename MakeRow>
bool InsertRows(tsql::Session& session, const char* columns, uint32_t count, MakeRow makeRow, const char* what,
                std::string* error)
{
    // A count of zero sends no statement and succeeds. The last batch may be shorter: 120 reviews
    // go in as 100 and 20.
    for (uint32_t at = 0; at < count; at += kBatch) {
        std::string sql = columns;
        // makeRow receives the running number n, not the position within the batch, so the rows
        // don't depend on kBatch.
        for (uint32_t n = at; n < count && n < at + kBatch; ++n) sql += (n == at ? "SELECT " : "\nUNION ALL SELECT ") + makeRow(n);
        if (!Execute(session, sql, what, error)) return false;
    }
    return true;
}

bool LoadDemo(tsql::Catalog& catalog, std::string* error)
{
    tsql::Session session(catalog);
    if (!InsertRows(session, kOnlineColumns, M::kOnlineCount,
                    [](uint32_t n) {
                        uint32_t id = M::kFirstOnline + n;
                        return OnlineRow(id, n, DemoAudioName(id), true);
                    },
                    "demo on-line jobs", error) ||
        !InsertRows(session, kPurgedColumns, M::kPurgedCount,
                    [](uint32_t n) { return PurgedRow(M::kFirstPurged + n, n); }, "demo purged jobs", error))
        return false;
    // The details of every n-th job, each table in batches.
    auto every = [](uint32_t step, auto makeRow) {
        // Turns the k-th detail row into the job it belongs to: with step 25, k = 2 is n = 50 and
        // job 20051. The job number comes as text for the SQL, and n separately for Date.
        return [step, makeRow](uint32_t k) { return makeRow(std::to_string(M::kFirstOnline + k * step), k * step); };
    };
    if (!InsertRows(session, "INSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber)\n",
                    M::kOnlineCount / M::kRisEvery,
                    every(M::kRisEvery, [](const std::string& id, uint32_t) { return id + ", 'ACC-" + id + "'"; }),
                    "demo accession numbers", error) ||
        !InsertRows(session, "INSERT INTO SonvOnline.dbo.ReviewAccesses (JobId, Site, Id, Date)\n",
                    M::kOnlineCount / M::kReviewedEvery,
                    every(M::kReviewedEvery,
                          [](const std::string& id, uint32_t n) {
                              return id + ", 1, " + IdField("asmith") + ", " + Date(n, 5);
                          }),
                    "demo reviews", error) ||
        !InsertRows(session, "INSERT INTO SonvOnline.dbo.StickyNote (JobId, NoteBlob)\n",
                    M::kOnlineCount / M::kNoteEvery,
                    every(M::kNoteEvery,
                          [](const std::string& id, uint32_t) { return id + ", 'Call the ward about job " + id + "'"; }),
                    "demo sticky notes", error))
        return false;
    // Two RIS jobs that share one accession number, and one with two.
    const std::string first = std::to_string(M::kFirstOnline), second = std::to_string(M::kFirstOnline + M::kRisEvery);
    // With kRisEvery 10 these are jobs 20001 and 20011, which already have their own ACC- numbers
    // from the insert above.
    return Execute(session,
                   "INSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber) VALUES (" + first +
                       ", 'ACC-SHARED')\nINSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber) VALUES (" +
                       second + ", 'ACC-SHARED')",
                   "demo accession numbers", error);
}

bool LoadBench(tsql::Catalog& catalog, uint32_t count, std::string* error)
{
    tsql::Session session(catalog);
    return InsertRows(session, kOnlineColumns, count,
                      [](uint32_t n) { return OnlineRow(M::kFirstBench + n, n, kBenchAudio, false); }, "bench jobs",
                      error);
}

bool BenchCount(const std::string& seed, uint32_t* count)
{
    if (seed.rfind("bench:", 0) != 0) return false;
    const char* text = seed.c_str() + 6;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    // Refuses an empty number, trailing characters, zero and anything above a million; a value too
    // big for strtoul comes back as its maximum and fails the same test. The count is left
    // untouched on refusal.
    if (!*text || *end || n == 0 || n > 1000000) return false;
    *count = uint32_t(n);
    return true;
}

void PutU32(std::string& b, uint32_t v)
{
    // Low byte first, as RIFF requires: 8000 (0x1F40) becomes 40 1F 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(char(uint8_t(v >> (8 * i))));
}

// A RIFF/WAVE file of samples 16-bit mono samples at 8 kHz, with a "NOTE"
// chunk before the audio when notes are given.
std::string Wave(uint32_t id, uint32_t samples, const std::string& notes)
{
    std::string fmt, note, data;
    PutU32(fmt, 16);
    // The explicit length 4 is needed because the literal contains zero bytes, at which a plain C
    // string would end. The fields are PCM format 1 and one channel.
    fmt += std::string("\x01\x00\x01\x00", 4);
    PutU32(fmt, 8000);
    PutU32(fmt, 16000);
    fmt += std::string("\x02\x00\x10\x00", 4);
    if (!notes.empty()) {
        std::string text = notes;
        // RIFF chunks start at even offsets, so the 39 characters of kNotesText become 40.
        if (text.size() % 2) text.push_back('\0');
        PutU32(note, uint32_t(text.size()));
        // Until here note holds just the four size bytes; the chunk name goes before them and the
        // text after.
        note = "NOTE" + note + text;
    }
    PutU32(data, 2 * samples);
    // Gives tones from 200 to 695 Hz, job 20003 for example 215 Hz. The id matters to Wave only
    // through id % 100, which the cache in DemoWave relies on.
    const double frequency = 200.0 + double(id % 100) * 5.0;
    for (uint32_t i = 0; i < samples; ++i) {
        long v = std::lround(std::sin(2.0 * 3.14159265358979 * frequency * double(i) / 8000.0) * 12000.0);
        uint16_t s = uint16_t(int16_t(v));
        data.push_back(char(uint8_t(s)));
        data.push_back(char(uint8_t(s >> 8)));
    }
    std::string body = "WAVE" + std::string("fmt ") + fmt + note + "data" + data;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: a file of 65,536 bytes states 65,528.
    PutU32(out, uint32_t(body.size()));
    return out + body;
}

// The audio of a demo job: exactly 65,536 bytes for one job (44 bytes of
// header and 32,746 samples), a notes chunk for another, a quarter of a
// second for the others.
std::string DemoWave(uint32_t id)
{
    // The two special jobs must be handled before the cache, since 20003 and 20103 share the key
    // 3.
    if (id == M::kExactBlockJob) return Wave(id, (65536 - 44) / 2, "");
    if (id == M::kNotesJob) return Wave(id, 2000, M::kNotesText);
    // The others have one of a hundred tones, each made once.
    static std::map<uint32_t, std::string> tones;
    auto it = tones.find(id % 100);
    if (it == tones.end()) it = tones.emplace(id % 100, Wave(id, 2000, "")).first;
    return it->second;
}

bool WriteIfMissing(const std::string& path, const std::string& bytes)
{
    struct stat st {};
    // An existing file is accepted without a look at its contents, so after a change to Wave the
    // old files have to be deleted to be made anew.
    if (::stat(path.c_str(), &st) == 0) return true;
    // Two servers may seed one folder at once: the first file stays.  The
    // seed is made again when lost, so thousands of files are not synced.
    ReplacementFile file(path);
    if (file.Open() != 0 || file.Write(bytes) != 0) return false;
    const int err = file.Commit(false, false);
    // EEXIST means that another server put the file there after the stat above, which counts as
    // success.
    return err == 0 || err == EEXIST;
}

}  // namespace

// Needs an id of at least kFirstOnline, as the subtraction is unsigned. Job 20005 gives 4 and job
// 20006 gives 6.
uint8_t DemoStatusIndex(uint32_t id) { return kStatusCycle[(id - M::kFirstOnline) % 7]; }

std::string DemoAudioName(uint32_t id)
{
    // Holds even the longest result: D, ten digits, .WAV and the terminator make 16. Job 20001
    // becomes D0020001.WAV.
    char name[16];
    std::snprintf(name, sizeof name, "D%07u.WAV", unsigned(id));
    return name;
}

// The demo world's further rows, one file per subject ("demo_*.sql" beside
// demo.sql), loaded in name order after the generated jobs.
static bool LoadDemoExtras(tsql::Catalog& catalog, std::string* error)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ZAV_TESTSERVER_SEED_DIR, ec)) {
        const std::string name = entry.path().filename().string();
        // The underscore in the prefix keeps demo.sql itself out, which LoadAnySeed has loaded
        // already.
        if (entry.is_regular_file() && name.rfind("demo_", 0) == 0 && entry.path().extension() == ".sql")
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting is what makes the load order repeatable.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        if (!LoadSeed(catalog, file, error)) return false;
    return true;
}

bool LoadAnySeed(tsql::Catalog& catalog, const std::string& seed, std::string* error)
{
    uint32_t count = 0;
    const bool bench = BenchCount(seed, &count);
    if (seed != "demo" && !bench) {
        // Without this a miswritten count such as bench:0 would be taken for the name of a seed
        // file.
        if (seed.rfind("bench:", 0) == 0) {
            *error = "bench:N needs N from 1 to 1000000";
            return false;
        }
        return LoadSeed(catalog, seed, error);
    }
    // The path is joined by literal concatenation, so ZAV_TESTSERVER_SEED_DIR must be defined as a
    // string literal.
    if (!LoadSeed(catalog, ZAV_TESTSERVER_SEED_DIR "/sample.sql", error)) return false;
    if (bench) return LoadBench(catalog, count, error);
    if (!LoadSeed(catalog, ZAV_TESTSERVER_SEED_DIR "/demo.sql", error) || !LoadDemo(catalog, error)) return false;
    return LoadDemoExtras(catalog, error);
}

bool WriteManifestAudio(const std::string& seed, const std::string& folder, std::string* error)
{
    uint32_t count = 0;
    const bool bench = BenchCount(seed, &count);
    // A bench seed with a bad count also ends here with success; LoadAnySeed is the one that
    // refuses it.
    if (seed != "demo" && !bench) return true;
    std::error_code ec;
    // The result is not examined, since a folder that can't be made shows up as a failed write
    // below.
    std::filesystem::create_directories(folder, ec);
    if (bench) {
        if (WriteIfMissing(folder + "/" + kBenchAudio, Wave(M::kFirstBench, 2000, ""))) return true;
        *error = "cannot write " + folder + "/" + kBenchAudio;
        return false;
    }
    for (uint32_t id = M::kFirstOnline; id < M::kFirstOnline + M::kOnlineCount; ++id) {
        const std::string path = folder + "/" + DemoAudioName(id);
        if (!WriteIfMissing(path, DemoWave(id))) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace testdb

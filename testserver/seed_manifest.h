// Test equipment: the seeds that are manifests rather than files.  "demo"
// is the demonstration world: the sample seed (testserver/seed/sample.sql)
// and the rows of testserver/seed/demo.sql, then the bulk of on-line and
// purged jobs generated at start-up from the fixed tables of
// seed_manifest.cpp, with RIS jobs and their accession numbers, sticky
// notes, reviewed jobs and the jobs' audio files.  "bench:N" is the sample
// seed and N generated on-line jobs that share one audio file.  Nothing is
// random: the same seed always makes the same rows and files.
#pragma once

#include <cstdint>
#include <string>

namespace tsql {
class Catalog;
}

namespace testdb {

// The figures of the demonstration world, which tests check the rows by.
struct DemoManifest {
    static constexpr uint32_t kFirstOnline = 20001;
    static constexpr uint32_t kOnlineCount = 3000;
    static constexpr uint32_t kFirstPurged = 23001;
    static constexpr uint32_t kPurgedCount = 300;
    static constexpr uint32_t kRisEvery = 10;       // every 10th on-line job is a RIS job
    static constexpr uint32_t kReviewedEvery = 25;  // ... every 25th reviewed
    static constexpr uint32_t kNoteEvery = 50;      // ... every 50th has a sticky note
    static constexpr uint32_t kExactBlockJob = 20003;  // audio of exactly 65,536 bytes
    static constexpr uint32_t kNotesJob = 20004;       // audio with a "NOTE" chunk
    static constexpr const char* kNotesText = "Patient asked for a copy of the report.";
    static constexpr uint32_t kFirstBench = 100001;
};

// Loads seed into fresh tables: a manifest seed, or else the seed file.
bool LoadAnySeed(tsql::Catalog& catalog, const std::string& seed, std::string* error);

// Writes the audio files of a manifest seed that are not in folder yet
// (nothing for a seed file); false with error.
bool WriteManifestAudio(const std::string& seed, const std::string& folder, std::string* error);

// The status index, RIS flag and so on of generated on-line job id.
uint8_t DemoStatusIndex(uint32_t id);
// The audio of generated job id: a short tone, or the special files.
std::string DemoAudioName(uint32_t id);

}  // namespace testdb

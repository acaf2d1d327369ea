// Test equipment: the jobs the test server keeps in memory for the job,
// lock, download and accession-number procedures of the main interface,
// with the sessions (which login a client token logged on as) that decide
// what a caller may do.  The server decides on rights itself, from the
// sample user's permission word; nothing the client sends grants a right.
//
// Sample state (fresh for every server process):
//   jobs 1001-1030, dictator "jdoe", status 0 (open); 1001, 1004 and 1005
//   were dictated through the RIS interface (1001 holds "ACC-1001-A" and
//   "ACC-1001-B", 1004 and 1005 both hold "ACC-SHARED"); 1002 has been
//   reviewed; 1001 has a related document.  New job numbers count from
//   2001.  One remote dictation waits for site "MAIN", user "jdoe".
//   A job's audio is a generated WAVE file (8 kHz, 16-bit mono, 3 s) unless
//   SetAudioFilePath named a file of the folder ZAV_TESTSERVER_AUDIO_DIR.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace jobs_server {

// Status codes the sample server answers.
constexpr int32_t kNotRisJob = -84;
constexpr int32_t kAccessionNotFound = -86;
constexpr int32_t kJobNotFound = -117;
constexpr int32_t kJobLocked = -149;
constexpr int32_t kObjectLocked = -241;
constexpr int32_t kUnlockRefused = -242;
constexpr int32_t kNoPermission = -274;
constexpr int32_t kAudioExhausted = -317;

// The permission bit (job-list word) that job work needs: locking, the
// download, status changes, deletion and edits.
constexpr uint32_t kJobWorkRight = 0x8;

struct Job {
    uint32_t id = 0;
    std::string dictator = "jdoe";
    uint16_t status = 0;
    uint16_t flags = 0;  // the flag word of the last status change
    bool ris = false;
    bool reviewed = false;
    bool relatedDocument = false;
    bool ecd = false;
    uint8_t tableIndex = 0;
    uint32_t lockedBy = 0;  // token of the session holding the lock, 0 none
    std::string audioName;  // a file of the audio folder; empty: generated audio
    std::vector<std::string> accessionNumbers;
};

struct ObjectLock {
    int32_t kind;
    int32_t id;
    uint32_t token;
};

struct Download {
    uint32_t jobId = 0;
    std::vector<uint8_t> bytes;
    size_t offset = 0;
};

struct Search {
    bool byStatus = false;
    uint16_t status = 0;
    uint32_t next = 0;  // the lowest job id not yet returned
};

class State {
public:
    static State& Get();
    std::mutex mutex;

    // Sessions: a token that logged on successfully, and its login.
    void LogOn(uint32_t token, const std::string& login);
    // The login of a token; nullptr when it never logged on.
    const std::string* LoginOf(uint32_t token) const;
    // The tokens that logged on as login.
    std::vector<uint32_t> TokensOf(const std::string& login) const;
    // 0 when the token's user holds `right`, else kNoPermission.
    int32_t Check(uint32_t token, uint32_t right) const;

    Job* FindJob(uint32_t id);
    uint32_t NewJob();
    bool DeleteJob(uint32_t id) { return jobs.erase(id) != 0; }

    std::map<uint32_t, Job> jobs;
    std::vector<ObjectLock> objectLocks;
    std::map<uint32_t, Download> downloads;  // by token
    std::map<uint32_t, Search> searches;     // by token
    std::set<std::pair<std::string, std::string>> remoteDictations;
    uint32_t nextJobNumber = 2001;

private:
    State();
    std::map<uint32_t, std::string> sessions_;
};

// The generated audio: a RIFF/WAVE file of 3 s of a tone at 8 kHz, 16-bit
// mono, different for each job.
std::vector<uint8_t> GeneratedWave(uint32_t jobId);
// The audio bytes of a job: its named file of the audio folder, else the
// generated file; nullopt when the named file cannot be read.
std::optional<std::vector<uint8_t>> JobAudio(const Job& job);
// True when `name` is a plain file name of the audio folder (no folder
// part, not "." or "..") naming a regular file there.
bool IsAudioFolderFile(const std::string& name);

}  // namespace jobs_server

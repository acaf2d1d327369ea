// Test equipment: the sample jobs, sessions, locks and audio of the test
// server's job procedures.
#include "testserver/jobs_state.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "testserver/main_interface.h"

namespace jobs_server {

namespace {

// Keeps the sample jobs and the logged-on sessions in one process-wide State, decides permissions
// from them and supplies each job's audio. A check leads from the token to its login and on to
// that user's permission word, so a token has to be logged on before it can pass. The State
// methods take no lock themselves, while GeneratedWave guards its cache of tones with a mutex of
// its own. JobAudio reads the job's named file if it has one, else it takes the generated wave.
constexpr uint32_t kFirstJob = 1001;
constexpr uint32_t kLastJob = 1030;
constexpr size_t kMaxAudioBytes = size_t(64) << 20;

void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    // The lowest byte goes first, as RIFF demands: 8000 (0x1F40) is written as 40 1F 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

const char* AudioFolder()
{
    const char* dir = std::getenv("ZAV_TESTSERVER_AUDIO_DIR");
    // A variable set to an empty text counts as unset.
    return dir && *dir ? dir : nullptr;
}

}  // namespace

State& State::Get()
{
    static State state;
    return state;
}

State::State()
{
    for (uint32_t id = kFirstJob; id <= kLastJob; ++id) {
        Job j;
        j.id = id;
        jobs[id] = j;
    }
    jobs[1001].ris = true;
    jobs[1001].relatedDocument = true;
    jobs[1001].accessionNumbers = {"ACC-1001-A", "ACC-1001-B"};
    jobs[1002].reviewed = true;
    for (uint32_t id : {1004u, 1005u}) {
        jobs[id].ris = true;
        jobs[id].accessionNumbers = {"ACC-SHARED"};
    }
    remoteDictations.insert({"MAIN", "jdoe"});
}

void State::LogOn(uint32_t token, const std::string& login) { sessions_[token] = login; }

// The pointer leads into the session map, so a later LogOn of the same token changes the text
// behind it.
const std::string* State::LoginOf(uint32_t token) const
{
    auto it = sessions_.find(token);
    return it == sessions_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> State::TokensOf(const std::string& login) const
{
    std::vector<uint32_t> tokens;
    for (const auto& [token, name] : sessions_)
        if (name == login) tokens.push_back(token);
    return tokens;
}

int32_t State::Check(uint32_t token, uint32_t right) const
{
    const std::string* login = LoginOf(token);
    uint32_t word = 0;
    if (!login || !SampleUserDocketry(login->c_str(), &word)) return kNoPermission;
    // Every bit of right must be present: a word of 0x8 does not satisfy a right of 0xC.
    return (word & right) == right ? 0 : kNoPermission;
}

// The pointer stays valid while other jobs come and go, until this job itself is erased.
Job* State::FindJob(uint32_t id)
{
    auto it = jobs.find(id);
    return it == jobs.end() ? nullptr : &it->second;
}

uint32_t State::NewJob()
{
    Job j;
    j.id = nextJobNumber++;
    jobs[j.id] = j;
    return j.id;
}

// The wave of one tone; GeneratedWave keeps each tone's file once made,
// as jobs of one tone have the same audio.
static std::vector<uint8_t> MakeGeneratedWave(uint32_t jobId);

std::vector<uint8_t> GeneratedWave(uint32_t jobId)
{
    static std::mutex mutex;
    static std::map<uint32_t, std::vector<uint8_t>> tones;
    std::lock_guard<std::mutex> lock(mutex);
    // Jobs 1001 and 2001 share the key 1 and so the same wave.
    auto it = tones.find(jobId % 100);
    if (it == tones.end()) it = tones.emplace(jobId % 100, MakeGeneratedWave(jobId)).first;
    return it->second;
}

static std::vector<uint8_t> MakeGeneratedWave(uint32_t jobId)
{
    constexpr uint32_t kRate = 8000;
    constexpr uint32_t kSamples = 3 * kRate;
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header and 48000 of samples, 48036 in all.
    PutU32(b, 36 + 2 * kSamples);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 1);  // PCM
    PutU16(b, 1);
    PutU32(b, kRate);
    PutU32(b, 2 * kRate);
    PutU16(b, 2);
    PutU16(b, 16);
    PutTag(b, "data");
    PutU32(b, 2 * kSamples);
    // Job 1001 sounds at 205 Hz; the highest tone is 695 Hz, far below half the sample rate.
    const double frequency = 200.0 + double(jobId % 100) * 5.0;
    for (uint32_t i = 0; i < kSamples; ++i) {
        double v = std::sin(2.0 * 3.14159265358979 * frequency * double(i) / kRate);
        PutU16(b, uint16_t(int16_t(std::lround(v * 12000.0))));
    }
    return b;
}

bool IsAudioFolderFile(const std::string& name)
{
    const char* dir = AudioFolder();
    if (!dir || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    struct stat st {};
    std::string path = std::string(dir) + "/" + name;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxAudioBytes;
}

std::optional<std::vector<uint8_t>> JobAudio(const Job& job)
{
    if (job.audioName.empty()) return GeneratedWave(job.id);
    // This also ensures that AudioFolder is not null when the path is built below.
    if (!IsAudioFolderFile(job.audioName)) return std::nullopt;
    std::ifstream in(std::string(AudioFolder()) + "/" + job.audioName, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace jobs_server

// The cost of replacing a job's job-data chunk ("VORN") in its wave file, for
// a 1 MB and a 100 MB recording, against copying the 100 MB file with cp.
// The replacement changes one value at a time (as CZAVVORNFile::SetValue
// does, lock, read, write back), alternating values of two lengths so the
// chunk changes size every time.  Done in place it should not grow with the
// file.  Also the case where the job-data chunk is not the file's last (a
// note follows it): each run starts from that layout again (restored outside
// the timing), so every measured update is one of a chunk that is not last.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include "bench/table_line.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/vorn_data.h"
#include "audio/vorn_file.h"
#include "audio/wave_editor.h"

// Writes synthetic wave files into a temporary folder, updates their job-data chunk in a loop and
// compares the mean times. Each benchmark body makes its own recording, runs its own steady clock
// around the measured operation alone and hands the sum of seconds to Record, which files the mean
// under a key. main creates the folder before any benchmark runs, removes it afterwards and works
// out its ratios from those means alone, not from the times the library prints.
extern char** environ;

namespace {

std::string g_folder;
// Seconds per iteration by key, such as "replace_1MB"; main looks the figures up by the same
// literal keys, so a key must be changed in both places.
std::map<std::string, double> g_secondsPerRun;

// A mono 16-bit recording of about `bytes` bytes of audio with a job-data
// chunk at its end.
std::string MakeRecording(const std::string& name, size_t bytes)
{
    std::string path = g_folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Writes the low byte first whatever the host's byte order, as RIFF sizes need: 16 goes out as
    // 10 00 00 00 in hex.
    auto le32 = [&](uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    const unsigned char fmt[16] = {1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0};
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk with
    // its header, 8 for the data header, then the audio. For 1 MiB that is 1,048,612, in a file of
    // 1,048,620 bytes so far. An even `bytes` matters, since RIFF chunks start at even offsets and
    // no pad byte is written here.
    le32(static_cast<uint32_t>(4 + 24 + 8 + bytes));
    std::fwrite("WAVEfmt ", 1, 8, f);
    le32(16);
    std::fwrite(fmt, 1, 16, f);
    std::fwrite("data", 1, 4, f);
    le32(static_cast<uint32_t>(bytes));
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    // The minimum cuts the last write short when `bytes` is not a multiple of the 1 MiB block; 100
    // MiB takes exactly 100 full writes.
    for (size_t done = 0; done < bytes; done += block.size())
        std::fwrite(block.data(), 1, std::min(block.size(), bytes - done), f);
    std::fclose(f);
    CVORNData data;
    data.SetIndexData(0, "4711");
    CString text = data.CreateVORNChunkString();
    CZAVWaveObject2 editor;
    if (editor.AddChunkToFile(path.c_str(), "VORN", text.GetString(), text.GetLength()) != 0)
        std::fprintf(stderr, "could not add the job-data chunk: %s\n", editor.GetLastErrorString().GetString());
    return path;
}

void Record(benchmark::State& state, const std::string& key, double seconds)
{
    // The library may call a benchmark several times with growing iteration counts; each call
    // overwrites the key, so the last call's mean stays. The test keeps a run of no iterations
    // from dividing by zero.
    if (state.iterations() > 0)
        g_secondsPerRun[key] = seconds / static_cast<double>(state.iterations());
}

// `key` names both the recording and the entry in the results, so two benchmarks must not share
// one.
void ReplaceJobData(benchmark::State& state, const std::string& key, size_t bytes)
{
    std::string path = MakeRecording(key + ".wav", bytes);
    CZAVVORNFile file(path.c_str());
    double seconds = 0;
    long n = 0;
    for (auto _ : state) {
        // The first iteration has n = 0 and writes "short", the second the longer text, and so on
        // in turn.
        const char* value = (n++ & 1) ? "a rather longer field value" : "short";
        auto start = std::chrono::steady_clock::now();
        long status = file.SetValue(1, value);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError(file.GetLastErrorString().GetString());
            break;
        }
    }
    Record(state, key, seconds);
    std::filesystem::remove(path);
}

// The job-data chunk followed by a note; the bytes from the job-data chunk
// on are put back before every run.
void ReplaceEarlierJobData(benchmark::State& state, const std::string& key, size_t bytes)
{
    std::string path = MakeRecording(key + ".wav", bytes);
    {
        // The enclosing block ends the editor's life before the file is measured and opened again
        // below.
        CZAVWaveObject2 editor;
        // 22 is the text's length without its terminator.
        if (editor.AddChunkToFile(path.c_str(), "NOTE", "a note of the dictator", 22) != 0) {
            state.SkipWithError(editor.GetLastErrorString().GetString());
            return;
        }
    }
    const uintmax_t length = std::filesystem::file_size(path);
    // 12 bytes of RIFF header and "WAVE", 24 of format chunk and 8 of data header come before the
    // audio, so for 1 MiB the tail starts at 1,048,620. This must follow the layout that
    // MakeRecording writes; another chunk ahead of the audio would shift it.
    const uintmax_t tailFrom = 4 + 8 + 24 + 8 + bytes; // the job-data chunk's header
    // Holds the job-data chunk and the note behind it as they were first written, before any
    // SetValue.
    std::string tail(length - tailFrom, '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, static_cast<long>(tailFrom), SEEK_SET);
    size_t got = std::fread(tail.data(), 1, tail.size(), f);
    std::fclose(f);
    if (got != tail.size()) {
        state.SkipWithError("could not read the file's end");
        return;
    }
    CZAVVORNFile file(path.c_str());
    double seconds = 0;
    long n = 0;
    // The restoring runs inside the library's loop without pausing its timer, so the time it
    // prints includes that work; only `seconds` leaves it out.
    for (auto _ : state) {
        std::FILE* w = std::fopen(path.c_str(), "r+b");
        std::fseek(w, static_cast<long>(tailFrom), SEEK_SET);
        std::fwrite(tail.data(), 1, tail.size(), w);
        // The update may have changed the RIFF size at offset 4, which lies before the saved tail,
        // so it is put back separately: the whole length less the 8 bytes of the RIFF header.
        const uint32_t riff = static_cast<uint32_t>(length - 8);
        unsigned char le[4] = {static_cast<unsigned char>(riff), static_cast<unsigned char>(riff >> 8),
                               static_cast<unsigned char>(riff >> 16), static_cast<unsigned char>(riff >> 24)};
        std::fseek(w, 4, SEEK_SET);
        std::fwrite(le, 1, 4, w);
        std::fclose(w);
        // With the tail written back the file is at least `length` bytes long, so this only cuts
        // off what a longer chunk left behind it. Closing `w` first has flushed the restored
        // bytes, so SetValue finds them in the file.
        std::filesystem::resize_file(path, length);
        const char* value = (n++ & 1) ? "a rather longer field value" : "short";
        auto start = std::chrono::steady_clock::now();
        long status = file.SetValue(1, value);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError(file.GetLastErrorString().GetString());
            break;
        }
    }
    Record(state, key, seconds);
    std::filesystem::remove(path);
}

void BM_ReplaceJobData_1MB(benchmark::State& state) { ReplaceJobData(state, "replace_1MB", 1u << 20); }
void BM_ReplaceEarlierJobData_1MB(benchmark::State& state)
{
    ReplaceEarlierJobData(state, "replace_earlier_1MB", 1u << 20);
}
void BM_ReplaceEarlierJobData_100MB(benchmark::State& state)
{
    ReplaceEarlierJobData(state, "replace_earlier_100MB", 100u << 20);
}
void BM_ReplaceJobData_100MB(benchmark::State& state) { ReplaceJobData(state, "replace_100MB", 100u << 20); }

void BM_Cp_100MB(benchmark::State& state)
{
    std::string source = MakeRecording("cp_source.wav", 100u << 20);
    std::string target = g_folder + "/cp_target.wav";
    double seconds = 0;
    for (auto _ : state) {
        // posix_spawnp takes an array of non-const pointers ended by a null one. It is built
        // before the clock starts.
        std::vector<char*> argv = {const_cast<char*>("cp"), source.data(), target.data(), nullptr};
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        // The clock covers starting the process, the copy and the wait for its exit. The order of
        // the tests matters: `status` means something only once waitpid has succeeded, and the
        // exit code only after a normal exit.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Removed after the clock has been read, so that every cp creates its target anew and the
        // deletion is not counted.
        std::filesystem::remove(target);
    }
    Record(state, "cp_100MB", seconds);
    std::filesystem::remove(source);
}

BENCHMARK(BM_ReplaceJobData_1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceJobData_100MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceEarlierJobData_1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceEarlierJobData_100MB)->Unit(benchmark::kMicrosecond);
// A fixed count makes the library skip its search for a suitable number of iterations, so the 100
// MB file is copied five times and the mean is over those five.
BENCHMARK(BM_Cp_100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // mkdtemp overwrites the six X in place, hence the writable string; g_folder takes the
    // finished name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zav-wave-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    g_folder = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code, remove_all reports a failure there instead of throwing, and the results
    // are still printed.
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    // Looks with count, because operator[] would insert a zero for a missing key, and later tests
    // would then take it as measured.
    auto has = [](const char* key) { return g_secondsPerRun.count(key) != 0; };
    if (has("replace_1MB") && has("replace_100MB"))
        std::printf("replacing the job-data chunk, 100 MB / 1 MB: %.2f\n",
                    g_secondsPerRun["replace_100MB"] / g_secondsPerRun["replace_1MB"]);
    if (has("replace_earlier_1MB") && has("replace_earlier_100MB"))
        std::printf("replacing a job-data chunk that is not last, 100 MB / 1 MB: %.2f\n",
                    g_secondsPerRun["replace_earlier_100MB"] / g_secondsPerRun["replace_earlier_1MB"]);
    if (has("replace_1MB") && has("replace_earlier_1MB"))
        std::printf("replacing a job-data chunk that is not last / the last one, 1 MB: %.2f\n",
                    g_secondsPerRun["replace_earlier_1MB"] / g_secondsPerRun["replace_1MB"]);
    if (has("replace_100MB") && has("cp_100MB"))
        std::printf("replacing the job-data chunk of 100 MB / cp of 100 MB: %.4f\n",
                    g_secondsPerRun["replace_100MB"] / g_secondsPerRun["cp_100MB"]);
    // Seconds times 1e3 give milliseconds. Without a ratio or an aim, PrintTableLine divides the
    // first figure by the second and shows "-" as the aim.
    if (has("replace_1MB") && has("replace_100MB"))
        PrintTableLine("bench_wave", "job-data update, 100 MB file", g_secondsPerRun["replace_100MB"] * 1e3,
                       "same update, 1 MB file", g_secondsPerRun["replace_1MB"] * 1e3, "ms");
    if (has("replace_earlier_1MB") && has("replace_earlier_100MB"))
        PrintTableLine("bench_wave", "job-data update not last, 100 MB", g_secondsPerRun["replace_earlier_100MB"] * 1e3,
                       "same update, 1 MB file", g_secondsPerRun["replace_earlier_1MB"] * 1e3, "ms");
    if (has("replace_100MB") && has("cp_100MB"))
        PrintTableLine("bench_wave", "job-data update, 100 MB file", g_secondsPerRun["replace_100MB"] * 1e3,
                       "cp of 100 MB", g_secondsPerRun["cp_100MB"] * 1e3, "ms");
    // Success needs all five figures, so a run that a benchmark filter narrows to some of them
    // exits with 1 even if those went well.
    const bool all = has("replace_1MB") && has("replace_100MB") && has("replace_earlier_1MB") &&
                     has("replace_earlier_100MB") && has("cp_100MB");
    return all ? 0 : 1;
}

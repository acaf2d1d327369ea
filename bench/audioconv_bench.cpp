// Benchmark of wave conversion against sox: one hour of speech-like 16-bit
// PCM at 8 kHz converted to GSM 6.10, mu-law, a-law, 8-bit PCM, OKI ADPCM
// and 11,025 Hz, five times each by our conversion (in process, no pause
// between blocks) and by sox on the same file.  Every output is compared
// with sox's: the audio bytes must be equal where sox writes the same
// format, and the sample count must agree for the rate change.  Prints the
// median of the five ratios of our time to sox's for each format.  Our time
// includes syncing the converted file before it replaces the original (sox
// does not sync); both sides start from a synced disk.  Arguments: the
// length in seconds (3600), and optionally one format's name.
#include "audio/wave_convert.h"
#include "bench/table_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 5;

int Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

// The audio bytes of a wave file (its first "data" chunk), or the whole file
// when it is no wave file (sox's raw "vox" output).
std::string AudioOf(const std::string& path)
{
    std::string b = ReadAll(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0)
        return b;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = Le32(b, at + 4);
        if (b.compare(at, 4, "data") == 0)
            return b.substr(at + 8, std::min<size_t>(size, b.size() - at - 8));
        at += 8 + size + (size & 1);
    }
    return {};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Converter : public CZAVWaveConvert {};

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/audioconv-bench-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
    const std::string dir = folder;
    const std::string source = dir + "/hour.wav";
    // Speech-like: noise in the telephone band with a syllable-rate envelope.
    if (Spawn({"sox", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", source, "synth",
               std::to_string(seconds), "pinknoise", "sinc", "300-3400", "tremolo", "3", "90", "gain", "-6"}) != 0) {
        std::fprintf(stderr, "sox could not make the source file\n");
        return 1;
    }
    CZAVWaveConvert::SetConversionPauseOverride(0);

    enum class Check { Bytes, Samples };
    struct Case {
        const char* name;
        _ZAV_FORMATDETAILSSEARCH search;
        const char* soxOutput; // file name of sox's output
        std::vector<std::string> soxFormat; // sox's output options
        std::vector<std::string> soxEffect;
        Check check;
    } cases[] = {
        {"GSM 6.10", {WAVE_FORMAT_GSM610, 1625, 8000, 0, 1}, "sox.wav", {"-e", "gsm-full-rate"}, {}, Check::Bytes},
        {"mu-law", {WAVE_FORMAT_MULAW, 8000, 8000, 8, 1}, "sox.wav", {"-e", "u-law"}, {}, Check::Bytes},
        {"a-law", {WAVE_FORMAT_ALAW, 8000, 8000, 8, 1}, "sox.wav", {"-e", "a-law"}, {}, Check::Bytes},
        {"8-bit PCM", {WAVE_FORMAT_PCM, 8000, 8000, 8, 1}, "sox.wav", {"-b", "8", "-e", "unsigned-integer"}, {},
         Check::Bytes},
        {"OKI ADPCM", {WAVE_FORMAT_OKI_ADPCM, 4096, 8000, 4, 1}, "sox.vox", {"-t", "vox"}, {}, Check::Bytes},
        {"11025 Hz", {WAVE_FORMAT_PCM, 22050, 11025, 16, 1}, "sox.wav", {}, {"rate", "11025"}, Check::Samples},
    };
    std::printf("%.0f s of speech-like 16-bit PCM at 8000 Hz, %d runs each, medians\n", seconds, kRuns);
    const ReportTable table(10, "target", "ours (s)", "sox (s)", 3, "output against sox");
    int failures = 0;
    const std::string only = argc > 2 ? argv[2] : ""; // one format by name
    for (Case& c : cases) {
        if (!only.empty() && only != c.name)
            continue;
        const std::string ours = dir + "/ours.wav";
        const std::string theirs = dir + "/" + c.soxOutput;
        std::vector<double> oursTimes, soxTimes, ratios;
        bool failed = false;
        for (int run = 0; run < kRuns && !failed; ++run) {
            if (Spawn({"cp", "--", source, ours}) != 0)
                return 1;
            // Each side starts from a disk with nothing waiting to be
            // written: our conversion syncs its result, and a sync must not
            // pay for the other side's output.
            ::sync();
            Converter convert;
            _ZAV_FORMATDETAILSSEARCH search = c.search;
            auto start = std::chrono::steady_clock::now();
            long status = convert.ConvertWaveFile(ours.c_str(), &search, folder, 1);
            const double ourTime = Seconds(std::chrono::steady_clock::now() - start);
            std::vector<std::string> soxArgs = {"sox", "-D", source};
            soxArgs.insert(soxArgs.end(), c.soxFormat.begin(), c.soxFormat.end());
            soxArgs.push_back(theirs);
            soxArgs.insert(soxArgs.end(), c.soxEffect.begin(), c.soxEffect.end());
            ::sync();
            start = std::chrono::steady_clock::now();
            int soxStatus = Spawn(soxArgs);
            const double soxTime = Seconds(std::chrono::steady_clock::now() - start);
            if (status != 0 || soxStatus != 0) {
                std::printf("%-10s failed: ours %ld (%s), sox %d\n", c.name, status,
                            convert.GetLastErrorString().GetString(), soxStatus);
                failed = true;
                break;
            }
            oursTimes.push_back(ourTime);
            soxTimes.push_back(soxTime);
            ratios.push_back(ourTime / soxTime);
        }
        if (failed) {
            ++failures;
            continue;
        }
        std::string verdict;
        const std::string a = AudioOf(ours);
        const std::string b = AudioOf(theirs);
        if (c.check == Check::Bytes) {
            verdict = a == b ? "audio bytes equal" : "audio bytes DIFFER (" + std::to_string(a.size()) + " / " +
                                                         std::to_string(b.size()) + " bytes)";
        } else {
            verdict = a.size() == b.size() ? "same sample count"
                                           : "sample counts " + std::to_string(a.size() / 2) + " / " +
                                                 std::to_string(b.size() / 2);
        }
        table.Row(c.name, Median(oursTimes), Median(soxTimes), Median(ratios), verdict.c_str());
        const std::string measure = "convert to " + std::string(c.name) + ", " + verdict;
        PrintTableLine("bench_audioconv", measure.c_str(), Median(oursTimes), "sox", Median(soxTimes), "s",
                       Median(ratios));
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
    }
    ::unlink(source.c_str());
    ::rmdir(folder);
    return failures == 0 ? 0 : 1;
}

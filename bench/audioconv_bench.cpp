// Benchmark of wave conversion: one hour of 16-bit PCM at 8 kHz converted to
// GSM 6.10, to mu-law and to 11,025 Hz by our conversion (with no pause
// between blocks) and by sox on the same file, in the same run; prints each
// time and the ratio of ours to sox's.
#include "audio/wave_convert.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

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

bool CopyFile(const std::string& from, const std::string& to)
{
    return Spawn({"cp", "--", from, to}) == 0;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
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
    if (Spawn({"sox", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", source,
               "synth", std::to_string(seconds), "sine", "300-3400", "gain", "-3"}) != 0) {
        std::fprintf(stderr, "sox could not make the source file\n");
        return 1;
    }
    CZAVWaveConvert::SetConversionPauseOverride(0);

    struct Case {
        const char* name;
        _ZAV_FORMATDETAILSSEARCH search;
        std::vector<std::string> soxTail;
    } cases[] = {
        {"GSM 6.10", {WAVE_FORMAT_GSM610, 1625, 8000, 0, 1}, {"-e", "gsm-full-rate"}},
        {"mu-law", {WAVE_FORMAT_MULAW, 8000, 8000, 8, 1}, {"-e", "u-law"}},
        {"11025 Hz", {WAVE_FORMAT_PCM, 22050, 11025, 16, 1}, {"rate", "11025"}},
    };
    std::printf("%.0f s of 16-bit PCM at 8000 Hz\n", seconds);
    std::printf("%-10s %10s %10s %8s\n", "target", "ours (s)", "sox (s)", "ratio");
    int failures = 0;
    for (Case& c : cases) {
        const std::string ours = dir + "/ours.wav";
        const std::string theirs = dir + "/sox.wav";
        if (!CopyFile(source, ours))
            return 1;
        Converter convert;
        _ZAV_FORMATDETAILSSEARCH search = c.search;
        auto start = std::chrono::steady_clock::now();
        long status = convert.ConvertWaveFile(ours.c_str(), &search, folder, 1);
        double ourTime = Seconds(std::chrono::steady_clock::now() - start);
        std::vector<std::string> soxArgs = {"sox", "-D", source};
        bool effect = c.soxTail[0] == "rate";
        if (!effect)
            soxArgs.insert(soxArgs.end(), c.soxTail.begin(), c.soxTail.end());
        soxArgs.push_back(theirs);
        if (effect)
            soxArgs.insert(soxArgs.end(), c.soxTail.begin(), c.soxTail.end());
        start = std::chrono::steady_clock::now();
        int soxStatus = Spawn(soxArgs);
        double soxTime = Seconds(std::chrono::steady_clock::now() - start);
        if (status != 0 || soxStatus != 0) {
            std::printf("%-10s failed: ours %ld (%s), sox %d\n", c.name, status,
                        convert.GetLastErrorString().GetString(), soxStatus);
            ++failures;
            continue;
        }
        std::printf("%-10s %10.3f %10.3f %8.2f\n", c.name, ourTime, soxTime, ourTime / soxTime);
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
    }
    ::unlink(source.c_str());
    ::rmdir(folder);
    return failures == 0 ? 0 : 1;
}

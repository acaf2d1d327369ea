// Fixture of the wave-file tests: a private folder per test (also holding the
// wave temporary folder), a registry of its own, sound files made with sox, the
// peers sox and sndfile-info run with fixed arguments, and an independent
// walk over a file's RIFF chunks for byte-level checks.
#pragma once

#include "support/registry_folder.h"
#include "support/tied_spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct RiffChunk {
    std::string id;
    uint32_t header; // offset of the chunk's header
    uint32_t size;
};

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-wave-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/appdata");
        setenv("APPDATA", (m_dir + "/appdata").c_str(), 1);
        ASSERT_TRUE(m_registry.Create("zav-wave-registry-"));
    }

    void TearDown() override
    {
        m_registry.Remove();
        unsetenv("APPDATA");
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir, ec))
            chmod(entry.path().c_str(), 0700);
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string TempFolder() const { return m_dir + "/appdata/Orvanta/Brisa/WaveTemp"; }

    // Files left in the wave temporary folder.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(TempFolder(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Runs a program with fixed arguments; its standard output, and the exit
    // status in *status.
    static std::string Run(const std::vector<std::string>& args, int* status = nullptr)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return {};
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = SpawnTied(args, -1, fds[1], quiet);
        const int rc = pid > 0 ? 0 : -1;
        if (quiet >= 0)
            close(quiet);
        close(fds[1]);
        std::string out;
        char buffer[65536];
        ssize_t n;
        while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        close(fds[0]);
        int wstatus = -1;
        if (rc == 0)
            waitpid(pid, &wstatus, 0);
        if (status)
            *status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return out;
    }

    // A mono 16-bit tone of 8000 samples per second.
    std::string MakeTone(const std::string& name, const std::string& seconds = "1",
                         const std::string& rate = "8000")
    {
        std::string path = Path(name);
        int status = -1;
        Run({"sox", "-n", "-r", rate, "-c", "1", "-b", "16", path, "synth", seconds, "sine", "440"},
            &status);
        EXPECT_EQ(status, 0) << "sox could not make " << path;
        return path;
    }

    // The samples that sox decodes from the file.
    static std::string Samples(const std::string& path)
    {
        int status = -1;
        std::string out = Run({"sox", path, "-t", "s16", "-"}, &status);
        EXPECT_EQ(status, 0) << "sox could not decode " << path;
        return out;
    }

    // sndfile-info finds nothing wrong with the file.
    static void ExpectSndfileClean(const std::string& path)
    {
        int status = -1;
        std::string out = Run({"sndfile-info", path}, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("should be"), std::string::npos) << out;
        EXPECT_EQ(out.find("rror"), std::string::npos) << out;
        // Chunks of the system's own are listed as unknown markers; any
        // other "***" line is a complaint.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("***") != std::string::npos) {
                EXPECT_NE(line.find("(unknown marker)"), std::string::npos) << out;
            }
        }
    }

    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static uint32_t LE32(const std::string& b, size_t at)
    {
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
    }

    static void PutLE32(std::string& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    // The sub-chunks of the RIFF form, walked independently of the code
    // under test: header offset, code, size; pad bytes skipped.
    static std::vector<RiffChunk> Chunks(const std::string& b)
    {
        std::vector<RiffChunk> list;
        if (b.size() < 12)
            return list;
        size_t end = std::min<size_t>(b.size(), 8 + static_cast<size_t>(LE32(b, 4)));
        size_t at = 12;
        while (at + 8 <= end) {
            RiffChunk c{b.substr(at, 4), static_cast<uint32_t>(at), LE32(b, at + 4)};
            list.push_back(c);
            at += 8 + c.size + (c.size & 1);
        }
        return list;
    }

    // The file is a consistent RIFF file: its RIFF size is its length less 8,
    // its chunks end exactly at the end, every odd chunk has a zero pad byte.
    static void ExpectConsistent(const std::string& path)
    {
        std::string b = Bytes(path);
        ASSERT_GE(b.size(), 12u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(b.substr(8, 4), "WAVE");
        EXPECT_EQ(LE32(b, 4), b.size() - 8);
        size_t at = 12;
        for (const RiffChunk& c : Chunks(b)) {
            EXPECT_EQ(c.header, at);
            at += 8 + c.size;
            if (c.size & 1) {
                ASSERT_LT(at, b.size());
                EXPECT_EQ(b[at], '\0') << "pad byte of " << c.id;
                ++at;
            }
        }
        EXPECT_EQ(at, b.size());
    }

    static std::optional<RiffChunk> FindChunk(const std::vector<RiffChunk>& list,
                                              const std::string& id)
    {
        for (const RiffChunk& c : list)
            if (c.id == id)
                return c;
        return std::nullopt;
    }

    static std::string ChunkData(const std::string& b, const RiffChunk& c)
    {
        return b.substr(c.header + 8, c.size);
    }

    static std::vector<std::string> Ids(const std::string& path)
    {
        std::vector<std::string> ids;
        for (const RiffChunk& c : Chunks(Bytes(path)))
            ids.push_back(c.id);
        return ids;
    }

    std::string m_dir;
    TempRegistryFolder m_registry;
};

// Helpers of the audio conversion tests: a temporary folder per test, the
// peers (sox, soxi, ffmpeg, ffprobe) run on our files, and a small reader of
// a wave file's chunks so that tests compare bytes on disk.
#pragma once

#include "audio/wave_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audiotest {

inline std::string Shell(const std::string& command, int* rc = nullptr)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        if (rc)
            *rc = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = ::pclose(pipe);
    if (rc)
        *rc = status;
    return out;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct Chunk {
    std::string id;
    std::vector<unsigned char> data;
};

// The chunks directly in the RIFF chunk (sizes taken as they stand, cut at
// the file's end).
inline std::vector<Chunk> Chunks(const std::string& path)
{
    std::vector<Chunk> chunks;
    std::vector<unsigned char> b = ReadBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0)
        return chunks;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        Chunk c;
        c.id.assign(reinterpret_cast<const char*>(&b[at]), 4);
        size_t size = Le32(&b[at + 4]);
        size_t end = std::min(b.size(), at + 8 + size);
        c.data.assign(b.begin() + static_cast<long>(at + 8), b.begin() + static_cast<long>(end));
        chunks.push_back(c);
        at = at + 8 + size + (size & 1);
    }
    return chunks;
}

inline const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& id)
{
    for (const auto& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

inline WAVEFORMATEX FormatOf(const std::string& path)
{
    WAVEFORMATEX f{};
    auto chunks = Chunks(path);
    if (const Chunk* c = Find(chunks, "fmt "))
        std::memcpy(&f, c->data.data(), std::min(c->data.size(), sizeof f));
    return f;
}

// A new folder of its own under the build tree, removed with its files.
class TempFolder {
public:
    TempFolder()
    {
        std::string base = std::string(ZAV_TEST_BINARY_DIR) + "/audioconv-XXXXXX";
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        m_path = ::mkdtemp(name.data()) ? name.data() : "";
    }
    ~TempFolder()
    {
        // AUDIOCONV_KEEP keeps the files for a look after a failure.
        if (!m_path.empty() && !std::getenv("AUDIOCONV_KEEP"))
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder that begin with prefix.
    std::vector<std::string> Files(const std::string& prefix = "") const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != ".." && n.compare(0, prefix.size(), prefix) == 0)
                    names.push_back(n);
            }
            ::closedir(d);
        }
        return names;
    }

private:
    std::string m_path;
};

// A conversion object with its protected operations in reach.
class Converter : public CZAVWaveConvert {
public:
    using CZAVWaveConvert::CreateFile2;
    using CZAVWaveConvert::CreateTemporaryFilename;
    using CZAVWaveConvert::EnumerateDriverDetails;
    void SetFolder(const std::string& folder) { m_strTemporaryFolder = folder.c_str(); }
};

inline _ZAV_FORMATDETAILSSEARCH Search(uint16_t tag, uint32_t avg, uint32_t rate, uint16_t bits,
                                       uint16_t channels = 1)
{
    return _ZAV_FORMATDETAILSSEARCH{tag, avg, rate, bits, channels};
}

// A speech-like test signal: two tones and a sweep, 16-bit at 8 kHz.
inline std::string MakeSpeechLike(const TempFolder& folder, const std::string& name, double seconds,
                                  int rate = 8000, int channels = 1)
{
    std::string path = folder / name;
    std::string cmd = "sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
          " -b 16 -e signed-integer '" + path + "' synth " + std::to_string(seconds) +
          " sine 300-3400 gain -3";
    int rc = 0;
    Shell(cmd, &rc);
    EXPECT_EQ(rc, 0) << cmd;
    return path;
}

} // namespace audiotest

// The audio download session end to end against the testserver program,
// over RPC and the tunnel: a WAVE file made with sox in the server's audio
// folder arrives byte for byte; blocks never outgrow their buffer; a
// refused or broken download leaves no file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "rpc/audio_download.h"
#include "support/child_process.h"
#include "testserver/jobs_state.h"

namespace {

class JobDownload : public JobsTest {
protected:
    static std::vector<unsigned char> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool Exists(const std::string& path) { return std::ifstream(path).good(); }
};

TEST_P(JobDownload, soxWaveFileArrivesByteForByteInBlocks)
{
    // 2 s of 16-bit stereo at 11025 Hz: two 32768-byte blocks and a short
    // last one.
    const std::string source = dir_ + "/audio/dictation.wav";
    std::string output;
    ASSERT_EQ(RunProgram({"/usr/bin/sox", "-n", "-r", "11025", "-c", "2", "-b", "16", source, "synth", "2", "sine",
                          "440"},
                         30000, &output),
              0)
        << output;
    const std::vector<unsigned char> expected = Read(source);
    ASSERT_GT(expected.size(), 2u * 32768u);

    ASSERT_EQ(c_.SetAudioFilePath(1003, "dictation.wav"), 0);
    const std::string target = dir_ + "/job1003.wav";
    int asked = 0;
    ASSERT_EQ(DownloadJobAudio(c_, 1, 1003, 0, target.c_str(), [&] { return ++asked > 1000; }), 0);
    EXPECT_EQ(Read(target), expected);
    EXPECT_GE(asked, 3);

    // The copy is a WAVE file that sox reads as the one it wrote.
    ASSERT_EQ(RunProgram({"/usr/bin/soxi", "-D", target}, 30000, &output), 0) << output;
    EXPECT_EQ(output.substr(0, 8), "2.000000");
}

TEST_P(JobDownload, sessionStepsOneByOne)
{
    ASSERT_EQ(c_.LockAudioJobOnly(1, 1005, 0), 0);
    LONG size = -1, both = 42;
    ASSERT_EQ(c_.InitiateAudioFileDownloadSessionSpecifyingEncoding(1, 1005, 0, &size, &both, 1), 0);
    const std::vector<uint8_t> generated = jobs_server::GeneratedWave(1005);
    EXPECT_EQ(size, LONG(generated.size()));
    EXPECT_EQ(both, LONG(generated.size()));  // the in/out size

    // Blocks of 1000 bytes in a larger buffer: the tunnel reads the full
    // size asked for, only the delivered count is audio.
    std::vector<unsigned char> received, block(1000);
    LONG delivered = 0;
    long result;
    while ((result = c_.GetVariableSizeAudioFileBlock(1, 1000, block.data(), &delivered)) == 0) {
        ASSERT_LE(delivered, 1000);
        received.insert(received.end(), block.begin(), block.begin() + delivered);
        if (received.size() > generated.size()) break;
    }
    EXPECT_EQ(result, kAudioExhausted);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(received, std::vector<unsigned char>(generated.begin(), generated.end()));
    DWORD closed = 0;
    ASSERT_EQ(c_.CloseAudioFileDownloadSession(1, &closed), 0);
    EXPECT_EQ(closed, DWORD(generated.size()));
    EXPECT_EQ(c_.CloseAudioFileDownloadSession(1, &closed), long(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(closed, 0u);
}

TEST_P(JobDownload, blockNeverLongerThanItsBuffer)
{
    ASSERT_EQ(c_.LockAudioJobOnly(1, 1006, 0), 0);
    LONG size = 0, both = 0;
    ASSERT_EQ(c_.InitiateAudioFileDownloadSessionSpecifyingEncoding(1, 1006, 0, &size, &both, 1), 0);
    // The value 99 makes the server claim 100 bytes more than were asked.
    std::vector<unsigned char> block(64);
    LONG delivered = 7;
    EXPECT_EQ(c_.GetVariableSizeAudioFileBlock(99, 64, block.data(), &delivered), long(RPC_X_BAD_STUB_DATA));
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(c_.GetVariableSizeAudioFileBlock(1, -5, block.data(), &delivered), long(RPC_X_BAD_STUB_DATA));
    EXPECT_EQ(c_.GetVariableSizeAudioFileBlock(1, 64, nullptr, &delivered), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(JobDownload, emptyAudioGivesAnEmptyFileAndRefusalsGiveNone)
{
    { std::ofstream(dir_ + "/audio/empty.wav"); }
    ASSERT_EQ(c_.SetAudioFilePath(1011, "empty.wav"), 0);
    const std::string empty = dir_ + "/empty.wav";
    ASSERT_EQ(DownloadJobAudio(c_, 1, 1011, 0, empty.c_str()), 0);
    EXPECT_TRUE(Exists(empty));
    EXPECT_TRUE(Read(empty).empty());

    // Names outside the server's audio folder are refused.
    for (const char* name : {"../audio/empty.wav", "/etc/passwd", "..", "", "missing.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(c_.SetAudioFilePath(1012, name), long(ERROR_INVALID_PARAMETER));
    }

    const std::string refused = dir_ + "/refused.wav";
    EXPECT_EQ(DownloadJobAudio(Typist(), 1, 1012, 0, refused.c_str()), kNoPermission);
    EXPECT_FALSE(Exists(refused));
    // Another session holds the job: the lock fails before any file is made.
    ASSERT_EQ(c_.LockAudioJobOnly(1, 1013, 0), 0);
    CServerRpcConnection& second = *others_.emplace_back(std::make_unique<CServerRpcConnection>());
    Connect(second, "jdoe", "Secret1");
    EXPECT_EQ(DownloadJobAudio(second, 1, 1013, 0, refused.c_str()), kJobLocked);
    EXPECT_FALSE(Exists(refused));
    // A download the user cancels leaves no part of the file behind, and
    // an earlier file of that name as it was.
    EXPECT_EQ(DownloadJobAudio(c_, 1, 1014, 0, refused.c_str(), [] { return true; }), -448);
    EXPECT_FALSE(Exists(refused));
    { std::ofstream(empty) << "earlier"; }
    int blocks = 0;
    EXPECT_EQ(DownloadJobAudio(c_, 1, 1014, 0, empty.c_str(), [&] { return ++blocks > 1; }), -448);
    EXPECT_EQ(Read(empty), std::vector<unsigned char>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    std::vector<std::string> downloads;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("empty.wav", 0) == 0 || name.rfind("refused.wav", 0) == 0) downloads.push_back(name);
    }
    EXPECT_EQ(downloads, std::vector<std::string>{"empty.wav"});  // no part files
    // A complete download replaces it.
    ASSERT_EQ(DownloadJobAudio(c_, 1, 1014, 0, empty.c_str()), 0);
    const std::vector<uint8_t> generated = jobs_server::GeneratedWave(1014);
    EXPECT_EQ(Read(empty), std::vector<unsigned char>(generated.begin(), generated.end()));
    EXPECT_EQ(DownloadJobAudio(c_, 1, 1014, 0, (dir_ + "/no/such/folder.wav").c_str()), -91);
}

TEST_P(JobDownload, aTargetNamedInEightBitTextArrivesUnderItsUtf8Name)
{
    // The job list names the target in the system's text (Windows-1252):
    // "Büro Müller/Diktat 1014 ä.wav"; on disk the names are UTF-8.
    const std::filesystem::path folder = std::filesystem::path(dir_) / std::filesystem::path(u8"Büro Müller");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string target = dir_ + "/B\xFCro M\xFCller/Diktat 1014 \xE4.wav";
    ASSERT_EQ(DownloadJobAudio(c_, 1, 1014, 0, target.c_str()), 0);
    const std::vector<uint8_t> generated = jobs_server::GeneratedWave(1014);
    const std::filesystem::path onDisk = folder / std::filesystem::path(u8"Diktat 1014 ä.wav");
    EXPECT_EQ(Read(onDisk.string()), std::vector<unsigned char>(generated.begin(), generated.end()));
    // Once more over it: still the one file, no part file beside it.
    ASSERT_EQ(DownloadJobAudio(c_, 1, 1014, 0, target.c_str()), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{onDisk.filename().string()});
}

ZAV_JOBS_INSTANTIATE(JobDownload);

}  // namespace

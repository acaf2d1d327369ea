// Job-data updates under a full disk and under kill -9: the job file reads as
// the old or the new job-data text, whole, with its audio unchanged, and the
// editor goes on editing it afterwards.
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "support/wave_fixture.h"
#include "support/tied_spawn.h"

#include <csignal>
#include <random>
#include <sys/resource.h>

namespace {

class JobUpdateSafetyTest : public WaveTest {
protected:
    // A tone with a job-data chunk as its last chunk.
    std::string JobFile(const std::string& name, const std::string& seconds, const std::string& text)
    {
        std::string path = MakeTone(name, seconds);
        CZAVWaveFile wave;
        EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0);
        return path;
    }

    static std::string JobData(const std::string& path)
    {
        CZAVWaveFile wave;
        CZAVWaveChunk chunk;
        long status = wave.GetChunkFromFile(path.c_str(), "VORN", &chunk);
        EXPECT_EQ(status, 0) << wave.GetLastErrorString().GetString();
        if (status != 0)
            return "<unreadable>";
        return std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize()));
    }

    // The bytes of the file's "data" chunk, which the tone files have right
    // behind their 44-byte header.
    static std::string Audio(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        char header[44];
        if (!in.read(header, sizeof header) || std::string(header + 36, 4) != "data")
            return "<no data chunk>";
        std::string b(header, sizeof header);
        std::string data(LE32(b, 40), '\0');
        if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
            return "<data cut>";
        return data;
    }

    static std::string Lines(const std::string& first, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += first + "LINE" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
        return text;
    }
};

TEST_F(JobUpdateSafetyTest, fullDiskLeavesTheOldJobDataWholeAndTheFileEditable)
{
    const std::string oldText = "A dictation\r\nSECOND=line\r\nLAST=line\r\n";
    const std::string longer = "A much longer dictation text\r\n" + Lines("X", 40);
    std::string path = JobFile("job.wav", "1", oldText);
    const std::string audio = Audio(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);

    // In a child whose file-size limit is the file's size now: every write
    // past it fails with EFBIG, which the layer reports as a full disk.
    pid_t child = ForkTied();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(st.st_size + 20);
        setrlimit(RLIMIT_FSIZE, &limit);
        CZAVWaveFile wave;
        long status = wave.AddChunkToFile(path.c_str(), "VORN", longer.data(),
                                          static_cast<long>(longer.size()));
        _exit(status == -485 ? 0 : 10 + static_cast<int>(-status % 200));
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the update did not answer the disk-full status";

    EXPECT_EQ(JobData(path), oldText);
    EXPECT_TRUE(Audio(path) == audio);
    CZAVWaveObject2 editor;
    EXPECT_EQ(editor.VerifyFile(path.c_str()), 0) << editor.GetLastErrorString().GetString();
    // With room again, the same update goes through.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", longer.data(), static_cast<long>(longer.size())), 0)
        << editor.GetLastErrorString().GetString();
    EXPECT_EQ(JobData(path), longer);
    ExpectConsistent(path);
    ExpectSndfileClean(path);
}

TEST_F(JobUpdateSafetyTest, repeatedUpdatesOfTheLastChunkReuseItsSpace)
{
    const std::string a = Lines("A", 30);
    const std::string b = Lines("B", 31);
    std::string path = JobFile("job.wav", "1", a);
    const std::string audio = Audio(path);
    size_t largest = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string& text = (i % 3 == 0) ? a : (i % 3 == 1 ? b : a.substr(0, a.size() / 2));
        CZAVWaveFile wave;
        ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0)
            << i << ": " << wave.GetLastErrorString().GetString();
        ASSERT_EQ(JobData(path), text) << i;
        ExpectConsistent(path);
        largest = std::max(largest, Bytes(path).size());
        EXPECT_LE(Ids(path).size(), 4u) << "fmt, data, at most one free chunk, VORN";
    }
    // The file never holds more than the audio and about three versions.
    EXPECT_LT(largest, audio.size() + 200 + 3 * b.size());
    EXPECT_TRUE(Audio(path) == audio);
    ExpectSndfileClean(path);
}

TEST_F(JobUpdateSafetyTest, killNineAtAnyPointOfAnUpdateLeavesTheOldOrTheNewText)
{
    // 10 MB of audio: 655 seconds of 16-bit mono at 8000 samples per second.
    const std::vector<std::string> texts = {
        Lines("FIRST", 60),                 // long
        Lines("S", 8),                      // short: fits into the free space
        Lines("THIRD", 60),                 // the same size as the first
        Lines("FOURTH", 90),                // longer than all
    };
    ASSERT_EQ(texts[0].size(), texts[2].size());
    std::string path = JobFile("big.wav", "655", texts[0]);
    const std::string audio = Audio(path);
    ASSERT_GT(audio.size(), 10'000'000u);

    std::mt19937 random(4711);
    std::uniform_int_distribution<int> delayMicros(200, 25000);
    int kills = 0;
    for (int round = 0; round < 60; ++round) {
        pid_t child = ForkTied();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Updates without end, from whatever state the last kill left.
            for (unsigned i = static_cast<unsigned>(round);; ++i) {
                const std::string& text = texts[i % texts.size()];
                CZAVWaveFile wave;
                if (wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())) != 0)
                    _exit(3);
            }
        }
        // A random moment to kill at: the delay picks where the kill lands,
        // and whatever the update had done by then is checked below.
        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(child, SIGKILL);
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the child's update failed (exit " << WEXITSTATUS(wstatus)
                                          << ") in round " << round;
        ++kills;
        const std::string now = JobData(path);
        bool known = false;
        for (const auto& t : texts)
            known = known || now == t;
        ASSERT_TRUE(known) << "round " << round << ": torn job data of " << now.size() << " bytes";
        ASSERT_TRUE(Audio(path) == audio) << "round " << round << ": the audio changed";
        int status = -1;
        std::string samples = Run({"soxi", "-s", path}, &status);
        EXPECT_EQ(status, 0) << "soxi refused the file in round " << round;
        EXPECT_EQ(std::stoul(samples.empty() ? "0" : samples), audio.size() / 2) << "round " << round;
        if (round % 6 == 0) {
            status = -1;
            Run({"sndfile-info", path}, &status);
            EXPECT_EQ(status, 0) << "sndfile-info refused the file in round " << round;
        }
    }
    EXPECT_GE(kills, 50);
    // The file is still editable, and an edit leaves it consistent.
    CZAVWaveFile wave;
    ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", texts[1].data(), static_cast<long>(texts[1].size())), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_EQ(JobData(path), texts[1]);
    ExpectConsistent(path);
}

} // namespace

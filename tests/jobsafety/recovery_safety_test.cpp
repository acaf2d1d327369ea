// Recovery of damaged job files keeps the audio that is there, takes no stale
// bytes for a chunk, and says so when it cannot find the audio; replacements
// wait for the lock that edits take and answer an error when it is not had.
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "audio/wave_object.h"
#include "codec/riff_lock.h"
#include "support/wave_fixture.h"

#include <sys/file.h>

namespace {

// Drives the repair and edit calls of CZAVWaveFile, CZAVWaveObject and CZAVWaveObject2 over real
// files and judges them by the bytes left on disk. Each test makes a tone, damages or locks it,
// calls the editor, then compares return code, error text and contents. Both RecoverFile forms are
// covered: one reports through a recovered flag, the other through its return value alone. soxi
// serves as an independent reader, so a repaired header is not judged only by the code that wrote
// it.
class RecoverySafetyTest : public WaveTest {
protected:
    static unsigned long SoxiSamples(const std::string& path)
    {
        // Starts at -1 so that a run which never sets the status fails the check. Empty output
        // gives 0, because std::stoul would throw on it.
        int status = -1;
        std::string out = Run({"soxi", "-s", path}, &status);
        EXPECT_EQ(status, 0) << "soxi refused " << path;
        return out.empty() ? 0 : std::stoul(out);
    }

    std::string ToneWithVorn(const std::string& name, const std::string& seconds, const std::string& text)
    {
        std::string path = MakeTone(name, seconds);
        CZAVWaveFile wave;
        EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0);
        return path;
    }
};

TEST_F(RecoverySafetyTest, rebuildingACutRecordingKeepsTheAudioPresent)
{
    // Two seconds: 32000 bytes of audio behind a 44-byte header.
    for (long cut : {100L, 10000L, 31999L}) {
        std::string path = MakeTone("cut.wav", "2");
        std::string b = Bytes(path);
        ASSERT_EQ(b.size(), 32044u);
        b.resize(b.size() - static_cast<size_t>(cut));
        WriteBytes(path, b);
        CZAVWaveObject object;
        ASSERT_EQ(object.RecoverFile(path.c_str()), 0) << object.GetLastErrorString().GetString();
        // An odd count of audio bytes gains one pad byte. Cutting 31999 leaves 45 bytes, one of
        // them audio, so the repaired file has 46; cutting 100 leaves 31900 audio bytes and adds
        // nothing.
        EXPECT_EQ(Bytes(path).size(), b.size() + ((b.size() - 44) & 1)) << "cut " << cut;
        // Two bytes make a sample and a lone last byte makes none: the cuts give 15950, 11000 and
        // 0 samples.
        EXPECT_EQ(SoxiSamples(path), (32000u - static_cast<unsigned long>(cut)) / 2) << "cut " << cut;
        ExpectConsistent(path);
        // The editor's repair keeps it too.
        std::string again = MakeTone("again.wav", "2");
        std::string c = Bytes(again);
        c.resize(c.size() - static_cast<size_t>(cut));
        WriteBytes(again, c);
        CZAVWaveFile wave;
        int recovered = 0;
        ASSERT_EQ(wave.RecoverFile(again.c_str(), recovered), 0) << wave.GetLastErrorString().GetString();
        EXPECT_EQ(recovered, 1);
        EXPECT_EQ(SoxiSamples(again), (32000u - static_cast<unsigned long>(cut)) / 2) << "cut " << cut;
        ExpectConsistent(again);
    }
}

TEST_F(RecoverySafetyTest, aDamagedAudioChunkCodeIsReportedAndTheFileLeftAlone)
{
    std::string path = ToneWithVorn("damaged.wav", "1", "JOBID=1\r\n");
    std::string b = Bytes(path);
    const RiffChunk data = FindChunk(Chunks(b), "data").value();
    // Flipping 0x40 turns 't' (0x74) into '4' (0x34). The chunk's size field stays intact, so only
    // its code is wrong.
    b[data.header + 2] ^= 0x40;    // "data" becomes "da4a"
    PutLE32(b, 4, LE32(b, 4) - 1); // and the RIFF size is one short
    WriteBytes(path, b);

    CZAVWaveFile wave;
    int recovered = 0;
    EXPECT_NE(wave.RecoverFile(path.c_str(), recovered), 0);
    EXPECT_EQ(recovered, 0);
    EXPECT_NE(wave.GetLastErrorString().Find("No audio chunk found"), -1)
        << wave.GetLastErrorString().GetString();
    EXPECT_TRUE(Bytes(path) == b) << "the file changed";

    CZAVWaveObject object;
    EXPECT_EQ(object.RecoverFile(path.c_str()), -458);
    EXPECT_NE(object.GetLastErrorString().Find("No audio chunk found"), -1)
        << object.GetLastErrorString().GetString();
    EXPECT_TRUE(Bytes(path) == b) << "the file changed";
}

TEST_F(RecoverySafetyTest, bytesLeftBehindTheRiffEndByAnInterruptedEditAreCut)
{
    const std::string text = "JOBID=42\r\nFIELD1=kept\r\n";
    struct {
        const char* label;
        // Entries with zero bytes in their size fields pass an explicit length, since a plain
        // literal would end at the first zero. The NOTE entry declares 64 bytes but brings only
        // 11.
        std::string stale;
    } cases[] = {
        // Old job-data text behind a shortened last chunk.
        {"staleText", "JQXE=old line one\r\nOLD=line two\r\n"},
        // A new version that was appended but never taken in.
        {"appendedVersion", std::string("VORN\x0c\0\0\0", 8) + "JOBID=43\r\nX"},
        // Free space and an old version behind the RIFF end.
        {"freeSpace", std::string("JUNK\x04\0\0\0....", 12) + std::string("VORN\x02\0\0\0ab", 10)},
        // A first job-data chunk whose append was cut short.
        {"cutAppend", std::string("NOTE\x40\0\0\0", 8) + "half a note"},
        // One byte.
        {"oneByte", "X"},
    };
    for (const auto& c : cases) {
        std::string path = ToneWithVorn("stale.wav", "1", text);
        const std::string clean = Bytes(path);
        WriteBytes(path, clean + c.stale);
        CZAVWaveFile wave;
        // Checked before the repair, so the test shows that the tail is noticed and not only that
        // it is gone afterwards.
        EXPECT_EQ(wave.VerifyFile(path.c_str()), -497) << c.label;
        int recovered = 0;
        ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0) << c.label << ": " << wave.GetLastErrorString().GetString();
        EXPECT_TRUE(Bytes(path) == clean) << c.label;
        EXPECT_EQ(wave.VerifyFile(path.c_str()), 0) << c.label;
        CZAVWaveChunk chunk;
        ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "VORN", &chunk), 0);
        EXPECT_EQ(std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize())), text);
    }
}

TEST_F(RecoverySafetyTest, anEditThatCannotHaveTheLockAnswersAnError)
{
    std::string path = ToneWithVorn("locked.wav", "1", "JOBID=1\r\n");
    const std::string before = Bytes(path);
    // flock ties a lock to the open file description, so this separate open blocks the editor even
    // within one process. O_CLOEXEC keeps a started program from inheriting the descriptor and
    // holding the lock past close.
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // The limit is static and outlives this test, so it is set back below. Only EXPECT checks
    // stand in between, as a failing ASSERT would return before that.
    RiffFileLock::SetMaxWait(std::chrono::milliseconds(150));

    CZAVWaveObject2 editor;
    EXPECT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", "JOBID=2\r\n", 9), -443);
    EXPECT_NE(editor.GetLastErrorString().Find("locked by another edit"), -1)
        << editor.GetLastErrorString().GetString();
    CZAVWaveObject object;
    EXPECT_EQ(object.RecoverFile(path.c_str()), -443);
    _ZAV_FORMATDETAILSSEARCH search{};
    search.wFormatTag = WAVE_FORMAT_PCM;
    search.nChannels = 1;
    search.nSamplesPerSec = 8000;
    search.wBitsPerSample = 8;
    // Rate times channels times bytes per sample: 8000 * 1 * 1.
    search.nAvgBytesPerSec = 8000;
    EXPECT_NE(object.ConvertFile(path.c_str(), &search), 0);
    EXPECT_TRUE(Bytes(path) == before) << "the file changed under another's lock";

    RiffFileLock::SetMaxWait(std::chrono::milliseconds(20000));
    // Closing the only descriptor releases the lock. The same edit then succeeds, which ties the
    // earlier refusal to the lock.
    close(holder);
    EXPECT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", "JOBID=2\r\n", 9), 0);
}

} // namespace

// Wrapping raw audio as a wave file and comparing it, checking chunk
// headers and recovering a damaged file; and a job's own chunks kept
// through a conversion by the wave chunk object.
#include "audio_test_support.h"

#include "audio/wave_object.h"
#include "support/registry_folder.h"

using namespace audiotest;

namespace {

// Each test writes raw audio or a hand-built RIFF file into m_folder, runs the converter on it,
// and reads the result back as a list of chunks. The converter's own folder is m_temp, apart from
// the files under test, so a test can check that no working file stayed behind. The helpers build
// input in layers: ChunkBytes frames one chunk, PcmFormat makes a format chunk with it, and WaveOf
// joins chunks under a RIFF header. The last test runs a whole conversion through CZAVWaveObject
// instead of m_convert.
class WaveWrapTest : public ::testing::Test {
protected:
    void SetUp() override { m_convert.SetFolder(m_temp.Path()); }

    TempFolder m_folder;
    TempFolder m_temp;
    // Declared after the folders, so it is destroyed before them and never outlives the folder it
    // was given.
    Converter m_convert;
};

// Frames data as a RIFF chunk: id, little-endian size, data, pad. The id must be four characters,
// because the size is written at offset 4. "VORN" with the 13 bytes "second, other" gives 8 + 13 +
// 1 = 22 bytes and a size field of 13.
std::vector<unsigned char> ChunkBytes(const std::string& id, const std::string& data)
{
    std::vector<unsigned char> b(id.begin(), id.end());
    b.resize(8);
    PutLe32(&b[4], static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the size field, which was
    // written from the data alone.
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

// A RIFF/WAVE file of the given chunks; riffExtra is added to its size.
std::vector<unsigned char> WaveOf(const std::vector<std::vector<unsigned char>>& chunks, long riffExtra = 0)
{
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    // The RIFF size leaves out its own 8-byte header. A nonzero riffExtra makes the header
    // disagree with the real length without touching the chunks.
    PutLe32(&b[4], static_cast<uint32_t>(b.size() - 8 + riffExtra));
    return b;
}

std::vector<unsigned char> PcmFormat()
{
    std::string fmt(18, '\0');
    // Zeroed first, so the extra-size field at the end of the 18 bytes stays 0, as plain PCM
    // needs.
    WAVEFORMATEX f{};
    f.wFormatTag = 1;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    // Must agree with the other fields: 8000 samples of 2 bytes (one channel of 16 bits) make
    // 16000 bytes a second.
    f.nAvgBytesPerSec = 16000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    std::memcpy(fmt.data(), &f, 18);
    return ChunkBytes("fmt ", fmt);
}

} // namespace

TEST_F(WaveWrapTest, wrapsRawMuLawThatSoxReads)
{
    std::string raw = m_folder / "audio.raw";
    std::vector<unsigned char> bytes(8000 * 3 + 1); // more than one block, odd
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 37) & 0xFF);
    WriteBytes(raw, bytes);
    std::string wave = m_folder / "audio.wav";
    _ZAV_FORMATDETAILSSEARCH search = Search(WAVE_FORMAT_MULAW, 8000, 8000, 8);
    ASSERT_EQ(m_convert.WrapAudioFile(raw.c_str(), wave.c_str(), &search), 0)
        << m_convert.GetLastErrorString().GetString();
    auto chunks = Chunks(wave);
    ASSERT_NE(Find(chunks, "data"), nullptr);
    EXPECT_EQ(Find(chunks, "data")->data, bytes);
    // The sample count in the fact chunk is expected to be 0 even with audio present; sox still
    // finds 24001 samples, one for each mu-law byte.
    EXPECT_EQ(Le32(Find(chunks, "fact")->data.data()), 0u);
    EXPECT_EQ(Shell("soxi -t '" + wave + "'"), "wav\n");
    EXPECT_EQ(Shell("soxi -s '" + wave + "'"), "24001\n");
    EXPECT_EQ(m_convert.VerifyWrapedAudioFile(raw.c_str(), wave.c_str()), 0);
    // An odd data chunk with its pad byte is valid RIFF; sndfile-info only
    // remarks on it.  Anything else it reports is a fault.
    EXPECT_EQ(Shell("sndfile-info '" + wave + "' | grep -v 'even number' | grep -ci 'should\\|error\\|bad'"), "0\n");
}

TEST_F(WaveWrapTest, wrapsAnEmptyRawFile)
{
    std::string raw = m_folder / "empty.raw";
    WriteBytes(raw, {});
    std::string wave = m_folder / "empty.wav";
    _ZAV_FORMATDETAILSSEARCH search = Search(WAVE_FORMAT_PCM, 16000, 8000, 16);
    ASSERT_EQ(m_convert.WrapAudioFile(raw.c_str(), wave.c_str(), &search), 0);
    auto chunks = Chunks(wave);
    // Checked before indexing. Even an empty PCM file gets a chunk with a zero count between the
    // format and the empty data chunk.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_TRUE(chunks[2].data.empty());
    EXPECT_EQ(Le32(chunks[1].data.data()), 0u);
    EXPECT_EQ(m_convert.VerifyWrapedAudioFile(raw.c_str(), wave.c_str()), 0);
}

TEST_F(WaveWrapTest, verifyFindsChangedAndLongerRawFiles)
{
    std::string raw = m_folder / "a.raw";
    std::vector<unsigned char> bytes(70000, 0x55);
    WriteBytes(raw, bytes);
    std::string wave = m_folder / "a.wav";
    _ZAV_FORMATDETAILSSEARCH search = Search(WAVE_FORMAT_ALAW, 8000, 8000, 8);
    ASSERT_EQ(m_convert.WrapAudioFile(raw.c_str(), wave.c_str(), &search), 0);
    ASSERT_EQ(m_convert.VerifyWrapedAudioFile(raw.c_str(), wave.c_str()), 0);

    // Offset 65600 lies past the first 65536 bytes, so a comparison that stopped after 64 KB would
    // miss this change.
    bytes[65600] = 0x56;
    WriteBytes(raw, bytes);
    EXPECT_EQ(m_convert.VerifyWrapedAudioFile(raw.c_str(), wave.c_str()), -490);
    EXPECT_EQ(m_convert.GetLastErrorString().Find("Comparison of file <"), 0);

    // Put back so that the extra byte is the one difference left. Both faults return -490, and the
    // message text tells them apart.
    bytes[65600] = 0x55;
    bytes.push_back(1);
    WriteBytes(raw, bytes);
    EXPECT_EQ(m_convert.VerifyWrapedAudioFile(raw.c_str(), wave.c_str()), -490);
    EXPECT_EQ(m_convert.GetLastErrorString().Find("Size mismatch.  AudioFile <"), 0);
    EXPECT_NE(m_convert.GetLastErrorString().Find("is <70001> bytes."), -1);

    EXPECT_EQ(m_convert.WrapAudioFile((m_folder / "none.raw").c_str(), (m_folder / "b.wav").c_str(), &search), -443);
}

// A third chunk that claims more than the RIFF chunk holds: the check
// names it; recovery keeps the first two, each with its own bytes.
TEST_F(WaveWrapTest, recoveryKeepsTheSoundChunksBeforeTheDamage)
{
    std::string path = m_folder / "broken.wav";
    std::vector<unsigned char> third = ChunkBytes("LIST", "abcdefgh");
    // The chunk holds 8 bytes but claims 5000, far beyond the 98 bytes of the whole file. The
    // format chunk behind it is lost too, since a chunk's start is found from the size of the one
    // before.
    PutLe32(&third[4], 5000);
    WriteBytes(path, WaveOf({ChunkBytes("VORN", "first job text"), ChunkBytes("VORN", "second, other"),
                             third, PcmFormat()}));
    EXPECT_EQ(m_convert.VerifyFile(path.c_str()), -472);
    EXPECT_EQ(m_convert.GetLastErrorString().Find("Invalid Chunk Header <LIST, "), 0);

    EXPECT_EQ(m_convert.RecoverFile(path.c_str()), 0) << m_convert.GetLastErrorString().GetString();
    auto chunks = Chunks(path);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(std::string(chunks[0].data.begin(), chunks[0].data.end()), "first job text");
    EXPECT_EQ(std::string(chunks[1].data.begin(), chunks[1].data.end()), "second, other");
    EXPECT_EQ(m_convert.VerifyFile(path.c_str()), 0);
    // Recovery must rewrite the RIFF size as well as cut the file. With the pad byte kept, 12 + 22
    // + 22 = 56 bytes go with a size field of 48.
    EXPECT_EQ(Le32(&ReadBytes(path)[4]) + 8, ReadBytes(path).size());
    EXPECT_TRUE(m_temp.Files().empty());
    EXPECT_EQ(m_folder.Files("ZAVWave").size(), 0u);
}

TEST_F(WaveWrapTest, riffLargerThanTheFileIsNotAChunkFault)
{
    std::string path = m_folder / "long.wav";
    // The file has 50 bytes and its header claims 1042 after the first 8, yet both chunks fit, so
    // the check passes.
    WriteBytes(path, WaveOf({PcmFormat(), ChunkBytes("data", "1234")}, 1000));
    EXPECT_EQ(m_convert.VerifyFile(path.c_str()), 0);
}

TEST_F(WaveWrapTest, recoveryOfAFileThatIsNotWaveChangesNothing)
{
    std::string path = m_folder / "text.wav";
    // These 15 bytes would be enough for a 12-byte RIFF header, so the file is not merely too
    // short.
    std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'};
    WriteBytes(path, text);
    EXPECT_EQ(m_convert.RecoverFile(path.c_str()), -458);
    EXPECT_EQ(ReadBytes(path), text);
    EXPECT_TRUE(m_temp.Files().empty());
    EXPECT_EQ(m_convert.VerifyFile((m_folder / "missing.wav").c_str()), -443);
}

// The chunk object converts a job's file: the job-data and note chunks
// follow the new audio unchanged.
TEST_F(WaveWrapTest, jobChunksSurviveAConversion)
{
    TempRegistryFolder registry;
    ASSERT_TRUE(registry.Create("zav-wavewrap-registry-"));
    ::setenv("APPDATA", m_folder.Path().c_str(), 1);
    // A static setting that outlasts this test's objects, which is why the last line sets it
    // again.
    CZAVWaveConvert::SetConversionPauseOverride(0);
    std::string pcm = MakeSpeechLike(m_folder, "tone.wav", 1.5);
    auto sox = Chunks(pcm);
    std::vector<unsigned char> data = ChunkBytes("data", std::string(Find(sox, "data")->data.begin(),
                                                                    Find(sox, "data")->data.end()));
    const std::string vorn = "JobNumber=1234\r\nDictator=Someone\r\n";
    std::string path = m_folder / "job.wav";
    // There is no fact chunk here, so four chunks go in and at least five must come out, with fact
    // in second place.
    WriteBytes(path, WaveOf({PcmFormat(), data, ChunkBytes("VORN", vorn), ChunkBytes("NOTE", "a note")}));

    CZAVWaveObject wave;
    // GSM 6.10 packs 320 samples into 65 bytes; 8000 samples a second are 25 such blocks, or 1625
    // bytes.
    _ZAV_FORMATDETAILSSEARCH search = Search(WAVE_FORMAT_GSM610, 1625, 8000, 0);
    ASSERT_EQ(wave.ConvertFile(path.c_str(), &search), 0) << wave.GetLastErrorString().GetString();
    auto chunks = Chunks(path);
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].id, "fmt ");
    EXPECT_EQ(chunks[1].id, "fact");
    EXPECT_EQ(chunks[2].id, "data");
    ASSERT_NE(Find(chunks, "VORN"), nullptr);
    EXPECT_EQ(std::string(Find(chunks, "VORN")->data.begin(), Find(chunks, "VORN")->data.end()), vorn);
    ASSERT_NE(Find(chunks, "NOTE"), nullptr);
    EXPECT_EQ(FormatOf(path).wFormatTag, WAVE_FORMAT_GSM610);
    // The length may grow to a whole GSM block: 12000 samples are 37.5 blocks, and 38 blocks last
    // 1.52 seconds, within the tolerance.
    EXPECT_NEAR(std::atof(Shell("soxi -D '" + path + "'").c_str()), 1.5, 0.05);
    CZAVWaveConvert::SetConversionPauseOverride(-1);
}

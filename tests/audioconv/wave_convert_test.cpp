// Conversion of wave files, checked against sox and ffmpeg: the formats of
// the recording methods, bit-exact codecs, the rate step by its
// signal-to-noise ratio, the failure paths and what survives them.
#include "audio_test_support.h"

#include "common/vocab.h"
#include "codec/codec_builtin.h"

#include <cmath>

using namespace audiotest;

namespace {

class WaveConvertTest : public ::testing::Test {
protected:
    void SetUp() override { CZAVWaveConvert::SetConversionPauseOverride(0); }
    void TearDown() override { CZAVWaveConvert::SetConversionPauseOverride(-1); }

    long Convert(const std::string& path, _ZAV_FORMATDETAILSSEARCH search)
    {
        return m_convert.ConvertWaveFile(path.c_str(), &search, m_temp.Path().c_str(), 1);
    }
    std::string Copy(const std::string& from, const std::string& name)
    {
        std::string to = m_temp / name;
        WriteBytes(to, ReadBytes(from));
        return to;
    }
    std::vector<std::string> LeftOvers() const { return m_temp.Files("ZAVWave"); }

    TempFolder m_folder;
    TempFolder m_temp;
    Converter m_convert;
};

std::vector<unsigned char> DataOf(const std::string& path)
{
    auto chunks = Chunks(path);
    const Chunk* d = Find(chunks, "data");
    return d ? d->data : std::vector<unsigned char>();
}

std::vector<int16_t> Samples(const std::vector<unsigned char>& bytes)
{
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

std::string Probe(const std::string& path, const std::string& entry)
{
    std::string out = Shell("ffprobe -v error -show_entries stream=" + entry +
                          " -of default=nw=1:nk=1 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

// Every recording method that has a driver: the converted file has the
// method's tag, rate and channels, and lasts as long as the source.
TEST_F(WaveConvertTest, convertsToEveryRecordingMethodWithADriver)
{
    std::string source = MakeSpeechLike(m_folder, "source.wav", 2.0);
    int converted = 0;
    for (int method = 0; method < 22; ++method) {
        const _AlgData* row = GetVoiceAlgorithmData(method);
        ASSERT_NE(row, nullptr);
        bool driven = row->formatTag == WAVE_FORMAT_PCM || row->formatTag == WAVE_FORMAT_ALAW ||
                      row->formatTag == WAVE_FORMAT_MULAW || row->formatTag == WAVE_FORMAT_OKI_ADPCM ||
                      row->formatTag == WAVE_FORMAT_GSM610;
        std::string path = Copy(source, "method" + std::to_string(method) + ".wav");
        long status = Convert(path, Search(row->formatTag, row->avgBytesPerSec, row->samplesPerSec,
                                           row->bitsPerSample, row->channels));
        if (!driven || row->samplesPerSec == 0) {
            EXPECT_EQ(status, -457) << "method " << method;
            EXPECT_EQ(ReadBytes(path), ReadBytes(source)) << "method " << method;
            continue;
        }
        ASSERT_EQ(status, 0) << "method " << method << ": " << m_convert.GetLastErrorString().GetString();
        ++converted;
        char expected[96];
        std::snprintf(expected, sizeof expected, "0x%04x\n%u\n1\n", row->formatTag, row->samplesPerSec);
        std::string probed = Probe(path, "codec_tag,sample_rate,channels,duration");
        EXPECT_EQ(probed.substr(0, std::strlen(expected)), expected) << "method " << method;
        double duration = std::atof(probed.substr(std::strlen(expected)).c_str());
        EXPECT_NEAR(duration, 2.0, 0.05) << "method " << method;
        if (row->formatTag != WAVE_FORMAT_OKI_ADPCM) {
            // sox reads the same (it refuses OKI inside a wave file).
            std::string soxi = Shell("soxi -D '" + path + "'");
            EXPECT_NEAR(std::atof(soxi.c_str()), 2.0, 0.05) << "method " << method;
        }
        auto chunks = Chunks(path);
        if (method == 18) {
            // Already the wanted format: left as sox wrote it.
            EXPECT_EQ(ReadBytes(path), ReadBytes(source));
            continue;
        }
        ASSERT_GE(chunks.size(), 3u) << "method " << method;
        EXPECT_EQ(chunks[0].id, "fmt ");
        EXPECT_EQ(chunks[1].id, "fact");
        EXPECT_EQ(Le32(chunks[1].data.data()), 0u);
        EXPECT_EQ(chunks[2].id, "data");
    }
    EXPECT_EQ(converted, 15);
    EXPECT_TRUE(LeftOvers().empty());
}

// a-law, mu-law and GSM give the bytes sox gives for the same samples; the
// source lasts several conversion blocks, so a codec whose state were
// reset at each block, or a cut tail, would differ.
TEST_F(WaveConvertTest, companderAndGsmBytesEqualSox)
{
    std::string source = MakeSpeechLike(m_folder, "source.wav", 3.3);
    struct Case {
        const char* encoding;
        _ZAV_FORMATDETAILSSEARCH search;
    } cases[] = {
        {"a-law", Search(WAVE_FORMAT_ALAW, 8000, 8000, 8)},
        {"u-law", Search(WAVE_FORMAT_MULAW, 8000, 8000, 8)},
        {"gsm-full-rate", Search(WAVE_FORMAT_GSM610, 1625, 8000, 0)},
    };
    for (const Case& c : cases) {
        std::string ours = Copy(source, std::string("ours-") + c.encoding + ".wav");
        ASSERT_EQ(Convert(ours, c.search), 0) << c.encoding << m_convert.GetLastErrorString().GetString();
        std::string theirs = m_folder / (std::string("sox-") + c.encoding + ".wav");
        int rc = 0;
        Shell("sox -D '" + source + "' -e " + c.encoding + " '" + theirs + "'", &rc);
        ASSERT_EQ(rc, 0);
        std::vector<unsigned char> a = DataOf(ours);
        std::vector<unsigned char> b = DataOf(theirs);
        // sox counts the pad byte of an odd GSM data chunk as data.
        if (b.size() == a.size() + 1 && (a.size() & 1) && b.back() == 0)
            b.pop_back();
        EXPECT_EQ(a.size(), b.size()) << c.encoding;
        EXPECT_TRUE(a == b) << c.encoding;
    }
}

// Every 16-bit value through our compander equals sox's; every code back.
TEST(G711Codec, everySampleAndCodeEqualsSox)
{
    TempFolder folder;
    std::vector<unsigned char> all(65536 * 2);
    for (int v = 0; v < 65536; ++v) {
        all[2 * v] = static_cast<unsigned char>(v & 0xFF);
        all[2 * v + 1] = static_cast<unsigned char>(v >> 8);
    }
    WriteBytes(folder / "all.raw", all);
    std::vector<unsigned char> codes(256);
    for (int c = 0; c < 256; ++c)
        codes[c] = static_cast<unsigned char>(c);
    WriteBytes(folder / "codes.raw", codes);
    for (bool alaw : {true, false}) {
        const char* enc = alaw ? "a-law" : "u-law";
        std::string encoded = Shell("sox -D -t raw -r 8000 -c 1 -b 16 -e signed-integer '" +
                                  folder / "all.raw" + "' -t raw -e " + enc + " -");
        ASSERT_EQ(encoded.size(), 65536u);
        int wrong = 0;
        for (int v = 0; v < 65536; ++v) {
            int16_t sample = static_cast<int16_t>(static_cast<uint16_t>(v));
            uint8_t ours = alaw ? LinearToALaw(sample) : LinearToMuLaw(sample);
            wrong += ours != static_cast<uint8_t>(encoded[static_cast<size_t>(v)]);
        }
        EXPECT_EQ(wrong, 0) << enc;
        std::string decoded = Shell(std::string("sox -D -t raw -r 8000 -c 1 -e ") + enc + " '" +
                                  folder / "codes.raw" + "' -t raw -b 16 -e signed-integer -");
        ASSERT_EQ(decoded.size(), 512u);
        for (int c = 0; c < 256; ++c) {
            int16_t theirs = static_cast<int16_t>(static_cast<uint8_t>(decoded[2 * c]) |
                                                  (static_cast<uint8_t>(decoded[2 * c + 1]) << 8));
            EXPECT_EQ(alaw ? ALawToLinear(static_cast<uint8_t>(c)) : MuLawToLinear(static_cast<uint8_t>(c)),
                      theirs)
                << enc << " code " << c;
        }
    }
}

// OKI ADPCM: ffmpeg's decoder reads our file to the samples our own decoder
// gives, and sox's raw "vox" decoder agrees.
TEST_F(WaveConvertTest, okiFileDecodesBitExactWithFfmpeg)
{
    std::string source = MakeSpeechLike(m_folder, "source.wav", 2.5);
    std::string oki = Copy(source, "oki.wav");
    ASSERT_EQ(Convert(oki, Search(WAVE_FORMAT_OKI_ADPCM, 4096, 8000, 4)), 0)
        << m_convert.GetLastErrorString().GetString();
    std::string ffmpeg = Shell("ffmpeg -nostdin -v error -i '" + oki + "' -f s16le -");
    WriteBytes(m_folder / "oki.vox", DataOf(oki));
    std::string sox = Shell("sox -D -t vox -r 8000 '" + m_folder / "oki.vox" + "' -t s16 -");
    std::string back = Copy(oki, "back.wav");
    ASSERT_EQ(Convert(back, Search(WAVE_FORMAT_PCM, 16000, 8000, 16)), 0)
        << m_convert.GetLastErrorString().GetString();
    std::vector<unsigned char> ours = DataOf(back);
    ASSERT_EQ(ours.size(), 2u * 2 * DataOf(oki).size());
    EXPECT_EQ(ffmpeg.size(), ours.size());
    EXPECT_EQ(sox.size(), ours.size());
    EXPECT_TRUE(ours == Bytes(ffmpeg));
    EXPECT_TRUE(ours == Bytes(sox));
    // And the coding follows the signal: the decoded audio is near the source.
    std::vector<int16_t> a = Samples(DataOf(source));
    std::vector<int16_t> b = Samples(ours);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        signal += double(a[i]) * a[i];
        noise += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 15.0);
}

// The rate step against sox's rate effect: the same length within a few
// samples and a signal-to-noise ratio of the difference above 40 dB.
TEST_F(WaveConvertTest, rateStepMatchesSoxRate)
{
    std::string source = MakeSpeechLike(m_folder, "source.wav", 3.0);
    for (uint32_t rate : {11025u, 6000u}) {
        std::string ours = Copy(source, "ours" + std::to_string(rate) + ".wav");
        ASSERT_EQ(Convert(ours, Search(WAVE_FORMAT_PCM, rate * 2, rate, 16)), 0)
            << m_convert.GetLastErrorString().GetString();
        std::string theirs = m_folder / ("sox" + std::to_string(rate) + ".wav");
        Shell("sox -D '" + source + "' '" + theirs + "' rate " + std::to_string(rate));
        EXPECT_EQ(FormatOf(ours).nSamplesPerSec, rate);
        std::vector<int16_t> a = Samples(DataOf(ours));
        std::vector<int16_t> b = Samples(DataOf(theirs));
        ASSERT_FALSE(b.empty());
        EXPECT_NEAR(static_cast<double>(a.size()), static_cast<double>(b.size()), 4.0) << rate;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            signal += double(b[i]) * b[i];
            noise += double(a[i] - b[i]) * (a[i] - b[i]);
        }
        EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 40.0) << rate;
    }
}

// Stereo 16-bit PCM to another rate: the rate step writes mono at the new
// rate, and no encoding step follows.
TEST_F(WaveConvertTest, stereoPcmToAnotherRateBecomesMono)
{
    std::string path = MakeSpeechLike(m_folder, "stereo.wav", 1.5, 8000, 2);
    ASSERT_EQ(Convert(path, Search(WAVE_FORMAT_PCM, 44100, 11025, 16, 2)), 0)
        << m_convert.GetLastErrorString().GetString();
    EXPECT_EQ(Probe(path, "channels"), "1");
    EXPECT_EQ(Probe(path, "sample_rate"), "11025");
    EXPECT_NEAR(std::atof(Shell("soxi -D '" + path + "'").c_str()), 1.5, 0.01);
}

// A file that already has the wanted format stays as it is.
TEST_F(WaveConvertTest, fileInTheWantedFormatIsLeftAlone)
{
    std::string path = MakeSpeechLike(m_folder, "pcm.wav", 1.0);
    std::vector<unsigned char> before = ReadBytes(path);
    EXPECT_EQ(Convert(path, Search(WAVE_FORMAT_PCM, 16000, 8000, 16)), 0);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(WaveConvertTest, formatWithoutDriverIsRefusedAndFileUnchanged)
{
    std::string path = MakeSpeechLike(m_folder, "pcm.wav", 1.0);
    std::vector<unsigned char> before = ReadBytes(path);
    EXPECT_EQ(Convert(path, Search(WAVE_FORMAT_DSPGROUP_TRUESPEECH, 1024, 8000, 1)), -457);
    EXPECT_EQ(m_convert.GetLastErrorString().Find("Could not find supported codec <CZAVWaveConvert::ConvertWaveFile, "), 0);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(WaveConvertTest, fileThatIsNotWaveIsRefused)
{
    std::string path = m_folder / "text.wav";
    WriteBytes(path, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    EXPECT_EQ(Convert(path, Search(WAVE_FORMAT_MULAW, 8000, 8000, 8)), -450);
    EXPECT_EQ(Convert(m_folder / "missing.wav", Search(WAVE_FORMAT_MULAW, 8000, 8000, 8)), -451);
    EXPECT_TRUE(LeftOvers().empty());
}

// A compressed file to 16-bit PCM at its own rate: decoded, and the result
// equals sox's decoding of the same file.
TEST_F(WaveConvertTest, compressedFileDecodesToPcm)
{
    std::string source = MakeSpeechLike(m_folder, "source.wav", 1.2);
    std::string gsm = m_folder / "gsm.wav";
    Shell("sox -D '" + source + "' -e gsm-full-rate '" + gsm + "'");
    std::string ours = Copy(gsm, "decoded.wav");
    ASSERT_EQ(Convert(ours, Search(WAVE_FORMAT_PCM, 16000, 8000, 16)), 0)
        << m_convert.GetLastErrorString().GetString();
    std::string theirs = Shell("sox -D '" + gsm + "' -t s16 -");
    std::vector<unsigned char> a = DataOf(ours);
    EXPECT_TRUE(a == Bytes(theirs));
}

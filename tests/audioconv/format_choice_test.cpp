// The codec search and the choice among candidates, with a driver of the
// test's own: several formats of one tag that differ only in their average
// bytes per second, a driver with one format, and a driver whose encoder
// fails half way.  Also file creation, the enumerations and their maps.
#include "audio_test_support.h"

#include "codec/audio_driver.h"

#include <atomic>
#include <thread>

using namespace audiotest;

namespace {

// Registers a driver with three tags of its own for the length of each test, then runs searches,
// conversions and file creation through one conversion object. The formats of the first tag are
// alike in channels, rate and bits, so the average bytes per second has to decide between them.
// Source files and the converter's temporary files have separate folders, which lets a test check
// that nothing stays behind in the second. The driver registration and the pause override reach
// beyond the fixture, so TearDown undoes both.
constexpr WORD kChoiceTag = 0x7F01;
constexpr WORD kSingleTag = 0x7F02;
constexpr WORD kFailingTag = 0x7F03;

// Writes 8-bit PCM bytes under its own tags; the failing tag gives up
// after the first block.
class TestDriver : public AudioCodecDriver {
public:
    void Describe(ACMDRIVERDETAILSA& d) const override { std::strcpy(d.szShortName, "TestCodec"); }
    std::vector<AudioTagOffer> Tags() const override
    {
        // The third number of each entry equals the count of formats that Formats gives for the
        // tag; keep the two in step.
        return {{kChoiceTag, 18, 3, "Choice"}, {kSingleTag, 18, 1, "Single"}, {kFailingTag, 18, 1, "Failing"}};
    }
    void Formats(WORD tag, const WAVEFORMATEX*, DWORD, std::vector<AudioFormatOffer>& out) const override
    {
        // The order matters: the enumeration test expects indexes 0, 1 and 2 to have averages
        // 1000, 2000 and 3000.
        if (tag == kChoiceTag)
            for (DWORD avg : {1000u, 2000u, 3000u})
                out.push_back(MakeAudioFormatOffer(tag, 1, 8000, 8, 1, avg));
        if (tag == kSingleTag || tag == kFailingTag)
            out.push_back(MakeAudioFormatOffer(tag, 1, 8000, 8, 1, 1000));
    }
    // Without a decoder these tags can serve as the target of a conversion but not as its source.
    std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX&) const override { return nullptr; }
    std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& f) const override
    {
        if (f.wFormatTag != kChoiceTag && f.wFormatTag != kSingleTag && f.wFormatTag != kFailingTag)
            return nullptr;
        struct Encoder : AudioEncoder {
            bool failing;
            int calls = 0;
            explicit Encoder(bool fail) : failing(fail) {}
            long Encode(const int16_t* s, size_t frames, bool, std::vector<unsigned char>& out) override
            {
                // The first call counts to 1 and encodes; the second counts to 2 and fails, when
                // output has already been produced. Encoders that do not fail never reach the
                // count.
                if (failing && ++calls > 1)
                    return -1;
                // The high byte of the sample, moved from signed to unsigned: -32768 gives 0, 0
                // gives 128 and 32767 gives 255. Each frame makes one byte.
                for (size_t i = 0; i < frames; ++i)
                    out.push_back(static_cast<unsigned char>((s[i] >> 8) + 128));
                return 0;
            }
        };
        return std::make_unique<Encoder>(f.wFormatTag == kFailingTag);
    }
};

class FormatChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CZAVWaveConvert::SetConversionPauseOverride(0);
        m_id = RegisterAudioDriver(std::make_shared<TestDriver>());
        m_convert.SetFolder(m_temp.Path());
    }
    void TearDown() override
    {
        UnregisterAudioDriver(m_id);
        CZAVWaveConvert::SetConversionPauseOverride(-1);
    }
    // The search is taken by value, so anything written through the pointer stays out of the
    // caller's copy.
    long Convert(const std::string& path, _ZAV_FORMATDETAILSSEARCH search)
    {
        return m_convert.ConvertWaveFile(path.c_str(), &search, m_temp.Path().c_str(), 1);
    }

    int m_id = 0;
    // Members are destroyed in reverse order, so the converter goes before the folders it works
    // in.
    TempFolder m_folder;
    TempFolder m_temp;
    Converter m_convert;
};

} // namespace

TEST_F(FormatChoiceTest, severalCandidatesChooseTheWantedAverageBytes)
{
    for (uint32_t avg : {1000u, 2000u, 3000u}) {
        std::string path = MakeSpeechLike(m_folder, "c" + std::to_string(avg) + ".wav", 2.2);
        ASSERT_EQ(Convert(path, Search(kChoiceTag, avg, 8000, 8)), 0) << m_convert.GetLastErrorString().GetString();
        WAVEFORMATEX f = FormatOf(path);
        EXPECT_EQ(f.wFormatTag, kChoiceTag);
        EXPECT_EQ(f.nAvgBytesPerSec, avg);
        auto chunks = Chunks(path);
        ASSERT_NE(Find(chunks, "data"), nullptr);
        // 2.2 seconds at 8000 frames per second, one byte each. The average only labels the format
        // and does not change the amount of data.
        EXPECT_EQ(Find(chunks, "data")->data.size(), 17600u);
    }
}

TEST_F(FormatChoiceTest, severalCandidatesWithoutTheWantedAverageBytesAreRefused)
{
    std::string path = MakeSpeechLike(m_folder, "c.wav", 1.0);
    std::vector<unsigned char> before = ReadBytes(path);
    // 2500 lies between the offers of 2000 and 3000, and no nearest one is taken. The message
    // names the wanted average as its FormatIndex.
    EXPECT_EQ(Convert(path, Search(kChoiceTag, 2500, 8000, 8)), -457);
    EXPECT_EQ(m_convert.GetLastErrorString().Find(
                  "Could not find supported codec (using FormatIndex <2500>) <CZAVWaveConvert::ConvertWaveFile, "),
              0);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(m_temp.Files("ZAVWave").empty());
}

TEST_F(FormatChoiceTest, singleCandidateIsTakenWhateverItsAverageBytes)
{
    std::string path = MakeSpeechLike(m_folder, "s.wav", 1.0);
    // With one candidate the average is not compared: 9999 is asked for, and the file gets the
    // driver's 1000.
    ASSERT_EQ(Convert(path, Search(kSingleTag, 9999, 8000, 8)), 0);
    EXPECT_EQ(FormatOf(path).nAvgBytesPerSec, 1000u);
}

// A step that fails half way is reported; the file and the temporary
// folder are as they were.
TEST_F(FormatChoiceTest, failedStepLeavesFileAndNoTemporaryFiles)
{
    // The source is at 11025, so a rate step comes before the encoder, and three seconds are long
    // enough for the second Encode call that fails.
    std::string path = MakeSpeechLike(m_folder, "f.wav", 3.0, 11025);
    std::vector<unsigned char> before = ReadBytes(path);
    EXPECT_EQ(Convert(path, Search(kFailingTag, 1000, 8000, 8)), -455);
    EXPECT_EQ(m_convert.GetLastErrorString().Find("acmStreamConvert failed"), 0);
    EXPECT_EQ(ReadBytes(path), before);
    // No prefix here, so a file of any name left in the folder fails the test.
    EXPECT_TRUE(m_temp.Files().empty());
}

TEST_F(FormatChoiceTest, enumerationListsTheRegisteredDriverInOrder)
{
    CZAVACMFormatDetails* array = nullptr;
    int count = 0;
    WAVEFORMATEX want{};
    want.wFormatTag = kChoiceTag;
    // The flag limits the match to the tag; the fields left at zero are not compared.
    ASSERT_EQ(m_convert.GetFormatDetails(&array, count, &want, ACM_FORMATENUMF_WFORMATTAG), 0);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array[i].GetFormat()->nAvgBytesPerSec, 1000u * (i + 1));
        EXPECT_EQ(array[i].GetFormatIndex(), static_cast<DWORD>(i));
        EXPECT_EQ(array[i].GetDriverShortName(), CString("TestCodec"));
    }
    CZAVACMFormatDetails::FreeArray(array, count);

    CZAVACMFormatTagDetails* tags = nullptr;
    int tagCount = 0;
    ASSERT_EQ(m_convert.GetFormatTagDetails(&tags, tagCount, nullptr), 0);
    std::vector<DWORD> seen;
    for (int i = 0; i < tagCount; ++i)
        seen.push_back(tags[i].GetDetails().dwFormatTag);
    // The standard tags for PCM, a-law, mu-law, OKI ADPCM and GSM 6.10, then the test's own. Only
    // their presence is checked, not their order.
    for (DWORD tag : {1u, 6u, 7u, 0x17u, 0x31u, DWORD(kChoiceTag)})
        EXPECT_NE(std::find(seen.begin(), seen.end(), tag), seen.end()) << tag;
    EXPECT_STREQ(tags[tagCount - 1].GetDriverDetails()->szShortName, "TestCodec");
    // Tag and driver details are released with delete[], unlike the format details, which go
    // through FreeArray with their count.
    delete[] tags;

    void* drivers = nullptr;
    int driverCount = 0;
    ASSERT_EQ(m_convert.EnumerateDriverDetails(&drivers, driverCount), 0);
    // The array comes back as a void pointer and needs its real type both for indexing and for
    // delete[].
    auto* list = static_cast<CZAVACMDriverDetails*>(drivers);
    // Four built-in drivers and the test's own, which is last because it was registered without
    // asking for the front. A further built-in driver changes this count and the index 4 below.
    ASSERT_EQ(driverCount, 5);
    EXPECT_STREQ(list[0].GetDetails().szShortName, "PCM");
    EXPECT_STREQ(list[4].GetDetails().szShortName, "TestCodec");
    delete[] list;
    // None of the enumerations above may leave an entry behind in these maps.
    EXPECT_EQ(FormatDetailsInfoMap().EntryCount(), 0u);
    EXPECT_EQ(FormatTagDetailsInfoMap().EntryCount(), 0u);
    EXPECT_EQ(DriverDetailsInfoMap().EntryCount(), 0u);
}

TEST_F(FormatChoiceTest, searchWithoutMatchLeavesOutputsAlone)
{
    CZAVACMFormatDetails* array = nullptr;
    // A count no search would give, so finding it again shows that the output was not written.
    // Finding nothing is no error: the status is still 0.
    int count = -7;
    WAVEFORMATEX want{};
    want.wFormatTag = 0x22;
    want.nSamplesPerSec = 8000;
    want.nChannels = 1;
    want.wBitsPerSample = 1;
    EXPECT_EQ(m_convert.GetFormatDetails(&array, count, &want, ZAV_FORMAT_SEARCH_FLAGS), 0);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, -7);
}

// Two threads searching at once each get their own matches only.
TEST_F(FormatChoiceTest, threadsSearchingAtOnceGetTheirOwnResults)
{
    // Atomic because the three threads below count into it together.
    std::atomic<int> wrong{0};
    auto search = [&](WORD tag) {
        // Each thread has its own converter, so what they can disturb is state shared behind the
        // objects.
        Converter convert;
        for (int i = 0; i < 200; ++i) {
            CZAVACMFormatDetails* array = nullptr;
            int count = 0;
            WAVEFORMATEX want{};
            want.wFormatTag = tag;
            want.nSamplesPerSec = 8000;
            convert.GetFormatDetails(&array, count, &want,
                                     ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NSAMPLESPERSEC);
            // An empty result is as wrong as a foreign tag, since each of the three tags has a
            // driver.
            if (count == 0)
                ++wrong;
            for (int k = 0; k < count; ++k)
                if (array[k].GetFormat()->wFormatTag != tag)
                    ++wrong;
            CZAVACMFormatDetails::FreeArray(array, count);
        }
    };
    std::thread a(search, WAVE_FORMAT_MULAW);
    std::thread b(search, WAVE_FORMAT_GSM610);
    std::thread c(search, kChoiceTag);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

// 6000 samples per second: the formats of 8000 serve, the file says 6000.
TEST_F(FormatChoiceTest, createFileAtSixThousandUsesTheEightThousandFormats)
{
    // The averages are those of the 8000 formats times 6000/8000: mu-law goes from 8000 to 6000
    // and OKI from 4096 to 3072, not to the 3000 that 4 bits per sample would suggest.
    struct Case {
        WORD tag;
        WORD bits;
        DWORD avg;
    } cases[] = {{WAVE_FORMAT_MULAW, 8, 6000}, {WAVE_FORMAT_OKI_ADPCM, 4, 3072}};
    for (const Case& c : cases) {
        std::string path = m_folder / ("six" + std::to_string(c.tag) + ".wav");
        _ZAV_FORMATDETAILSSEARCH search = Search(c.tag, 6000, 6000, c.bits);
        MMCKINFO data{};
        ASSERT_EQ(m_convert.CreateFile2(path.c_str(), &search, &data), 0);
        EXPECT_EQ(search.nSamplesPerSec, 6000u);
        // The chosen format is written back into the search: OKI was asked for with 6000 and
        // returns with 3072.
        EXPECT_EQ(search.nAvgBytesPerSec, c.avg);
        WAVEFORMATEX f = FormatOf(path);
        EXPECT_EQ(f.nSamplesPerSec, 6000u);
        EXPECT_EQ(f.nAvgBytesPerSec, c.avg);
        EXPECT_EQ(data.ckid, mmioStringToFOURCC("data", 0));
        EXPECT_EQ(data.cksize, 0u);
        auto chunks = Chunks(path);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[2].id, "data");
        // The data chunk is still empty, so its offset is the end of the file, where the first
        // sample will go.
        EXPECT_EQ(static_cast<int64_t>(data.dwDataOffset), static_cast<int64_t>(ReadBytes(path).size()));
    }
}

TEST_F(FormatChoiceTest, createFileInAFolderThatIsNotThereIsReported)
{
    _ZAV_FORMATDETAILSSEARCH search = Search(WAVE_FORMAT_PCM, 16000, 8000, 16);
    EXPECT_EQ(m_convert.CreateFile2((m_folder / "no/such/folder.wav").c_str(), &search), -451);
    // The format above has a driver and fails on the path; this one has a good path but no driver,
    // and must not leave a file behind.
    _ZAV_FORMATDETAILSSEARCH none = Search(0x22, 1024, 8000, 1);
    EXPECT_EQ(m_convert.CreateFile2((m_folder / "x.wav").c_str(), &none), -457);
    EXPECT_TRUE(m_folder.Files("x.wav").empty());
}

// The codec layer itself: the largest format size, drivers registered in
// front of the built-in ones, and a stream whose output is handed out in
// pieces when the caller's buffer is small: nothing is lost and the result
// equals one conversion in one call.
#include "audio_test_support.h"

#include "codec/audio_driver.h"

#include <cmath>

namespace {

// Pushes a generated sine through an ACM stream in chosen block and buffer sizes and compares the
// bytes that come out. Convert takes the stream through its whole life in the order the calls
// need: open, prepare the header, convert, drain, unprepare, close. The other tests look at the
// format size metric, at a refused open and at the order in which drivers are found. Registered
// drivers outlive the object that names them, so the test that adds one removes it by its id.
std::vector<unsigned char> Tone(size_t frames)
{
    std::vector<unsigned char> b(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(8000 * std::sin(0.3 * static_cast<double>(i)));
        // Low byte first, as wave data has it: frame 1 is 2364, or 0x093C, and is stored as 3C 09.
        b[2 * i] = static_cast<unsigned char>(v & 0xFF);
        b[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    }
    return b;
}

WAVEFORMATEX Pcm(DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    // One channel of 16 bits makes 2 bytes per frame, so 8000 frames per second give an average of
    // 16000 bytes.
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = rate * 2;
    f.wBitsPerSample = 16;
    return f;
}

// Converts in blocks of `block` source bytes into a destination buffer of
// `room` bytes, ending the stream with the last block, then drains it.
std::vector<unsigned char> Convert(const WAVEFORMATEX& from, const WAVEFORMATEX& to,
                                   std::vector<unsigned char> input, size_t block, DWORD room)
{
    std::vector<unsigned char> result;
    HACMSTREAM stream = nullptr;
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &from, &to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME), 0u);
    // The EXPECT above does not leave the function, and ASSERT cannot be used where a value is
    // returned, so a failed open ends here.
    if (!stream)
        return result;
    // The header keeps raw pointers to both buffers, so they must not be resized before it is
    // unprepared.
    std::vector<BYTE> src(block);
    std::vector<BYTE> dst(room);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = src.data();
    h.cbSrcLength = static_cast<DWORD>(block);
    h.pbDst = dst.data();
    h.cbDstLength = room;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &h, 0), 0u);
    size_t at = 0;
    while (at < input.size()) {
        size_t n = std::min(block, input.size() - at);
        std::memcpy(src.data(), input.data() + at, n);
        h.cbSrcLength = static_cast<DWORD>(n);
        bool last = at + n >= input.size();
        EXPECT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0)), 0u);
        result.insert(result.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        // Advances by what the stream took, not by what was offered; source left over from a full
        // destination is offered again.
        at += h.cbSrcLengthUsed;
        // Without progress the loop would never end.
        if (h.cbSrcLengthUsed == 0)
            break;
    }
    // Output that did not fit is still held by the stream. Calls without source hand it out until
    // one returns nothing.
    for (;;) {
        h.cbSrcLength = 0;
        EXPECT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_END), 0u);
        if (h.cbDstLengthUsed == 0)
            break;
        result.insert(result.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
    }
    // ACM wants the header unprepared with the same source length it was prepared with, and the
    // drain set it to 0.
    h.cbSrcLength = static_cast<DWORD>(block);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), 0u);
    EXPECT_EQ(acmStreamClose(stream, 0), 0u);
    return result;
}

} // namespace

TEST(AcmLayer, largestFormatIsGsmWithItsSamplesPerBlock)
{
    DWORD largest = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &largest), 0u);
    // The 18 bytes of WAVEFORMATEX and the 2 bytes of samples per block that GSM adds.
    EXPECT_EQ(largest, 20u);
}

TEST(AcmLayer, smallOutputBufferLosesNothingAcrossBlocks)
{
    // 16123 frames are 32246 bytes, which is no multiple of the 1000-byte block, so the input ends
    // in a short one.
    std::vector<unsigned char> input = Tone(8000 * 2 + 123);
    struct Case {
        WAVEFORMATEX to;
    } cases[] = {{Pcm(11025)}, {Pcm(6000)}};
    for (const Case& c : cases) {
        std::vector<unsigned char> whole = Convert(Pcm(8000), c.to, input, input.size(), 1 << 20);
        // 97 is odd, so the buffer cannot hold a whole number of 16-bit samples.
        std::vector<unsigned char> pieces = Convert(Pcm(8000), c.to, input, 1000, 97);
        EXPECT_EQ(pieces, whole) << c.to.nSamplesPerSec;
        // In frames: 22219.5 at 11025 and 12092.25 at 6000. The size is halved below to compare
        // frames with frames.
        double expected = (8000 * 2 + 123) * double(c.to.nSamplesPerSec) / 8000;
        EXPECT_NEAR(whole.size() / 2.0, expected, 2.0) << c.to.nSamplesPerSec;
    }
}

TEST(AcmLayer, formatWithoutDriverCannotBeStreamed)
{
    WAVEFORMATEX speech{};
    speech.wFormatTag = WAVE_FORMAT_DSPGROUP_TRUESPEECH;
    speech.nChannels = 1;
    speech.nSamplesPerSec = 8000;
    HACMSTREAM stream = nullptr;
    WAVEFORMATEX pcm = Pcm(8000);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &speech, &pcm, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(stream, nullptr);
}

// A driver registered in front answers the search before the built-in ones.
TEST(AcmLayer, driverRegisteredFirstIsEnumeratedFirst)
{
    class Front : public AudioCodecDriver {
    public:
        void Describe(ACMDRIVERDETAILSA& d) const override { std::strcpy(d.szShortName, "Front"); }
        std::vector<AudioTagOffer> Tags() const override { return {{WAVE_FORMAT_MULAW, 18, 1, "mu"}}; }
        void Formats(WORD tag, const WAVEFORMATEX*, DWORD, std::vector<AudioFormatOffer>& out) const override
        {
            // Real mu-law at 8000 has an average of 8000 bytes; 7777 marks this offer as coming
            // from Front.
            out.push_back(MakeAudioFormatOffer(tag, 1, 8000, 8, 1, 7777));
        }
        std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX&) const override { return nullptr; }
        std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX&) const override { return nullptr; }
    };
    int id = RegisterAudioDriver(std::make_shared<Front>(), true);
    audiotest::Converter convert;
    CZAVACMFormatDetails* array = nullptr;
    int count = 0;
    // The average of 16000 set by Pcm stays in the request, yet the 7777 offer is found, so the
    // average takes no part in this search.
    WAVEFORMATEX want = Pcm(8000);
    want.wFormatTag = WAVE_FORMAT_MULAW;
    want.wBitsPerSample = 8;
    convert.GetFormatDetails(&array, count, &want, ZAV_FORMAT_SEARCH_FLAGS);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(array[0].GetFormat()->nAvgBytesPerSec, 7777u);
    EXPECT_EQ(array[0].GetDriverShortName(), CString("Front"));
    EXPECT_EQ(array[1].GetDriverShortName(), CString("G.711"));
    CZAVACMFormatDetails::FreeArray(array, count);
    UnregisterAudioDriver(id);
}

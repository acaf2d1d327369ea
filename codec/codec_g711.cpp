// The G.711 driver: a-law (tag 6) and mu-law (tag 7), 8 bits per sample,
// any channel count and rate.  The companding follows the ITU-T G.711
// segment tables: 16-bit input is first rounded to 13 (a-law) or 14
// (mu-law) bits, as sox does, so that both give the same bytes.
#include "codec/codec_builtin.h"

#include <cstring>

namespace {

// Answers the index of the first end that value does not exceed, which is the right segment only
// because the ends rise. A value past the last end gives 8, a number no segment has, so callers
// must test for it before they shift it into a code.
int Segment(int value, const int* ends)
{
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

// Upper ends of the eight segments on the 13-bit scale (magnitudes up to 4095). From the second
// entry on each segment is as wide as everything below it.
const int kALawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
// Upper ends on the 14-bit scale, with the bias of 33 already added to the value.
const int kMuLawEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};

} // namespace

// The code holds a sign bit, three segment bits and four bits of position within the segment, then
// is XORed with a mask. Sample 1000 becomes 125, falls in segment 2, gives 0x2F and leaves as
// 0xFA; ALawToLinear turns that back into 1008.
uint8_t LinearToALaw(int16_t sample)
{
    int value = (sample + 4) >> 3;
    // Rounding can carry the top samples over the range: 32767 gives 4096.
    if (value > 4095)
        value = 4095;
    int mask;
    if (value >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // The extra minus one makes the negative side start at 0, so -1 maps to 0 and -4096 to
        // 4095, and both signs share the same segment ends.
        value = -value - 1;
    }
    int seg = Segment(value, kALawEnds);
    if (seg >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = seg << 4;
    // Segments 0 and 1 have the same step size, hence the same shift by 1. Above them the step
    // doubles with each segment.
    code |= seg < 2 ? (value >> 1) & 0x0F : (value >> seg) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

// Each code decodes to the middle of its step: the 8 inside 0x108 is half a step of 16, and the
// 0x100 is the leading bit that segments from 1 up leave out of the code. The largest result is
// (240 + 264) << 6 = 32256, which fits 16 bits.
int16_t ALawToLinear(uint8_t code)
{
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    int seg = (code & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else if (seg == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<int16_t>((code & 0x80) ? t : -t);
}

// Sample 1000 becomes 250, then 283 with the bias, which is segment 3 with position 1: 0x31, sent
// inverted as 0xCE. MuLawToLinear gives 988 for it.
uint8_t LinearToMuLaw(int16_t sample)
{
    int value = (sample + 2) >> 2;
    if (value > 8191)
        value = 8191;
    int mask;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (value > 8159)
        value = 8159;
    // The bias of 33 makes every segment begin at a power of two, so the four bits below the
    // leading one are the position in the segment.
    value += 0x84 >> 2;
    int seg = Segment(value, kMuLawEnds);
    // Reached when the value was clipped to 8159, since 8159 + 33 = 8192 lies just past the last
    // end. The answer is the loudest code, 0x80 for positive and 0x00 for negative samples.
    if (seg >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = (seg << 4) | ((value >> (seg + 1)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t MuLawToLinear(uint8_t code)
{
    code = static_cast<uint8_t>(~code);
    // Rebuilds the biased value at 16-bit scale, where the bias is 0x84 (33 * 4). It has to be
    // shifted along with the position bits and is taken off again only at the end.
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return static_cast<int16_t>((code & 0x80) ? (0x84 - t) : (t - 0x84));
}

namespace {

// Every 16-bit sample's code, computed once.
struct G711Tables {
    uint8_t alaw[65536];
    uint8_t mulaw[65536];
    G711Tables()
    {
        for (int v = 0; v < 65536; ++v) {
            // The index is the sample's bit pattern read as unsigned, so entry 0xFFFF belongs to
            // sample -1. Encode has to index with the same cast.
            int16_t sample = static_cast<int16_t>(static_cast<uint16_t>(v));
            alaw[v] = LinearToALaw(sample);
            mulaw[v] = LinearToMuLaw(sample);
        }
    }
};

// The tables are built on the first call and shared by all encoders. They are constant afterwards,
// and the language guards the first construction against concurrent callers.
const G711Tables& Tables()
{
    static const G711Tables tables;
    return tables;
}

// A channel count of 0 must be refused here, because the decoder divides by it.
bool IsG711(const WAVEFORMATEX& f)
{
    return (f.wFormatTag == WAVE_FORMAT_ALAW || f.wFormatTag == WAVE_FORMAT_MULAW) &&
           f.wBitsPerSample == 8 && f.nChannels >= 1;
}

class G711Decoder : public AudioDecoder {
public:
    explicit G711Decoder(const WAVEFORMATEX& f) : m_alaw(f.wFormatTag == WAVE_FORMAT_ALAW), m_channels(f.nChannels) {}
    long Decode(const unsigned char* data, size_t size, bool, std::vector<int16_t>& samples) override
    {
        // Takes whole frames only: 5 bytes of stereo use 4, and the caller sees from the answer
        // that one is left over, also on the final call.
        size_t use = size - size % m_channels;
        size_t at = samples.size();
        samples.resize(at + use);
        for (size_t i = 0; i < use; ++i)
            samples[at + i] = m_alaw ? ALawToLinear(data[i]) : MuLawToLinear(data[i]);
        return static_cast<long>(use);
    }

private:
    bool m_alaw;
    size_t m_channels;
};

class G711Encoder : public AudioEncoder {
public:
    explicit G711Encoder(const WAVEFORMATEX& f) : m_alaw(f.wFormatTag == WAVE_FORMAT_ALAW), m_channels(f.nChannels) {}
    long Encode(const int16_t* samples, size_t frames, bool, std::vector<unsigned char>& out) override
    {
        const uint8_t* table = m_alaw ? Tables().alaw : Tables().mulaw;
        size_t n = frames * m_channels;
        size_t at = out.size();
        out.resize(at + n);
        for (size_t i = 0; i < n; ++i)
            out[at + i] = table[static_cast<uint16_t>(samples[i])];
        return 0;
    }

private:
    bool m_alaw;
    size_t m_channels;
};

class G711Driver : public AudioCodecDriver {
public:
    void Describe(ACMDRIVERDETAILSA& d) const override
    {
        std::strcpy(d.szShortName, "G.711");
        std::strcpy(d.szLongName, "G.711 a-law and mu-law codec");
        d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        d.cFormatTags = 2;
    }
    std::vector<AudioTagOffer> Tags() const override
    {
        // Two channel counts for each standard rate, matching the grid in Formats.
        DWORD n = static_cast<DWORD>(kAudioStandardRateCount * 2);
        return {{WAVE_FORMAT_ALAW, 18, n, "A-Law"}, {WAVE_FORMAT_MULAW, 18, n, "mu-Law"}};
    }
    void Formats(WORD tag, const WAVEFORMATEX* want, DWORD flags,
                 std::vector<AudioFormatOffer>& out) const override
    {
        if (tag != WAVE_FORMAT_ALAW && tag != WAVE_FORMAT_MULAW)
            return;
        OfferFormatGrid(want, flags, {1, 2},
                        std::vector<DWORD>(kAudioStandardRates,
                                           kAudioStandardRates + kAudioStandardRateCount),
                        true, {8},
                        [tag](WORD ch, DWORD rate, WORD bits) {
                            // One byte per sample makes the block as many bytes as there are
                            // channels: stereo at 8000 gives 2 and 16000 bytes per second.
                            return MakeAudioFormatOffer(tag, ch, rate, bits, ch, rate * ch);
                        },
                        out);
    }
    std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX& f) const override
    {
        return IsG711(f) ? std::make_unique<G711Decoder>(f) : nullptr;
    }
    std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& f) const override
    {
        return IsG711(f) ? std::make_unique<G711Encoder>(f) : nullptr;
    }
};

} // namespace

std::shared_ptr<AudioCodecDriver> MakeG711Driver() { return std::make_shared<G711Driver>(); }

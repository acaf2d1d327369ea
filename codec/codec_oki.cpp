// The OKI ADPCM driver (tag 0x17, the Dialogic "VOX" coding): mono, 4 bits
// per sample, 12-bit samples inside, two samples per byte with the first in
// the high nibble.  Decoding follows the standard OKI step table, so that
// other decoders of the format give the same samples.
#include "codec/codec_builtin.h"

#include <cstdlib>
#include <cstring>

namespace {

// Step sizes by index, each roughly a tenth larger than the one before. The index must stay within
// 0 to 48.
const int kOkiSteps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,   37,   41,   45,   50,
                           55,  60,  66,  73,  80,  88,  97,  107, 118,  130,  143,  157,  173,
                           190, 209, 230, 253, 279, 307, 337, 371, 408,  449,  494,  544,  598,
                           658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// How far the step index moves for the low three bits of a code: small differences lower it by
// one, large ones raise it quickly.
const int kOkiIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

} // namespace

// Moves the state on by one code and answers the new sample. From a fresh state, code 7 gives 15 *
// 16 / 8 = 30, so the predictor becomes 30, the index 8 and the answer 480.
int16_t OkiDecodeNibble(OkiAdpcmState& state, unsigned nibble)
{
    nibble &= 0x0F;
    int step = kOkiSteps[state.stepIndex];
    // The odd factor 2n + 1 over 8 lands in the middle of the quarter step that the encoder cut
    // off when it divided.
    int diff = ((2 * static_cast<int>(nibble & 7) + 1) * step) >> 3;
    int predictor = (nibble & 8) ? state.predictor - diff : state.predictor + diff;
    // Holds the predictor to 12 bits; this also keeps the product with 16 below within 16 bits
    // (-32768 to 32752).
    if (predictor > 2047)
        predictor = 2047;
    if (predictor < -2048)
        predictor = -2048;
    state.predictor = predictor;
    int index = state.stepIndex + kOkiIndexShift[nibble & 7];
    state.stepIndex = index < 0 ? 0 : index > 48 ? 48 : index;
    return static_cast<int16_t>(predictor * 16);
}

// Codes the distance to the predictor in quarter steps, with bit 3 as the sign. Sample 1000 is 62
// in 12 bits; from a fresh state that is 15 quarter steps, cut to code 7. The same sample again is
// 32 away from predictor 30 with step 34, which gives code 3.
unsigned OkiEncodeSample(OkiAdpcmState& state, int16_t sample)
{
    int diff = (sample >> 4) - state.predictor;
    unsigned code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int step = kOkiSteps[state.stepIndex];
    int delta = 4 * diff / step;
    if (delta > 7)
        delta = 7;
    code |= static_cast<unsigned>(delta);
    // Runs the decoder on the code just chosen, so that the encoder predicts from what the
    // receiver will have and not from the true input. Without it the two states would drift apart.
    OkiDecodeNibble(state, code);
    return code;
}

namespace {

// Only mono, as one predictor follows one signal.
bool IsOki(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_OKI_ADPCM && f.nChannels == 1; }

class OkiDecoder : public AudioDecoder {
public:
    // Every byte is complete in itself with two samples, so all input is consumed and final makes
    // no difference. The state lives on between calls, so the bytes must come in stream order.
    long Decode(const unsigned char* data, size_t size, bool, std::vector<int16_t>& samples) override
    {
        for (size_t i = 0; i < size; ++i) {
            samples.push_back(OkiDecodeNibble(m_state, data[i] >> 4));
            samples.push_back(OkiDecodeNibble(m_state, data[i] & 0x0F));
        }
        return static_cast<long>(size);
    }

private:
    OkiAdpcmState m_state;
};

class OkiEncoder : public AudioEncoder {
public:
    long Encode(const int16_t* samples, size_t frames, bool final, std::vector<unsigned char>& out) override
    {
        // Codes pair up across calls: an odd count leaves its last code in m_high, and the first
        // sample of the next call fills that byte.
        for (size_t i = 0; i < frames; ++i) {
            unsigned code = OkiEncodeSample(m_state, samples[i]);
            if (m_half) {
                out.push_back(static_cast<unsigned char>((m_high << 4) | code));
                m_half = false;
            } else {
                m_high = code;
                m_half = true;
            }
        }
        if (final && m_half) {
            // The missing second code is sent as 0, so three samples make two bytes, which decode
            // to four samples.
            out.push_back(static_cast<unsigned char>(m_high << 4));
            m_half = false;
        }
        return 0;
    }

private:
    OkiAdpcmState m_state;
    // Has a meaning only while m_half is set.
    unsigned m_high = 0;
    bool m_half = false;
};

class OkiDriver : public AudioCodecDriver {
public:
    void Describe(ACMDRIVERDETAILSA& d) const override
    {
        std::strcpy(d.szShortName, "OKI ADPCM");
        std::strcpy(d.szLongName, "OKI 4-bit ADPCM codec");
        d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        d.cFormatTags = 1;
    }
    std::vector<AudioTagOffer> Tags() const override
    {
        return {{WAVE_FORMAT_OKI_ADPCM, 18, static_cast<DWORD>(kAudioStandardRateCount), "OKI ADPCM"}};
    }
    void Formats(WORD tag, const WAVEFORMATEX* want, DWORD flags,
                 std::vector<AudioFormatOffer>& out) const override
    {
        if (tag != WAVE_FORMAT_OKI_ADPCM)
            return;
        OfferFormatGrid(want, flags, {1},
                        std::vector<DWORD>(kAudioStandardRates,
                                           kAudioStandardRates + kAudioStandardRateCount),
                        true, {4},
                        [](WORD ch, DWORD rate, WORD bits) {
                            // Two samples per byte: the block is 1 byte, and an odd rate rounds
                            // down, so 11025 gives 5512 bytes per second.
                            return MakeAudioFormatOffer(WAVE_FORMAT_OKI_ADPCM, ch, rate, bits, 1,
                                                        rate / 2);
                        },
                        out);
    }
    std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX& f) const override
    {
        return IsOki(f) ? std::make_unique<OkiDecoder>() : nullptr;
    }
    std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& f) const override
    {
        return IsOki(f) ? std::make_unique<OkiEncoder>() : nullptr;
    }
};

} // namespace

std::shared_ptr<AudioCodecDriver> MakeOkiDriver() { return std::make_shared<OkiDriver>(); }

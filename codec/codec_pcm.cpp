// The PCM driver: 8-bit (unsigned) and 16-bit (signed, little-endian)
// linear samples, any channel count, any rate.
#include "codec/codec_builtin.h"

#include <cstring>

namespace {

// These checks also keep the decoder's frame size above 0: without a channel, or with fewer than 8
// bits, it would divide by zero.
bool IsPcm(const WAVEFORMATEX& f)
{
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16);
}

class PcmDecoder : public AudioDecoder {
public:
    // m_frame is the bytes of one sample for all channels, 4 for 16-bit stereo.
    explicit PcmDecoder(const WAVEFORMATEX& f) : m_bits(f.wBitsPerSample), m_frame(f.nChannels * (f.wBitsPerSample / 8)) {}
    long Decode(const unsigned char* data, size_t size, bool, std::vector<int16_t>& samples) override
    {
        // Bytes of an incomplete frame are left to the caller: 10 bytes of 16-bit stereo consume
        // 8. This also means that the 16-bit loop never meets half a sample.
        size_t use = size - size % m_frame;
        size_t at = samples.size();
        if (m_bits == 8) {
            samples.resize(at + use);
            // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            for (size_t i = 0; i < use; ++i)
                samples[at + i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
        } else {
            samples.resize(at + use / 2);
            // Joins the bytes by value, which works whatever the byte order of the machine; 0xFF
            // 0xFF becomes 65535 and the cast makes it -1.
            for (size_t i = 0; i < use / 2; ++i)
                samples[at + i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        }
        return static_cast<long>(use);
    }

private:
    WORD m_bits;
    size_t m_frame;
};

class PcmEncoder : public AudioEncoder {
public:
    PcmEncoder(const WAVEFORMATEX& f) : m_bits(f.wBitsPerSample), m_channels(f.nChannels) {}
    // Each sample stands alone, so nothing is held back between calls and final has no work to do.
    long Encode(const int16_t* samples, size_t frames, bool, std::vector<unsigned char>& out) override
    {
        size_t n = frames * m_channels;
        size_t at = out.size();
        if (m_bits == 8) {
            out.resize(at + n);
            for (size_t i = 0; i < n; ++i) {
                // Adding half of 256 rounds to the nearest 8-bit step: 1000 gives 4, stored as
                // 132. Values that came from 8 bits are multiples of 256 and return unchanged.
                int v = (samples[i] + 128) >> 8;
                // Rounding up can pass the top: 32767 gives 128, which would wrap to 0 after the
                // shift to unsigned. The lower end needs no check, as -32768 gives -128.
                out[at + i] = static_cast<unsigned char>((v > 127 ? 127 : v) + 128);
            }
        } else {
            out.resize(at + 2 * n);
            for (size_t i = 0; i < n; ++i) {
                // Goes through unsigned so that the high byte of a negative sample is taken as
                // plain bits.
                uint16_t v = static_cast<uint16_t>(samples[i]);
                out[at + 2 * i] = static_cast<unsigned char>(v & 0xFF);
                out[at + 2 * i + 1] = static_cast<unsigned char>(v >> 8);
            }
        }
        return 0;
    }

private:
    WORD m_bits;
    WORD m_channels;
};

class PcmDriver : public AudioCodecDriver {
public:
    void Describe(ACMDRIVERDETAILSA& d) const override
    {
        std::strcpy(d.szShortName, "PCM");
        std::strcpy(d.szLongName, "Linear PCM converter");
        // Marked as a converter, not a codec, since both its sides carry the same tag and only
        // rate, width or channels can differ.
        d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
        d.cFormatTags = 1;
    }
    std::vector<AudioTagOffer> Tags() const override
    {
        // Four formats for each rate: mono and stereo, each in 8 and 16 bits.
        return {{WAVE_FORMAT_PCM, 18, static_cast<DWORD>(kAudioStandardRateCount * 4), "PCM"}};
    }
    void Formats(WORD tag, const WAVEFORMATEX* want, DWORD flags,
                 std::vector<AudioFormatOffer>& out) const override
    {
        if (tag != WAVE_FORMAT_PCM)
            return;
        OfferFormatGrid(want, flags, {1, 2},
                        std::vector<DWORD>(kAudioStandardRates,
                                           kAudioStandardRates + kAudioStandardRateCount),
                        true, {8, 16},
                        [](WORD ch, DWORD rate, WORD bits) {
                            // Bytes per frame, from which the byte rate follows: 16-bit stereo
                            // gives 4, and 176400 at 44100.
                            WORD align = static_cast<WORD>(ch * bits / 8);
                            return MakeAudioFormatOffer(WAVE_FORMAT_PCM, ch, rate, bits, align,
                                                        rate * align);
                        },
                        out);
    }
    std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX& f) const override
    {
        return IsPcm(f) ? std::make_unique<PcmDecoder>(f) : nullptr;
    }
    std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& f) const override
    {
        return IsPcm(f) ? std::make_unique<PcmEncoder>(f) : nullptr;
    }
};

} // namespace

std::shared_ptr<AudioCodecDriver> MakePcmDriver() { return std::make_shared<PcmDriver>(); }

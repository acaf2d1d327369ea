// The GSM 6.10 driver (tag 0x31) on libgsm in its WAV49 framing: two
// 160-sample frames packed into one 65-byte block of 320 samples, mono.
#include "codec/codec_builtin.h"

#include <algorithm>
#include <cstring>
#include <gsm.h>

namespace {

// The two frames of a block share a byte, so they take 33 and 32 bytes instead of 33 each.
constexpr size_t kBlockBytes = 65;
constexpr size_t kBlockSamples = 320;

// The rate only has to be nonzero; the coding itself does not depend on it.
bool IsGsm(const WAVEFORMATEX& f)
{
    return f.wFormatTag == WAVE_FORMAT_GSM610 && f.nChannels == 1 && f.nSamplesPerSec != 0;
}

// The framing option must be set before the first frame is coded, as it changes how libgsm packs
// its bits. Answers null when libgsm cannot create a state.
gsm NewWav49()
{
    gsm g = gsm_create();
    if (g) {
        int one = 1;
        gsm_option(g, GSM_OPT_WAV49, &one);
    }
    return g;
}

class GsmDecoder : public AudioDecoder {
public:
    // A failed creation is not reported here: m_gsm stays null and each Decode call then answers
    // -1.
    GsmDecoder() : m_gsm(NewWav49()) {}
    ~GsmDecoder() override
    {
        if (m_gsm)
            gsm_destroy(m_gsm);
    }
    // The object owns its libgsm state, and a copy would destroy the same state twice.
    GsmDecoder(const GsmDecoder&) = delete;
    GsmDecoder& operator=(const GsmDecoder&) = delete;
    // The libgsm state runs on from block to block and from call to call, so one decoder serves
    // one stream, fed in order. 200 bytes hold 3 blocks: 960 samples come out, and the answer is
    // 195, or 200 on the final call.
    long Decode(const unsigned char* data, size_t size, bool final, std::vector<int16_t>& samples) override
    {
        if (!m_gsm)
            return -1;
        const size_t blocks = size / kBlockBytes;
        // Decoded straight into the caller's buffer, grown once per call.
        const size_t at = samples.size();
        samples.resize(at + blocks * kBlockSamples);
        // Taken after the resize, which may move the buffer.
        gsm_signal* pcm = samples.data() + at;
        for (size_t b = 0; b < blocks; ++b, pcm += kBlockSamples) {
            // libgsm takes the frame as a mutable buffer: a copy of the caller's bytes.
            gsm_byte frame[kBlockBytes];
            std::memcpy(frame, data + b * kBlockBytes, kBlockBytes);
            // The decoder reads 33 bytes for the first frame and 32 for the second, and keeps the
            // half byte they share in its state. The calls must therefore stay paired and in this
            // order.
            if (gsm_decode(m_gsm, frame, pcm) < 0 || gsm_decode(m_gsm, frame + 33, pcm + 160) < 0) {
                // On failure the caller's samples return to their former length, so blocks already
                // decoded in this call are dropped too.
                samples.resize(at);
                return -1;
            }
        }
        // A partial block at the end cannot be decoded: it is passed over.
        return static_cast<long>(final ? size : blocks * kBlockBytes);
    }

private:
    gsm m_gsm;
};

class GsmEncoder : public AudioEncoder {
public:
    GsmEncoder() : m_gsm(NewWav49()) {}
    ~GsmEncoder() override
    {
        if (m_gsm)
            gsm_destroy(m_gsm);
    }
    GsmEncoder(const GsmEncoder&) = delete;
    GsmEncoder& operator=(const GsmEncoder&) = delete;
    // Collects samples in m_pcm and codes a block each time 320 are there. With 100 samples held,
    // 600 more give two blocks and leave 60 for the next call. Mono means that a frame is one
    // sample.
    long Encode(const int16_t* samples, size_t frames, bool final, std::vector<unsigned char>& out) override
    {
        if (!m_gsm)
            return -1;
        // The output grows once per call, by the blocks this call completes.
        const size_t blocks = (m_fill + frames) / kBlockSamples + (final ? 1 : 0);
        out.reserve(out.size() + blocks * kBlockBytes);
        while (frames > 0) {
            const size_t take = std::min(frames, kBlockSamples - m_fill);
            std::memcpy(m_pcm + m_fill, samples, take * sizeof(int16_t));
            m_fill += take;
            samples += take;
            frames -= take;
            // Coding a full buffer at once keeps m_fill below 320 between passes, so take is never
            // 0 and the loop always moves on.
            if (m_fill == kBlockSamples)
                EncodeBlock(out);
        }
        // With nothing held, the final call adds no block, so an exact multiple of 320 samples
        // gets no silent block behind it.
        if (final && m_fill > 0) {
            // The rest of the buffer still holds samples of the block before and must be
            // overwritten.
            std::fill(m_pcm + m_fill, m_pcm + kBlockSamples, gsm_signal{0});
            m_fill = kBlockSamples;
            EncodeBlock(out);
        }
        return 0;
    }

private:
    // Expects a full m_pcm and empties it by resetting m_fill.
    void EncodeBlock(std::vector<unsigned char>& out)
    {
        const size_t at = out.size();
        out.resize(at + kBlockBytes);
        gsm_byte* frame = out.data() + at;
        gsm_encode(m_gsm, m_pcm, frame);
        // The split is the other way round from the decoder: libgsm writes 32 bytes for the first
        // frame, holds back its last half byte and puts it at the start of the second frame's 33.
        gsm_encode(m_gsm, m_pcm + 160, frame + 32);
        m_fill = 0;
    }

    gsm m_gsm;
    gsm_signal m_pcm[kBlockSamples] = {};
    size_t m_fill = 0;
};

class GsmDriver : public AudioCodecDriver {
public:
    void Describe(ACMDRIVERDETAILSA& d) const override
    {
        std::strcpy(d.szShortName, "GSM 6.10");
        std::strcpy(d.szLongName, "GSM 6.10 full-rate codec");
        d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        d.cFormatTags = 1;
    }
    std::vector<AudioTagOffer> Tags() const override
    {
        // The record is 20 bytes: the plain 18 and two extra bytes for the samples per block.
        return {{WAVE_FORMAT_GSM610, 20, static_cast<DWORD>(kAudioStandardRateCount), "GSM 6.10"}};
    }
    void Formats(WORD tag, const WAVEFORMATEX* want, DWORD flags,
                 std::vector<AudioFormatOffer>& out) const override
    {
        if (tag != WAVE_FORMAT_GSM610)
            return;
        OfferFormatGrid(want, flags, {1},
                        std::vector<DWORD>(kAudioStandardRates,
                                           kAudioStandardRates + kAudioStandardRateCount),
                        true, {0},
                        [](WORD ch, DWORD rate, WORD bits) {
                            // Bytes per second, rounded to nearest before the division: 11025
                            // gives 2239, and 8000 gives exactly 1625.
                            DWORD avg = static_cast<DWORD>(
                                (static_cast<uint64_t>(rate) * kBlockBytes + kBlockSamples / 2) /
                                kBlockSamples);
                            // The bits per sample are 0 for this format, so its block length can
                            // only be read from the extra bytes, low byte first: 320 is 0x40,
                            // 0x01.
                            return MakeAudioFormatOffer(WAVE_FORMAT_GSM610, ch, rate, bits,
                                                        kBlockBytes, avg,
                                                        {kBlockSamples & 0xFF, kBlockSamples >> 8});
                        },
                        out);
    }
    std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX& f) const override
    {
        return IsGsm(f) ? std::make_unique<GsmDecoder>() : nullptr;
    }
    std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& f) const override
    {
        return IsGsm(f) ? std::make_unique<GsmEncoder>() : nullptr;
    }
};

} // namespace

std::shared_ptr<AudioCodecDriver> MakeGsmDriver() { return std::make_shared<GsmDriver>(); }

// The conversion streams of the codec layer.  One stream is one pipeline:
// the source driver's decoder to 16-bit samples, channel mixing, sample-rate
// conversion (libsoxr) and the destination driver's encoder.  Every stage
// keeps its state across calls, so a long file converted block by block is
// converted as one stream; the end flag flushes the resampler and completes
// the encoder's last block.  Output that does not fit the caller's buffer
// waits for the next call.
#include "codec/acm.h"

#include "codec/audio_driver.h"

#include <algorithm>
#include <cstring>
#include <soxr.h>

// Converts audio through a decoder, a channel mixer, an optional resampler and an encoder, all
// held by one stream handle. Opening picks a driver for each side and builds the stages; each
// convert call then pushes source bytes through them into a queue of encoded bytes and hands out
// as much as fits. Headers must be prepared before they are converted. After the end flag the
// stages are spent: calls without source only drain the queue, and new source rebuilds the stages.
// The handle has no lock, so calls on one stream must not overlap.
struct AcmStreamHandle {
    // Both formats are stored as raw bytes because codec-specific data can follow the
    // WAVEFORMATEX. Src() and Dst() are views into these buffers, which must not be resized while
    // such a reference is in use.
    std::vector<unsigned char> source;
    std::vector<unsigned char> destination;
    // Shared ownership keeps the drivers usable by an open stream after they are unregistered.
    std::shared_ptr<AudioCodecDriver> decoderDriver;
    std::shared_ptr<AudioCodecDriver> encoderDriver;
    std::unique_ptr<AudioDecoder> decoder;
    std::unique_ptr<AudioEncoder> encoder;
    // Null when both rates are equal. It is a plain C handle, so the destructor and BuildStages
    // must delete it.
    soxr_t resampler = nullptr;
    std::vector<unsigned char> carry;   // undecoded bytes (without block alignment)
    std::vector<unsigned char> pending; // encoded bytes not yet handed out
    std::vector<int16_t> decoded;       // kept to spare an allocation per call
    // Set once a call has fed the stages. A start flag on a stream that is still fresh therefore
    // costs no rebuild.
    bool started = false;
    bool ended = false;

    const WAVEFORMATEX& Src() const { return *reinterpret_cast<const WAVEFORMATEX*>(source.data()); }
    const WAVEFORMATEX& Dst() const
    {
        return *reinterpret_cast<const WAVEFORMATEX*>(destination.data());
    }
    ~AcmStreamHandle()
    {
        if (resampler)
            soxr_delete(resampler);
    }
};

namespace {

// Copies the header and the cbSize extra bytes behind it. For PCM cbSize is ignored and stored as
// 0, so later readers of the copy never look for extra bytes.
std::vector<unsigned char> CopyFormat(const WAVEFORMATEX* format)
{
    size_t size = sizeof(WAVEFORMATEX) + (format->wFormatTag == WAVE_FORMAT_PCM ? 0 : format->cbSize);
    std::vector<unsigned char> copy(size);
    std::memcpy(copy.data(), format, size);
    if (format->wFormatTag == WAVE_FORMAT_PCM)
        reinterpret_cast<WAVEFORMATEX*>(copy.data())->cbSize = 0;
    return copy;
}

// Builds (or rebuilds, for a new start) every stage of the pipeline.
bool BuildStages(AcmStreamHandle& s)
{
    s.decoder = s.decoderDriver->CreateDecoder(s.Src());
    s.encoder = s.encoderDriver->CreateEncoder(s.Dst());
    if (!s.decoder || !s.encoder)
        return false;
    // On a rebuild the old resampler is released first, as it still holds the previous run's
    // samples and may already have been told that its input ended.
    if (s.resampler) {
        soxr_delete(s.resampler);
        s.resampler = nullptr;
    }
    if (s.Src().nSamplesPerSec != s.Dst().nSamplesPerSec) {
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        // The channel count is the destination's because mixing happens before resampling.
        s.resampler = soxr_create(s.Src().nSamplesPerSec, s.Dst().nSamplesPerSec,
                                  s.Dst().nChannels, &error, &io, &quality, nullptr);
        if (error || !s.resampler)
            return false;
    }
    s.carry.clear();
    // This also drops encoded output; acmStreamConvert sets the queue aside before a restart.
    s.pending.clear();
    s.started = false;
    s.ended = false;
    return true;
}

// Mixing down to mono averages the channels; otherwise channels are matched by position. Mono is
// copied to each output channel, surplus input channels are dropped and missing ones are silent,
// so stereo to six channels gives left, right and four zeros. Samples that do not fill a whole
// frame are ignored.
void MixChannels(const std::vector<int16_t>& in, unsigned from, unsigned to, std::vector<int16_t>& out)
{
    size_t frames = in.size() / from;
    out.clear();
    out.reserve(frames * to);
    for (size_t f = 0; f < frames; ++f) {
        const int16_t* frame = in.data() + f * from;
        if (to == 1) {
            long sum = 0;
            for (unsigned c = 0; c < from; ++c)
                sum += frame[c];
            // A stereo frame of 1000 and -200 gives 400. The divisor is cast to a signed type so
            // that a negative sum cannot turn into an unsigned division, and the average always
            // fits 16 bits.
            out.push_back(static_cast<int16_t>(sum / static_cast<long>(from)));
        } else {
            for (unsigned c = 0; c < to; ++c)
                out.push_back(from == 1 ? frame[0] : c < from ? frame[c] : 0);
        }
    }
}

// Appends to out; frames counts samples per channel, not single samples. Without final, the
// resampler may hold back samples that come out in a later call.
bool Resample(soxr_t resampler, unsigned channels, const int16_t* in, size_t frames, bool final,
              std::vector<int16_t>& out, double ratio)
{
    // Room for the expected output plus a margin: 800 frames at ratio 2 give 2624 frames. The size
    // need not be exact, because both loops call again until the input is used up or the resampler
    // is empty.
    size_t capacity = static_cast<size_t>(frames * ratio) + 1024;
    std::vector<int16_t> block(capacity * channels);
    size_t offset = 0;
    while (offset < frames) {
        size_t used = 0;
        size_t made = 0;
        if (soxr_process(resampler, in + offset * channels, frames - offset, &used, block.data(),
                         capacity, &made) != nullptr)
            return false;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(made * channels));
        offset += used;
        // No input taken and no output made means no progress, so the loop leaves instead of
        // spinning.
        if (used == 0 && made == 0)
            break;
    }
    // A null input tells soxr that the input has ended. It then releases its delayed samples over
    // as many calls as needed, and no more audio can be fed until the resampler is rebuilt.
    if (final) {
        for (;;) {
            size_t made = 0;
            if (soxr_process(resampler, nullptr, 0, nullptr, block.data(), capacity, &made) != nullptr)
                return false;
            if (made == 0)
                break;
            out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(made * channels));
        }
    }
    return true;
}

} // namespace

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* destination, void*, DWORD_PTR, DWORD_PTR, DWORD flags)
{
    // Cleared first so that a failed open, or a query, leaves the caller with a null handle.
    if (stream)
        *stream = nullptr;
    if (!source || !destination || (!stream && !(flags & ACM_STREAMOPENF_QUERY)))
        return MMSYSERR_INVALPARAM;
    // Later code divides by channel counts and rates, so zeros must stop here.
    if (source->nChannels == 0 || destination->nChannels == 0 || source->nSamplesPerSec == 0 ||
        destination->nSamplesPerSec == 0)
        return ACMERR_NOTPOSSIBLE;
    auto s = std::make_unique<AcmStreamHandle>();
    s->source = CopyFormat(source);
    s->destination = CopyFormat(destination);
    std::shared_ptr<AudioCodecDriver> chosen = AcmDriverOfHandle(driver);
    if (driver && !chosen)
        return MMSYSERR_INVALHANDLE;
    std::vector<AudioDriverEntry> drivers = KnownAudioDrivers();
    // Picks the driver for one side: the named one if it can do the job, otherwise the first in
    // list order that can. With a named driver that only decodes the source, the encoder may thus
    // come from another driver.
    auto pick = [&](bool decode) -> std::shared_ptr<AudioCodecDriver> {
        // Ability is tested by creating a codec and discarding it; BuildStages creates the ones
        // that are used.
        auto can = [&](const AudioCodecDriver& d) {
            return decode ? static_cast<bool>(d.CreateDecoder(s->Src()))
                          : static_cast<bool>(d.CreateEncoder(s->Dst()));
        };
        if (chosen && can(*chosen))
            return chosen;
        for (const auto& e : drivers)
            if (can(*e.driver))
                return e.driver;
        return nullptr;
    };
    s->decoderDriver = pick(true);
    s->encoderDriver = pick(false);
    if (!s->decoderDriver || !s->encoderDriver)
        return ACMERR_NOTPOSSIBLE;
    // A driver that was named must take part in the stream.
    if (chosen && s->decoderDriver != chosen && s->encoderDriver != chosen)
        return ACMERR_NOTPOSSIBLE;
    // A query builds the complete pipeline too, so its success covers the resampler as well. The
    // unique_ptr frees everything on each return before the release.
    if (!BuildStages(*s))
        return ACMERR_NOTPOSSIBLE;
    if (flags & ACM_STREAMOPENF_QUERY)
        return MMSYSERR_NOERROR;
    *stream = s.release();
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    delete stream;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!output)
        return MMSYSERR_INVALPARAM;
    const WAVEFORMATEX& src = stream->Src();
    const WAVEFORMATEX& dst = stream->Dst();
    // A zero block alignment counts as 1 to keep the divisions valid.
    auto align = [](const WAVEFORMATEX& f) -> uint64_t { return f.nBlockAlign ? f.nBlockAlign : 1; };
    uint64_t result;
    if ((flags & ACM_STREAMSIZEF_DESTINATION) == 0) {
        // Rounds up at each step because the result is an upper estimate. For 1600 bytes of 8000
        // Hz mono 16-bit to 16000 Hz mono 16-bit: 801 frames, 1603 after the rate change, 5699
        // with the delay, 5701 blocks, 11402 bytes. The 64-bit type keeps the products from
        // overflowing.
        uint64_t frames = (input / align(src) + 1) * AudioSamplesPerBlock(src);
        frames = frames * dst.nSamplesPerSec / src.nSamplesPerSec + 1;
        if (src.nSamplesPerSec != dst.nSamplesPerSec)
            frames += 4096; // the resampler's delay, handed out at the end
        uint64_t blocks = frames / AudioSamplesPerBlock(dst) + 2;
        result = blocks * align(dst);
    } else {
        // Rounds down instead, so that the source fits the destination. With the same formats,
        // 3200 destination bytes give 1600 frames, then 800, then 1600 source bytes.
        uint64_t frames = (input / align(dst)) * AudioSamplesPerBlock(dst);
        frames = frames * src.nSamplesPerSec / dst.nSamplesPerSec;
        result = frames / AudioSamplesPerBlock(src) * align(src);
    }
    if (result > 0xFFFFFFFFull)
        return ACMERR_NOTPOSSIBLE;
    *output = static_cast<DWORD>(result);
    return MMSYSERR_NOERROR;
}

// Only checks the header and sets its flags; nothing is allocated or locked. Both buffer pointers
// are required, even for a header that will only drain output.
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || header->cbStruct < sizeof *header || !header->pbSrc || !header->pbDst)
        return MMSYSERR_INVALPARAM;
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    AcmStreamHandle& s = *stream;
    // Done is cleared and both counts are zeroed up front, so a call that fails later does not
    // look finished.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    header->cbSrcLengthUsed = 0;
    header->cbDstLengthUsed = 0;
    const bool final = (flags & ACM_STREAMCONVERTF_END) != 0;
    const bool aligned = (flags & ACM_STREAMCONVERTF_BLOCKALIGN) != 0;
    // A new start, or more audio after the end, begins with fresh state;
    // output still waiting is kept.
    if (((flags & ACM_STREAMCONVERTF_START) && (s.started || s.ended)) ||
        (s.ended && header->cbSrcLength > 0)) {
        // BuildStages empties the queue, so waiting output is moved aside and put back; it is
        // handed out before the output of the new run.
        std::vector<unsigned char> keep;
        keep.swap(s.pending);
        if (!BuildStages(s))
            return MMSYSERR_ERROR;
        s.pending.swap(keep);
    }
    // With neither source bytes nor the end flag, the stages are skipped and the call only hands
    // out waiting output.
    if (!s.ended && (header->cbSrcLength > 0 || final)) {
        s.started = true;
        // The caller's bytes are decoded where they lie unless bytes from
        // an earlier call come first.
        std::vector<unsigned char> joined;
        const unsigned char* input = header->pbSrc;
        size_t inputSize = header->cbSrcLength;
        if (!s.carry.empty()) {
            joined.reserve(s.carry.size() + header->cbSrcLength);
            joined.insert(joined.end(), s.carry.begin(), s.carry.end());
            joined.insert(joined.end(), header->pbSrc, header->pbSrc + header->cbSrcLength);
            input = joined.data();
            inputSize = joined.size();
        }
        std::vector<int16_t>& decoded = s.decoded;
        decoded.clear();
        // Returns how many input bytes were decoded, or a negative value on failure. With a carry,
        // the count covers carried and new bytes together.
        long consumed = s.decoder->Decode(input, inputSize, final, decoded);
        if (consumed < 0)
            return MMSYSERR_ERROR;
        size_t rest = inputSize - static_cast<size_t>(consumed);
        if (aligned && !final) {
            // The caller hands the unconsumed bytes again.
            size_t fromCarry = s.carry.size();
            // Only bytes from the caller's buffer are reported. With 100 carried bytes and 256
            // consumed, the caller is told 156 and the carry is emptied; with no carry, 768
            // consumed of 1000 is reported as 768.
            size_t usedOfBlock =
                static_cast<size_t>(consumed) > fromCarry ? static_cast<size_t>(consumed) - fromCarry : 0;
            s.carry.erase(s.carry.begin(),
                          s.carry.begin() + static_cast<long>(std::min(fromCarry, static_cast<size_t>(consumed))));
            header->cbSrcLengthUsed = static_cast<DWORD>(usedOfBlock);
        } else {
            // Here the stream keeps the tail itself and reports the whole source as used: if 768
            // of 1000 bytes are decoded, 232 wait in the carry. On the final call any tail is
            // dropped, since nothing can follow to complete it.
            std::vector<unsigned char> left(input + inputSize - (final ? 0 : rest), input + inputSize);
            s.carry.swap(left);
            header->cbSrcLengthUsed = header->cbSrcLength;
        }
        std::vector<int16_t> mixed;
        // Points at the output of the last stage that ran, so stages that are not needed cost no
        // copy.
        const std::vector<int16_t>* frames = &decoded;
        if (s.Src().nChannels != s.Dst().nChannels) {
            MixChannels(decoded, s.Src().nChannels, s.Dst().nChannels, mixed);
            frames = &mixed;
        }
        std::vector<int16_t> resampled;
        if (s.resampler) {
            double ratio = static_cast<double>(s.Dst().nSamplesPerSec) / s.Src().nSamplesPerSec;
            if (!Resample(s.resampler, s.Dst().nChannels, frames->data(),
                          frames->size() / s.Dst().nChannels, final, resampled, ratio))
                return MMSYSERR_ERROR;
            frames = &resampled;
        }
        // The queue may still hold output from earlier calls, so the encoder must append to it and
        // not replace it.
        if (s.encoder->Encode(frames->data(), frames->size() / s.Dst().nChannels, final, s.pending) != 0)
            return MMSYSERR_ERROR;
        if (final)
            s.ended = true;
    }
    // Hands out the oldest bytes first. With 5000 waiting and room for 4096, 904 remain for the
    // next call. After the end flag, a caller repeats calls without source until cbDstLengthUsed
    // is 0.
    size_t give = std::min<size_t>(s.pending.size(), header->cbDstLength);
    if (give > 0) {
        std::memcpy(header->pbDst, s.pending.data(), give);
        s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(give));
    }
    header->cbDstLengthUsed = static_cast<DWORD>(give);
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

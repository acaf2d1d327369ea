// The codec drivers behind the codec layer (acm.h): what one driver offers
// (its details, format tags and formats, a decoder to and an encoder from
// interleaved 16-bit samples), the list of known drivers, and registration
// of further drivers (tests register their own).  The built-in drivers are
// PCM, a-law and mu-law, OKI ADPCM and GSM 6.10.
#pragma once

#include "codec/acm.h"
#include "platform/export.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One format a driver offers: the whole format record (18 bytes plus its
// extra bytes) and its display name.
struct AudioFormatOffer {
    std::vector<unsigned char> format;
    std::string name;
};

// One format tag a driver offers.
struct AudioTagOffer {
    WORD tag = 0;
    DWORD formatSize = 18; // largest format record of the tag
    DWORD standardFormats = 0;
    std::string name;
};

// Turns bytes of one format into interleaved 16-bit samples.
class ZAV_API AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Decodes whole blocks of data (with final also a last partial block,
    // when the format can use one), appends the samples and answers the
    // bytes consumed, or -1 when the data cannot be decoded.
    virtual long Decode(const unsigned char* data, size_t size, bool final,
                        std::vector<int16_t>& samples) = 0;
};

// Turns interleaved 16-bit samples into bytes of one format.  Keeps a
// partial block until more samples come; final completes it with silence.
class ZAV_API AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // Answers 0, or -1 on failure.
    virtual long Encode(const int16_t* samples, size_t frames, bool final,
                        std::vector<unsigned char>& out) = 0;
};

class ZAV_API AudioCodecDriver {
public:
    virtual ~AudioCodecDriver() = default;
    // Short name, long name and the rest (the size field is set by the
    // caller; support flags default to a codec).
    virtual void Describe(ACMDRIVERDETAILSA& details) const = 0;
    virtual std::vector<AudioTagOffer> Tags() const = 0;
    // The formats of one of its tags that can match want's fields named by
    // flags (ACM_FORMATENUMF_*; want may be null when flags name none).
    // The layer checks the named fields again.
    virtual void Formats(WORD tag, const WAVEFORMATEX* want, DWORD flags,
                         std::vector<AudioFormatOffer>& out) const = 0;
    // Null when the format is not the driver's.
    virtual std::unique_ptr<AudioDecoder> CreateDecoder(const WAVEFORMATEX& format) const = 0;
    virtual std::unique_ptr<AudioEncoder> CreateEncoder(const WAVEFORMATEX& format) const = 0;
};

// Registers a driver after the known ones (first: before them) and answers
// its id; the id ends the registration again.
ZAV_API int RegisterAudioDriver(std::shared_ptr<AudioCodecDriver> driver, bool first = false);
ZAV_API void UnregisterAudioDriver(int id);

// The known drivers in enumeration order, with their ids.
struct AudioDriverEntry {
    int id = 0;
    std::shared_ptr<AudioCodecDriver> driver;
};
std::vector<AudioDriverEntry> KnownAudioDrivers();
std::shared_ptr<AudioCodecDriver> FindAudioDriver(int id);
// The driver behind a handle of the codec layer (null for none).
std::shared_ptr<AudioCodecDriver> AcmDriverOfHandle(HACMDRIVER driver);

// Samples per block of a format: from its bits per sample when it has
// them, else from the two extra bytes that give the samples per block,
// else 1.  Never 0.
ZAV_API DWORD AudioSamplesPerBlock(const WAVEFORMATEX& format);

// Helpers for drivers: a plain format record, its display name ("8.000 kHz,
// 16 Bit, Mono"), and the sample rates offered when the caller names none.
ZAV_API AudioFormatOffer MakeAudioFormatOffer(WORD tag, WORD channels, DWORD rate, WORD bits,
                                              WORD blockAlign, DWORD avgBytes,
                                              const std::vector<unsigned char>& extra = {});
extern ZAV_API const DWORD kAudioStandardRates[];
extern ZAV_API const size_t kAudioStandardRateCount;
// Whether a rate the caller names can be served by a driver that converts
// at any rate (1000 to 192000 samples per second).
ZAV_API bool AudioRateInRange(DWORD rate);

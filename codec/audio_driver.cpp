// The list of codec drivers (built-in ones first, then registered ones) and
// the small helpers that drivers share to describe their formats.
#include "codec/audio_driver.h"

#include "codec/codec_builtin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Keeps the process-wide list of codec drivers and offers helpers that describe formats. The list
// is filled with the built-in drivers on first use, and the public functions reach it through
// Drivers() and then take its lock. List order matters: enumeration follows it and stream opening
// takes the first driver that fits. Lookups return copies or shared pointers, so no caller works
// on the list outside the lock.
struct DriverList {
    std::mutex lock;
    std::vector<AudioDriverEntry> entries;
    // Starts at 1 because 0 stands for a failed registration and a null handle. Ids are not reused
    // after removal, so a stale id finds nothing instead of another driver.
    int nextId = 1;
    bool seeded = false;
};

// Takes the lock only while seeding and has released it on return. The mutex is not recursive, so
// callers must call this before locking; doing it the other way round would deadlock.
DriverList& Drivers()
{
    static DriverList list;
    std::lock_guard<std::mutex> guard(list.lock);
    if (!list.seeded) {
        list.seeded = true;
        // The order here fixes the built-in ids: PCM 1, G711 2, Oki 3 and Gsm 4.
        for (auto& driver : {MakePcmDriver(), MakeG711Driver(), MakeOkiDriver(), MakeGsmDriver()})
            list.entries.push_back({list.nextId++, driver});
    }
    return list;
}

} // namespace

// With first set, the driver goes in front of the built-in ones and is preferred when a stream
// picks a driver. Returns the new id, or 0 for a null driver. The same driver registered twice
// gets two entries.
int RegisterAudioDriver(std::shared_ptr<AudioCodecDriver> driver, bool first)
{
    if (!driver)
        return 0;
    DriverList& list = Drivers();
    std::lock_guard<std::mutex> guard(list.lock);
    AudioDriverEntry entry{list.nextId++, std::move(driver)};
    if (first)
        list.entries.insert(list.entries.begin(), entry);
    else
        list.entries.push_back(entry);
    return entry.id;
}

// An unknown id changes nothing. The driver object lives on while a stream or a copied list still
// refers to it.
void UnregisterAudioDriver(int id)
{
    DriverList& list = Drivers();
    std::lock_guard<std::mutex> guard(list.lock);
    list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                      [id](const AudioDriverEntry& e) { return e.id == id; }),
                       list.entries.end());
}

// Returns a copy so that callers can loop and run callbacks without holding the lock.
std::vector<AudioDriverEntry> KnownAudioDrivers()
{
    DriverList& list = Drivers();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.entries;
}

std::shared_ptr<AudioCodecDriver> FindAudioDriver(int id)
{
    DriverList& list = Drivers();
    std::lock_guard<std::mutex> guard(list.lock);
    for (const auto& e : list.entries)
        if (e.id == id)
            return e.driver;
    return nullptr;
}

// Sample frames per block, never 0, so callers may divide by it. With 4 bits, mono and a 256-byte
// block it is 2048 / 4 = 512; 16-bit stereo with 4-byte blocks gives 1.
DWORD AudioSamplesPerBlock(const WAVEFORMATEX& format)
{
    DWORD bitsPerFrame = static_cast<DWORD>(format.wBitsPerSample) * format.nChannels;
    if (format.wBitsPerSample != 0 && bitsPerFrame != 0 && format.nBlockAlign != 0) {
        DWORD n = format.nBlockAlign * 8u / bitsPerFrame;
        return n == 0 ? 1 : n;
    }
    // Without a usable bit depth, the count is read from the first extra word behind the
    // structure. The reference must therefore point into a full format record with its extra
    // bytes, not at a bare WAVEFORMATEX copy.
    if (format.cbSize >= 2) {
        WORD perBlock = 0;
        std::memcpy(&perBlock, reinterpret_cast<const unsigned char*>(&format) + sizeof format,
                    sizeof perBlock);
        if (perBlock != 0)
            return perBlock;
    }
    return 1;
}

const DWORD kAudioStandardRates[] = {6000, 8000, 11025, 16000, 22050, 32000, 44100, 48000};
const size_t kAudioStandardRateCount = sizeof kAudioStandardRates / sizeof kAudioStandardRates[0];

bool AudioRateInRange(DWORD rate) { return rate >= 1000 && rate <= 192000; }

// Builds the format record with the extra bytes directly behind the header and cbSize set to
// match. The caller supplies consistent block and byte rates; they are not computed here.
AudioFormatOffer MakeAudioFormatOffer(WORD tag, WORD channels, DWORD rate, WORD bits,
                                      WORD blockAlign, DWORD avgBytes,
                                      const std::vector<unsigned char>& extra)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = avgBytes;
    f.nBlockAlign = blockAlign;
    f.wBitsPerSample = bits;
    f.cbSize = static_cast<WORD>(extra.size());
    AudioFormatOffer offer;
    offer.format.resize(sizeof f + extra.size());
    std::memcpy(offer.format.data(), &f, sizeof f);
    if (!extra.empty())
        std::memcpy(offer.format.data() + sizeof f, extra.data(), extra.size());
    // The rate is split at the thousands, so 11025 Hz, 16 bits and one channel read "11.025 kHz,
    // 16 Bit, Mono". A bit depth of 0 is left out of the name.
    char name[96];
    const char* layout = channels == 1 ? "Mono" : channels == 2 ? "Stereo" : "Channels";
    if (bits != 0)
        std::snprintf(name, sizeof name, "%u.%03u kHz, %u Bit, %s", rate / 1000, rate % 1000,
                      static_cast<unsigned>(bits), layout);
    else
        std::snprintf(name, sizeof name, "%u.%03u kHz, %s", rate / 1000, rate % 1000, layout);
    offer.name = name;
    return offer;
}

// Offers each combination of rate, bits and channels that passes the flagged filters; a null want
// filters nothing. Results are appended, with channels varying fastest.
void OfferFormatGrid(const WAVEFORMATEX* want, DWORD flags, const std::vector<WORD>& channels,
                     const std::vector<DWORD>& rates, bool anyRate, const std::vector<WORD>& bits,
                     const std::function<AudioFormatOffer(WORD, DWORD, WORD)>& make,
                     std::vector<AudioFormatOffer>& out)
{
    std::vector<DWORD> useRates = rates;
    if (want && (flags & ACM_FORMATENUMF_NSAMPLESPERSEC)) {
        useRates.clear();
        // A wanted rate replaces the list. For 12000 Hz missing from the list, anyRate yields that
        // single rate; without anyRate no rate is left and nothing is offered.
        bool listed = std::find(rates.begin(), rates.end(), want->nSamplesPerSec) != rates.end();
        if (listed || (anyRate && AudioRateInRange(want->nSamplesPerSec)))
            useRates.push_back(want->nSamplesPerSec);
    }
    for (DWORD rate : useRates)
        for (WORD b : bits) {
            if (want && (flags & ACM_FORMATENUMF_WBITSPERSAMPLE) && want->wBitsPerSample != b)
                continue;
            for (WORD ch : channels) {
                if (want && (flags & ACM_FORMATENUMF_NCHANNELS) && want->nChannels != ch)
                    continue;
                out.push_back(make(ch, rate, b));
            }
        }
}

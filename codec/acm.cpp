// The enumeration side of the codec layer: metrics, drivers, their details,
// their format tags and their formats, over the driver list of
// audio_driver.cpp.
#include "codec/acm.h"

#include "codec/audio_driver.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers questions about the codec drivers by walking a snapshot of the driver list and filling
// the caller's records. A handle is the driver's integer id cast to a pointer, so it owns nothing,
// must not be dereferenced, and null can mean "no particular driver". The enumerators narrow the
// list with DriversFor, build driver details with Describe, and call back once per result until
// the callback returns zero. Stopping early still counts as success. The tag and format
// enumerators reuse one caller record, so a callback must copy what it wants to keep.
HACMDRIVERID HandleOf(int id)
{
    return reinterpret_cast<HACMDRIVERID>(static_cast<uintptr_t>(id));
}

int IdOf(HACMDRIVERID handle) { return static_cast<int>(reinterpret_cast<uintptr_t>(handle)); }

// Defaults go in first so that the driver can override them. Afterwards the fields the driver must
// not decide are set again: the size, the string terminators and the tag count, which is taken
// from Tags() so that it agrees with the tag enumeration.
void Describe(const AudioCodecDriver& driver, ACMDRIVERDETAILSA& details)
{
    // The size is saved because the memset wipes it along with the rest of the record.
    DWORD size = details.cbStruct;
    std::memset(&details, 0, sizeof details);
    details.cbStruct = size;
    details.fccType = mmioStringToFOURCC("audc", 0);
    details.vdwACM = 0x04000000;
    details.vdwDriver = 0x01000000;
    details.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    driver.Describe(details);
    details.cbStruct = size;
    details.szShortName[sizeof details.szShortName - 1] = '\0';
    details.szLongName[sizeof details.szLongName - 1] = '\0';
    details.cFormatTags = static_cast<DWORD>(driver.Tags().size());
}

// Compares only the fields whose flag is set; with no flags, any offer matches.
bool Matches(const WAVEFORMATEX& offer, const WAVEFORMATEX& want, DWORD flags)
{
    if ((flags & ACM_FORMATENUMF_WFORMATTAG) && offer.wFormatTag != want.wFormatTag)
        return false;
    if ((flags & ACM_FORMATENUMF_NCHANNELS) && offer.nChannels != want.nChannels)
        return false;
    if ((flags & ACM_FORMATENUMF_NSAMPLESPERSEC) && offer.nSamplesPerSec != want.nSamplesPerSec)
        return false;
    if ((flags & ACM_FORMATENUMF_WBITSPERSAMPLE) && offer.wBitsPerSample != want.wBitsPerSample)
        return false;
    return true;
}

// A null handle selects the whole list. An id that is not in the list gives an empty vector, so
// the enumerators then return success without a single callback.
std::vector<AudioDriverEntry> DriversFor(HACMDRIVER driver)
{
    std::vector<AudioDriverEntry> all = KnownAudioDrivers();
    if (!driver)
        return all;
    std::vector<AudioDriverEntry> one;
    for (const auto& e : all)
        if (e.id == IdOf(driver))
            one.push_back(e);
    return one;
}

} // namespace

// Returns null both for a null handle and for an id that is no longer listed. A caller that must
// tell the two apart tests the handle too, as acmStreamOpen does.
std::shared_ptr<AudioCodecDriver> AcmDriverOfHandle(HACMDRIVER driver)
{
    return driver ? FindAudioDriver(IdOf(driver)) : nullptr;
}

// The value is written as a DWORD, and only on success.
MMRESULT acmMetrics(HACMOBJ, UINT metric, void* value)
{
    if (!value)
        return MMSYSERR_INVALPARAM;
    std::vector<AudioDriverEntry> drivers = KnownAudioDrivers();
    if (metric == ACM_METRIC_COUNT_DRIVERS) {
        *static_cast<DWORD*>(value) = static_cast<DWORD>(drivers.size());
        return MMSYSERR_NOERROR;
    }
    if (metric != ACM_METRIC_MAX_SIZE_FORMAT)
        return MMSYSERR_NOTSUPPORTED;
    // The maximum runs over the tags of all drivers, so a buffer of this size holds any format
    // whose driver states its tag size correctly. Zero means no tag gave a size and is reported as
    // an error, not as a usable buffer size.
    DWORD largest = 0;
    for (const auto& e : drivers)
        for (const AudioTagOffer& tag : e.driver->Tags())
            largest = std::max(largest, tag.formatSize);
    if (largest == 0)
        return MMSYSERR_ERROR;
    *static_cast<DWORD*>(value) = largest;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD)
{
    if (!callback)
        return MMSYSERR_INVALPARAM;
    // The loop runs over a copy of the list whose shared pointers keep the drivers alive, so a
    // callback may register or unregister drivers; such changes show up in the next enumeration.
    for (const auto& e : KnownAudioDrivers()) {
        ACMDRIVERDETAILSA details{};
        details.cbStruct = sizeof details;
        Describe(*e.driver, details);
        if (!callback(HandleOf(e.id), instance, details.fdwSupport))
            break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetailsA(HACMDRIVERID driver, ACMDRIVERDETAILSA* details, DWORD flags)
{
    // The caller may pass a record shorter than the full one, but it must hold at least the first
    // four DWORD-sized fields.
    if (!details || details->cbStruct < sizeof(DWORD) * 4)
        return MMSYSERR_INVALPARAM;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    std::shared_ptr<AudioCodecDriver> found = AcmDriverOfHandle(driver);
    if (!found)
        return MMSYSERR_INVALHANDLE;
    ACMDRIVERDETAILSA full{};
    full.cbStruct = sizeof full;
    Describe(*found, full);
    // The full record is built locally and only the part that fits is copied. A caller with
    // cbStruct 16 gets the first 16 bytes and nothing behind them is touched; cbStruct then tells
    // how many bytes are valid.
    DWORD size = std::min<DWORD>(details->cbStruct, sizeof full);
    std::memcpy(details, &full, size);
    details->cbStruct = size;
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatTagEnumA(HACMDRIVER driver, ACMFORMATTAGDETAILSA* details,
                           ACMFORMATTAGENUMCBA callback, DWORD_PTR instance, DWORD)
{
    if (!details || !callback || details->cbStruct < sizeof *details)
        return MMSYSERR_INVALPARAM;
    for (const auto& e : DriversFor(driver)) {
        ACMDRIVERDETAILSA described{};
        described.cbStruct = sizeof described;
        Describe(*e.driver, described);
        // The index restarts at 0 for each driver, so a tag is identified by driver and index
        // together.
        DWORD index = 0;
        for (const AudioTagOffer& tag : e.driver->Tags()) {
            // The record is cleared for each tag so that nothing from the previous tag or the
            // callback remains. The zeroed text also gives strncpy its terminator, since it copies
            // at most one character less than the field holds.
            DWORD size = details->cbStruct;
            std::memset(details, 0, sizeof *details);
            details->cbStruct = size;
            details->dwFormatTagIndex = index++;
            details->dwFormatTag = tag.tag;
            details->cbFormatSize = tag.formatSize;
            details->fdwSupport = described.fdwSupport;
            details->cStandardFormats = tag.standardFormats;
            std::strncpy(details->szFormatTag, tag.name.c_str(), sizeof details->szFormatTag - 1);
            if (!callback(HandleOf(e.id), details, instance, described.fdwSupport))
                return MMSYSERR_NOERROR;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatEnumA(HACMDRIVER driver, ACMFORMATDETAILSA* details, ACMFORMATENUMCBA callback,
                        DWORD_PTR instance, DWORD flags)
{
    // The smallest accepted buffer is a WAVEFORMATEX without its trailing cbSize; in that case
    // cbSize stays zero in the local copy.
    if (!details || !callback || details->cbStruct < sizeof *details || !details->pwfx ||
        details->cbwfx < sizeof(WAVEFORMATEX) - sizeof(WORD))
        return MMSYSERR_INVALPARAM;
    // The wanted fields, kept apart: every result overwrites the record.
    WAVEFORMATEX want{};
    std::memcpy(&want, details->pwfx, std::min<size_t>(details->cbwfx, sizeof want));
    // The tag to search for comes from the record, not from pwfx, and replaces whatever tag the
    // format carried.
    if (flags & ACM_FORMATENUMF_WFORMATTAG)
        want.wFormatTag = static_cast<WORD>(details->dwFormatTag);
    for (const auto& e : DriversFor(driver)) {
        ACMDRIVERDETAILSA described{};
        described.cbStruct = sizeof described;
        Describe(*e.driver, described);
        for (const AudioTagOffer& tag : e.driver->Tags()) {
            if ((flags & ACM_FORMATENUMF_WFORMATTAG) && tag.tag != want.wFormatTag)
                continue;
            std::vector<AudioFormatOffer> offers;
            // The driver receives the wanted fields and flags so that it can offer a matching rate
            // outside its usual list. Its offers are still checked with Matches below, so a driver
            // may return more than was asked for.
            e.driver->Formats(tag.tag, &want, flags, offers);
            DWORD index = 0;
            for (const AudioFormatOffer& offer : offers) {
                if (offer.format.size() < sizeof(WAVEFORMATEX))
                    continue;
                WAVEFORMATEX head{};
                std::memcpy(&head, offer.format.data(), sizeof head);
                if (!Matches(head, want, flags))
                    continue;
                // The index advances before the size test, so a format keeps the same number
                // whether or not the caller's buffer can hold its neighbours. If the second of
                // three matches is too large, the callback sees indexes 0 and 2.
                DWORD thisIndex = index++;
                if (offer.format.size() > details->cbwfx)
                    continue;
                // The whole buffer is cleared first, so a short format does not leave extra bytes
                // of a longer one behind it.
                std::memset(details->pwfx, 0, details->cbwfx);
                std::memcpy(details->pwfx, offer.format.data(), offer.format.size());
                details->dwFormatIndex = thisIndex;
                details->dwFormatTag = head.wFormatTag;
                details->fdwSupport = described.fdwSupport;
                std::memset(details->szFormat, 0, sizeof details->szFormat);
                std::strncpy(details->szFormat, offer.name.c_str(), sizeof details->szFormat - 1);
                if (!callback(HandleOf(e.id), details, instance, described.fdwSupport))
                    return MMSYSERR_NOERROR;
            }
        }
    }
    return MMSYSERR_NOERROR;
}

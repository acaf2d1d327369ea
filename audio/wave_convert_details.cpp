// The codec enumerations of the conversion class: the format, format-tag and
// driver records, the per-thread maps that collect them, the callbacks that
// the codec layer calls, and the operations that copy a thread's results
// out into arrays for the caller.
#include "audio/wave_convert.h"

#include "audio/wave_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Records

CZAVACMFormatDetails::CZAVACMFormatDetails() : m_details{} { m_details.cbStruct = sizeof m_details; }

// The member-wise copy first takes over the codec layer's own format pointer, so the body replaces
// it at once with a private copy. cbwfx then states the size of that copy instead of the size of
// the buffer the record came with: a format with cbSize 32 gives 18 + 32 = 50, and a record
// without a format gives 0.
CZAVACMFormatDetails::CZAVACMFormatDetails(const ACMFORMATDETAILSA& details) : m_details(details)
{
    m_details.pwfx = CopyFormat(details.pwfx);
    m_details.cbwfx = m_details.pwfx ? sizeof(WAVEFORMATEX) + m_details.pwfx->cbSize : 0;
}

// A null pointer gives an all-zero record without a format. Otherwise the initializer list shares
// the other object's format for a moment, until the body copies it.
CZAVACMFormatDetails::CZAVACMFormatDetails(const CZAVACMFormatDetails* other)
    : m_details(other ? other->m_details : ACMFORMATDETAILSA{}),
      m_strDriverShortName(other ? other->m_strDriverShortName : CString())
{
    m_details.pwfx = other ? CopyFormat(other->m_details.pwfx) : nullptr;
    m_details.cbwfx = m_details.pwfx ? sizeof(WAVEFORMATEX) + m_details.pwfx->cbSize : 0;
}

WAVEFORMATEX* CZAVACMFormatDetails::CopyFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return nullptr;
    // The cbSize bytes directly behind the structure must be readable, because they are copied
    // along with it.
    size_t size = sizeof(WAVEFORMATEX) + format->cbSize;
    unsigned char* copy = new unsigned char[size];
    std::memcpy(copy, format, size);
    return reinterpret_cast<WAVEFORMATEX*>(copy);
}

void CZAVACMFormatDetails::DeleteFormat(WAVEFORMATEX* format)
{
    // The cast back matters: CopyFormat allocated an array of unsigned char, and delete[] must see
    // that same type. Null is allowed.
    delete[] reinterpret_cast<unsigned char*>(format);
}

void CZAVACMFormatDetails::FreeFormat()
{
    DeleteFormat(m_details.pwfx);
    // Clearing the pointer makes a second FreeFormat on this object harmless. Plain copies of the
    // object still hold the old address and must not use or free it.
    m_details.pwfx = nullptr;
}

void CZAVACMFormatDetails::FreeArray(CZAVACMFormatDetails* array, int count)
{
    if (!array)
        return;
    // count may be smaller than the array when only its first elements were filled, as in the
    // error path of SearchFormats; the elements behind them hold no format to free.
    for (int i = 0; i < count; ++i)
        array[i].FreeFormat();
    delete[] array;
}

CZAVACMFormatTagDetails::CZAVACMFormatTagDetails() : m_details{}, m_driver{}
{
    m_details.cbStruct = sizeof m_details;
    m_driver.cbStruct = sizeof m_driver;
}

CZAVACMFormatTagDetails::CZAVACMFormatTagDetails(const ACMFORMATTAGDETAILSA& details)
    : m_details(details), m_driver{}
{
    m_driver.cbStruct = sizeof m_driver;
}

void CZAVACMFormatTagDetails::SetDriverDetails(const ACMDRIVERDETAILSA* details)
{
    // Null keeps the driver record as it was.
    if (details)
        m_driver = *details;
}

CZAVACMDriverDetails::CZAVACMDriverDetails() : m_details{} { m_details.cbStruct = sizeof m_details; }

// ---------------------------------------------------------------------------
// Maps

CZAVFormatDetailsInfoMap& FormatDetailsInfoMap()
{
    // The free function has to call FreeFormat itself, since deleting the object leaves its format
    // copy allocated. The map is built on the first call, which the language makes thread-safe for
    // a local static.
    static CZAVFormatDetailsInfoMap map([](CZAVACMFormatDetails* d) {
        d->FreeFormat();
        delete d;
    });
    return map;
}

CZAVFormatTagDetailsInfoMap& FormatTagDetailsInfoMap()
{
    static CZAVFormatTagDetailsInfoMap map([](CZAVACMFormatTagDetails* d) { delete d; });
    return map;
}

CZAVDriverDetailsInfoMap& DriverDetailsInfoMap()
{
    static CZAVDriverDetailsInfoMap map([](ACMDRIVERDETAILSA* d) { delete d; });
    return map;
}

DWORD ZavCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

// ---------------------------------------------------------------------------
// Callbacks: each appends to the list of the thread whose id came with the
// enumeration, and always lets the enumeration go on.

namespace {

// Takes ownership of the element: it ends up in the list, or is deleted when the list cannot be
// created or grown. A plain delete must be enough to free it, which is why FormatEnumCallback does
// its own append.
template <class Map, class T>
void Append(Map& map, DWORD thread, T* element)
{
    try {
        const auto held = map.Hold();
        map.Need(thread)->push_back(element);
    } catch (...) {
        delete element;
    }
}

// Exceptions are swallowed here so that none passes through the codec layer; a format that fails
// this way is just absent from the results.
BOOL FormatEnumCallback(HACMDRIVERID driver, ACMFORMATDETAILSA* details, DWORD_PTR instance, DWORD)
{
    try {
        auto* element = new CZAVACMFormatDetails(*details);
        ACMDRIVERDETAILSA described{};
        described.cbStruct = sizeof described;
        // A driver that cannot be queried costs the format its driver name, not its place in the
        // list.
        element->SetDriverShortName(acmDriverDetailsA(driver, &described, 0) == MMSYSERR_NOERROR
                                        ? described.szShortName
                                        : "");
        // The lock is taken after the driver query, so other threads do not wait for the codec
        // layer.
        const auto held = FormatDetailsInfoMap().Hold();
        try {
            FormatDetailsInfoMap().Need(static_cast<DWORD>(instance))->push_back(element);
        } catch (...) {
            element->FreeFormat();
            delete element;
        }
    } catch (...) {
    }
    return TRUE;
}

BOOL FormatTagEnumCallback(HACMDRIVERID driver, ACMFORMATTAGDETAILSA* details, DWORD_PTR instance,
                           DWORD)
{
    try {
        auto* element = new CZAVACMFormatTagDetails(*details);
        ACMDRIVERDETAILSA described{};
        described.cbStruct = sizeof described;
        if (acmDriverDetailsA(driver, &described, 0) != MMSYSERR_NOERROR) {
            // Whatever the failed query may have written is wiped, so the tag is kept with a blank
            // driver record.
            described = ACMDRIVERDETAILSA{};
            described.cbStruct = sizeof described;
        }
        element->SetDriverDetails(&described);
        Append(FormatTagDetailsInfoMap(), static_cast<DWORD>(instance), element);
    } catch (...) {
    }
    return TRUE;
}

BOOL DriverEnumCallback(HACMDRIVERID driver, DWORD_PTR instance, DWORD)
{
    try {
        auto described = std::make_unique<ACMDRIVERDETAILSA>();
        *described = ACMDRIVERDETAILSA{};
        described->cbStruct = sizeof *described;
        if (acmDriverDetailsA(driver, described.get(), 0) != MMSYSERR_NOERROR)
            return TRUE;
        // release() comes last because Append owns the record from here on; on the early return
        // above, the unique_ptr still frees it.
        Append(DriverDetailsInfoMap(), static_cast<DWORD>(instance), described.release());
    } catch (...) {
    }
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// Operations

#define WC_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)

// Collects the matching formats through FormatEnumCallback, then copies this thread's list into a
// new array that the caller frees with FreeArray. It returns 0 on failure and on an empty result
// too, leaving array and count untouched, so the caller must set both beforehand. Exceptions pass
// up to the guard of the public methods.
long CZAVWaveConvert::SearchFormats(CZAVACMFormatDetails** array, int& count, WAVEFORMATEX* format,
                                    DWORD flags)
{
    DWORD largest = 0;
    if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &largest) != MMSYSERR_NOERROR || largest == 0)
        return 0;
    // The buffer is used as a WAVEFORMATEX, so it must hold at least one: a reported maximum of 16
    // is raised to 18.
    largest = std::max<DWORD>(largest, sizeof(WAVEFORMATEX));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[largest]());
    auto* wanted = reinterpret_cast<WAVEFORMATEX*>(buffer.get());
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.cbwfx = largest;
    details.pwfx = wanted;
    if (format) {
        // The tag goes into the record whatever the flags are, while the template receives just
        // the fields whose flag is set. With the channel flag alone and a stereo 44100 Hz format,
        // nChannels becomes 2 and nSamplesPerSec stays 0.
        details.dwFormatTag = format->wFormatTag;
        if (flags & ACM_FORMATENUMF_WFORMATTAG)
            wanted->wFormatTag = format->wFormatTag;
        if (flags & ACM_FORMATENUMF_NCHANNELS)
            wanted->nChannels = format->nChannels;
        if (flags & ACM_FORMATENUMF_NSAMPLESPERSEC)
            wanted->nSamplesPerSec = format->nSamplesPerSec;
        if (flags & ACM_FORMATENUMF_WBITSPERSAMPLE)
            wanted->wBitsPerSample = format->wBitsPerSample;
    } else {
        // Without a format the template is all zero, so the search flags would have nothing to
        // compare with.
        flags &= ~ZAV_FORMAT_SEARCH_FLAGS;
    }
    const DWORD thread = ZavCurrentThreadId();
    // The callback appends, so results left under this thread id by an earlier call would
    // otherwise show up in the new array.
    RemoveFormatDetailsInfoMapEntry(thread);
    acmFormatEnumA(nullptr, &details, FormatEnumCallback, thread, flags);
    buffer.reset();
    CZAVFormatDetailsInfoMap& map = FormatDetailsInfoMap();
    // Must be declared before held: locals are destroyed in reverse order, so the lock is released
    // first. RemoveEntry locks the same non-recursive mutex and would otherwise block on its own
    // thread.
    const CZAVFormatDetailsInfoMap::EntryRemoval removal(map, thread);
    const auto held = map.Hold();
    if (auto* list = map.Lookup(thread); list && !list->empty()) {
        auto* out = new CZAVACMFormatDetails[list->size()];
        size_t made = 0;
        try {
            // The list holds pointers, so this picks the constructor that copies the format. The
            // temporary is then assigned plainly and its destructor frees nothing, which leaves
            // the format to the array element. If the copy at index 3 throws, made is 3 and
            // FreeArray releases elements 0 to 2 and the array.
            for (; made < list->size(); ++made)
                out[made] = CZAVACMFormatDetails((*list)[made]);
        } catch (...) {
            CZAVACMFormatDetails::FreeArray(out, static_cast<int>(made));
            throw;
        }
        *array = out;
        count = static_cast<int>(list->size());
    }
    return 0;
}

long CZAVWaveConvert::GetFormatDetails(CZAVACMFormatDetails** array, int& count,
                                       WAVEFORMATEX* format, DWORD flags)
{
    // A null array ends the call with 0 before any enumeration starts.
    return WC_GUARD("CZAVWaveConvert::GetFormatDetails",
                    [&]() -> long { return array ? SearchFormats(array, count, format, flags) : 0; });
}

long CZAVWaveConvert::GetFormatDetailsEx(CZAVACMFormatDetails** array, int& count,
                                         WAVEFORMATEX* format, DWORD flags)
{
    return WC_GUARD("CZAVWaveConvert::GetFormatDetailsEx",
                    [&]() -> long { return array ? SearchFormats(array, count, format, flags) : 0; });
}

long CZAVWaveConvert::GetFormatTagDetails(CZAVACMFormatTagDetails** array, int& count,
                                          WAVEFORMATEX*)
{
    return WC_GUARD("CZAVWaveConvert::GetFormatTagDetails", [&]() -> long {
        DWORD largest = 0;
        // When the metric query fails, array and count stay as they were.
        if (!array || acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &largest) != MMSYSERR_NOERROR)
            return 0;
        const DWORD thread = ZavCurrentThreadId();
        RemoveFormatTagDetailsInfoMapEntry(thread);
        ACMFORMATTAGDETAILSA details{};
        details.cbStruct = sizeof details;
        acmFormatTagEnumA(nullptr, &details, FormatTagEnumCallback, thread, 0);
        CZAVFormatTagDetailsInfoMap& map = FormatTagDetailsInfoMap();
        // Declared before the lock for the same reason as in SearchFormats.
        const CZAVFormatTagDetailsInfoMap::EntryRemoval removal(map, thread);
        const auto held = map.Hold();
        if (auto* list = map.Lookup(thread); list && !list->empty()) {
            auto* out = new CZAVACMFormatTagDetails[list->size()];
            // Elements are copied by value, because removal deletes the map's own ones when the
            // call ends.
            for (size_t i = 0; i < list->size(); ++i)
                out[i] = *(*list)[i];
            *array = out;
            count = static_cast<int>(list->size());
        }
        return 0;
    });
}

// Unlike the format and tag queries, a successful enumeration without drivers still sets count to
// 0 and hands out an array. The caller must cast the pointer back to CZAVACMDriverDetails before
// delete[].
long CZAVWaveConvert::EnumerateDriverDetails(void** array, int& count)
{
    return WC_GUARD("CZAVWaveObject::GetDriverDetails", [&]() -> long {
        if (!array)
            return 0;
        const DWORD thread = ZavCurrentThreadId();
        RemoveDriverDetailsInfoMapEntry(thread);
        if (acmDriverEnum(DriverEnumCallback, thread, 0) != MMSYSERR_NOERROR)
            return 0;
        CZAVDriverDetailsInfoMap& map = DriverDetailsInfoMap();
        const CZAVDriverDetailsInfoMap::EntryRemoval removal(map, thread);
        const auto held = map.Hold();
        auto* list = map.Lookup(thread);
        count = list ? static_cast<int>(list->size()) : 0;
        // A zero-length new[] gives a non-null pointer that still has to be released.
        auto* out = new CZAVACMDriverDetails[count > 0 ? count : 0];
        for (int i = 0; i < count; ++i)
            out[i] = CZAVACMDriverDetails(*(*list)[static_cast<size_t>(i)]);
        *array = out;
        return 0;
    });
}

long CZAVWaveConvert::RemoveFormatDetailsInfoMapEntry(DWORD thread)
{
    // The caller must not hold the map's lock, which RemoveEntry takes itself. A thread without an
    // entry is no error.
    FormatDetailsInfoMap().RemoveEntry(thread);
    return 0;
}

long CZAVWaveConvert::RemoveFormatTagDetailsInfoMapEntry(DWORD thread)
{
    FormatTagDetailsInfoMap().RemoveEntry(thread);
    return 0;
}

long CZAVWaveConvert::RemoveDriverDetailsInfoMapEntry(DWORD thread)
{
    // Arrays already handed out stay valid, since they hold copies of the records freed here.
    DriverDetailsInfoMap().RemoveEntry(thread);
    return 0;
}

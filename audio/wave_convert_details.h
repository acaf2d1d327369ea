// The records that the codec enumerations hand out (one codec format, one
// format tag with its driver, one driver) and the three process-wide maps in
// which each thread collects its enumeration results while the enumeration
// runs: the codec layer reports every result to a callback together with
// the caller's thread id, so enumerations on several threads do not mix.
#pragma once

#include "codec/acm.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wave_format.h"

#include <mutex>
#include <unordered_map>
#include <vector>

// One codec format.  Construction from the codec layer's record or from a
// pointer to another object gives the object its own copy of the format;
// the plain copy shares it.  The format copy is freed by whoever filled the
// array (FreeFormat on each element, or FreeArray), never by the destructor.
class ZAV_API CZAVACMFormatDetails {
public:
    CZAVACMFormatDetails();
    explicit CZAVACMFormatDetails(const ACMFORMATDETAILSA& details);
    explicit CZAVACMFormatDetails(const CZAVACMFormatDetails* other);
    CZAVACMFormatDetails(const CZAVACMFormatDetails&) = default;
    CZAVACMFormatDetails& operator=(const CZAVACMFormatDetails&) = default;
    ~CZAVACMFormatDetails() = default;

    const ACMFORMATDETAILSA& GetDetails() const { return m_details; }
    WAVEFORMATEX* GetFormat() const { return m_details.pwfx; }
    DWORD GetFormatIndex() const { return m_details.dwFormatIndex; }
    const char* GetFormatName() const { return m_details.szFormat; }
    void SetDriverShortName(const char* name) { m_strDriverShortName = name; }
    CString GetDriverShortName() const { return m_strDriverShortName; }

    // Frees this object's format copy.
    void FreeFormat();
    // Frees every element's format copy, then the array (from new[]).
    static void FreeArray(CZAVACMFormatDetails* array, int count);
    // A copy of a format (18 bytes plus its extra size) from new[].
    static WAVEFORMATEX* CopyFormat(const WAVEFORMATEX* format);
    static void DeleteFormat(WAVEFORMATEX* format);

private:
    ACMFORMATDETAILSA m_details;
    CString m_strDriverShortName;
};

// One format tag and the details of the driver that reported it.
class ZAV_API CZAVACMFormatTagDetails {
public:
    CZAVACMFormatTagDetails();
    explicit CZAVACMFormatTagDetails(const ACMFORMATTAGDETAILSA& details);
    CZAVACMFormatTagDetails(const CZAVACMFormatTagDetails&) = default;
    CZAVACMFormatTagDetails& operator=(const CZAVACMFormatTagDetails&) = default;
    ~CZAVACMFormatTagDetails() = default;

    const ACMFORMATTAGDETAILSA& GetDetails() const { return m_details; }
    void SetDriverDetails(const ACMDRIVERDETAILSA* details);
    const ACMDRIVERDETAILSA* GetDriverDetails() const { return &m_driver; }

private:
    ACMFORMATTAGDETAILSA m_details;
    ACMDRIVERDETAILSA m_driver;
};

// One codec driver.
class ZAV_API CZAVACMDriverDetails {
public:
    CZAVACMDriverDetails();
    explicit CZAVACMDriverDetails(const ACMDRIVERDETAILSA& details) : m_details(details) {}
    CZAVACMDriverDetails(const CZAVACMDriverDetails&) = default;
    CZAVACMDriverDetails& operator=(const CZAVACMDriverDetails&) = default;
    ~CZAVACMDriverDetails() = default;

    const ACMDRIVERDETAILSA& GetDetails() const { return m_details; }

private:
    ACMDRIVERDETAILSA m_details;
};

// For each thread id a list of owned elements, under one lock.  The lock is
// held only for one append, one copy-out or one removal.
template <class T>
class CZAVDetailsInfoMap {
public:
    using List = std::vector<T*>;
    using Free = void (*)(T*);

    explicit CZAVDetailsInfoMap(Free free) : m_free(free) { m_map.rehash(17); }
    ~CZAVDetailsInfoMap()
    {
        for (auto& entry : m_map)
            FreeList(entry.second);
    }
    CZAVDetailsInfoMap(const CZAVDetailsInfoMap&) = delete;
    CZAVDetailsInfoMap& operator=(const CZAVDetailsInfoMap&) = delete;

    // The lock, held until the answer goes out of scope (also when an
    // exception leaves it).
    [[nodiscard]] std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(m_lock); }
    // Removes the thread's entry when it goes out of scope, after any Hold
    // made later has let the lock go.
    class EntryRemoval {
    public:
        EntryRemoval(CZAVDetailsInfoMap& map, DWORD thread) : m_map(map), m_thread(thread) {}
        ~EntryRemoval() { m_map.RemoveEntry(m_thread); }
        EntryRemoval(const EntryRemoval&) = delete;
        EntryRemoval& operator=(const EntryRemoval&) = delete;

    private:
        CZAVDetailsInfoMap& m_map;
        DWORD m_thread;
    };
    // With the lock held: the thread's list, or null.
    List* Lookup(DWORD thread)
    {
        auto found = m_map.find(thread);
        return found == m_map.end() ? nullptr : found->second;
    }
    // With the lock held: the thread's list, created when missing.
    List* Need(DWORD thread)
    {
        List*& list = m_map[thread];
        if (!list) {
            list = new List;
            list->reserve(10);
        }
        return list;
    }
    // Removes the thread's entry and frees its elements.
    void RemoveEntry(DWORD thread)
    {
        List* list = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_map.find(thread);
            if (found == m_map.end())
                return;
            list = found->second;
            m_map.erase(found);
        }
        FreeList(list);
    }
    size_t EntryCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_map.size();
    }

private:
    void FreeList(List* list)
    {
        if (!list)
            return;
        for (T* element : *list)
            m_free(element);
        delete list;
    }

    std::mutex m_lock;
    std::unordered_map<DWORD, List*> m_map;
    Free m_free;
};

using CZAVFormatDetailsInfoMap = CZAVDetailsInfoMap<CZAVACMFormatDetails>;
using CZAVFormatTagDetailsInfoMap = CZAVDetailsInfoMap<CZAVACMFormatTagDetails>;
using CZAVDriverDetailsInfoMap = CZAVDetailsInfoMap<ACMDRIVERDETAILSA>;

ZAV_API CZAVFormatDetailsInfoMap& FormatDetailsInfoMap();
ZAV_API CZAVFormatTagDetailsInfoMap& FormatTagDetailsInfoMap();
ZAV_API CZAVDriverDetailsInfoMap& DriverDetailsInfoMap();

// The calling thread's id, the key of the maps.
ZAV_API DWORD ZavCurrentThreadId();

// A secret that must outlive one use (the logon password a reconnect logs on
// with again) kept in memory of its own: locked so it is never swapped out,
// left out of core dumps, fenced by guard pages and closed to reading
// between uses (libsodium's guarded allocation). It is read only through a
// Reader, for the moment of one call; clearing and destruction wipe it.
// One secret may be set and read from several threads.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <mutex>
#include <string_view>

class ZAV_API LockedSecret {
public:
    // The longest secret kept; a longer one is cut to it.
    static constexpr std::size_t kCapacity = 255;

    LockedSecret();
    ~LockedSecret();
    LockedSecret(const LockedSecret&) = delete;
    LockedSecret& operator=(const LockedSecret&) = delete;

    // Replaces the secret, wiping the one held before.
    void Set(std::string_view secret);
    void Set(const char* secret) { Set(std::string_view(secret ? secret : "")); }
    // Takes the other's secret as a copy.
    void CopyFrom(const LockedSecret& other);
    void Clear();
    bool IsEmpty() const;
    // False when the locked memory could not be had: the secret is then
    // not kept at all, and reads give an empty text.
    bool IsUsable() const { return m_bytes != nullptr; }

    // Opens the secret for reading while it lives (on one thread at a time;
    // a thread may open it again inside its own reading).
    class ZAV_API Reader {
    public:
        explicit Reader(const LockedSecret& secret);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // Zero-terminated.
        const char* c_str() const;
        std::size_t size() const { return m_secret.m_size; }
        std::string_view view() const { return {c_str(), size()}; }

    private:
        const LockedSecret& m_secret;
    };

private:
    void Open() const;
    void Close() const;
    void Write(std::string_view secret);

    mutable std::recursive_mutex m_lock;
    mutable int m_readers = 0;
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

// Secrets in libsodium's guarded memory (common/locked_secret.h).
#include "common/locked_secret.h"

#include <sodium.h>

#include <cstring>

// Keeps a secret in one guarded libsodium allocation that, once built, is open only while Write
// fills it or a Reader lives. Each Reader holds the recursive mutex from construction to
// destruction, and m_readers counts nested ones, so the first opens the memory and the last closes
// it.
LockedSecret::LockedSecret()
{
    if (sodium_init() < 0) return;
    m_bytes = static_cast<char*>(sodium_malloc(kCapacity + 1));
    if (!m_bytes) return;
    sodium_memzero(m_bytes, kCapacity + 1);
    sodium_mprotect_noaccess(m_bytes);
}

LockedSecret::~LockedSecret()
{
    // sodium_free wipes the memory before it gives it back.
    if (m_bytes) sodium_free(m_bytes);
}

void LockedSecret::Open() const
{
    if (m_readers++ == 0 && m_bytes) sodium_mprotect_readonly(m_bytes);
}

void LockedSecret::Close() const
{
    if (--m_readers == 0 && m_bytes) sodium_mprotect_noaccess(m_bytes);
}

void LockedSecret::Write(std::string_view secret)
{
    if (!m_bytes) return;
    const std::size_t size = secret.size() < kCapacity ? secret.size() : kCapacity;
    sodium_mprotect_readwrite(m_bytes);
    sodium_memzero(m_bytes, kCapacity + 1);
    // An empty view may carry a null pointer, which memcpy does not accept even for zero bytes.
    if (size) std::memcpy(m_bytes, secret.data(), size);
    m_size = size;
    // A reader of this thread that is still open keeps it readable.
    if (m_readers > 0)
        sodium_mprotect_readonly(m_bytes);
    else
        sodium_mprotect_noaccess(m_bytes);
}

void LockedSecret::Set(std::string_view secret)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Write(secret);
}

void LockedSecret::CopyFrom(const LockedSecret& other)
{
    if (&other == this) return;
    // Both mutexes are taken together without deadlock, so two threads may copy in opposite
    // directions at once.
    std::scoped_lock lock(m_lock, other.m_lock);
    other.Open();
    Write(std::string_view(other.m_bytes ? other.m_bytes : "", other.m_size));
    other.Close();
}

void LockedSecret::Clear() { Set(std::string_view()); }

bool LockedSecret::IsEmpty() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_size == 0;
}

LockedSecret::Reader::Reader(const LockedSecret& secret) : m_secret(secret)
{
    m_secret.m_lock.lock();
    m_secret.Open();
}

LockedSecret::Reader::~Reader()
{
    // Close changes m_readers and the memory protection, so it runs before the mutex is released.
    m_secret.Close();
    m_secret.m_lock.unlock();
}

const char* LockedSecret::Reader::c_str() const { return m_secret.m_bytes ? m_secret.m_bytes : ""; }

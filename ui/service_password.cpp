// The service-utility password: hashing with libcrypt's yescrypt, checking
// by hashing the entry with the stored salt and comparing in constant time.
#include "ui/service_password.h"

#include "common/registry.h"
#include "ui/password_wipe.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace {

// Stores a password as a salted hash and checks an entry by hashing it again and comparing the
// results. A missing key or value reads as an empty hash, which means that no password is
// configured and no entry matches. Both hashing paths wipe the work area of crypt_r before freeing
// it.
CString StoredHash()
{
    CRegistry key(ZAV_SERVICE_PASSWORD_KEY, HKEY_LOCAL_MACHINE, 0, 1);
    CString hash;
    if (!key.GetOpened() || !key.GetValue(ZAV_SERVICE_PASSWORD_VALUE, hash))
        hash.Empty();
    return hash;
}

bool SameBytes(const char* a, const char* b)
{
    const std::size_t la = std::strlen(a);
    if (la != std::strlen(b))
        return false;
    unsigned char diff = 0;
    // Differences are collected to the end, so the time does not tell where the first one lies.
    for (std::size_t i = 0; i < la; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}

int SetServiceAppPassword(const char* password)
{
    if (!password || !*password)
        return 0;
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With a null source libcrypt draws the random bytes itself; count 0 takes its default cost.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        return 0;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    const char* hash = crypt_r(password, salt, data.get());
    int stored = 0;
    // libcrypt reports failure as null or as a text starting with '*', which must not be stored.
    if (hash && hash[0] != '*') {
        CRegistry key(ZAV_SERVICE_PASSWORD_KEY, HKEY_LOCAL_MACHINE, 1, 0);
        stored = key.GetOpened() && key.SetValue(ZAV_SERVICE_PASSWORD_VALUE, hash, REG_SZ);
    }
    // hash points into this area, so the wipe has to follow the write.
    WipeMemory(data.get(), sizeof *data);
    return stored;
}

int ServiceAppPasswordConfigured()
{
    return StoredHash().IsEmpty() ? 0 : 1;
}

int CheckServiceAppPassword(const char* entry)
{
    const CString stored = StoredHash();
    if (stored.IsEmpty() || !entry)
        return 0;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    // The stored hash begins with its method, cost and salt, so it serves as the setting.
    const char* hash = crypt_r(entry, stored.GetString(), data.get());
    const int match = hash && hash[0] != '*' && SameBytes(hash, stored.GetString());
    WipeMemory(data.get(), sizeof *data);
    return match;
}

// CKPXSQLTable: the one-record cache on disk, kept by table and WHERE text.
// The rows may hold passwords, so the cache lives in the user's own cache
// folder ($XDG_CACHE_HOME, else ~/.cache), in a folder of mode 0700; each
// file (mode 0600) is named by a hash of the table name and the WHERE text,
// opened without following links, and replaced through a part file beside
// it (ReplacementFile), so that a reader finds the old record or the new one.
#include "dbclient/sql_table.h"

#include "dbclient/fd_io.h"
#include "platform/replace_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::string CacheFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    return base + "/orvanta/DBCACHE";
}

// Makes every missing folder of path; the last one with mode 0700.  False
// when the folder is not a directory of this user's own.
bool MakeFolder(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string Sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr))
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace

CString CKPXSQLTable::CacheFileName() const
{
    const std::string folder = CacheFolder();
    if (folder.empty() || !IsValidTableIndex(0))
        return CString();
    // The table name and the WHERE text, with a separator neither can hold.
    std::string key = GetTableName(0);
    key += '\0';
    key += m_where.str();
    const std::string hash = Sha256Hex(key);
    if (hash.empty())
        return CString();
    return CString(folder + "/" + hash);
}

long CKPXSQLTable::LoadSingleFromCache(void* record, long size)
{
    const CString name = CacheFileName();
    if (name.IsEmpty() || !record || size < 0)
        return KPXSQL_NOT_FOUND;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return KPXSQL_NOT_FOUND;
    struct stat st {};
    // Only a whole record of this user's own counts; a short file is a miss.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    st.st_size >= size && dbfile::ReadAll(fd, record, size_t(size));
    ::close(fd);
    return ok ? 0 : KPXSQL_NOT_FOUND;
}

long CKPXSQLTable::WriteSingleToCache(const void* record, long size)
{
    const CString name = CacheFileName();
    if (name.IsEmpty() || !record || size < 0 || !MakeFolder(CacheFolder()))
        return KPXSQL_NOT_FOUND;
    const int err = ReplaceFileContents(name.str(), std::string_view(static_cast<const char*>(record), size_t(size)),
                                        0600, false);
    if (err != 0)
        return KPXSQL_NOT_FOUND;
    return 0;
}

// Reading credential files: owner-only mode checked on the open file, each
// line split into domain, user and password, the password hashed and wiped.
#include "rpcrt/ntlm_credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/wintypes.h"

namespace ntlm {

namespace {

// The whole file, or a status.  Checked with fstat on the descriptor read,
// so the file cannot be swapped between the check and the read.
uint32_t ReadPrivateFile(const std::string& path, std::string* text)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_size > (1 << 20)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    text->assign(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < text->size()) {
        ssize_t n = ::read(fd, text->data() + got, text->size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    text->resize(got);
    return 0;
}

// One entry: "user:password" or "DOMAIN\user:password".
bool ParseEntry(std::string& line, Credentials* out)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string who = line.substr(0, colon);
    std::string password = line.substr(colon + 1);
    std::string domain;
    size_t slash = who.find('\\');
    if (slash != std::string::npos) {
        domain = who.substr(0, slash);
        who = who.substr(slash + 1);
    }
    *out = MakeCredentials(who, domain, &password);
    return !out->user.empty();
}

// Calls take(entry) for each entry; false on a malformed line.
template <typename Take>
bool ForEachEntry(std::string& text, Take take)
{
    bool ok = true;
    size_t at = 0;
    while (at < text.size() && ok) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') {
            Credentials c;
            ok = ParseEntry(line, &c);
            if (ok && !take(c)) {
                SecureZero(&line);
                break;
            }
        }
        SecureZero(&line);
        at = end + 1;
    }
    SecureZero(&text);
    return ok;
}

}  // namespace

uint32_t LoadCredentialFile(const std::string& path, CredentialStore* out)
{
    std::string text;
    uint32_t status = ReadPrivateFile(path, &text);
    if (status) return status;
    CredentialStore store;
    bool ok = ForEachEntry(text, [&store](const Credentials& c) {
        store.Add(c);
        return true;
    });
    if (!ok || store.size() == 0) return ERROR_INVALID_DATA;
    *out = std::move(store);
    return 0;
}

std::string ProcessIdentityPath()
{
    if (const char* env = std::getenv("ORVANTA_RPC_IDENTITY_FILE"); env && *env) return env;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/orvanta/rpc_identity";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/orvanta/rpc_identity";
    return "";
}

uint32_t LoadProcessIdentity(Credentials* out)
{
    std::string path = ProcessIdentityPath();
    if (path.empty()) return ERROR_FILE_NOT_FOUND;
    std::string text;
    uint32_t status = ReadPrivateFile(path, &text);
    if (status) return status;
    bool found = false;
    bool ok = ForEachEntry(text, [&](const Credentials& c) {
        *out = c;
        found = true;
        return false;  // the first entry only
    });
    return ok && found ? 0 : ERROR_INVALID_DATA;
}

}  // namespace ntlm

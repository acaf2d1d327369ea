// The machine setting that allows plain RPC, and the poller's identity file.
#include "rpc/wire_privacy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/registry.h"
#include "rpcrt/ntlm.h"

bool PlainRpcAllowedByMachine()
{
    CRegistry key(kPlainRpcSettingKey, HKEY_LOCAL_MACHINE, 0, 1);
    unsigned long allow = 0;
    // A key that does not open, a missing value and a zero all answer false, so plain RPC needs an
    // explicit setting.
    return key.GetOpened() && key.GetValue(kPlainRpcSettingValue, &allow) && allow != 0;
}

// The first variable that is set and not empty decides, whether or not the file exists; with none
// of them the path is empty.
std::string PollerHttpIdentityPath()
{
    if (const char* env = std::getenv("ORVANTA_RPC_HTTP_IDENTITY_FILE"); env && *env) return env;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/orvanta/rpc_http_identity";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/orvanta/rpc_http_identity";
    return "";
}

bool ReadPollerHttpIdentity(std::string* user, std::string* password)
{
    const std::string path = PollerHttpIdentityPath();
    if (path.empty()) return false;
    // O_NOFOLLOW makes the open fail when the path's last component is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // A file others can read holds no secret any more: it is not used.
    struct stat st;
    // The checks use the opened descriptor, so they hold for the very file read below: mode 0600
    // passes, 0640 does not.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_size > 4096) {
        ::close(fd);
        return false;
    }
    std::string text(size_t(st.st_size), '\0');
    ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(got > 0 ? size_t(got) : 0);
    std::string line = text.substr(0, text.find('\n'));
    ntlm::SecureZero(&text);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first colon splits: "a:b:c" gives user "a" and password "b:c", while "word" serves
    // as both.
    size_t colon = line.find(':');
    *user = line.substr(0, colon);
    *password = colon == std::string::npos ? line : line.substr(colon + 1);
    ntlm::SecureZero(&line);
    return !user->empty();
}

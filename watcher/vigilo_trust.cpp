// The watcher's checks of files (see vigilo_trust.h).
#include "watcher/vigilo_trust.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vigilo {

// Hashes files and pairs the hash with a signature verdict. CheckFile opens the path once and
// lends the descriptor first to CheckFileTrust, then to HashFd; HashFile does its own open. HashFd
// leaves the descriptor open for its caller to close. A failed read travels as an empty hash,
// which Accepted() counts as a refusal.
std::string HashFd(int fd)
{
    // An earlier reader of the descriptor may have moved its offset, hence the rewind; a pipe
    // cannot seek and gives "".
    if (fd < 0 || ::sodium_init() < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return "";
    crypto_generichash_state state;
    ::crypto_generichash_init(&state, nullptr, 0, 32);
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "";
        if (n == 0) break;
        ::crypto_generichash_update(&state, buffer.data(), size_t(n));
    }
    unsigned char hash[32];
    ::crypto_generichash_final(&state, hash, sizeof hash);
    // 32 hash bytes make 64 hex digits, plus the terminating zero.
    char hex[2 * sizeof hash + 1];
    ::sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string HashFile(const std::string& path)
{
    // With O_NOFOLLOW a path whose last part is a symbolic link fails to open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return "";
    struct stat st;
    std::string hash = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? HashFd(fd) : "";
    ::close(fd);
    return hash;
}

FileCheck CheckFile(const patchwell::UpgradeTrust& trust, const std::string& path, const std::string& signaturePath,
                    const std::string& name)
{
    FileCheck check;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        check.verdict.reason = "the file cannot be read";
        return check;
    }
    check.verdict = patchwell::CheckFileTrust(trust, fd, path, signaturePath, name, nullptr);
    if (check.verdict.trust != patchwell::FileTrust::Refused) check.hash = HashFd(fd);
    ::close(fd);
    return check;
}

}  // namespace vigilo

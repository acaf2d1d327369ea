// The machine's trust in upgrade files (see au_trust.h).
#include "autoupgrade/au_trust.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/registry_api.h"

namespace patchwell {

namespace {

// A signature file's text; 0 read, ENOENT none, else an error.
int ReadSignatureFile(const std::string& path, std::string* text)
{
    // With O_NOFOLLOW, a link in the file's place fails with an error other than ENOENT, so
    // callers do not take it for a missing signature.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    struct stat st;
    // Checked on the open descriptor, so the type and size belong to the very file that is read,
    // whatever happens to its name meanwhile.
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (!error && st.st_size > off_t(kMaxSignatureFileSize)) error = EFBIG;
    // The spare byte reveals a file that grew after fstat: a length of kMaxSignatureFileSize + 1
    // becomes EFBIG below, not a silently shortened text.
    char buffer[kMaxSignatureFileSize + 1];
    size_t length = 0;
    while (!error && length < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + length, sizeof buffer - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        length += size_t(n);
    }
    ::close(fd);
    if (!error && length > kMaxSignatureFileSize) error = EFBIG;
    if (!error) text->assign(buffer, length);
    return error;
}

}  // namespace

// Starts from the strict defaults (no keys, unsigned files refused); a value that cannot be read
// leaves its default standing, so a failed read never loosens the setting.
UpgradeTrust LoadUpgradeTrust()
{
    UpgradeTrust trust;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTrustKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return trust;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and learns only type and size, which bounds the allocation
    // to 65536 bytes.
    if (RegQueryValueEx(key, kTrustedKeysValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && size > 0 && size <= 65536) {
        std::string text(size, '\0');
        if (RegQueryValueEx(key, kTrustedKeysValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS) {
            // The second query stores the length it really delivered in size.
            text.resize(size);
            // Registry strings carry NUL terminators, and REG_MULTI_SZ also puts them between its
            // strings. As blanks they separate keys: "K1\0K2\0\0" becomes "K1 K2" and two blanks.
            for (char& c : text)
                if (c == '\0') c = ' ';
            trust.keysDamaged = !ParseTrustedKeys(text, &trust.keys);
        }
    }
    DWORD allow = 0;
    // The key query above used size for its own length, so it must be set again before this one.
    size = sizeof allow;
    if (RegQueryValueEx(key, kAllowUnsignedValue, nullptr, &type, reinterpret_cast<BYTE*>(&allow), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof allow)
        trust.allowUnsigned = allow == 1;
    RegCloseKey(key);
    return trust;
}

bool IsSignatureName(std::string_view name)
{
    const size_t n = std::char_traits<char>::length(kSignatureSuffix);
    // The strict comparison keeps a bare ".minisig" from counting, since it names no item. Case is
    // ignored, so "a.MINISIG" matches.
    return name.size() > n && ::strncasecmp(name.data() + name.size() - n, kSignatureSuffix, n) == 0;
}

std::string SignatureName(std::string_view name) { return std::string(name) + kSignatureSuffix; }

TrustVerdict CheckFileTrust(const UpgradeTrust& trust, int fd, const std::string& path,
                            const std::string& signaturePath, std::string_view name, const std::string* version)
{
    std::string text;
    const int read = ReadSignatureFile(signaturePath, &text);
    // Only ENOENT may pass as "no signature". Any other error is refused here, even where unsigned
    // files are allowed; otherwise an unreadable signature would be treated as an absent one.
    if (read != 0 && read != ENOENT) {
        TrustVerdict verdict;
        verdict.reason = "its signature cannot be read";
        return verdict;
    }
    return CheckTrust(trust, fd, path, read == ENOENT ? nullptr : &text, name, version);
}

namespace {

// The checks that need no bytes of the file; true when the verdict is
// final (refused, or unsigned where that is allowed).
bool PrecheckSignature(const UpgradeTrust& trust, const std::string* text, MinisignSignature* signature,
                       TrustVerdict* verdict)
{
    // The reason is filled in even when the file is then accepted as unsigned.
    if (!text) {
        verdict->reason = "it has no signature";
        if (trust.allowUnsigned) verdict->trust = FileTrust::Unsigned;
        return true;
    }
    // Without keys a signature cannot be judged, so its text is not even parsed and allowUnsigned
    // decides, as for a file with none.
    if (trust.keys.empty()) {
        verdict->reason = trust.keysDamaged ? "the trusted key setting is not a list of keys"
                                            : "this computer trusts no key";
        if (trust.allowUnsigned) verdict->trust = FileTrust::Unsigned;
        return true;
    }
    // Once keys exist, allowUnsigned no longer helps a file that has a signature: a malformed one
    // is refused.
    if (!ParseSignature(*text, signature)) {
        verdict->reason = SignatureCheckText(SignatureCheck::Malformed);
        return true;
    }
    return false;
}

}  // namespace

TrustVerdict CheckSignatureText(const UpgradeTrust& trust, const std::string& signatureText, std::string_view name,
                                const std::string* version)
{
    TrustVerdict verdict;
    MinisignSignature signature;
    if (PrecheckSignature(trust, &signatureText, &signature, &verdict)) return verdict;
    const SignatureCheck check = CheckSignatureAlone(signature, trust.keys, name, version);
    if (check != SignatureCheck::Good) {
        verdict.reason = SignatureCheckText(check);
        return verdict;
    }
    // The version is taken from the comment only after the check came out Good, so refused
    // verdicts carry none.
    CommentNamesFile(signature.trustedComment, name, &verdict.version);
    verdict.trust = FileTrust::Signed;
    return verdict;
}

// No trusted key takes part, so the result is only what the comment claims; CheckFileTrust or
// CheckTrust must confirm it. A read error, a malformed text and a comment for another name all
// give "".
std::string SignedVersionOf(const std::string& signaturePath, std::string_view name)
{
    std::string text, version;
    MinisignSignature signature;
    if (ReadSignatureFile(signaturePath, &text) != 0 || !ParseSignature(text, &signature)) return "";
    return CommentNamesFile(signature.trustedComment, name, &version) ? version : "";
}

TrustVerdict CheckTrust(const UpgradeTrust& trust, int fd, const std::string& path, const std::string* text,
                        std::string_view name, const std::string* version)
{
    TrustVerdict verdict;
    MinisignSignature signature;
    // Runs before the file is opened, so a verdict that needs no file bytes costs no file access.
    if (PrecheckSignature(trust, text, &signature, &verdict)) return verdict;
    // Stays -1 when the caller passed a descriptor, so the close below touches only one opened
    // here and the caller keeps its own.
    const int own = fd < 0 ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    const int used = fd < 0 ? own : fd;
    // A failed open becomes Unreadable and ends in a refusal like any other failed check.
    const SignatureCheck check =
        used < 0 ? SignatureCheck::Unreadable : VerifyFd(signature, trust.keys, used, name, version);
    if (own >= 0) ::close(own);
    if (check != SignatureCheck::Good) {
        verdict.reason = SignatureCheckText(check);
        return verdict;
    }
    std::string signedVersion;
    CommentNamesFile(signature.trustedComment, name, &signedVersion);
    verdict.trust = FileTrust::Signed;
    verdict.version = signedVersion;
    return verdict;
}

}  // namespace patchwell

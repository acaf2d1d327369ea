// Minisign signatures checked with libsodium (see au_signature.h).
#include "autoupgrade/au_signature.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace patchwell {

namespace {

constexpr char kUntrustedPrefix[] = "untrusted comment: ";
constexpr char kTrustedPrefix[] = "trusted comment: ";
// The limit counts the bytes after the prefix, so a comment of exactly 1024 bytes still passes.
constexpr size_t kMaxCommentSize = 1024;

// sodium_init returns 0 the first time, 1 when the library is already set up and -1 on failure.
// Repeated calls are therefore harmless, and each entry point can ask for itself.
bool SodiumReady() { return ::sodium_init() >= 0; }

// Base64 (the standard alphabet, padded) decoding to exactly `size` bytes.
bool Base64Exact(std::string_view text, uint8_t* out, size_t size)
{
    // The 256-character limit fits the buffer: four characters give three bytes, so 256 / 4 * 3 =
    // 192.
    if (text.empty() || text.size() > 256 || !SodiumReady()) return false;
    uint8_t buffer[192];
    size_t length = 0;
    const char* end = nullptr;
    if (::sodium_base642bin(buffer, sizeof buffer, text.data(), text.size(), nullptr, &length, &end,
                            sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    // Given an end pointer, libsodium stops at the first character outside the alphabet and still
    // reports success. Only this comparison rejects trailing text, and `out` stays untouched
    // unless the length is also exact.
    if (end != text.data() + text.size() || length != size) return false;
    std::memcpy(out, buffer, size);
    return true;
}

// The next line of `text` (without "\n" or "\r\n"), removed from it;
// false when no line is left.
bool NextLine(std::string_view& text, std::string_view* line)
{
    // A final line end opens no further line: "a\n" gives "a" and then false, while "a\n\n" gives
    // "a", an empty line and then false. The callers' checks for extra lines rest on this.
    if (text.empty()) return false;
    const size_t nl = text.find('\n');
    *line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
}

// The bytes are taken as unsigned, so UTF-8 text passes. Tab is allowed because it separates the
// file and version fields of a trusted comment.
bool HasControl(std::string_view text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

// The result points into `keys` and holds only while that vector is unchanged. When two keys share
// an id, the first one is used.
const MinisignKey* FindKey(const std::vector<MinisignKey>& keys, const uint8_t id[8])
{
    for (const MinisignKey& key : keys)
        if (std::memcmp(key.id, id, 8) == 0) return &key;
    return nullptr;
}

// The global signature over the signature and the trusted comment, then
// the comment's content.
SignatureCheck CheckComment(const MinisignSignature& s, const MinisignKey& key, std::string_view name,
                            const std::string* version)
{
    // The signed message is the 64 raw signature bytes followed directly by the comment text
    // without its prefix, which ParseSignature has removed. This ties the comment to this one
    // signature, so a comment taken from another signature fails here.
    std::string signedPart(reinterpret_cast<const char*>(s.signature), sizeof s.signature);
    signedPart += s.trustedComment;
    if (::crypto_sign_verify_detached(s.globalSignature, reinterpret_cast<const unsigned char*>(signedPart.data()),
                                      signedPart.size(), key.key) != 0)
        return SignatureCheck::BadComment;
    std::string signedVersion;
    // The comment is interpreted only after its signature has verified. The name must match in
    // every case, but a null `version` skips the version comparison.
    if (!CommentNamesFile(s.trustedComment, name, &signedVersion)) return SignatureCheck::WrongComment;
    // Versions are compared as text, so "1.0" and "1.00" differ.
    if (version && signedVersion != *version) return SignatureCheck::WrongComment;
    return SignatureCheck::Good;
}

// The message's signature (the bytes, or their hash for the prehashed
// form), then the comment.
SignatureCheck CheckSigned(const MinisignSignature& s, const MinisignKey& key, const unsigned char* message,
                           size_t size, std::string_view name, const std::string* version)
{
    // The file's signature comes first, so altered bytes are reported as BadSignature even when
    // the comment is wrong too.
    if (::crypto_sign_verify_detached(s.signature, message, size, key.key) != 0) return SignatureCheck::BadSignature;
    return CheckComment(s, key, name, version);
}

}  // namespace

// `key` is written only after every check has passed, so a failure leaves the caller's value as it
// was.
bool ParsePublicKey(std::string_view text, MinisignKey* key)
{
    std::string_view line;
    std::string_view rest = text;
    if (!NextLine(rest, &line)) return false;
    if (line.substr(0, std::strlen(kUntrustedPrefix)) == kUntrustedPrefix) {
        if (!NextLine(rest, &line)) return false;
    }
    // Nothing but one final line end may follow.
    std::string_view extra;
    // "KEY\n" passes, but "KEY\n\n" fails because it still yields an empty line.
    if (NextLine(rest, &extra)) return false;
    uint8_t raw[42];
    // The 42 bytes are 2 for the algorithm, 8 for the id and 32 for the key, which is 56
    // characters of base64.
    if (!Base64Exact(line, raw, sizeof raw) || raw[0] != 'E' || raw[1] != 'd') return false;
    std::memcpy(key->id, raw + 2, 8);
    std::memcpy(key->key, raw + 10, 32);
    return true;
}

// Empty or blank text succeeds with an empty list, and every later check then answers UnknownKey.
// `keys` is replaced only on success, never added to.
bool ParseTrustedKeys(std::string_view text, std::vector<MinisignKey>* keys)
{
    std::vector<MinisignKey> found;
    std::string_view rest = text, line;
    while (NextLine(rest, &line)) {
        // A key file pasted whole: its comment line is no key.
        if (line.substr(0, std::strlen(kUntrustedPrefix)) == kUntrustedPrefix) continue;
        size_t i = 0;
        // Neighbouring separators give empty parts, which are skipped: in "K1, K2" the comma ends
        // K1, the blank after it gives an empty part, and K2 follows.
        while (i < line.size()) {
            const size_t end = line.find_first_of(" \t\r,", i);
            const std::string_view part = line.substr(i, end == std::string_view::npos ? line.npos : end - i);
            if (!part.empty()) {
                MinisignKey key;
                if (part.size() > 64 || !ParsePublicKey(part, &key)) return false;
                found.push_back(key);
                // A 65th key makes the whole list fail; the list is not cut short.
                if (found.size() > 64) return false;
            }
            if (end == std::string_view::npos) break;
            i = end + 1;
        }
    }
    *keys = std::move(found);
    return true;
}

// Everything is gathered in a local value and moved out at the end, so a rejected text leaves
// `signature` unchanged.
bool ParseSignature(std::string_view text, MinisignSignature* signature)
{
    if (text.size() > kMaxSignatureFileSize) return false;
    MinisignSignature s;
    std::string_view untrusted, line, trusted, global;
    if (!NextLine(text, &untrusted) || untrusted.substr(0, std::strlen(kUntrustedPrefix)) != kUntrustedPrefix)
        return false;
    if (untrusted.size() > std::strlen(kUntrustedPrefix) + kMaxCommentSize) return false;
    if (!NextLine(text, &line)) return false;
    // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    uint8_t raw[74];
    if (!Base64Exact(line, raw, sizeof raw)) return false;
    if (raw[0] != 'E') return false;
    // The case of this letter decides what the verifiers pass as the message: the file's hash for
    // 'D', its own bytes for 'd'.
    if (raw[1] == 'D') s.prehashed = true;
    else if (raw[1] == 'd') s.prehashed = false;
    else return false;
    std::memcpy(s.keyId, raw + 2, 8);
    std::memcpy(s.signature, raw + 10, 64);
    if (!NextLine(text, &trusted) || trusted.substr(0, std::strlen(kTrustedPrefix)) != kTrustedPrefix) return false;
    // The prefix must go before the text is stored, because the global signature does not cover
    // it.
    trusted.remove_prefix(std::strlen(kTrustedPrefix));
    if (trusted.size() > kMaxCommentSize || HasControl(trusted)) return false;
    s.trustedComment = std::string(trusted);
    if (!NextLine(text, &global) || !Base64Exact(global, s.globalSignature, sizeof s.globalSignature)) return false;
    std::string_view extra;
    // Empty lines at the end are accepted here, unlike in ParsePublicKey.
    while (NextLine(text, &extra))
        if (!extra.empty()) return false;
    *signature = std::move(s);
    return true;
}

const char* SignatureCheckText(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Good: return "the signature is good";
    case SignatureCheck::Malformed: return "the signature file is damaged or not a signature";
    case SignatureCheck::UnknownKey: return "it is signed with a key this computer does not trust";
    case SignatureCheck::BadSignature: return "the file is not what was signed";
    case SignatureCheck::BadComment: return "the signature's trusted comment was altered";
    case SignatureCheck::WrongComment: return "the signature belongs to another file or version";
    case SignatureCheck::Unreadable: return "the file could not be read";
    }
    return "the signature cannot be checked";
}

// For the name "a.bin", the comment "file:a.bin\tversion:1.2" gives "1.2". The tab is part of the
// compared head, so the name "a" does not match that comment. A further tab is refused, an empty
// version is accepted, and `version` must not be null.
bool CommentNamesFile(std::string_view comment, std::string_view name, std::string* version)
{
    const std::string head = "file:" + std::string(name) + "\tversion:";
    if (comment.substr(0, head.size()) != head) return false;
    const std::string_view rest = comment.substr(head.size());
    if (rest.find('\t') != std::string_view::npos) return false;
    *version = std::string(rest);
    return true;
}

// The key is looked up before any hashing, so an unknown key costs no work on the data.
SignatureCheck VerifyBytes(const MinisignSignature& signature, const std::vector<MinisignKey>& keys,
                           const unsigned char* data, size_t size, std::string_view name, const std::string* version)
{
    if (!SodiumReady()) return SignatureCheck::Unreadable;
    const MinisignKey* key = FindKey(keys, signature.keyId);
    if (!key) return SignatureCheck::UnknownKey;
    if (!signature.prehashed) return CheckSigned(signature, *key, data, size, name, version);
    unsigned char hash[crypto_generichash_BYTES_MAX];
    ::crypto_generichash(hash, sizeof hash, data, size, nullptr, 0);
    return CheckSigned(signature, *key, hash, sizeof hash, name, version);
}

// The descriptor stays open and belongs to the caller. The prehashed form moves its read position;
// the legacy form does not.
SignatureCheck VerifyFd(const MinisignSignature& signature, const std::vector<MinisignKey>& keys, int fd,
                        std::string_view name, const std::string* version)
{
    if (!SodiumReady()) return SignatureCheck::Unreadable;
    const MinisignKey* key = FindKey(keys, signature.keyId);
    if (!key) return SignatureCheck::UnknownKey;
    if (!signature.prehashed) {
        // The legacy form signs the bytes themselves: they are checked
        // where they lie, through a read-only map of the file.
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return SignatureCheck::Unreadable;
        // mmap refuses a length of zero, so an empty file is checked as an empty message.
        if (st.st_size == 0) return CheckSigned(signature, *key, nullptr, 0, name, version);
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) return SignatureCheck::Unreadable;
        const SignatureCheck check =
            CheckSigned(signature, *key, static_cast<const unsigned char*>(map), size_t(st.st_size), name, version);
        ::munmap(map, size_t(st.st_size));
        return check;
    }
    // The caller may already have read from the descriptor, and the hash must cover the file from
    // its first byte. One that cannot seek, such as a pipe, ends as Unreadable.
    if (::lseek(fd, 0, SEEK_SET) != 0) return SignatureCheck::Unreadable;
    crypto_generichash_state state;
    ::crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> buffer(65536);
    // The hash is built block by block, so memory use does not grow with the file. Short reads are
    // fine, an interrupted read is repeated, and only a read of 0 ends the loop normally.
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SignatureCheck::Unreadable;
        if (n == 0) break;
        ::crypto_generichash_update(&state, buffer.data(), size_t(n));
    }
    unsigned char hash[crypto_generichash_BYTES_MAX];
    ::crypto_generichash_final(&state, hash, sizeof hash);
    return CheckSigned(signature, *key, hash, sizeof hash, name, version);
}

}  // namespace patchwell

namespace patchwell {

// Good here says nothing about the file's bytes, since `signature.signature` is not checked
// against them. VerifyBytes or VerifyFd must still run once the file is there.
SignatureCheck CheckSignatureAlone(const MinisignSignature& signature, const std::vector<MinisignKey>& keys,
                                   std::string_view name, const std::string* version)
{
    if (!SodiumReady()) return SignatureCheck::Unreadable;
    const MinisignKey* key = FindKey(keys, signature.keyId);
    if (!key) return SignatureCheck::UnknownKey;
    return CheckComment(signature, *key, name, version);
}

}  // namespace patchwell

// Signatures of upgrade files in minisign's format, checked with libsodium.
// A public key is the base64 of "Ed", an 8-byte key id and the 32-byte
// Ed25519 key (alone, or as the second line of a key file).  A signature
// file has four lines: an untrusted comment, the base64 of the algorithm
// ("ED": Ed25519 over the file's BLAKE2b-512 hash; "Ed": the legacy form,
// Ed25519 over the bytes themselves), the key id and the 64-byte
// signature; "trusted comment: " and its text; and the base64 of the
// global signature, Ed25519 over the signature and the trusted comment.
// The parsers take outside bytes and accept only that shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace patchwell {

struct MinisignKey {
    uint8_t id[8] = {};
    uint8_t key[32] = {};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"; false for the legacy "Ed"
    uint8_t keyId[8] = {};
    uint8_t signature[64] = {};
    std::string trustedComment;
    uint8_t globalSignature[64] = {};
};

// The largest signature file taken (minisign's comments are at most 1024
// bytes each).
constexpr size_t kMaxSignatureFileSize = 4096;

// One key: its base64 line, or a key file whose second line it is.
bool ParsePublicKey(std::string_view text, MinisignKey* key);
// A setting's list of keys, separated by blanks, commas or new lines (a
// key file's "untrusted comment:" line is passed over); false when any
// part is not a key (and then no key is taken).
bool ParseTrustedKeys(std::string_view text, std::vector<MinisignKey>* keys);
bool ParseSignature(std::string_view text, MinisignSignature* signature);

enum class SignatureCheck {
    Good,
    Malformed,     // the signature file is not one
    UnknownKey,    // made with a key that is not trusted
    BadSignature,  // the bytes are not what was signed
    BadComment,    // the trusted comment is not what the key signed
    WrongComment,  // signed, but for another file or version
    Unreadable,    // the file could not be read
};
const char* SignatureCheckText(SignatureCheck check);

// Whether a trusted comment ("file:<name>\tversion:<version>") names the
// file `name`; its version text.
bool CommentNamesFile(std::string_view comment, std::string_view name, std::string* version);

// Checks bytes (or the file open as `fd`, read from its start) against a
// signature and the trusted keys.  The trusted comment must then name the
// file `name`; with `version`, also exactly that version.
SignatureCheck VerifyBytes(const MinisignSignature& signature, const std::vector<MinisignKey>& keys,
                           const unsigned char* data, size_t size, std::string_view name,
                           const std::string* version);
SignatureCheck VerifyFd(const MinisignSignature& signature, const std::vector<MinisignKey>& keys, int fd,
                        std::string_view name, const std::string* version);
// What can be known of a signature before its file is fetched: made with
// a trusted key, its trusted comment as that key signed it, naming the
// file `name` and (with `version`) exactly that version.
SignatureCheck CheckSignatureAlone(const MinisignSignature& signature, const std::vector<MinisignKey>& keys,
                                   std::string_view name, const std::string* version);

}  // namespace patchwell

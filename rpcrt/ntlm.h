// NTLMSSP for the RPC run time: the three messages (negotiate, challenge,
// authenticate) with NTLMv2 responses, the session keys they lead to, and
// the per-message sealing (RC4) and signing (HMAC-MD5) of an authenticated
// association.  Only NTLMv2 with extended session security and 128-bit keys
// is offered or accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nettle/arcfour.h>
#include <nettle/hmac.h>

#include "platform/export.h"

namespace ntlm {

constexpr uint8_t kAuthTypeNtlm = 10;      // RPC_C_AUTHN_WINNT
constexpr uint8_t kAuthLevelPrivacy = 6;   // RPC_C_AUTHN_LEVEL_PKT_PRIVACY
constexpr size_t kSignatureSize = 16;

// Clears secrets so that the compiler cannot drop the store.
ZAV_API void SecureZero(void* p, size_t n);
ZAV_API void SecureZero(std::string* s);

// A user's NTLM identity: names and the NT hash of the password (the
// password itself is not kept).
struct ZAV_API Credentials {
    std::string user;
    std::string domain;
    uint8_t ntHash[16] = {};
    Credentials() = default;
    Credentials(const Credentials& o);
    Credentials& operator=(const Credentials& o);
    ~Credentials();
};
// Names and password as UTF-8; the password is zeroed before returning.
ZAV_API Credentials MakeCredentials(const std::string& user, const std::string& domain, std::string* password);

// The keys of one authenticated association, one direction each way.  The
// one place that chooses the cipher and the signature (nettle's ARCFOUR and
// HMAC-MD5): every sealed byte of the run time goes through it.
class ZAV_API SecurityContext {
public:
    SecurityContext() = default;
    ~SecurityContext();
    SecurityContext(const SecurityContext&) = delete;
    SecurityContext& operator=(const SecurityContext&) = delete;

    void Start(const uint8_t exportedSessionKey[16], uint32_t flags, bool isClient);
    // Signs bytes [0, length - 16) of the PDU (plain text), encrypts
    // [encOffset, encOffset + encLength) in place and writes the signature
    // into the last 16 bytes.
    void SealPdu(uint8_t* pdu, size_t length, size_t encOffset, size_t encLength);
    // Decrypts the range, then checks the signature over the plain text and
    // the sequence number.  False when either is wrong.
    bool UnsealPdu(uint8_t* pdu, size_t length, size_t encOffset, size_t encLength);

    // The same for a PDU whose parts lie in several places, in their order
    // on the wire: the signed bytes before the encrypted ones, the
    // encrypted ones (each part from `from` to `to`, which may be the same
    // place: sealing reads clear text and writes cipher text, unsealing the
    // other way), the signed bytes after them, and the signature.  One
    // message at a time in each direction.
    void BeginSeal(const uint8_t* head, size_t length);
    void SealPart(const uint8_t* from, uint8_t* to, size_t length);
    void EndSeal(const uint8_t* tail, size_t length, uint8_t signature[16]);
    void BeginUnseal(const uint8_t* head, size_t length);
    void UnsealPart(const uint8_t* from, uint8_t* to, size_t length);
    bool EndUnseal(const uint8_t* tail, size_t length, const uint8_t signature[16]);

private:
    arcfour_ctx sendRc4_{};
    arcfour_ctx recvRc4_{};
    // The signing keys set into HMAC-MD5 once, copied for each message.
    hmac_md5_ctx sendSign_{};
    hmac_md5_ctx recvSign_{};
    hmac_md5_ctx sendMac_{};  // the message being sealed
    hmac_md5_ctx recvMac_{};  // the message being unsealed
    uint32_t sendSeq_ = 0;
    uint32_t recvSeq_ = 0;
    bool keyExchange_ = false;
};

// The client's side of the handshake.
class ZAV_API ClientHandshake {
public:
    explicit ClientHandshake(Credentials credentials) : creds_(std::move(credentials)) {}
    std::vector<uint8_t> Negotiate();
    // From the server's challenge: the authenticate message and the keys.
    // 0, or RPC_S_PROTOCOL_ERROR for a challenge we cannot answer.
    uint32_t Authenticate(const uint8_t* challenge, size_t length, std::vector<uint8_t>* out,
                          SecurityContext* context);

private:
    Credentials creds_;
    std::vector<uint8_t> negotiate_;
};

// Who may authenticate at a server.
class ZAV_API CredentialStore {
public:
    void Add(Credentials c) { users_.push_back(std::move(c)); }
    // Case-insensitive user name; an entry without a domain matches any.
    const Credentials* Find(const std::string& user, const std::string& domain) const;
    size_t size() const { return users_.size(); }

private:
    std::vector<Credentials> users_;
};

// The server's side of the handshake.
class ZAV_API ServerHandshake {
public:
    explicit ServerHandshake(std::shared_ptr<const CredentialStore> store) : store_(std::move(store)) {}
    ~ServerHandshake();
    // 0 with the challenge, or RPC_S_PROTOCOL_ERROR / RPC_S_UNKNOWN_AUTHN_LEVEL
    // for a negotiate we do not take.
    uint32_t Challenge(const uint8_t* negotiate, size_t length, std::vector<uint8_t>* out);
    // 0 with the keys when the user is known and the response proves the
    // password; ERROR_ACCESS_DENIED otherwise.
    uint32_t Accept(const uint8_t* authenticate, size_t length, SecurityContext* context, std::string* user);

private:
    std::shared_ptr<const CredentialStore> store_;
    uint8_t serverChallenge_[8] = {};
    uint32_t flags_ = 0;
    bool challenged_ = false;
};

// UTF-8 to UTF-16LE bytes (invalid sequences become U+FFFD).
ZAV_API std::vector<uint8_t> Utf16le(const std::string& utf8);

}  // namespace ntlm

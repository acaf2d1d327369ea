// NTLMSSP messages, NTLMv2 responses, key derivation and message sealing,
// on nettle's MD4, MD5, HMAC-MD5 and ARCFOUR.
#include "rpcrt/ntlm.h"

#include <strings.h>
#include <sys/random.h>

#include <cstring>
#include <ctime>

#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <nettle/md5.h>

#include "platform/wintypes.h"

namespace ntlm {

namespace {

// Bits of the 32-bit little-endian flags word, which stands at offset 12 of message type 1, offset
// 20 of type 2 and offset 60 of type 3.
constexpr uint32_t kNegUnicode = 0x00000001;
constexpr uint32_t kNegRequestTarget = 0x00000004;
constexpr uint32_t kNegSign = 0x00000010;
constexpr uint32_t kNegSeal = 0x00000020;
constexpr uint32_t kNegNtlm = 0x00000200;
constexpr uint32_t kNegAlwaysSign = 0x00008000;
constexpr uint32_t kTargetTypeDomain = 0x00010000;
constexpr uint32_t kNegExtendedSecurity = 0x00080000;
constexpr uint32_t kNegTargetInfo = 0x00800000;
constexpr uint32_t kNeg128 = 0x20000000;
constexpr uint32_t kNegKeyExchange = 0x40000000;
constexpr uint32_t kNeg56 = 0x80000000;

// What every session here needs: NTLMv2 keys, signing and sealing.
constexpr uint32_t kRequired = kNegUnicode | kNegNtlm | kNegExtendedSecurity | kNegSign | kNegSeal | kNeg128;
// The client sends this word in its first message. The server masks the client's request with it
// and the client masks the server's answer, so a bit outside it is dropped unless it is put back
// by name, as kNegTargetInfo is.
constexpr uint32_t kOffered = kRequired | kNegRequestTarget | kNegAlwaysSign | kNegKeyExchange | kNeg56;

const uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
const char kServerName[] = "ORVANTA";
const char kServerDomain[] = "WORKGROUP";

// Writes in place and never grows the vector: b must already hold at + 2 bytes, or at + 4 for
// Put32.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before the shift; p[3] << 24 as a plain int could run into the
// sign bit.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A payload field: length, maximum length, offset, at `at` of the message.
void PutField(std::vector<uint8_t>& msg, size_t at, const std::vector<uint8_t>& data)
{
    // The length goes out twice, as length and maximum length, in 16 bits each, so data has to
    // stay below 65536 bytes.
    Put16(msg, at, uint16_t(data.size()));
    Put16(msg, at + 2, uint16_t(data.size()));
    // The offset is taken before the insert, when msg.size() is still where the data will begin.
    // With an 88-byte fixed part, a first field of 24 bytes gets offset 88 and the next one 112.
    // The order of the calls is therefore the order of the payload.
    Put32(msg, at + 4, uint32_t(msg.size()));
    msg.insert(msg.end(), data.begin(), data.end());
}

// Reads what PutField writes, ignoring the maximum length. A field of length 0 is accepted with
// any offset up to the end of the message, and gives an empty vector.
bool GetField(const uint8_t* msg, size_t length, size_t at, std::vector<uint8_t>* out)
{
    if (at + 8 > length) return false;
    size_t n = Get16(msg + at);
    size_t off = Get32(msg + at + 4);
    // The offset is tested first so that length - off cannot wrap. In a message of 100 bytes,
    // offset 90 with 11 bytes is refused because 11 > 10.
    if (off > length || n > length - off) return false;
    out->assign(msg + off, msg + off + n);
    return true;
}

// The length test comes first, so the signature and the type at offset 8 are read only when they
// are there. `minimum` must be at least 12, and should cover the fixed fields the caller reads
// afterwards without a check.
bool IsMessage(const uint8_t* msg, size_t length, uint32_t type, size_t minimum)
{
    return length >= minimum && std::memcmp(msg, kSignature, 8) == 0 && Get32(msg + 8) == type;
}

void Md5Concat(const uint8_t* key, size_t keyLength, const char* magic, uint8_t out[16])
{
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, keyLength, key);
    // The + 1 hashes the terminating NUL as part of the constant; without it the derived keys
    // would not match the peer's.
    md5_update(&c, std::strlen(magic) + 1, reinterpret_cast<const uint8_t*>(magic));
    md5_digest(&c, 16, out);
}

// Hashes a and b as one continuous message. With bn 0, b may be null, which is how the callers
// hash a single piece.
void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* a, size_t an, const uint8_t* b, size_t bn,
             uint8_t out[16])
{
    hmac_md5_ctx c;
    hmac_md5_set_key(&c, keyLength, key);
    hmac_md5_update(&c, an, a);
    if (bn) hmac_md5_update(&c, bn, b);
    hmac_md5_digest(&c, 16, out);
    SecureZero(&c, sizeof c);
}

void Random(uint8_t* out, size_t n)
{
    // getrandom may return fewer bytes than asked for, or -1 when a signal interrupts it. A short
    // read moves on by what came and an error is retried, so the function returns only once all n
    // bytes are filled.
    while (n) {
        ssize_t got = ::getrandom(out, n, 0);
        if (got > 0) {
            out += got;
            n -= size_t(got);
        }
    }
}

// UTF-16 upper case of the user name; the letters of Latin-1 are enough
// for the names accounts are given.
std::vector<uint8_t> UpperUtf16(const std::string& utf8)
{
    std::vector<uint8_t> u = Utf16le(utf8);
    for (size_t i = 0; i + 1 < u.size(); i += 2) {
        uint16_t c = uint16_t(u[i] | u[i + 1] << 8);
        // Upper case lies 0x20 below lower case in both ranges: 0xE9 becomes 0xC9. 0xF7 is the
        // division sign, not a letter, and 0xFF is left out because its capital lies outside
        // Latin-1.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = uint16_t(c - 0x20);
        u[i] = uint8_t(c);
        u[i + 1] = uint8_t(c >> 8);
    }
    return u;
}

// NTOWFv2: HMAC-MD5 keyed with the NT hash over upper(user) + domain.
void NtOwfV2(const Credentials& c, const std::string& domain, uint8_t out[16])
{
    // Only the user name is upper-cased. The domain is hashed as spelled, so client and server
    // must use the same spelling of it; Accept takes it from the client's message for that reason.
    std::vector<uint8_t> who = UpperUtf16(c.user);
    std::vector<uint8_t> dom = Utf16le(domain);
    who.insert(who.end(), dom.begin(), dom.end());
    HmacMd5(c.ntHash, 16, who.data(), who.size(), nullptr, 0, out);
}

std::vector<uint8_t> AvPair(uint16_t id, const std::string& text)
{
    std::vector<uint8_t> value = Utf16le(text);
    std::vector<uint8_t> p(4);
    Put16(p, 0, id);
    // The length counts bytes, not characters: a text of 9 ASCII letters gives 18.
    Put16(p, 2, uint16_t(value.size()));
    p.insert(p.end(), value.begin(), value.end());
    return p;
}

uint64_t FileTimeNow()
{
    // Counts in units of 100 nanoseconds, 10000000 to the second. time() gives whole seconds, so
    // the value moves in steps of one second.
    return 116444736000000000ull + uint64_t(std::time(nullptr)) * 10000000ull;
}

bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t n)
{
    // Collects the differences of all n bytes instead of stopping at the first, so the time taken
    // does not show how many leading bytes of a guess were right.
    uint8_t d = 0;
    for (size_t i = 0; i < n; ++i) d |= uint8_t(a[i] ^ b[i]);
    return d == 0;
}

std::string Utf8FromUtf16le(const std::vector<uint8_t>& u)
{
    std::string out;
    for (size_t i = 0; i + 1 < u.size(); i += 2) {
        uint32_t c = uint32_t(u[i] | u[i + 1] << 8);
        // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. The extra step of i skips the second unit. An odd last byte of
        // the input is ignored.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < u.size()) {
            uint32_t lo = uint32_t(u[i + 2] | u[i + 3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

void SecureZero(void* p, size_t n)
{
    // explicit_bzero is used because a plain memset of memory that is not read again may be
    // optimized away.
    if (p && n) explicit_bzero(p, n);
}

void SecureZero(std::string* s)
{
    // The characters are wiped before clear(), which only sets the length to 0 and may leave them
    // in the buffer.
    if (s && !s->empty()) explicit_bzero(s->data(), s->size());
    if (s) s->clear();
}

std::vector<uint8_t> Utf16le(const std::string& s)
{
    std::vector<uint8_t> out;
    auto unit = [&out](uint32_t u) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    };
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        uint32_t c = 0xFFFD;
        // Sequence length from the lead byte: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so 3;
        // 0xF0 >> 3 is 30, so 4. A stray continuation byte such as 0x80 gives 0 and becomes
        // U+FFFD, as does a sequence cut off by the end of the string.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ++i;
        } else {
            c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                uint8_t t = uint8_t(s[i + k]);
                if ((t & 0xC0) != 0x80) ok = false;
                c = (c << 6) | (t & 0x3F);
            }
            // After a bad continuation byte only the lead byte is skipped, so a valid character
            // that follows it is still decoded.
            i += ok ? n : 1;
            if (!ok || c > 0x10FFFF) c = 0xFFFD;
        }
        // Characters beyond 16 bits become a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose
        // upper ten bits give D83D and lower ten DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Every copy carries its own hash and wipes it in its own destructor.
Credentials::Credentials(const Credentials& o) : user(o.user), domain(o.domain)
{
    std::memcpy(ntHash, o.ntHash, 16);
}

Credentials& Credentials::operator=(const Credentials& o)
{
    user = o.user;
    domain = o.domain;
    std::memcpy(ntHash, o.ntHash, 16);
    return *this;
}

Credentials::~Credentials() { SecureZero(ntHash, sizeof ntHash); }

// The NT hash is MD4 over the UTF-16LE password. The caller's string is wiped and left empty, so
// it cannot be used a second time; a null password counts as an empty one.
Credentials MakeCredentials(const std::string& user, const std::string& domain, std::string* password)
{
    Credentials c;
    c.user = user;
    c.domain = domain;
    std::vector<uint8_t> pw = Utf16le(password ? *password : std::string());
    md4_ctx m;
    md4_init(&m);
    md4_update(&m, pw.size(), pw.data());
    md4_digest(&m, 16, c.ntHash);
    SecureZero(pw.data(), pw.size());
    SecureZero(&m, sizeof m);
    SecureZero(password);
    return c;
}

const Credentials* CredentialStore::Find(const std::string& user, const std::string& domain) const
{
    // The first match wins, so the order of the entries matters. An entry with an empty domain
    // matches whatever domain the client names. The result points into users_ and holds only as
    // long as that entry stays in place.
    for (const Credentials& c : users_)
        if (strcasecmp(c.user.c_str(), user.c_str()) == 0 &&
            (c.domain.empty() || strcasecmp(c.domain.c_str(), domain.c_str()) == 0))
            return &c;
    return nullptr;
}

// ---- Session keys and per-message protection ------------------------------

SecurityContext::~SecurityContext()
{
    SecureZero(&sendRc4_, sizeof sendRc4_);
    SecureZero(&recvRc4_, sizeof recvRc4_);
    SecureZero(&sendSign_, sizeof sendSign_);
    SecureZero(&recvSign_, sizeof recvSign_);
    SecureZero(&sendMac_, sizeof sendMac_);
    SecureZero(&recvMac_, sizeof recvMac_);
}

void SecurityContext::Start(const uint8_t key[16], uint32_t flags, bool isClient)
{
    static const char kClientSign[] = "session key to client-to-server signing key magic constant";
    static const char kServerSign[] = "session key to server-to-client signing key magic constant";
    static const char kClientSeal[] = "session key to client-to-server sealing key magic constant";
    static const char kServerSeal[] = "session key to server-to-client sealing key magic constant";
    uint8_t sendSign[16], recvSign[16], sendSeal[16], recvSeal[16];
    // Client and server pick opposite constants, so one side's sending keys are the other's
    // receiving keys. If both passed the same isClient, no message would verify.
    Md5Concat(key, 16, isClient ? kClientSign : kServerSign, sendSign);
    Md5Concat(key, 16, isClient ? kServerSign : kClientSign, recvSign);
    Md5Concat(key, 16, isClient ? kClientSeal : kServerSeal, sendSeal);
    Md5Concat(key, 16, isClient ? kServerSeal : kClientSeal, recvSeal);
    // These contexts stay keyed for the whole session; StartMac copies one for each message
    // instead of setting the key again.
    hmac_md5_set_key(&sendSign_, 16, sendSign);
    hmac_md5_set_key(&recvSign_, 16, recvSign);
    // The cipher streams are keyed once here and run on from message to message. Messages must
    // therefore be unsealed in the order they were sealed, with none left out.
    arcfour_set_key(&sendRc4_, 16, sendSeal);
    arcfour_set_key(&recvRc4_, 16, recvSeal);
    for (uint8_t* k : {sendSign, recvSign, sendSeal, recvSeal}) SecureZero(k, 16);
    keyExchange_ = (flags & kNegKeyExchange) != 0;
    sendSeq_ = recvSeq_ = 0;
}

namespace {

// HMAC-MD5 of the sequence number and the message, from a context keyed
// already.
void StartMac(hmac_md5_ctx* mac, const hmac_md5_ctx& keyed, uint32_t seq, const uint8_t* head, size_t length)
{
    *mac = keyed;
    // The sequence number is hashed ahead of the message, so the same bytes sent twice get
    // different signatures.
    const uint8_t s[4] = {uint8_t(seq), uint8_t(seq >> 8), uint8_t(seq >> 16), uint8_t(seq >> 24)};
    hmac_md5_update(mac, 4, s);
    if (length) hmac_md5_update(mac, length, head);
}

}  // namespace

// A message is one BeginSeal, any number of SealPart calls and one EndSeal. Head and tail are
// signed but stay readable; only the parts are encrypted.
void SecurityContext::BeginSeal(const uint8_t* head, size_t length) { StartMac(&sendMac_, sendSign_, sendSeq_, head, length); }

// MAC and cipher stream both run on across calls, so the receiver may cut the data into other
// parts than the sender did; only the order of the bytes counts.
void SecurityContext::SealPart(const uint8_t* from, uint8_t* to, size_t length)
{
    // Signed as clear text, then encrypted: `to` may be `from`.
    hmac_md5_update(&sendMac_, length, from);
    arcfour_crypt(&sendRc4_, length, to, from);
}

void SecurityContext::EndSeal(const uint8_t* tail, size_t length, uint8_t sig[16])
{
    if (length) hmac_md5_update(&sendMac_, length, tail);
    uint8_t mac[16];
    hmac_md5_digest(&sendMac_, 16, mac);
    // With key exchange, the first 8 MAC bytes are encrypted too, with the stream bytes that
    // follow the message data. EndUnseal must use up the same 8 bytes or the next message would
    // decrypt wrongly.
    if (keyExchange_) arcfour_crypt(&sendRc4_, 8, mac, mac);
    // Signature layout: version 1 in 4 bytes, 8 bytes of MAC, then the sequence number in
    // little-endian order, so that 258 is written 02 01 00 00.
    sig[0] = 1;
    sig[1] = sig[2] = sig[3] = 0;
    std::memcpy(sig + 4, mac, 8);
    for (int i = 0; i < 4; ++i) sig[12 + i] = uint8_t(sendSeq_ >> (8 * i));
    ++sendSeq_;
}

void SecurityContext::BeginUnseal(const uint8_t* head, size_t length)
{
    StartMac(&recvMac_, recvSign_, recvSeq_, head, length);
}

void SecurityContext::UnsealPart(const uint8_t* from, uint8_t* to, size_t length)
{
    // Decrypts first because the MAC covers the clear text, and hashes `to`, so `from` and `to`
    // may be the same buffer. The clear text is unverified until EndUnseal returns true.
    arcfour_crypt(&recvRc4_, length, to, from);
    hmac_md5_update(&recvMac_, length, to);
}

bool SecurityContext::EndUnseal(const uint8_t* tail, size_t length, const uint8_t sig[16])
{
    if (length) hmac_md5_update(&recvMac_, length, tail);
    uint8_t want[16];
    hmac_md5_digest(&recvMac_, 16, want);
    uint8_t got[8];
    std::memcpy(got, sig + 4, 8);
    if (keyExchange_) arcfour_crypt(&recvRc4_, 8, got, got);
    // The version, the expected sequence number and the MAC must all agree; a repeated message
    // already fails on its number. The counter moves on after a failure as well, as the cipher
    // stream has.
    bool ok = Get32(sig) == 1 && Get32(sig + 12) == recvSeq_ && ConstantTimeEqual(got, want, 8);
    ++recvSeq_;
    return ok;
}

// The PDU is a clear head of encOffset bytes, encLength bytes encrypted in place, a clear tail,
// and room for the signature at the end, which `length` includes. The caller must make sure these
// fit, since the subtractions here are not checked.
void SecurityContext::SealPdu(uint8_t* pdu, size_t length, size_t encOffset, size_t encLength)
{
    const size_t signedLength = length - kSignatureSize;
    BeginSeal(pdu, encOffset);
    SealPart(pdu + encOffset, pdu + encOffset, encLength);
    EndSeal(pdu + encOffset + encLength, signedLength - encOffset - encLength, pdu + signedLength);
}

bool SecurityContext::UnsealPdu(uint8_t* pdu, size_t length, size_t encOffset, size_t encLength)
{
    // Each comparison protects the subtraction in the next from wrapping. A refusal here comes
    // before the cipher stream or the sequence number is touched.
    if (length < kSignatureSize || encOffset > length - kSignatureSize ||
        encLength > length - kSignatureSize - encOffset)
        return false;
    const size_t signedLength = length - kSignatureSize;
    BeginUnseal(pdu, encOffset);
    UnsealPart(pdu + encOffset, pdu + encOffset, encLength);
    return EndUnseal(pdu + encOffset + encLength, signedLength - encOffset - encLength, pdu + signedLength);
}

// ---- Client -----------------------------------------------------------------

std::vector<uint8_t> ClientHandshake::Negotiate()
{
    std::vector<uint8_t> m(32, 0);
    std::memcpy(m.data(), kSignature, 8);
    Put32(m, 8, 1);
    Put32(m, 12, kOffered);
    // Empty domain and workstation fields point at the end of the message.
    Put32(m, 20, 32);
    Put32(m, 28, 32);
    negotiate_ = m;
    return m;
}

uint32_t ClientHandshake::Authenticate(const uint8_t* challenge, size_t length, std::vector<uint8_t>* out,
                                       SecurityContext* context)
{
    // 48 bytes cover all fixed fields read below, the last being the target information field at
    // offsets 40 to 47.
    if (!IsMessage(challenge, length, 2, 48)) return RPC_S_PROTOCOL_ERROR;
    const uint32_t flags = Get32(challenge + 20);
    if ((flags & kRequired) != kRequired) return RPC_S_PROTOCOL_ERROR;
    const uint8_t* serverChallenge = challenge + 24;
    std::vector<uint8_t> targetInfo;
    if (!GetField(challenge, length, 40, &targetInfo)) return RPC_S_PROTOCOL_ERROR;

    uint8_t clientChallenge[8];
    Random(clientChallenge, 8);
    uint8_t key[16];
    // The domain hashed here is the one sent at offset 28, from which the server computes the same
    // key.
    NtOwfV2(creds_, creds_.domain, key);

    // temp = 1, 1, six zero bytes, time stamp, client challenge, 4 zero
    // bytes, the server's target information, 4 zero bytes.
    std::vector<uint8_t> temp(28, 0);
    temp[0] = temp[1] = 1;
    uint64_t now = FileTimeNow();
    for (int i = 0; i < 8; ++i) temp[8 + i] = uint8_t(now >> (8 * i));
    std::memcpy(temp.data() + 16, clientChallenge, 8);
    temp.insert(temp.end(), targetInfo.begin(), targetInfo.end());
    temp.insert(temp.end(), 4, 0);

    uint8_t proof[16];
    // The proof covers the server's challenge and all of temp. It is sent in front of temp, so the
    // server can repeat the HMAC over what follows the first 16 bytes.
    HmacMd5(key, 16, serverChallenge, 8, temp.data(), temp.size(), proof);
    std::vector<uint8_t> ntResponse(proof, proof + 16);
    ntResponse.insert(ntResponse.end(), temp.begin(), temp.end());
    uint8_t lm[16];
    HmacMd5(key, 16, serverChallenge, 8, clientChallenge, 8, lm);
    std::vector<uint8_t> lmResponse(lm, lm + 16);
    lmResponse.insert(lmResponse.end(), clientChallenge, clientChallenge + 8);
    uint8_t sessionBaseKey[16];
    HmacMd5(key, 16, proof, 16, nullptr, 0, sessionBaseKey);

    uint8_t exported[16];
    std::vector<uint8_t> encryptedKey;
    // With key exchange the session key is random and travels encrypted under the base key;
    // otherwise the base key itself is the session key and the field stays empty.
    if (flags & kNegKeyExchange) {
        Random(exported, 16);
        encryptedKey.resize(16);
        arcfour_ctx rc4;
        arcfour_set_key(&rc4, 16, sessionBaseKey);
        arcfour_crypt(&rc4, 16, encryptedKey.data(), exported);
        SecureZero(&rc4, sizeof rc4);
    } else {
        std::memcpy(exported, sessionBaseKey, 16);
    }
    // The same word goes into the message and into Start, so that both ends agree on whether
    // signatures are encrypted.
    const uint32_t chosen = (flags & kOffered) | kNegTargetInfo;

    // Fixed part: six fields from offset 12, flags at 60, and zeros from 64 to 87. Payloads are
    // appended from 88 on.
    std::vector<uint8_t> m(88, 0);
    std::memcpy(m.data(), kSignature, 8);
    Put32(m, 8, 3);
    PutField(m, 12, lmResponse);
    PutField(m, 20, ntResponse);
    PutField(m, 28, Utf16le(creds_.domain));
    PutField(m, 36, Utf16le(creds_.user));
    PutField(m, 44, Utf16le(""));
    PutField(m, 52, encryptedKey);
    Put32(m, 60, chosen);
    *out = std::move(m);

    context->Start(exported, chosen, true);
    SecureZero(key, 16);
    SecureZero(sessionBaseKey, 16);
    SecureZero(exported, 16);
    return 0;
}

// ---- Server -----------------------------------------------------------------

ServerHandshake::~ServerHandshake() { SecureZero(serverChallenge_, sizeof serverChallenge_); }

uint32_t ServerHandshake::Challenge(const uint8_t* negotiate, size_t length, std::vector<uint8_t>* out)
{
    if (!IsMessage(negotiate, length, 1, 16)) return RPC_S_PROTOCOL_ERROR;
    const uint32_t asked = Get32(negotiate + 12);
    // A client lacking a required bit gets a different code from a malformed message, and no
    // challenge is issued.
    if ((asked & kRequired) != kRequired) return RPC_S_UNKNOWN_AUTHN_LEVEL;
    flags_ = (asked & kOffered) | kNegTargetInfo | kTargetTypeDomain;
    Random(serverChallenge_, 8);
    challenged_ = true;

    std::vector<uint8_t> info;
    for (const auto& p : {AvPair(2, kServerDomain), AvPair(1, kServerName), AvPair(4, "workgroup.local"),
                          AvPair(3, "orvanta.workgroup.local")})
        info.insert(info.end(), p.begin(), p.end());
    info.insert(info.end(), 4, 0);  // end of list

    // The payload starts at 56: the domain name takes 18 bytes there, so the target information
    // begins at 74.
    std::vector<uint8_t> m(56, 0);
    std::memcpy(m.data(), kSignature, 8);
    Put32(m, 8, 2);
    Put32(m, 20, flags_);
    std::memcpy(m.data() + 24, serverChallenge_, 8);
    PutField(m, 12, Utf16le(kServerDomain));
    PutField(m, 40, info);
    *out = std::move(m);
    return 0;
}

uint32_t ServerHandshake::Accept(const uint8_t* msg, size_t length, SecurityContext* context, std::string* user)
{
    // Each refusal in this method returns the same code, so the caller cannot tell an unknown user
    // from a wrong password.
    if (!challenged_ || !store_ || !IsMessage(msg, length, 3, 64)) return ERROR_ACCESS_DENIED;
    // Cleared before the answer is examined, so a failed attempt uses up the challenge too and
    // Challenge must be called again.
    challenged_ = false;  // one answer per challenge
    std::vector<uint8_t> ntResponse, domain16, user16, encryptedKey;
    if (!GetField(msg, length, 20, &ntResponse) || !GetField(msg, length, 28, &domain16) ||
        !GetField(msg, length, 36, &user16) || !GetField(msg, length, 52, &encryptedKey))
        return ERROR_ACCESS_DENIED;
    const uint32_t flags = Get32(msg + 60);
    // The response must hold at least the 16-byte proof and the 28 fixed bytes of temp, which
    // makes the size() - 16 below valid.
    if ((flags & kRequired) != kRequired || ntResponse.size() < 16 + 28) return ERROR_ACCESS_DENIED;
    const std::string name = Utf8FromUtf16le(user16);
    const std::string domain = Utf8FromUtf16le(domain16);
    const Credentials* c = store_->Find(name, domain);
    if (!c) return ERROR_ACCESS_DENIED;

    uint8_t key[16];
    NtOwfV2(*c, domain, key);
    uint8_t proof[16];
    HmacMd5(key, 16, serverChallenge_, 8, ntResponse.data() + 16, ntResponse.size() - 16, proof);
    if (!ConstantTimeEqual(proof, ntResponse.data(), 16)) {
        SecureZero(key, 16);
        return ERROR_ACCESS_DENIED;
    }
    uint8_t sessionBaseKey[16];
    HmacMd5(key, 16, proof, 16, nullptr, 0, sessionBaseKey);
    SecureZero(key, 16);
    uint8_t exported[16];
    if (flags & kNegKeyExchange) {
        // The decryption reads exactly 16 bytes, so any other size is refused first.
        if (encryptedKey.size() != 16) {
            SecureZero(sessionBaseKey, 16);
            return ERROR_ACCESS_DENIED;
        }
        arcfour_ctx rc4;
        arcfour_set_key(&rc4, 16, sessionBaseKey);
        // ARCFOUR is its own inverse: the call that encrypted the key on the client recovers it
        // here.
        arcfour_crypt(&rc4, 16, exported, encryptedKey.data());
        SecureZero(&rc4, sizeof rc4);
    } else {
        std::memcpy(exported, sessionBaseKey, 16);
    }
    context->Start(exported, flags, false);
    SecureZero(sessionBaseKey, 16);
    SecureZero(exported, 16);
    // Set only on success, in the client's spelling, which may differ in case from the stored
    // name.
    if (user) *user = name;
    return 0;
}

}  // namespace ntlm

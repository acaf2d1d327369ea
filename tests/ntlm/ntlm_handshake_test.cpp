// NTLM in process: the NT hash, credential files and their mode, our
// client's handshake with our server's (right and wrong passwords, domains),
// sealing both ways, and a server that refuses a sealed PDU whose bytes
// were changed on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ntlm_fixtures.h"
#include "rpcrt/dcerpc_server.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/ntlm.h"
#include "rpcrt/ntlm_credentials.h"
#include "rpcrt/ntlm_rpc.h"
#include "rpcrt/rpc_runtime.h"
#include "platform/wintypes.h"
#include "testserver/server_interfaces.h"
#include "testserver/test_interfaces.h"

namespace {

// Checks the hashing, loading and lookup of credentials first, then passes NTLM messages between a
// client and a server object as plain byte vectors. Store builds a server-side store with one
// account, and Handshake takes the messages through in their fixed order, leaving two security
// contexts keyed to each other. Those contexts carry state from PDU to PDU, so what one side seals
// the other must unseal in the same order. The last test repeats the exchange over a loopback
// socket, with the messages carried in the bind, the bind ack and the auth3 of an RPC association.
std::string Hex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The NT hash has no salt and takes in neither user nor domain, so one fixed value can be expected
// for this password whatever the account is called.
TEST(NtlmCredentials, ntHashIsMd4OfTheUtf16PasswordAndThePasswordIsWiped)
{
    std::string password = "Password";
    ntlm::Credentials c = ntlm::MakeCredentials("User", "Domain", &password);
    EXPECT_EQ(Hex(c.ntHash, 16), "a4f49c406510bdcab6824ee7c30fd852");
    // MakeCredentials takes the password by pointer and empties the caller's string, so a test
    // that needs the password twice has to assign it again.
    EXPECT_TRUE(password.empty());
}

TEST(NtlmCredentials, fileMustBeOwnerOnlyAndWellFormed)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The first row counts two users: the comment and the blank line add none, the CRLF ending is
    // accepted, and the second colon in bob's line does not spoil it. The 0640 and 0604 rows show
    // that a single read bit for group or for others is enough to refuse a file whose text is
    // good.
    struct {
        const char* text;
        mode_t mode;
        uint32_t status;
        size_t users;
    } cases[] = {
        {"alice:secret\n# comment\n\nWARD\\bob:pa:ss\r\n", 0600, 0, 2},
        {"alice:secret\n", 0400, 0, 1},
        {"alice:secret\n", 0640, ERROR_ACCESS_DENIED, 0},
        {"alice:secret\n", 0604, ERROR_ACCESS_DENIED, 0},
        {"alice secret\n", 0600, ERROR_INVALID_DATA, 0},
        {":secret\n", 0600, ERROR_INVALID_DATA, 0},
        {"# nobody\n", 0600, ERROR_INVALID_DATA, 0},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A name of its own for each row matters: a file left at mode 0400 could not be opened for
        // writing again by an ordinary user.
        std::string file = dir.Write("creds" + std::to_string(i++), c.text, c.mode);
        ntlm::CredentialStore store;
        EXPECT_EQ(ntlm::LoadCredentialFile(file, &store), c.status) << c.text << " mode " << std::oct << c.mode;
        // The store is new for each row, so the size counts this file alone; a refused file must
        // leave it empty.
        EXPECT_EQ(store.size(), c.users) << c.text;
    }
    ntlm::CredentialStore store;
    EXPECT_EQ(ntlm::LoadCredentialFile(dir.path + "/missing", &store), ERROR_FILE_NOT_FOUND);
    // mkdtemp creates the folder with mode 0700, so no group or other permission accounts for this
    // refusal.
    EXPECT_EQ(ntlm::LoadCredentialFile(dir.path, &store), ERROR_ACCESS_DENIED);  // a folder

    // An entry with a domain is found only under that domain, compared without case, as BOB in
    // ward finds WARD\bob. An entry without one, like alice, answers to whatever domain the client
    // names.
    ASSERT_EQ(ntlm::LoadCredentialFile(dir.Write("domains", "WARD\\bob:x\nalice:y\n"), &store), 0u);
    EXPECT_NE(store.Find("BOB", "ward"), nullptr);
    EXPECT_EQ(store.Find("bob", "other"), nullptr);
    EXPECT_NE(store.Find("alice", "anything"), nullptr);
    EXPECT_EQ(store.Find("carol", ""), nullptr);
}

TEST(NtlmCredentials, processIdentityComesFromTheSettingFile)
{
    TempDir dir;
    // Mode 0644 comes first, so the same path is refused and then accepted once the mode is 0600:
    // a refusal must not be remembered. The second line checks that the identity is taken from the
    // first line alone.
    std::string file = dir.Write("rpc_identity", "ward\\nurse:s3cret\nsecond:line\n", 0644);
    ::setenv("ORVANTA_RPC_IDENTITY_FILE", file.c_str(), 1);
    ntlm::Credentials c;
    EXPECT_EQ(ntlm::LoadProcessIdentity(&c), ERROR_ACCESS_DENIED);
    ::chmod(file.c_str(), 0600);
    ASSERT_EQ(ntlm::LoadProcessIdentity(&c), 0u);
    EXPECT_EQ(c.user, "nurse");
    EXPECT_EQ(c.domain, "ward");
    std::string pw = "s3cret";
    // Empty names are enough here, because only the password enters the hash; comparing hashes is
    // the way to check a password that is no longer kept.
    EXPECT_EQ(Hex(c.ntHash, 16), Hex(ntlm::MakeCredentials("", "", &pw).ntHash, 16));
    TestWireIdentity::Install();  // the identity the other tests have
}

// The password is copied into a local string because MakeCredentials wipes what it is given, and a
// literal cannot be wiped.
std::shared_ptr<ntlm::CredentialStore> Store(const char* user, const char* domain, const char* password)
{
    auto s = std::make_shared<ntlm::CredentialStore>();
    std::string pw = password;
    s->Add(ntlm::MakeCredentials(user, domain, &pw));
    return s;
}

// One handshake; 0 with both contexts ready, else the server's verdict.
uint32_t Handshake(const ntlm::Credentials& client, std::shared_ptr<ntlm::CredentialStore> store,
                   ntlm::SecurityContext* c, ntlm::SecurityContext* s)
{
    ntlm::ClientHandshake ch(client);
    ntlm::ServerHandshake sh(store);
    std::vector<uint8_t> neg = ch.Negotiate(), chal, auth;
    // A failure in the first two steps gets a code of its own, so that a malformed message is not
    // taken for the ERROR_ACCESS_DENIED of a wrong password.
    if (sh.Challenge(neg.data(), neg.size(), &chal)) return RPC_S_PROTOCOL_ERROR;
    if (ch.Authenticate(chal.data(), chal.size(), &auth, c)) return RPC_S_PROTOCOL_ERROR;
    // The client's context was handed out by Authenticate, before this verdict; a filled client
    // context therefore does not mean that the server accepted the logon.
    return sh.Accept(auth.data(), auth.size(), s, nullptr);
}

TEST(NtlmHandshake, rightPasswordSealsBothWaysWrongOnesAreRefused)
{
    struct {
        const char* user;
        const char* domain;
        const char* password;
        uint32_t status;
    } cases[] = {
        {"nurse", "", "s3cret", 0},
        {"NURSE", "WARD", "s3cret", 0},  // names compare without case, the store has no domain
        {"nurse", "", "S3cret", ERROR_ACCESS_DENIED},
        {"nurse", "", "", ERROR_ACCESS_DENIED},
        {"doctor", "", "s3cret", ERROR_ACCESS_DENIED},
    };
    for (const auto& k : cases) {
        std::string pw = k.password;
        ntlm::SecurityContext c, s;
        EXPECT_EQ(Handshake(ntlm::MakeCredentials(k.user, k.domain, &pw), Store("nurse", "", "s3cret"), &c, &s),
                  k.status)
            << k.user << " " << k.password;
        // A refused logon leaves no pair of contexts to seal with.
        if (k.status) continue;
        for (int round = 0; round < 3; ++round) {  // keys and sequence numbers move on together
            // The 80 bytes are 24 of clear header, 32 of body to encrypt, 8 that follow the body,
            // and 16 at the end for the signature.
            std::vector<uint8_t> pdu(64 + 16);
            // Adding the round changes the plain text each time: byte 10 holds 10, then 11, then
            // 12.
            for (size_t i = 0; i < 64; ++i) pdu[i] = uint8_t(i + round);
            std::vector<uint8_t> plain = pdu;
            c.SealPdu(pdu.data(), pdu.size(), 24, 32);
            EXPECT_NE(std::memcmp(pdu.data() + 24, plain.data() + 24, 32), 0);
            EXPECT_EQ(std::memcmp(pdu.data(), plain.data(), 24), 0);
            ASSERT_TRUE(s.UnsealPdu(pdu.data(), pdu.size(), 24, 32));
            // Only the first 64 bytes are compared, since the last 16 now hold the signature.
            EXPECT_EQ(std::memcmp(pdu.data(), plain.data(), 64), 0);
            std::vector<uint8_t> back = plain;
            // The answer runs the other way within the same round, so both directions are used in
            // turn on one pair of contexts.
            s.SealPdu(back.data(), back.size(), 24, 32);
            ASSERT_TRUE(c.UnsealPdu(back.data(), back.size(), 24, 32));
        }
    }
}

// User and password are right in both attempts, so the verdict hangs on the domain alone: CLINIC
// fails against WARD, while ward passes.
TEST(NtlmHandshake, domainOfTheStoreMustMatch)
{
    std::string pw = "s3cret";
    ntlm::SecurityContext c, s;
    EXPECT_EQ(Handshake(ntlm::MakeCredentials("nurse", "CLINIC", &pw), Store("nurse", "WARD", "s3cret"), &c, &s),
              ERROR_ACCESS_DENIED);
    // The first MakeCredentials emptied pw; without this the second attempt would fail for its
    // password.
    pw = "s3cret";
    EXPECT_EQ(Handshake(ntlm::MakeCredentials("nurse", "ward", &pw), Store("nurse", "WARD", "s3cret"), &c, &s), 0u);
}

TEST(NtlmHandshake, changedOrReplayedMessagesFailTheSignature)
{
    std::string pw = "s3cret";
    ntlm::SecurityContext c, s;
    ASSERT_EQ(Handshake(ntlm::MakeCredentials("nurse", "", &pw), Store("nurse", "", "s3cret"), &c, &s), 0u);
    std::vector<uint8_t> pdu(48 + 16, 7);
    c.SealPdu(pdu.data(), pdu.size(), 16, 32);
    std::vector<uint8_t> copy = pdu;
    pdu[3] ^= 1;  // a header byte: signed, not encrypted
    EXPECT_FALSE(s.UnsealPdu(pdu.data(), pdu.size(), 16, 32));

    // A second pair of contexts keeps the replay check independent of whatever state the failed
    // unseal left in the first pair.
    ntlm::SecurityContext c2, s2;
    pw = "s3cret";
    ASSERT_EQ(Handshake(ntlm::MakeCredentials("nurse", "", &pw), Store("nurse", "", "s3cret"), &c2, &s2), 0u);
    std::vector<uint8_t> first(48 + 16, 1);
    c2.SealPdu(first.data(), first.size(), 16, 32);
    // The copy is taken while the PDU is still sealed, because UnsealPdu decrypts in place.
    std::vector<uint8_t> replay = first;
    EXPECT_TRUE(s2.UnsealPdu(first.data(), first.size(), 16, 32));
    // These bytes were valid a moment ago; s2 has since moved to the next sequence number, so the
    // old signature no longer fits.
    EXPECT_FALSE(s2.UnsealPdu(replay.data(), replay.size(), 16, 32));
}

// Our server in process with a raw association: bind with negotiate, auth3,
// then a sealed request whose stub was changed after sealing.
TEST(NtlmServer, refusesASealedRequestWithABadSignatureAndClosesTheConnection)
{
    dcerpc::RpcServer server;
    RegisterServerInterfaces(server);
    server.SetAuthentication(Store("nurse", "", "s3cret"), true);
    uint16_t port = 0;
    // Port 0 lets the system pick a free port, which comes back in port.
    ASSERT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
    server.Start();

    // The unchanged request goes first as a control: it shows that the flipped bit, and nothing
    // else in the exchange, causes the fault. Each pass has its own connection and handshake.
    for (bool tamper : {false, true}) {
        dcerpc::Socket sock;
        ASSERT_EQ(dcerpc::ConnectTcp("127.0.0.1", port, 5000, &sock), 0u);
        std::string pw = "s3cret";
        ntlm::ClientHandshake hs(ntlm::MakeCredentials("nurse", "", &pw));
        dcerpc::BindBody body;
        dcerpc::ContextElement e;
        e.abstract = kRpcTestInterface.syntax;
        e.transfers.push_back(dcerpc::kNdr20Syntax);
        body.contexts.push_back(e);
        std::vector<uint8_t> bind = dcerpc::EncodeBind(dcerpc::kBind, 1, body);
        // The 7 is the authentication context id. The bind, the auth3 and the sealed request must
        // carry the same one, and the bind ack is checked for it.
        dcerpc::AppendAuthValue(&bind, 7, hs.Negotiate());
        ASSERT_TRUE(sock.SendAll(bind));
        dcerpc::Header h;
        std::vector<uint8_t> pdu;
        ASSERT_EQ(dcerpc::ReadPdu(sock, 0xFFFF, &h, &pdu), dcerpc::ReadResult::kOk);
        ASSERT_EQ(h.type, dcerpc::kBindAck);
        dcerpc::AuthTrailer t;
        ASSERT_TRUE(dcerpc::ParseAuthTrailer(pdu.data(), h, &t));
        EXPECT_EQ(t.contextId, 7u);
        std::vector<uint8_t> answer;
        ntlm::SecurityContext ctx;
        ASSERT_EQ(hs.Authenticate(t.value, t.valueLength, &answer, &ctx), 0u);
        // An auth3 gets no reply in DCE/RPC, so the request follows at once and the next PDU read
        // is the answer to that request.
        ASSERT_TRUE(sock.SendAll(dcerpc::EncodeAuth3(2, 7, answer)));

        // TestAdd(2, 3): two u32 in.
        uint8_t stub[8] = {2, 0, 0, 0, 3, 0, 0, 0};
        std::vector<uint8_t> req =
            dcerpc::EncodeRequestFragment(3, dcerpc::kFlagFirstFrag | dcerpc::kFlagLastFrag, 8, 0, kTestAdd, stub, 8);
        dcerpc::SealFragment(&req, dcerpc::kRequestHeaderSize, 7, &ctx);
        // The bit is flipped in the first encrypted stub byte, after the signature was made over
        // the fragment.
        if (tamper) req[dcerpc::kRequestHeaderSize] ^= 0x40;
        ASSERT_TRUE(sock.SendAll(req));
        ASSERT_EQ(dcerpc::ReadPdu(sock, 0xFFFF, &h, &pdu), dcerpc::ReadResult::kOk);
        if (!tamper) {
            ASSERT_EQ(h.type, dcerpc::kResponse);
            size_t stubLength = 0;
            ASSERT_TRUE(dcerpc::UnsealFragment(pdu.data(), h, dcerpc::kResponseHeaderSize, &ctx, &stubLength));
            ASSERT_EQ(stubLength, 8u);
            // The low byte of the little-endian sum: 2 + 3 = 5.
            EXPECT_EQ(pdu[dcerpc::kResponseHeaderSize], 5);  // the sum, then the return value
            continue;
        }
        ASSERT_EQ(h.type, dcerpc::kFault);
        dcerpc::ResponseFields f;
        // The fault is decoded as it arrives, without the security context, unlike the sealed
        // response above.
        ASSERT_TRUE(dcerpc::DecodeResponse(h, pdu.data() + dcerpc::kHeaderSize, pdu.size() - dcerpc::kHeaderSize, &f));
        EXPECT_EQ(f.status, ERROR_ACCESS_DENIED);
        EXPECT_NE(dcerpc::ReadPdu(sock, 0xFFFF, &h, &pdu), dcerpc::ReadResult::kOk) << "the connection stays open";
    }
    server.Stop();
}

}  // namespace

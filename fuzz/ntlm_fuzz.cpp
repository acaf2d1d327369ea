// Fuzz target: the NTLM messages of authenticated RPC.  The first byte
// picks the side: the server reading a client's negotiate message, the
// server reading an authenticate message after its challenge, the client
// reading a server's challenge, or the credential file a server loads.  A
// sealed PDU, and the same bytes as a sealed fragment, are then checked
// with the keys a good handshake gave.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "rpcrt/ntlm.h"
#include "rpcrt/ntlm_credentials.h"
#include "rpcrt/ntlm_rpc.h"

namespace {

std::shared_ptr<const ntlm::CredentialStore> Store()
{
    static const auto store = [] {
        auto s = std::make_shared<ntlm::CredentialStore>();
        std::string password = "Secret1";
        s->Add(ntlm::MakeCredentials("alice", "CLINIC", &password));
        return s;
    }();
    return store;
}

ntlm::Credentials Alice()
{
    std::string password = "Secret1";
    return ntlm::MakeCredentials("alice", "CLINIC", &password);
}

void Unseal(ntlm::SecurityContext& context, std::vector<uint8_t> pdu)
{
    if (pdu.size() < 16) return;
    std::vector<uint8_t> fragment = pdu;
    (void)context.UnsealPdu(pdu.data(), pdu.size(), 0, pdu.size() - 16);
    // The same bytes as a sealed response fragment, its trailer read and its
    // stub decrypted where it lies, as the run time opens one.
    dcerpc::Header h;
    if (!dcerpc::DecodeHeader(fragment.data(), &h) || h.fragLength > fragment.size()) return;
    size_t stubLength = 0;
    (void)dcerpc::UnsealFragment(fragment.data(), h, dcerpc::kResponseHeaderSize, &context, &stubLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    switch (in.U8() % 4) {
    case 0: {
        ntlm::ServerHandshake server(Store());
        std::vector<uint8_t> negotiate = in.Rest(), challenge;
        (void)server.Challenge(negotiate.data(), negotiate.size(), &challenge);
        break;
    }
    case 1: {
        ntlm::ServerHandshake server(Store());
        ntlm::ClientHandshake client(Alice());
        std::vector<uint8_t> negotiate = client.Negotiate(), challenge;
        if (server.Challenge(negotiate.data(), negotiate.size(), &challenge) != 0) std::abort();
        std::vector<uint8_t> authenticate = in.Piece();
        ntlm::SecurityContext context;
        std::string user;
        if (server.Accept(authenticate.data(), authenticate.size(), &context, &user) == 0) Unseal(context, in.Rest());
        break;
    }
    case 2: {
        ntlm::ClientHandshake client(Alice());
        (void)client.Negotiate();
        std::vector<uint8_t> challenge = in.Piece(), authenticate;
        ntlm::SecurityContext context;
        if (client.Authenticate(challenge.data(), challenge.size(), &authenticate, &context) == 0)
            Unseal(context, in.Rest());
        break;
    }
    default: {
        std::vector<uint8_t> text = in.Rest();
        std::string path = fuzz::WriteFile("credentials", text.data(), text.size());
        ntlm::CredentialStore store;
        (void)ntlm::LoadCredentialFile(path, &store);
        break;
    }
    }
    return 0;
}

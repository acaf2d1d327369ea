// Fuzz target: the SMTP client's reply reader.  A peer on loopback answers
// the client's connection with the input as it stands (the greeting and
// every later reply, single or continued lines) and closes its sending side;
// the client sends one mail with two recipients and must take whatever
// comes without overrunning its buffers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/smtp.h"
#include "fuzz_support.h"

namespace {

fuzz::LoopbackPeer& Peer()
{
    static auto* peer = [] {
        fuzz::PrivateFolder();
        auto* p = new fuzz::LoopbackPeer(fuzz::SendReplyAndDrain);
        SetSMTPMailPort(p->port());
        return p;
    }();
    return *peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (256u << 10)) return 0;
    Peer().SetReply(std::string(reinterpret_cast<const char*>(data), size));
    CString error;
    (void)SendSMTPMail("127.0.0.1", "clinic@example.org", "a@example.org;b@example.org", "Job ready",
                       "The job is ready.\n.\nEnd", error);
    return 0;
}

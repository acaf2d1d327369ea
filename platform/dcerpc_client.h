// The client side of the connection-oriented protocol: associations (one
// TCP or local-pipe connection each, with its presentation contexts), a
// pool of them per binding so that threads call at once, and the raw call
// that sends a request's stub data and returns the response's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dcerpc_pdu.h"
#include "platform/dcerpc_transport.h"
#include "platform/export.h"
#include "platform/ntlm.h"
#include "platform/string_binding.h"

namespace dcerpc {

class Association;

// Where a binding leads, and its idle associations.
class ZAV_API ClientEndpoint {
public:
    // 0, RPC_S_PROTSEQ_NOT_SUPPORTED (ncacn_spx, or ncacn_np to another
    // machine), RPC_S_INVALID_RPC_PROTSEQ, RPC_S_INVALID_ENDPOINT_FORMAT.
    static uint32_t Create(const StringBindingParts& parts, std::shared_ptr<ClientEndpoint>* out);
    ~ClientEndpoint();

    const StringBindingParts& parts() const { return parts_; }
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    int connectTimeoutMs() const { return connectTimeoutMs_; }
    // Fragment size this side offers (tests lower it to force fragments).
    void SetMaxFragment(uint16_t bytes) { maxFrag_ = bytes < kMinMaxFrag ? kMinMaxFrag : bytes; }
    uint16_t maxFragment() const { return maxFrag_; }
    uint32_t comTimeout = 5;
    // NTLM at packet privacy for the associations made from now on (null:
    // none); idle ones, made without it, are dropped.
    void SetAuthentication(std::shared_ptr<const ntlm::Credentials> credentials);

    // One call: 0 with the response's stub data, or the Windows code of the
    // failure (RPC_S_SERVER_UNAVAILABLE, RPC_S_CALL_FAILED_DNE,
    // RPC_S_CALL_FAILED, a fault's code, ...).
    uint32_t Call(const SyntaxId& iface, uint16_t opnum, const std::vector<uint8_t>& request,
                  std::vector<uint8_t>* response);
    // Drops the idle associations.
    void CloseIdle();
    size_t IdleCount();

private:
    ClientEndpoint() = default;
    uint32_t Connect(std::unique_ptr<Association>* out);
    std::unique_ptr<Association> TakeIdle();
    void GiveBack(std::unique_ptr<Association> a);

    StringBindingParts parts_;
    bool localPipe_ = false;
    uint16_t port_ = 0;
    int connectTimeoutMs_ = 10000;
    uint16_t maxFrag_ = kDefaultMaxFrag;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Association>> idle_;
    std::shared_ptr<const ntlm::Credentials> auth_;
};

}  // namespace dcerpc

// The client side of the connection-oriented protocol: associations (one
// TCP, local-pipe or RPC-over-HTTP connection each, with its presentation
// contexts), a pool of them per binding so that threads call at once, and
// the raw call that sends a request's stub data and returns the response's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpcrt/ntlm.h"
#include "rpcrt/string_binding.h"

namespace dcerpc {

class Association;

// A deadline for every call the calling thread makes while the object
// lives, besides each call's own (the earlier one holds): a caller that
// makes several attempts keeps them all within one time.  Scopes nest; an
// inner one cannot lengthen an outer one.
class ZAV_API ScopedCallDeadline {
public:
    explicit ScopedCallDeadline(std::chrono::steady_clock::time_point when);
    ~ScopedCallDeadline();
    ScopedCallDeadline(const ScopedCallDeadline&) = delete;
    ScopedCallDeadline& operator=(const ScopedCallDeadline&) = delete;
    // The calling thread's deadline; false when it has none.
    static bool Current(std::chrono::steady_clock::time_point* when);

private:
    bool hadOuter_;
    std::chrono::steady_clock::time_point outer_;
};

// Where a binding leads, and its idle associations.
class ZAV_API ClientEndpoint {
public:
    // 0, RPC_S_PROTSEQ_NOT_SUPPORTED (ncacn_spx, or ncacn_np to another
    // machine), RPC_S_INVALID_RPC_PROTSEQ, RPC_S_INVALID_ENDPOINT_FORMAT.
    // "ncacn_http" is RPC over HTTP in its first form: RPC_CONNECT to the
    // port, the server's "ncacn_http/1.0", then the usual PDUs.
    static uint32_t Create(const StringBindingParts& parts, std::shared_ptr<ClientEndpoint>* out);
    ~ClientEndpoint();

    const StringBindingParts& parts() const { return parts_; }
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    int connectTimeoutMs() const { return connectTimeoutMs_; }
    // Fragment size this side offers (tests lower it to force fragments).
    void SetMaxFragment(uint16_t bytes) { maxFrag_ = bytes < kMinMaxFrag ? kMinMaxFrag : bytes; }
    uint16_t maxFragment() const { return maxFrag_; }
    // The communication time-out level, 0 (shortest) to 10 (longest), 5 by
    // default: it sets the deadline of a connect and the deadline of a
    // whole call (connect, bind, request and the last byte of the answer),
    // after which the call fails with RPC_S_CALL_FAILED.
    void SetComTimeout(uint32_t level);
    uint32_t comTimeout() const { return comTimeout_; }
    // The deadline of a whole call at a level: 2 s at 0, 60 s at the
    // default 5, one hour at 10.
    static int CallDeadlineMs(uint32_t level);
    // NTLM at packet privacy for the associations made from now on (null:
    // none); idle ones, made without it, are dropped.
    void SetAuthentication(std::shared_ptr<const ntlm::Credentials> credentials);

    // One call: 0 with the response's stub data, or the Windows code of the
    // failure (RPC_S_SERVER_UNAVAILABLE, RPC_S_CALL_FAILED_DNE,
    // RPC_S_CALL_FAILED, a fault's code, ...).
    uint32_t Call(const SyntaxId& iface, uint16_t opnum, const std::vector<uint8_t>& request,
                  std::vector<uint8_t>* response);
    // The same into a buffer that the caller keeps between calls: the
    // stub data is its first *length bytes (the vector may be longer, so
    // that a reused buffer is not cleared and zero-filled again each time).
    // With `direct`, the response's out array is received straight into
    // the caller's buffer (see NdrDirectOut).
    uint32_t Call(const SyntaxId& iface, uint16_t opnum, const std::vector<uint8_t>& request,
                  std::vector<uint8_t>* response, size_t* length, NdrDirectOut* direct = nullptr);

private:
    ClientEndpoint() = default;
    uint32_t Connect(std::unique_ptr<Association>* out, std::chrono::steady_clock::time_point deadline);
    std::unique_ptr<Association> TakeIdle();
    void GiveBack(std::unique_ptr<Association> a);

    StringBindingParts parts_;
    bool localPipe_ = false;
    bool http_ = false;
    uint16_t port_ = 0;
    std::atomic<int> connectTimeoutMs_{10000};
    std::atomic<uint16_t> maxFrag_{kDefaultMaxFrag};
    std::atomic<uint32_t> comTimeout_{5};
    std::atomic<int> callDeadlineMs_{60000};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Association>> idle_;
    std::shared_ptr<const ntlm::Credentials> auth_;
};

}  // namespace dcerpc

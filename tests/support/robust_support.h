// Test equipment of the robustness tests: raw requests to the test server
// (an HTTP POST to its tunnel, an RPC call with stub data made by hand),
// the server's own figures (open connections, bytes held, threads, peak
// resident memory) and the check that a valid client is still served.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rpcrt/ndr_engine.h"
#include "support/testserver_process.h"

namespace robust {

struct HttpReply {
    int status = 0;  // 0: no reply (the connection ended)
    std::string body;
};
// One POST to the tunnel on 127.0.0.1:port.
HttpReply Post(int port, const std::string& query, const std::string& body);
// A ServerBinding2 exchange: the binding id, or 0.
int TunnelBinding(int port);

// One call on a new connection: bind to `iface`, send `stub` as the request
// of `opnum`.  0 with the response's stub data, or the fault's status, or
// ~0u when the connection ended without an answer.
uint32_t RawCall(int port, const NdrInterface& iface, uint16_t opnum, const std::vector<uint8_t>& stub,
                 std::vector<uint8_t>* response = nullptr);

// The server's load probe: open connections and bytes held; false when the
// probe failed.
bool Load(const TestServerProcess& server, uint32_t* connections, uint32_t* buffered);
// A number of /proc/<pid>/status ("Threads", "VmHWM" in kB...); -1 if none.
long ProcStatus(int pid, const char* field);
// Raises this process's open-file limit as far as allowed; the new limit.
long RaiseFileLimit();

// A valid client is served: a TCP call answers and the tunnel binds.
void ExpectServed(const TestServerProcess& server, bool tunnel);

// Starts a server whose buffer budget is `budget` bytes, in clear text (the
// plain form: the budget, not refusals for want of privacy, is what a load
// meets), with the switches `extra` (and its tunnel when `http`).  It runs
// with the sanitizer's quarantine off, so that the memory measured is what
// the server holds, not freed blocks the sanitizer keeps.
bool StartMeasuredServer(TestServerProcess& server, uint64_t budget, const std::vector<std::string>& extra,
                         bool http);

// The raw connections a test opens, closed at its end.
class Connections {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections() { CloseAll(); }
    // A new connection to 127.0.0.1:port; -1 when it cannot be made.
    int Open(int port);
    void CloseAll();
    const std::vector<int>& fds() const { return fds_; }

private:
    std::vector<int> fds_;
};

}  // namespace robust

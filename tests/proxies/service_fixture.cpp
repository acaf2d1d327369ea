// The service proxy tests' peer: the testserver program and the binding of
// a proxy to it.
#include "proxies/service_fixture.h"

#include <gtest/gtest.h>

// Gives the proxy tests a running testserver, a way to bind to it and helpers for matching its
// log. A failed Start records its reason and returns false, leaving the caller to stop.
bool ServiceServer::Start(const std::vector<std::string>& extra)
{
    if (!folder_.Create("proxies_service_")) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    if (!server_.Start(extra)) {
        ADD_FAILURE() << "the test server does not start or tells no ports";
        return false;
    }
    return true;
}

std::string ServiceServer::WaitForLine(const std::string& text)
{
    std::string line;
    // Lines passed over are consumed, so callers have to search in the order of their requests.
    while (server_.child.ReadLine(&line, 10000))
        if (line.find(text) != std::string::npos) return line;
    return "";
}

long ConnectService(CClientRpcConnection& c, const ServiceServer& server, bool tunnel)
{
    return ConnectToTestServer(c, server.process(), tunnel);
}

std::string TransportName(bool tunnel) { return tunnel ? "tunnel" : "tcp"; }

std::string HexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that b >> 4 stays within 0 to 15 for bytes above 127.
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size is compared first because the subtraction would wrap for a longer tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Test equipment: the parsing of the tunnel's HTTP requests, kept apart from
// the sockets so that it can be fuzzed: the request line and the headers the
// tunnel reads, and the text lines that open every query's body.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TunnelRequestHead {
    std::string method;
    std::string path;
    size_t contentLength = 0;
    bool expectContinue = false;
};

// The largest body the tunnel takes.
constexpr size_t kMaxTunnelBody = 64u << 20;

// `head` is the request up to (not including) the blank line.  False for a
// head without a request line or with a body larger than kMaxTunnelBody.
bool ParseTunnelRequestHead(const std::string& head, TunnelRequestHead* out);

// The first `count` lines of a body (each ended by a line feed); *rest is
// the offset of the bytes after the last line taken.
std::vector<std::string> SplitTunnelLines(const std::string& body, size_t count, size_t* rest);

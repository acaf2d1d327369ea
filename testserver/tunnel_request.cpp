// Test equipment: the tunnel's request head and body lines, parsed from
// bytes a client sent (see tunnel_request.h).
#include "testserver/tunnel_request.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

// Reads request text without touching a socket: one function takes the method, path and two
// headers from the head, the other cuts leading lines off a body and reports where the remaining
// bytes start. Neither keeps state between calls. A false return from the head parser can leave
// *out partly filled, so its fields count only after true.
bool ParseTunnelRequestHead(const std::string& head, TunnelRequestHead* out)
{
    *out = TunnelRequestHead{};
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t methodEnd = requestLine.find(' ');
    if (methodEnd == std::string::npos || methodEnd == 0) return false;
    out->method = requestLine.substr(0, methodEnd);
    size_t pathEnd = requestLine.find(' ', methodEnd + 1);
    // For "POST /x HTTP/1.1" the spaces are at 4 and 7, so the path is the 2 characters from 5;
    // without a second space it runs to the line's end.
    out->path = requestLine.substr(methodEnd + 1, pathEnd == std::string::npos ? std::string::npos
                                                                                : pathEnd - methodEnd - 1);
    size_t pos = lineEnd;
    while (pos != std::string::npos && pos < head.size()) {
        pos += 2;
        size_t next = head.find("\r\n", pos);
        std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        // Only the name, up to the colon, is lowered, so names match in any case while values keep
        // theirs.
        for (size_t i = 0; i < line.size() && line[i] != ':'; ++i)
            line[i] = char(std::tolower(static_cast<unsigned char>(line[i])));
        if (line.rfind("content-length:", 0) == 0) {
            const char* digits = line.c_str() + 15;
            while (*digits == ' ' || *digits == '\t') ++digits;
            // strtoull would accept a sign and wrap "-1" to a huge number, so the value must begin
            // with a digit; an empty value fails here too.
            if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
            // strtoull sets errno on overflow but does not clear it on success, so an old error
            // would look like a new one.
            errno = 0;
            unsigned long long n = std::strtoull(digits, nullptr, 10);
            if (errno || n > kMaxTunnelBody) return false;
            out->contentLength = size_t(n);
        }
        if (line.rfind("expect:", 0) == 0 && line.find("100-continue") != std::string::npos)
            out->expectContinue = true;
        pos = next;
    }
    return true;
}

std::vector<std::string> SplitTunnelLines(const std::string& body, size_t count, size_t* rest)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (lines.size() < count) {
        size_t lf = body.find('\n', pos);
        // A last piece without a line feed is not taken, so fewer than `count` lines can come back
        // and *rest then points at that piece.
        if (lf == std::string::npos) break;
        lines.push_back(body.substr(pos, lf - pos));
        pos = lf + 1;
    }
    *rest = pos;
    return lines;
}

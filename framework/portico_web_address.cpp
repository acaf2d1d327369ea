// The host[:port] check and the web sign-on address.
#include "framework/portico_web_address.h"

#include <cctype>
#include <string>
#include <string_view>

namespace {

// Splits a text at its first colon, checks the left part as dotted labels and the right part as a
// port, and joins an accepted text into a URL. BuildWebSignOnAddress runs that check before its
// first write to url, so a refused address leaves url as it was.
bool IsHost(std::string_view host)
{
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    // The <= gives a trailing dot one more, empty label: for "a." start reaches 2, the size, and
    // the text is refused.
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos) dot = host.size();
        std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        start = dot + 1;
    }
    return true;
}

bool IsPort(std::string_view port)
{
    // Five digits keep value at 99999 or less, so the sum cannot overflow.
    if (port.empty() || port.size() > 5 || port.front() == '0') return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

bool IsHostAndPort(const char* text)
{
    if (!text) return false;
    std::string_view all(text);
    const size_t colon = all.find(':');
    if (colon == std::string_view::npos) return IsHost(all);
    // A second colon falls into the port part and fails there as a non-digit.
    return IsHost(all.substr(0, colon)) && IsPort(all.substr(colon + 1));
}

bool BuildWebSignOnAddress(bool secure, const char* address, const char* application, CString& url)
{
    if (!IsHostAndPort(address) || !application) return false;
    url = secure ? "https" : "http";
    url += "://";
    url += address;
    url += "/zav/servlet/MarlLogin?app=";
    url += application;
    return true;
}

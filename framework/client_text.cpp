// The session's protocol texts and address lists.
#include "framework/client_text.h"

#include <cstring>

CString DescribeProtocol(const char* protocol)
{
    static const struct {
        const char* protocol;
        const char* text;
    } kNames[] = {{"ncacn_np", "NetBEUI"},   {"ncacn_ip_tcp", "TCP/IP"}, {"ncacn_spx", "IPX/SPX"},
                  {"ncacn_http", "HTTP"},    {"ncacn_https", "HTTPS"}};
    const char* p = protocol ? protocol : "";
    // Whole names are compared, so "ncacn_https" is not taken for "ncacn_http". An unlisted name
    // falls through and is returned as it came, null as an empty text.
    for (const auto& n : kNames)
        if (std::strcmp(p, n.protocol) == 0) return n.text;
    return p;
}

bool IsHttpProtocol(const char* protocol)
{
    return protocol && (std::strcmp(protocol, "ncacn_http") == 0 || std::strcmp(protocol, "ncacn_https") == 0);
}

std::vector<CString> SplitAddressList(const char* list)
{
    std::vector<CString> items;
    const char* p = list ? list : "";
    // For "a,,b," the second pass finds a comma at once, so n is 0 and nothing is added; after "b"
    // p stands on the terminator and the loop ends.
    while (*p) {
        const char* comma = std::strchr(p, ',');
        size_t n = comma ? size_t(comma - p) : std::strlen(p);
        if (n) items.emplace_back(p, int(n));
        if (!comma) break;
        p = comma + 1;
    }
    return items;
}

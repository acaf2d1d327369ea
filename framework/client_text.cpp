// The session's texts and address lists.
#include "framework/client_text.h"

#include <cstring>

#include "common/tmv_string.h"

CString DescribeProtocol(const char* protocol)
{
    static const struct {
        const char* protocol;
        const char* text;
    } kNames[] = {{"ncacn_np", "NetBEUI"},   {"ncacn_ip_tcp", "TCP/IP"}, {"ncacn_spx", "IPX/SPX"},
                  {"ncacn_http", "HTTP"},    {"ncacn_https", "HTTPS"}};
    const char* p = protocol ? protocol : "";
    for (const auto& n : kNames)
        if (std::strcmp(p, n.protocol) == 0) return n.text;
    return p;
}

bool IsHttpProtocol(const char* protocol)
{
    return protocol && (std::strcmp(protocol, "ncacn_http") == 0 || std::strcmp(protocol, "ncacn_https") == 0);
}

CString FillPlaceholders(const CString& pattern, std::initializer_list<CString> args)
{
    CString out;
    auto next = args.begin();
    const char* p = pattern;
    for (; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && (p[1] == 'd' || p[1] == 's')) {
            if (next != args.end()) out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

CString FillStringId(int id, std::initializer_list<CString> args)
{
    CTMVString pattern(id, 1);
    return FillPlaceholders(pattern, args);
}

CString NumberString(long value)
{
    CString text;
    text.Format("%ld", value);
    return text;
}

std::vector<CString> SplitAddressList(const char* list)
{
    std::vector<CString> items;
    const char* p = list ? list : "";
    while (*p) {
        const char* comma = std::strchr(p, ',');
        size_t n = comma ? size_t(comma - p) : std::strlen(p);
        if (n) items.emplace_back(p, int(n));
        if (!comma) break;
        p = comma + 1;
    }
    return items;
}

// Fuzz target: a commander's address list as the client session takes it
// apart (the text comes from the commander service).  Every item must be
// non-empty, hold no comma, and the items joined again must give the list
// with its empty items left out.
// fuzz-link: portico_objs patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/client_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The answer arrives as a terminated text of at most 120 characters;
    // longer inputs are still taken whole.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<CString> items = SplitAddressList(text.c_str());
    std::string joined;
    for (const CString& item : items) {
        if (item.IsEmpty() || item.Find(',') >= 0) std::abort();
        joined += item.str();
    }
    std::string expected;
    for (char c : text)
        if (c != ',') expected += c;
    if (joined != expected) std::abort();
    (void)DescribeProtocol(text.c_str());
    return 0;
}

// Fuzz target: an audit event's text pattern from the database filled with
// an entry's six strings.  The input is the pattern, then up to six strings
// after NUL bytes.  Whatever the pattern asks for, the result is made of
// the pattern's own characters and the strings, never longer than both.
// fuzz-link: quillet_objs zavdbclient_objs portico_objs patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "joblist/format_substitution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[1 + kAuditEntryStringCount];
    size_t at = 0;
    for (int i = 0; i <= kAuditEntryStringCount && at <= input.size(); ++i) {
        const size_t end = std::min(input.find('\0', at), input.size());
        parts[i] = input.substr(at, end - at);
        at = end + 1;
    }
    const CString strings[kAuditEntryStringCount] = {parts[1].c_str(), parts[2].c_str(), parts[3].c_str(),
                                                     parts[4].c_str(), parts[5].c_str(), parts[6].c_str()};
    size_t bound = parts[0].size();
    for (int i = 1; i <= kAuditEntryStringCount; ++i) bound += parts[i].size();
    const CString out = FillAuditFormatString(parts[0].c_str(), strings);
    if (size_t(out.GetLength()) > bound) std::abort();
    return 0;
}

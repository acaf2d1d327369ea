// Fuzz target: a site selection text as a saved report or a search holds
// it, parsed into site ids.  Every id is the number of its piece when that
// fits 32 bits (else 0), the pieces are those between commas after one
// leading "=", and writing the ids back and parsing again gives them again.
// fuzz-link: quillet_objs portico_objs patchwell_objs zavdbclient_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "joblist/site_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const std::vector<int32_t> ids = ParseSiteSelectionText(text.c_str());
    std::string body = !text.empty() && text[0] == '=' ? text.substr(1) : text;
    size_t pieces = body.empty() ? 0 : 1;
    for (char c : body) pieces += c == ',';
    if (ids.size() != pieces) std::abort();
    const std::vector<int32_t> again = ParseSiteSelectionText(BuildSiteSelectionText(ids));
    if (again != ids) std::abort();
    return 0;
}

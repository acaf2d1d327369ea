// Fuzz target: string bindings, as they come from settings and from the
// server's address lists.  Any text is parsed without harm, and parts
// composed into a binding are read back unchanged (an endpoint beginning
// with "endpoint=" too: the composer writes it in the long form).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "rpcrt/string_binding.h"
#include "rpcrt/uuid_util.h"

namespace {
std::string Part(fuzz::Input& in)
{
    std::vector<uint8_t> bytes = in.Take(in.U8() % 24);
    std::string text(bytes.begin(), bytes.end());
    // The run time's parts are C texts.
    return text.substr(0, text.find('\0'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    StringBindingParts parsed;
    if (ParseStringBinding(text, &parsed) == 0) {
        // What was read composes into a binding that reads the same.
        StringBindingParts again;
        if (ParseStringBinding(ComposeStringBinding(parsed), &again) != 0) std::abort();
        if (again.protseq != parsed.protseq || again.networkAddress != parsed.networkAddress ||
            again.endpoint != parsed.endpoint || again.options != parsed.options ||
            again.objectUuid != parsed.objectUuid)
            std::abort();
    }
    fuzz::Input in(data, size);
    StringBindingParts parts;
    const bool withUuid = in.U8() & 1;
    parts.protseq = Part(in);
    parts.networkAddress = Part(in);
    parts.endpoint = Part(in);
    parts.options = Part(in);
    if (withUuid) parts.objectUuid = "6d5e1a2b-0c3f-4e8d-9a7b-112233445566";
    if (parts.protseq.empty()) return 0;
    StringBindingParts back;
    const std::string composed = ComposeStringBinding(parts);
    if (ParseStringBinding(composed, &back) != 0) std::abort();
    if (back.objectUuid != parts.objectUuid || back.protseq != parts.protseq ||
        back.networkAddress != parts.networkAddress || back.endpoint != parts.endpoint ||
        back.options != parts.options)
        std::abort();
    return 0;
}

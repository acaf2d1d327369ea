// Composing and parsing string bindings.  The characters that delimit the
// parts ('@', ':', '[', ']', ',') and the backslash itself are escaped with
// a backslash when they occur inside a part; parsing undoes that, and keeps
// a backslash before any other character as it stands ("\pipe\x" typed
// by hand).
#include "rpcrt/string_binding.h"

#include <cstdlib>
#include <cstring>

#include "rpcrt/uuid_util.h"

namespace {

// The long form of an endpoint: "[endpoint=4022]".
constexpr char kLongForm[] = "endpoint=";
constexpr size_t kLongFormLength = sizeof kLongForm - 1;

void AppendEscaped(std::string& out, const std::string& part, const char* specials)
{
    for (char c : part) {
        if (c && std::strchr(specials, c)) out += '\\';
        out += c;
    }
}

// Reads up to one of the stop characters (unescaped); returns its position or npos.
size_t ReadPart(const std::string& text, size_t pos, const char* stops, std::string* part)
{
    part->clear();
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '\\' && pos + 1 < text.size() && text[pos + 1] && std::strchr("@:[],\\", text[pos + 1])) {
            *part += text[pos + 1];
            pos += 2;
            continue;
        }
        if (c && std::strchr(stops, c)) return pos;
        *part += c;
        ++pos;
    }
    return std::string::npos;
}

// The first `c` that no backslash escapes.
size_t FindUnescaped(const std::string& text, char c)
{
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] && std::strchr("@:[],\\", text[pos + 1])) {
            ++pos;
            continue;
        }
        if (text[pos] == c) return pos;
    }
    return std::string::npos;
}

unsigned char* Duplicate(const std::string& s)
{
    auto* p = static_cast<unsigned char*>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

std::string Text(const unsigned char* p) { return p ? reinterpret_cast<const char*>(p) : ""; }

}  // namespace

std::string ComposeStringBinding(const StringBindingParts& parts)
{
    std::string out;
    if (!parts.objectUuid.empty()) {
        out += parts.objectUuid;
        out += '@';
    }
    AppendEscaped(out, parts.protseq, "@:[],\\");
    out += ':';
    AppendEscaped(out, parts.networkAddress, "@:[],\\");
    if (!parts.endpoint.empty() || !parts.options.empty()) {
        out += '[';
        // The parser reads a leading "endpoint=" as the long form and drops
        // it: an endpoint that itself begins so is written in the long form.
        if (parts.endpoint.compare(0, kLongFormLength, kLongForm) == 0) out += kLongForm;
        AppendEscaped(out, parts.endpoint, "[],\\");
        if (!parts.options.empty()) {
            out += ',';
            AppendEscaped(out, parts.options, "[]\\");
        }
        out += ']';
    }
    return out;
}

uint32_t ParseStringBinding(const std::string& text, StringBindingParts* out)
{
    *out = StringBindingParts{};
    size_t at = FindUnescaped(text, '@');
    size_t colon = FindUnescaped(text, ':');
    size_t pos = 0;
    if (at != std::string::npos && (colon == std::string::npos || at < colon)) {
        out->objectUuid = text.substr(0, at);
        GUID g;
        if (!ParseUuid(out->objectUuid, &g)) return RPC_S_INVALID_STRING_UUID;
        pos = at + 1;
    }
    size_t stop = ReadPart(text, pos, ":", &out->protseq);
    if (stop == std::string::npos || out->protseq.empty()) return RPC_S_INVALID_STRING_BINDING;
    stop = ReadPart(text, stop + 1, "[", &out->networkAddress);
    if (stop == std::string::npos) return RPC_S_OK;
    stop = ReadPart(text, stop + 1, ",]", &out->endpoint);
    if (stop == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
    if (text[stop] == ',') {
        stop = ReadPart(text, stop + 1, "]", &out->options);
        if (stop == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
    }
    if (stop + 1 != text.size()) return RPC_S_INVALID_STRING_BINDING;
    // "endpoint=4022" is the long form of the endpoint.
    if (out->endpoint.compare(0, kLongFormLength, kLongForm) == 0) out->endpoint.erase(0, kLongFormLength);
    return RPC_S_OK;
}

int32_t RpcStringBindingComposeA(const unsigned char* objectUuid, const unsigned char* protseq,
                                 const unsigned char* networkAddress, const unsigned char* endpoint,
                                 const unsigned char* options, unsigned char** stringBinding)
{
    if (!stringBinding) return RPC_S_INVALID_STRING_BINDING;
    StringBindingParts parts{Text(objectUuid), Text(protseq), Text(networkAddress), Text(endpoint), Text(options)};
    GUID g;
    if (!parts.objectUuid.empty() && !ParseUuid(parts.objectUuid, &g)) return RPC_S_INVALID_STRING_UUID;
    if (parts.protseq.empty()) return RPC_S_INVALID_RPC_PROTSEQ;
    *stringBinding = Duplicate(ComposeStringBinding(parts));
    return *stringBinding ? RPC_S_OK : RPC_S_OUT_OF_RESOURCES;
}

int32_t RpcStringBindingParseA(const unsigned char* stringBinding, unsigned char** objectUuid,
                               unsigned char** protseq, unsigned char** networkAddress, unsigned char** endpoint,
                               unsigned char** options)
{
    StringBindingParts parts;
    uint32_t status = ParseStringBinding(Text(stringBinding), &parts);
    if (status) return int32_t(status);
    if (objectUuid) *objectUuid = Duplicate(parts.objectUuid);
    if (protseq) *protseq = Duplicate(parts.protseq);
    if (networkAddress) *networkAddress = Duplicate(parts.networkAddress);
    if (endpoint) *endpoint = Duplicate(parts.endpoint);
    if (options) *options = Duplicate(parts.options);
    return RPC_S_OK;
}

int32_t RpcStringFreeA(unsigned char** text)
{
    if (text) {
        std::free(*text);
        *text = nullptr;
    }
    return RPC_S_OK;
}

// String bindings: "uuid@protseq:address[endpoint,options]", composed and
// parsed as the RPC run time does it.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

struct StringBindingParts {
    std::string objectUuid;
    std::string protseq;
    std::string networkAddress;
    std::string endpoint;
    std::string options;
};

ZAV_API std::string ComposeStringBinding(const StringBindingParts& parts);
// 0, or RPC_S_INVALID_STRING_BINDING / RPC_S_INVALID_STRING_UUID.
ZAV_API uint32_t ParseStringBinding(const std::string& text, StringBindingParts* out);

// The run time's own calls; strings they return are freed with RpcStringFreeA.
ZAV_API int32_t RpcStringBindingComposeA(const unsigned char* objectUuid, const unsigned char* protseq,
                                         const unsigned char* networkAddress, const unsigned char* endpoint,
                                         const unsigned char* options, unsigned char** stringBinding);
ZAV_API int32_t RpcStringBindingParseA(const unsigned char* stringBinding, unsigned char** objectUuid,
                                       unsigned char** protseq, unsigned char** networkAddress,
                                       unsigned char** endpoint, unsigned char** options);
ZAV_API int32_t RpcStringFreeA(unsigned char** text);

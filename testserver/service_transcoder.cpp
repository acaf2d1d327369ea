// Test equipment: the transcoder service's sample answers.
#include <cstdint>

#include "rpc/transcoder_procedures.h"
#include "testserver/service_handlers.h"

using namespace service_sample;

std::vector<dcerpc::RpcHandler> MakeTranscoderHandlers()
{
    std::vector<dcerpc::RpcHandler> h(ZAV_TRANSCODER_PROCEDURE_COUNT);
    h[kTranscoderTestit] = [](NdrServerFrame&) { return 0u; };
    h[kTranscoderRedirectSinkTo] = [](NdrServerFrame& f) {
        return AskedStatus(static_cast<const char*>(f.args()[0]), 0);
    };
    h[kTranscoderTranscodeFile] = [](NdrServerFrame& f) {
        return 10000 * Length(f.args()[0]) + 100 * Length(f.args()[1]) + Length(f.args()[2]);
    };
    h[kTranscoderTranscodeFileInPlace] = [](NdrServerFrame& f) {
        return 100 * Length(f.args()[0]) + Length(f.args()[1]);
    };
    auto shift = [](int step) {
        return [step](NdrServerFrame& f) {
            uint32_t status = AskedStatus(static_cast<const char*>(f.args()[0]), 0);
            if (status) return status;
            uint32_t n = U32(f.args()[2]);
            auto* bytes = static_cast<uint8_t*>(f.args()[1]);
            for (uint32_t i = 0; i < n && i < f.capacity(1); ++i) bytes[i] = uint8_t(bytes[i] + step);
            return n;
        };
    };
    h[kTranscoderEncryptFileA] = shift(7);
    h[kTranscoderDecryptFileA] = shift(-7);
    return h;
}

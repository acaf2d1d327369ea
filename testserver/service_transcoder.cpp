// Test equipment: the transcoder service's sample answers.
#include <cstdint>

#include "rpc/transcoder_procedures.h"
#include "rpc/transcoder_interface_args.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

// Fills the transcoder's slots with answers computed from string lengths or asked for in a text
// argument, so a caller can tell what arrived. Encrypt and decrypt share one byte shift with
// opposite steps.
std::vector<dcerpc::RpcHandler> MakeTranscoderHandlers()
{
    namespace tc = zav_transcoder_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_TRANSCODER_PROCEDURE_COUNT);
    Handle(h, [](const tc::Testit&) { return 0u; });
    Handle(h, [](const tc::RedirectSinkTo& a) { return AskedStatus(a.sink, 0); });
    Handle(h, [](const tc::TranscodeFile& a) {
        // Lengths 3, 4 and 2 give 30402.
        return 10000 * Length(a.source) + 100 * Length(a.target) + Length(a.format);
    });
    Handle(h, [](const tc::TranscodeFileInPlace& a) { return 100 * Length(a.file) + Length(a.format); });
    auto shift = [](int step) {
        return [step](const auto& a) {
            uint32_t status = AskedStatus(a.file, 0);
            if (status) return status;
            uint32_t n = uint32_t(a.length);
            // Both the stated length and the buffer bound the loop. The cast wraps: 250 becomes 1,
            // and the step of -7 restores 250.
            for (uint32_t i = 0; i < n && i < a.bytes.size(); ++i) a.bytes[i] = uint8_t(a.bytes[i] + step);
            return n;
        };
    };
    Handle<tc::EncryptFileA>(h, shift(7));
    Handle<tc::DecryptFileA>(h, shift(-7));
    return h;
}

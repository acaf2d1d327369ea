// Test equipment: the job-transfer service's sample answers.
#include <cstdint>

#include "rpc/djt_interface_args.h"
#include "rpc/djt_procedures.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

std::vector<dcerpc::RpcHandler> MakeDJTHandlers()
{
    namespace djt = zav_djt_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_DJT_PROCEDURE_COUNT);
    // Builds one handler per offset, so that the same block sent to the three procedures gives
    // three different answers: D, D + 1 and D + 2 for digest D. The offset is captured by value
    // because the handlers outlive this call.
    auto block = [](uint32_t offset) {
        return [offset](const auto& a) { return ServiceSampleDigest(&a.block, sizeof a.block) + offset; };
    };
    Handle<djt::ExecuteDigitalJobTransfer>(h, block(0));
    Handle<djt::StartValidation>(h, block(1));
    Handle<djt::SynchronizeUsers>(h, block(2));
    Handle(h, [](const djt::SendSinkInformation& a) {
        // Kind 2 with a text of 5 characters answers 2005.
        return uint32_t(int32_t(a.kind) * 1000) + Length(a.information);
    });
    Handle(h, [](const djt::ForceTraceDump&) { return 0u; });
    Handle(h, [](const djt::DisconnectChannel& a) { return a.channel + 1; });
    return h;
}

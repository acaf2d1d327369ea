// Test equipment: the job-transfer service's sample answers.
#include <cstdint>

#include "rpc/djt_procedures.h"
#include "testserver/service_handlers.h"

using namespace service_sample;

std::vector<dcerpc::RpcHandler> MakeDJTHandlers()
{
    std::vector<dcerpc::RpcHandler> h(ZAV_DJT_PROCEDURE_COUNT);
    auto block = [](uint32_t offset) {
        return [offset](NdrServerFrame& f) {
            return ServiceSampleDigest(f.args()[0], ZAV_DJT_CONTROL_BLOCK_SIZE) + offset;
        };
    };
    h[kDJTExecuteDigitalJobTransfer] = block(0);
    h[kDJTStartValidation] = block(1);
    h[kDJTSynchronizeUsers] = block(2);
    h[kDJTSendSinkInformation] = [](NdrServerFrame& f) {
        return uint32_t(int32_t(int16_t(U16(f.args()[0]))) * 1000) + Length(f.args()[1]);
    };
    h[kDJTForceTraceDump] = [](NdrServerFrame&) { return 0u; };
    h[kDJTDisconnectChannel] = [](NdrServerFrame& f) { return U32(f.args()[0]) + 1; };
    return h;
}

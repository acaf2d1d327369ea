// Test equipment: the voice-response server's sample answers.
#include <cstdint>

#include "common/records.h"
#include "rpc/vr_procedures.h"
#include "testserver/service_handlers.h"

using namespace service_sample;

namespace {

int32_t S16(const void* p) { return int16_t(U16(p)); }
int32_t S32(const void* p) { return int32_t(U32(p)); }
uint32_t Answer(int64_t v) { return uint32_t(v); }

}  // namespace

std::vector<dcerpc::RpcHandler> MakeVRHandlers()
{
    std::vector<dcerpc::RpcHandler> h(ZAV_VR_PROCEDURE_COUNT);
    for (VROpnum op : {kVRExecuteBareRPCCall, kVRShutdownApplication, kVRForceTraceDump, kVRRefreshRemoteVRList})
        h[op] = [](NdrServerFrame&) { return 0u; };
    auto times = [](int32_t k) { return [k](NdrServerFrame& f) { return Answer(int64_t(S32(f.args()[0])) * k); }; };
    h[kVRDisconnectChannel] = [](NdrServerFrame& f) { return Answer(int64_t(S32(f.args()[0])) + 1); };
    h[kVRPromptForSpecialAssign] = times(2);
    h[kVRPromptForDisconnect] = times(3);
    h[kVRExecuteCallAlert] = times(5);
    h[kVRExecuteOutdial] = [](NdrServerFrame& f) {
        void** a = f.args();
        return Answer(1000 * int64_t(S16(a[0])) + 100 * int64_t(S32(a[1])) + 10 * int64_t(S32(a[2])) + S32(a[3]));
    };
    h[kVRRemoteUserControl] = [](NdrServerFrame& f) {
        void** a = f.args();
        return Answer(1000 * int64_t(S16(a[0])) + 100 * int64_t(S32(a[1])) + Length(a[2]));
    };
    h[kVRUpdateChannelRecord] = [](NdrServerFrame& f) {
        return Answer(100 * int64_t(S32(f.args()[0])) + S32(f.args()[1]));
    };
    h[kVRSendSinkInformation] = [](NdrServerFrame& f) {
        void** a = f.args();
        return Answer(1000 * int64_t(S16(a[0])) + 10 * int64_t(Length(a[1])) + S32(a[2]));
    };
    auto channelSwitch = [](int32_t offset) {
        return [offset](NdrServerFrame& f) {
            return Answer(1000 * int64_t(S16(f.args()[0])) + *static_cast<const uint8_t*>(f.args()[1]) + offset);
        };
    };
    h[kVRSetChannelBusyState] = channelSwitch(0);
    h[kVRUseChannel] = channelSwitch(500);
    h[kVRExecuteCallForRemoteDictation] = [](NdrServerFrame& f) {
        void** a = f.args();
        return ServiceSampleDigest(a[3], sizeof(_RemoteDictationBlock)) + U32(a[0]) + U32(a[1]) + Length(a[2]);
    };
    h[kVRExecuteCallOnly] = [](NdrServerFrame& f) {
        void** a = f.args();
        return Answer(100 * int64_t(S32(a[0])) + 10 * int64_t(S32(a[1])) + Length(a[2]));
    };
    h[kVRGetJobPosition] = [](NdrServerFrame& f) {
        int32_t l = S32(f.args()[0]);
        if (l < 0) return 87u;
        // In unsigned arithmetic: the largest position wraps instead of overflowing.
        SetU32(f.args()[1], uint32_t(l) + 1u);
        SetU32(f.args()[2], uint32_t(l) * 2u);
        return 0u;
    };
    h[kVRRecoverCustomer] = [](NdrServerFrame& f) {
        return AskedStatus(static_cast<const char*>(f.args()[0]), Length(f.args()[0]));
    };
    h[kVRDownloadNewPromptLibrary] = [](NdrServerFrame& f) {
        return 1000 * Length(f.args()[0]) + U32(f.args()[1]);
    };
    return h;
}

// Test equipment: the voice-response server's sample answers.
#include <cstdint>

#include "common/records.h"
#include "rpc/vr_interface_args.h"
#include "rpc/vr_procedures.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

namespace {

// Answers voice-response calls with numbers built from their arguments, mostly giving each
// argument its own decimal weight so that a lost or swapped one shows in the result. Sums are made
// in 64 bits and cut here to the low 32, so -1 is answered as 0xFFFFFFFF.
uint32_t Answer(int64_t v) { return uint32_t(v); }

}  // namespace

std::vector<dcerpc::RpcHandler> MakeVRHandlers()
{
    namespace vr = zav_vr_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_VR_PROCEDURE_COUNT);
    // A generic lambda names no argument type, so Handle has to be told the procedure explicitly.
    auto none = [](const auto&) { return 0u; };
    Handle<vr::ExecuteBareRPCCall>(h, none);
    Handle<vr::ShutdownApplication>(h, none);
    Handle<vr::ForceTraceDump>(h, none);
    Handle<vr::RefreshRemoteVRList>(h, none);
    // Different factors keep the three procedures apart: channel 4 gives 8, 12 and 20.
    auto times = [](int32_t k) { return [k](const auto& a) { return Answer(int64_t(a.channel) * k); }; };
    Handle(h, [](const vr::DisconnectChannel& a) { return Answer(int64_t(a.channel) + 1); });
    Handle<vr::PromptForSpecialAssign>(h, times(2));
    Handle<vr::PromptForDisconnect>(h, times(3));
    Handle<vr::ExecuteCallAlert>(h, times(5));
    Handle(h, [](const vr::ExecuteOutdial& a) {
        // Channel 1, site 2, number 3 and options 4 give 1234.
        return Answer(1000 * int64_t(a.channel) + 100 * int64_t(a.site) + 10 * int64_t(a.number) + a.options);
    });
    Handle(h, [](const vr::RemoteUserControl& a) {
        return Answer(1000 * int64_t(a.channel) + 100 * int64_t(a.user) + Length(a.command));
    });
    Handle(h, [](const vr::UpdateChannelRecord& a) { return Answer(100 * int64_t(a.channel) + a.field); });
    Handle(h, [](const vr::SendSinkInformation& a) {
        return Answer(1000 * int64_t(a.kind) + 10 * int64_t(Length(a.information)) + a.value);
    });
    Handle(h, [](const vr::SetChannelBusyState& a) { return Answer(1000 * int64_t(a.channel) + a.busy); });
    // The 500 tells this from SetChannelBusyState: channel 2 with 1 gives 2501 here, 2001 there.
    Handle(h, [](const vr::UseChannel& a) { return Answer(1000 * int64_t(a.channel) + a.use + 500); });
    Handle(h, [](const vr::ExecuteCallForRemoteDictation& a) {
        // The digest covers the whole block, so a change in any single byte changes the answer.
        return ServiceSampleDigest(&a.block, sizeof a.block) + uint32_t(a.channel) + uint32_t(a.user) + Length(a.number);
    });
    Handle(h, [](const vr::ExecuteCallOnly& a) {
        return Answer(100 * int64_t(a.channel) + 10 * int64_t(a.user) + Length(a.number));
    });
    Handle(h, [](const vr::GetJobPosition& a) {
        // A negative job is refused before either output is written; job 5 gives position 6 and
        // waiting 10.
        if (a.job < 0) return 87u;
        // In unsigned arithmetic: the largest position wraps instead of overflowing.
        a.position = uint32_t(a.job) + 1u;
        a.waiting = uint32_t(a.job) * 2u;
        return 0u;
    });
    // Text such as "status:5" picks the answer; other text gives its length, and null gives 0.
    Handle(h, [](const vr::RecoverCustomer& a) { return AskedStatus(a.customer, Length(a.customer)); });
    Handle(h, [](const vr::DownloadNewPromptLibrary& a) { return 1000 * Length(a.library) + a.version; });
    return h;
}

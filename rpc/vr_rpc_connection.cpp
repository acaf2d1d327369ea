// The voice-response proxy's methods: each hands its arguments to the
// services' call pattern with the voice-response table.
#include "rpc/vr_rpc_connection.h"

#include "common/records.h"
#include "rpc/service_call.h"
#include "rpc/vr_procedures.h"

static_assert(sizeof(_RemoteDictationBlock) == ZAV_REMOTE_DICTATION_BLOCK_SIZE,
              "the table sends the remote dictation record whole");

IMPLEMENT_DYNAMIC(CVRRpcConnection, CClientRpcConnection)

CVRRpcConnection::CVRRpcConnection() : CClientRpcConnection(CLIENT_TYPE_VR_SERVER, nullptr, nullptr, nullptr) {}

CVRRpcConnection::~CVRRpcConnection() = default;

namespace {

template <size_t N>
long Call(CVRRpcConnection& c, VROpnum opnum, void* (&args)[N])
{
    return CallServiceProcedure(c, VRServiceTable, opnum, args);
}

long Call(CVRRpcConnection& c, VROpnum opnum) { return CallServiceProcedure(c, VRServiceTable, opnum, nullptr); }

}  // namespace

long CVRRpcConnection::ExecuteBareRPCCall() { return Call(*this, kVRExecuteBareRPCCall); }

long CVRRpcConnection::DisconnectChannel(LONG p1)
{
    void* args[] = {&p1};
    return Call(*this, kVRDisconnectChannel, args);
}

long CVRRpcConnection::ShutdownApplication() { return Call(*this, kVRShutdownApplication); }

long CVRRpcConnection::ExecuteOutdial(short p1, LONG p2, LONG p3, LONG p4)
{
    void* args[] = {&p1, &p2, &p3, &p4};
    return Call(*this, kVRExecuteOutdial, args);
}

long CVRRpcConnection::RemoteUserControl(short p1, LONG p2, const char* p3)
{
    void* args[] = {&p1, &p2, const_cast<char*>(p3)};
    return Call(*this, kVRRemoteUserControl, args);
}

long CVRRpcConnection::UpdateChannelRecord(LONG p1, int p2)
{
    void* args[] = {&p1, &p2};
    return Call(*this, kVRUpdateChannelRecord, args);
}

long CVRRpcConnection::SendSinkInformation(short p1, const char* p2, LONG p3)
{
    void* args[] = {&p1, const_cast<char*>(p2), &p3};
    return Call(*this, kVRSendSinkInformation, args);
}

long CVRRpcConnection::ForceTraceDump() { return Call(*this, kVRForceTraceDump); }

long CVRRpcConnection::SetChannelBusyState(short p1, unsigned char p2)
{
    void* args[] = {&p1, &p2};
    return Call(*this, kVRSetChannelBusyState, args);
}

long CVRRpcConnection::UseChannel(short p1, unsigned char p2)
{
    void* args[] = {&p1, &p2};
    return Call(*this, kVRUseChannel, args);
}

long CVRRpcConnection::PromptForSpecialAssign(LONG p1)
{
    void* args[] = {&p1};
    return Call(*this, kVRPromptForSpecialAssign, args);
}

long CVRRpcConnection::PromptForDisconnect(LONG p1)
{
    void* args[] = {&p1};
    return Call(*this, kVRPromptForDisconnect, args);
}

long CVRRpcConnection::ExecuteCallForRemoteDictation(LONG p1, LONG p2, const char* p3,
                                                     const _RemoteDictationBlock* p4)
{
    void* args[] = {&p1, &p2, const_cast<char*>(p3), const_cast<_RemoteDictationBlock*>(p4)};
    return Call(*this, kVRExecuteCallForRemoteDictation, args);
}

long CVRRpcConnection::ExecuteCallOnly(LONG p1, LONG p2, const char* p3)
{
    void* args[] = {&p1, &p2, const_cast<char*>(p3)};
    return Call(*this, kVRExecuteCallOnly, args);
}

long CVRRpcConnection::RefreshRemoteVRList() { return Call(*this, kVRRefreshRemoteVRList); }

long CVRRpcConnection::ExecuteCallAlert(LONG p1)
{
    void* args[] = {&p1};
    return Call(*this, kVRExecuteCallAlert, args);
}

long CVRRpcConnection::GetJobPosition(LONG p1, DWORD* p2, DWORD* p3)
{
    void* args[] = {&p1, p2, p3};
    return Call(*this, kVRGetJobPosition, args);
}

long CVRRpcConnection::RecoverCustomer(const char* p1)
{
    void* args[] = {const_cast<char*>(p1)};
    return Call(*this, kVRRecoverCustomer, args);
}

long CVRRpcConnection::DownloadNewPromptLibrary(const char* p1, DWORD p2)
{
    void* args[] = {const_cast<char*>(p1), &p2};
    return Call(*this, kVRDownloadNewPromptLibrary, args);
}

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

long CVRRpcConnection::ExecuteBareRPCCall() { return CallService(*this, VRServiceTable, kVRExecuteBareRPCCall); }

long CVRRpcConnection::DisconnectChannel(LONG p1)
{
    return CallService(*this, VRServiceTable, kVRDisconnectChannel, p1);
}

long CVRRpcConnection::ShutdownApplication() { return CallService(*this, VRServiceTable, kVRShutdownApplication); }

long CVRRpcConnection::ExecuteOutdial(short p1, LONG p2, LONG p3, LONG p4)
{
    return CallService(*this, VRServiceTable, kVRExecuteOutdial, p1, p2, p3, p4);
}

long CVRRpcConnection::RemoteUserControl(short p1, LONG p2, const char* p3)
{
    return CallService(*this, VRServiceTable, kVRRemoteUserControl, p1, p2, p3);
}

long CVRRpcConnection::UpdateChannelRecord(LONG p1, int p2)
{
    return CallService(*this, VRServiceTable, kVRUpdateChannelRecord, p1, p2);
}

long CVRRpcConnection::SendSinkInformation(short p1, const char* p2, LONG p3)
{
    return CallService(*this, VRServiceTable, kVRSendSinkInformation, p1, p2, p3);
}

long CVRRpcConnection::ForceTraceDump() { return CallService(*this, VRServiceTable, kVRForceTraceDump); }

long CVRRpcConnection::SetChannelBusyState(short p1, unsigned char p2)
{
    return CallService(*this, VRServiceTable, kVRSetChannelBusyState, p1, p2);
}

long CVRRpcConnection::UseChannel(short p1, unsigned char p2)
{
    return CallService(*this, VRServiceTable, kVRUseChannel, p1, p2);
}

long CVRRpcConnection::PromptForSpecialAssign(LONG p1)
{
    return CallService(*this, VRServiceTable, kVRPromptForSpecialAssign, p1);
}

long CVRRpcConnection::PromptForDisconnect(LONG p1)
{
    return CallService(*this, VRServiceTable, kVRPromptForDisconnect, p1);
}

long CVRRpcConnection::ExecuteCallForRemoteDictation(LONG p1, LONG p2, const char* p3,
                                                     const _RemoteDictationBlock* p4)
{
    return CallService(*this, VRServiceTable, kVRExecuteCallForRemoteDictation, p1, p2, p3, p4);
}

long CVRRpcConnection::ExecuteCallOnly(LONG p1, LONG p2, const char* p3)
{
    return CallService(*this, VRServiceTable, kVRExecuteCallOnly, p1, p2, p3);
}

long CVRRpcConnection::RefreshRemoteVRList() { return CallService(*this, VRServiceTable, kVRRefreshRemoteVRList); }

long CVRRpcConnection::ExecuteCallAlert(LONG p1) { return CallService(*this, VRServiceTable, kVRExecuteCallAlert, p1); }

long CVRRpcConnection::GetJobPosition(LONG p1, DWORD* p2, DWORD* p3)
{
    return CallService(*this, VRServiceTable, kVRGetJobPosition, p1, p2, p3);
}

long CVRRpcConnection::RecoverCustomer(const char* p1)
{
    return CallService(*this, VRServiceTable, kVRRecoverCustomer, p1);
}

long CVRRpcConnection::DownloadNewPromptLibrary(const char* p1, DWORD p2)
{
    return CallService(*this, VRServiceTable, kVRDownloadNewPromptLibrary, p1, p2);
}

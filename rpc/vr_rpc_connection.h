// CVRRpcConnection: the client of the voice-response server (client type
// 2), which runs the telephone dictation channels: channel control, calls,
// prompts and remote dictation.  Each method runs the services' call
// pattern (rpc/service_call.h), through the HTTP tunnel when the
// connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

struct _RemoteDictationBlock;

class ZAV_API CVRRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CVRRpcConnection)
public:
    CVRRpcConnection();
    CVRRpcConnection(const CVRRpcConnection&) = delete;
    CVRRpcConnection& operator=(const CVRRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CVRRpcConnection() override;

    // Procedures 0-18 in order.
    long ExecuteBareRPCCall();
    long DisconnectChannel(LONG p1);
    long ShutdownApplication();
    long ExecuteOutdial(short p1, LONG p2, LONG p3, LONG p4);
    long RemoteUserControl(short p1, LONG p2, const char* p3);
    long UpdateChannelRecord(LONG p1, int p2);
    long SendSinkInformation(short p1, const char* p2, LONG p3);
    long ForceTraceDump();
    long SetChannelBusyState(short p1, unsigned char p2);
    long UseChannel(short p1, unsigned char p2);
    long PromptForSpecialAssign(LONG p1);
    long PromptForDisconnect(LONG p1);
    // The block travels whole (232 bytes).
    long ExecuteCallForRemoteDictation(LONG p1, LONG p2, const char* p3, const _RemoteDictationBlock* p4);
    long ExecuteCallOnly(LONG p1, LONG p2, const char* p3);
    long RefreshRemoteVRList();
    long ExecuteCallAlert(LONG p1);
    // Both positions are 0 when the call fails.
    long GetJobPosition(LONG p1, DWORD* p2, DWORD* p3);
    long RecoverCustomer(const char* p1);
    long DownloadNewPromptLibrary(const char* p1, DWORD p2);
};

// CClientRpcConnection: one client connection to one service of the server
// (chosen by CLIENT_TYPES), holding protocol, address, endpoint, the binding,
// the server's interface list, the session token, the retry policy and the
// HTTP settings.  Every proxy of the server's interfaces derives from it.
// The HTTP tunnel's exchanges belong to the tunnel layer (http_tunnel*).
//
// One connection serves several threads at once (the user-interface thread
// calls while the check-in thread reconnects): the binding lives in a slot
// shared with the copies that borrow it and is read afresh by every call,
// the run time keeps a freed handle's endpoint alive for the calls still on
// it, and the words that threads share are atomic or locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/msg_out.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

// The handler that answers a failed call: -309 another attempt, -310 give
// up, or any other status.
typedef long (*RPCEXCEPTIONHANDLER)(unsigned long code, int attempt, int maxAttempts, int pauseMs);

ZAV_API long DefaultRpcExceptionHandler(unsigned long code, int attempt, int maxAttempts, int pauseMs);
ZAV_API long BareBonesRpcExceptionHandler(unsigned long code, int attempt, int maxAttempts, int pauseMs);

// Display names of the server interfaces by UUID text.
class ZAV_API CUUIDNameMap {
public:
    CUUIDNameMap();
    BOOL Lookup(const char* uuid, CString& name) const;
    void SetAt(const char* uuid, const char* name);
    int GetCount() const { return int(m_map.size()); }

private:
    std::map<CString, CString> m_map;
};
ZAV_API extern CUUIDNameMap ZAVUUIDNameMap;

// Per-thread statistics record (created, never filled).
struct CRpcConnectionStats {
    DWORD dwCalls = 0;
    DWORD dwFailures = 0;
};

// The internet session of the HTTP tunnel: made by SetProtocol for
// "ncacn_http"/"ncacn_https", used by the tunnel layer.
struct CRpcInternetSession {
    CString strUserAgent;
    DWORD dwContext = 0;
};

constexpr int ZAV_MAX_SERVER_INTERFACES = 20;

// The HTTP tunnel's exchanges and their per-connection state (rpc/http_tunnel*).
class CHttpTunnelExchange;
struct CHttpTunnelState;
struct CRpcBindingSlot;
struct NdrInterface;
struct ZavServiceTable;

class ZAV_API CClientRpcConnection : public CMsgOut {
    DECLARE_DYNAMIC(CClientRpcConnection)
public:
    enum CLIENT_TYPES : int {
        CLIENT_TYPE_MAIN_SERVER = 0,
        CLIENT_TYPE_AUP = 1,
        CLIENT_TYPE_VR_SERVER = 2,
        CLIENT_TYPE_DJT = 3,
        CLIENT_TYPE_API = 4,
        CLIENT_TYPE_TEVRA = 5,
        CLIENT_TYPE_COMMANDER = 6,
        CLIENT_TYPE_AUTOUPGRADE = 7,
        CLIENT_TYPE_SERVER_TEVRA = 8,
        CLIENT_TYPE_REMOTE_DB = 9,
        CLIENT_TYPE_TRANSCODER = 10,
        CLIENT_TYPE_DJT_TARGET = 11,
        CLIENT_TYPE_BRIDGE = 12,
        CLIENT_TYPE_TEVRA_POLLER = 13,
        CLIENT_TYPE_MEDIA = 14,
    };

    CClientRpcConnection();
    CClientRpcConnection(CLIENT_TYPES type, const char* protocol, const char* networkAddress, const char* endpoint);
    explicit CClientRpcConnection(const CClientRpcConnection* other);
    CClientRpcConnection& operator=(const CClientRpcConnection& other);
    CClientRpcConnection(const CClientRpcConnection&) = delete;
    ~CClientRpcConnection() override;

    CLIENT_TYPES GetClientType() const { return m_ClientType; }
    void* GetBindingHandle() const;
    // A handle set from outside is not this connection's to free; the
    // connection then no longer shares the binding of another.
    void SetBindingHandle(void* binding);
    // Whether the binding held now was made through the tunnel (its id is
    // then no run-time handle).
    BOOL HoldsTunnelBinding() const;
    void SetLastError(long error) { m_lLastError = error; }
    long GetLastError() const { return m_lLastError; }
    char* GetNetworkAddress() { return m_szNetworkAddress; }
    void SetNetworkAddress(const char* address);
    char* GetProtocol() { return m_szProtocol; }
    // The protocol as it stands, read under the connection's lock.
    std::string GetProtocolText() const;
    const char* GetEndpoint() const { return m_szEndpoint; }
    void SetEndpoint(const char* endpoint);
    BOOL IsSecureHTTP() const { return m_bSecure; }
    DWORD GetToken() const { return m_dwToken; }
    void SetToken(DWORD token) { m_dwToken = token; }
    RPCEXCEPTIONHANDLER GetRpcExceptionHandler() const { return m_pExceptionHandler; }
    void SetRpcExceptionHandler(RPCEXCEPTIONHANDLER handler) { m_pExceptionHandler = handler; }
    int GetRpcRetryCount() const { return m_nRetryCount; }
    void SetRpcRetryCount(int count) { m_nRetryCount = count; }
    int GetRpcRetrySleep() const { return m_nRetrySleep; }
    void SetRpcRetrySleep(int ms) { m_nRetrySleep = ms; }
    const char* GetHttpAddress() const { return m_szHttpAddress; }
    void SetHttpAddress(const char* address);
    BOOL GetVerbose() const { return m_bVerbose; }
    void SetVerbose(BOOL verbose) { m_bVerbose = verbose; }
    DWORD GetLastInternetError() const { return m_dwLastInternetError; }
    void ClearLastInternetError() { m_dwLastInternetError = 0; }
    int GetNumberInterfaces() const;
    // Entry `index` of the interface table; an index outside 0-19 gives
    // zeros and empty texts.
    void GetInterfaceInformation(int index, unsigned short& major, unsigned short& minor, CString& uuid,
                                 CString& name) const;
    CRpcInternetSession* GetInternetSession() const { return m_pInternetSession.get(); }
    // True when this connection shares the binding of another that has been
    // deleted since: it then has no binding.
    BOOL IsBindingOwnerGone() const;

    int UseHttp() const;
    void SetProtocol(const char* protocol);
    static void GetEndpointByProtocal(char* endpoint, CLIENT_TYPES type, const char* protocol);
    void SetEndpointByClientType(CLIENT_TYPES type);
    // Over the RPC run time the binding is at NTLM packet privacy from its
    // first call, in clear text only where the machine setting of
    // rpc/wire_privacy.h allows it; through the tunnel it is TLS, its plain
    // "NonSSL" form under the same setting (else -424).
    long CreateBinding();
    long FreeBinding();
    // Why the last binding was not made at packet privacy, in plain words
    // ("" when nothing stood in its way).
    CString GetPrivacyProblem() const;
    long DoHttpRpc(const char* procedure, CLIENT_TYPES selector, int parameterCount, ...);
    long IsServerListening();
    // The communication time-out level (0-10, 5 unless set): it bounds
    // every call of the connection as a whole, over the run time and
    // through the tunnel (2 s at 0, 60 s at 5, one hour at 10; see
    // dcerpc::ClientEndpoint).  Set on an unbound connection it is kept for
    // the bindings to come; on a tunnel binding the run time's management
    // call has no handle and answers RPC_S_INVALID_BINDING.
    long GetComTimeout(unsigned* timeout);
    long SetComTimeout(unsigned timeout);
    // The deadline in milliseconds of one call at the connection's level.
    int CallDeadlineMs() const;
    int QueryInterfaceVersion(unsigned short& major, unsigned short& minor);
    int PingTest();
    int LoadNewSonvaleClientRegistrySettingsForThinClients(char* address, char* protocol);
    int LoadTevraRegistrySettings();
    CRpcConnectionStats* GetOrCreateStats();
    int VerifyConnection() const;
    void SetTranslator() const;
    // The wait between two attempts: 0 after ms; a derived connection may
    // end it early and answer nonzero, which ends the retries.
    virtual int CheckForInterrupt(int ms) const;
    int ReturnExceptionCode() const { return 1; }

    // The next tunnel sequence number: 1, 2, ..., 4294967294, 0, 1, ...
    static DWORD NextSequenceNumber();
    // The caller's id for the tunnel: system id followed by the thread id.
    static CString MakeClientId();

protected:
    long CreateRpcBinding();
    // Packet privacy on a new binding: 0, or why it cannot be had.
    long SecureBinding(void* handle, bool poller);
    static bool IsAuthenticationRefusal(long status);
    void NotePrivacyProblem(const char* format, ...) ZAV_PRINTF(2, 3);
    long CreateHttpBinding(void* request, const char* clientId, const char* sequence);
    // Fills the interface table from the server's answer; 0 or its status.
    long InquireInterfaces(void* binding, long* result);
    // Releases a binding this connection held, by the kind it was made as.
    long ReleaseHeld(void* handle, int kind);
    // A stub call inside the retry loop that the exception handler steers:
    // -9 without a handler or binding, else the stub's result, or after a
    // failure the handler's verdict (the failed attempt's own code while
    // ReturnExceptionCode holds).  hasToken: args[0] is the token slot,
    // filled anew before each attempt.  plainSleep: the pause after the
    // handler is a plain sleep rather than the interrupt check.
    // afterFailedAttempt runs after each failed attempt, before the handler.
    long CallStubWithRetry(const NdrInterface& iface, uint16_t opnum, void** args, bool hasToken, bool plainSleep,
                           const std::function<void()>& afterFailedAttempt = {});

    char m_szNetworkAddress[32] = {};
    char m_szProtocol[15] = {};
    char m_szEndpoint[33] = {};
    std::atomic<long> m_lLastError{0};
    std::atomic<RPCEXCEPTIONHANDLER> m_pExceptionHandler{nullptr};
    std::atomic<int> m_nRetryCount{10};
    std::atomic<int> m_nRetrySleep{50};
    std::atomic<unsigned> m_nComTimeout{5};
    CLIENT_TYPES m_ClientType = CLIENT_TYPE_MAIN_SERVER;
    std::atomic<DWORD> m_dwToken{0};
    std::atomic<BOOL> m_bSecure{1};
    // The interface table, written at binding while other threads read it.
    mutable std::mutex m_interfaceMutex;
    unsigned short m_wMajor[ZAV_MAX_SERVER_INTERFACES] = {};
    unsigned short m_wMinor[ZAV_MAX_SERVER_INTERFACES] = {};
    CString m_strUUID[ZAV_MAX_SERVER_INTERFACES];
    int m_nInterfaces = 0;
    CString m_strName[ZAV_MAX_SERVER_INTERFACES];
    std::mutex m_statsMutex;
    std::map<std::thread::id, std::unique_ptr<CRpcConnectionStats>> m_Stats;
    std::atomic<BOOL> m_bSocketsInitialised{0};
    std::unique_ptr<CRpcInternetSession> m_pInternetSession;
    char m_szHttpAddress[256] = {};
    std::atomic<BOOL> m_bVerbose{0};
    std::atomic<DWORD> m_dwLastInternetError{0};
    // The binding, shared with the copies that borrow it; only its owner
    // makes and releases bindings in it.
    std::shared_ptr<CRpcBindingSlot> m_pBinding;
    BOOL m_bOwnsBinding = 1;
    // Binding, release and protocol changes run one at a time.
    std::recursive_mutex m_bindMutex;
    mutable std::mutex m_protocolMutex;
    CString m_strPrivacyProblem;
    // The tunnel's exchange lock and accepted certificate; not copied.
    std::shared_ptr<CHttpTunnelState> m_pTunnelState;
    friend class CHttpTunnelExchange;
    // The service proxies' call pattern runs its stubs through the retry loop.
    friend long CallServiceProcedure(CClientRpcConnection& c, const ZavServiceTable& table, uint16_t opnum,
                                     void** args, unsigned flags);
};

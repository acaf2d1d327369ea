// CZAVClient: the server session of one client program.  It owns the
// program's server connection and the logged-on user's rights object, finds
// the server through the commander service, binds to the first reachable
// server address, registers the client, logs the user on and loads the
// user's rights.  Derived classes (the interactive application base, the
// web-session client) fill in the virtual hooks: where the commander is,
// how user and password are asked for, how messages are shown, and what
// runs before and after a connection.
#pragma once

#include <atomic>

#include "framework/portico_export.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"
#include "ui/privilege.h"

class CServerRpcConnection;
class CClientSonvaleSecurity;
class CCommanderRpcConnection;

// Results of the session that callers test for.
constexpr long ZAV_RESULT_MUST_END = -12;          // the upgrade watcher runs
constexpr long ZAV_RESULT_GENERAL = -9;            // a prompt was cancelled, no binding
constexpr long ZAV_RESULT_LOGIN_FAILED = -188;
constexpr long ZAV_RESULT_INVALID_USER = -262;
constexpr long ZAV_RESULT_INVALID_PASSWORD = -307;
constexpr long ZAV_RESULT_ID_IN_USE = -353;
constexpr long ZAV_RESULT_SELECTION_CANCELLED = -413;
constexpr long ZAV_RESULT_COMMANDER_REFUSED = -448;
constexpr long ZAV_RESULT_NO_COMMANDER_SOURCE = -9999;
// The registration type of clients that write no start audit entry.
constexpr int ZAV_REGISTRATION_TYPE_SILENT = 9000;

class PORTICO_API CZAVClient {
public:
    CZAVClient(int appIndex, int registrationClientType, _CT_ENUM securityKind, int requiredRight);
    // The session owns its connection and rights object: it is not copied.
    CZAVClient(const CZAVClient&) = delete;
    CZAVClient& operator=(const CZAVClient&) = delete;
    virtual ~CZAVClient();

    // The user name and password to log on with; nonzero when known.
    virtual int GetUserNameA(CString& user) = 0;
    virtual int GetPassword(CString& password) = 0;
    // Start-up: the rights object, the watcher test, the connection.
    virtual long Init();
    // Runs after the commander query and before binding; nonzero ends the
    // connection attempt with that result.
    virtual long PreResetConnection(const char* protocol, const char* address, const char* httpAddress);
    // Runs after a successful registration and logon; its result is the
    // connection's.
    virtual long PostResetConnection();
    // Where the commander is: 0 when protocol and address were set.
    virtual long GetCommanderData(int forceDialog, CCommanderRpcConnection* commander, CString& protocol,
                                  CString& address);
    virtual void ShowWarnMsg(const char* text);
    virtual void ShowErrorMsg(const char* text);
    // A non-modal progress note, and its removal.
    virtual void ShowInfoMsg(const char* message, const char* address, const char* protocolText);
    virtual void ClearInfoMsg();
    // Nonzero when a failed logon may be asked again.
    virtual int CanRetryLogin();

    long FireUpRpcConnectivity(int forceDialog, int reuseAddresses);
    // Binds again to the connection's own addresses and registers and logs
    // on again, with no hooks, no commander, no prompt and no message box
    // (it runs on the check-in thread).
    long Reconnect();
    // After a check-in that got through: when the session logs on and its
    // rights are not loaded (their reload on a reconnection failed), loads
    // them again.  0 when they are loaded, else -188: the connection counts
    // as down until the rights are back (runs on the check-in thread).
    long ReloadRightsIfLost();
    long QueryCommander(int forceDialog, CString& protocol, CString& address, CString& httpAddress);
    long InitializeClientRpcConnection(const char* protocol, const char* addressList, const char* httpAddress);
    long RegisterClientAndLoadSecurityInformation(int& cancelled);
    long RegisterClient();
    int CheckinWithServer();
    long CheckinWithServerWithActivity();

    CServerRpcConnection* GetRpc() const { return m_pRpc; }
    CClientSonvaleSecurity* GetSecurityObject() const { return m_pSecurity; }
    const char* GetAppName() const;
    const char* GetFullAppName() const;
    const CString& GetRegistraionName() const { return m_strRegistrationName; }
    int GetRegistrationClientType() const { return m_nRegistrationClientType; }
    int GetIniFileIndex() const { return m_nAppIndex; }
    _CT_ENUM GetSecurityClientKind() const { return m_eSecurityKind; }
    const char* GetRpcAddress() const;
    const char* GetRpcProtocol() const;
    const char* GetHttpAddress() const;
    BOOL IsSecureHTTP() const;

    int IsRpcStarted() const { return m_bRpcStarted; }
    int GetClientRegistered() const { return m_bClientRegistered; }
    int IsTalkingToCommander() const { return m_bTalkingToCommander; }
    void SetLastCheckinResult(long result) { m_lLastCheckinResult = result; }
    long GetLastCheckinResult() const { return m_lLastCheckinResult; }
    void SetUniqueClientIdentifier(const char* id) { m_strUniqueClientId = id ? id : ""; }
    const CString& GetUniqueClientIdentifier() const { return m_strUniqueClientId; }
    void SetAutoUpgradeProtocol(const char* protocol) { m_strAutoUpgradeProtocol = protocol ? protocol : ""; }
    const CString& GetAutoUpgradeProtocol() const { return m_strAutoUpgradeProtocol; }
    void SetAutoUpgradeAddress(const char* address) { m_strAutoUpgradeAddress = address ? address : ""; }
    const CString& GetAutoUpgradeAddress() const { return m_strAutoUpgradeAddress; }
    int GetIsSystemAdministrator() const { return m_bSystemAdministrator; }
    void SetIsSystemAdministrator(int flag) { m_bSystemAdministrator = flag; }
    void SetQueryServerButDoNotConnectOnInit(int flag) { m_bQueryButDoNotRegister = flag; }
    void SetQueryAndConnectToServerOnInit(int flag) { m_bConnectOnInit = flag; }
    void SetAllowOfflineMode(int flag) { m_bAllowOfflineMode = flag; }
    int GetAllowOfflineMode() const { return m_bAllowOfflineMode; }
    void SetVerbose(int flag);
    int GetVerbose() const { return m_bVerbose; }
    void SetDownloading(int flag)
    {
        m_bDownloading = flag;
        m_bDownloadCancelled = 0;
    }
    int GetDownloading() const { return m_bDownloading; }
    void SetDownloadCancelled(int flag) { m_bDownloadCancelled = flag; }
    int GetDownloadCancelled() const { return m_bDownloadCancelled; }
    void SetConnectButNoLoginOnInit(int flag) { m_bConnectWithoutLogon = flag; }
    int GetConnectButNoLoginOnInit() const { return m_bConnectWithoutLogon; }

    // The login name that marks the system administrator: HKLM
    // "SOFTWARE\Orvanta\Sonvale\Client" value "SystemAdministratorLogin",
    // "ops.chief" when not set.
    static CString GetSystemAdministratorLogin();

protected:
    // False while the calling thread reconnects: a derived class then must
    // not ask the user anything (no dialog, no box), only answer from what
    // it already holds.
    static bool PromptsAllowed();
    // The show hooks as the session calls them: while the thread
    // reconnects, the text goes to the client log instead.
    void Error(const CString& text);
    void Warn(const CString& text);

private:
    long RegisterAndLogon(int& cancelled);

    HANDLE m_hClientMutex = nullptr;
    int m_bRpcStarted = 0;
    int m_bClientRegistered = 0;
    int m_bTalkingToCommander = 0;
    std::atomic<long> m_lLastCheckinResult{0};
    CServerRpcConnection* m_pRpc = nullptr;
    CClientSonvaleSecurity* m_pSecurity = nullptr;
    CString m_strRegistrationName;
    CString m_strUniqueClientId;
    int m_nRegistrationClientType;
    int m_nRequiredRight;
    int m_nAppIndex;
    _CT_ENUM m_eSecurityKind;
    CString m_strAutoUpgradeProtocol;
    CString m_strAutoUpgradeAddress;
    int m_bSystemAdministrator = 0;
    int m_bQueryButDoNotRegister = 0;
    int m_bConnectOnInit = 1;
    int m_bAllowOfflineMode = 0;
    // Read and changed by the check-in thread too.
    std::atomic<int> m_bVerbose{0};
    int m_bDownloading = 0;
    int m_bDownloadCancelled = 0;
    int m_bConnectWithoutLogon = 0;
};

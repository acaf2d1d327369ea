// CZAVClient's life, start-up, registration and logon, reconnection and
// the forwarders.  The connection sequence (commander query and binding)
// is in zav_client_connect.cpp.
#include "framework/zav_client.h"

#include "common/client_log.h"
#include "common/registry.h"
#include "common/tmv_error.h"
#include "common/vocab.h"
#include "framework/client_text.h"
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "platform/registry_api.h"
#include "rpc/server_rpc_connection.h"
#include "ui/password_wipe.h"
#include "ui/sonvale_security.h"

namespace {

// Set while the calling thread reconnects (the check-in thread).
thread_local bool t_reconnecting = false;

// Marks the current thread as reconnecting for the life of the object. PromptsAllowed, Error and
// Warn read the mark, and other threads are not affected. The former value is restored instead of
// false, so an inner scope does not end an outer one.
class ReconnectScope {
public:
    ReconnectScope() : m_previous(t_reconnecting) { t_reconnecting = true; }
    ~ReconnectScope() { t_reconnecting = m_previous; }
    ReconnectScope(const ReconnectScope&) = delete;
    ReconnectScope& operator=(const ReconnectScope&) = delete;

private:
    bool m_previous;
};

// The user and password of one logon attempt, wiped whatever the outcome.
struct Credentials {
    CString user;
    CString password;
    Credentials() = default;
    // Copying is ruled out so that no second object holds the password.
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    ~Credentials() { WipeString(password); }
};

// The password is done with: wiped, and with it what the calls that
// handled it left below the caller's frame and in the vector registers.
// A box the user answers may stand for as long as the user likes.
void DoneWithPassword(Credentials& c)
{
    // The destructor would wipe it only when RegisterAndLogon returns, which is after Error has
    // shown its box; hence the earlier call.
    WipeString(c.password);
    WipeSecretTraces();
}

const char kClientKey[] = "SOFTWARE\\Orvanta\\Sonvale\\Client";
const char kAdministratorValue[] = "SystemAdministratorLogin";
const char kShippedAdministrator[] = "ops.chief";

}  // namespace

CZAVClient::CZAVClient(int appIndex, int registrationClientType, _CT_ENUM securityKind, int requiredRight)
    : m_nRegistrationClientType(registrationClientType),
      m_nRequiredRight(requiredRight),
      m_nAppIndex(appIndex),
      m_eSecurityKind(securityKind)
{
    m_pRpc = new CServerRpcConnection();
    m_pRpc->SetVerbose(TRUE);
    // The mutex is created without being owned; the client just keeps its handle open until the
    // destructor.
    m_hClientMutex = CreateMutexA(nullptr, FALSE, "ZAVClientMutex");
}

CZAVClient::~CZAVClient()
{
    // The server is told first, while the connection still exists. The rights object was built on
    // the connection, so it is deleted before it.
    if (m_bClientRegistered && m_pRpc) m_pRpc->ShutdownClient(m_strRegistrationName);
    delete m_pSecurity;
    delete m_pRpc;
    if (m_hClientMutex) CloseHandle(m_hClientMutex);
}

long CZAVClient::Init()
{
    // A repeated Init starts with a fresh rights object; the old one is dropped first.
    delete m_pSecurity;
    m_pSecurity = new CClientSonvaleSecurity(m_pRpc, m_eSecurityKind, DWORD(m_nAppIndex), "", "", "", nullptr, 3);
    // The upgrade watcher holds its mutex while it replaces program files;
    // asked once, without waiting.
    if (HANDLE watcher = OpenMutexA(0, FALSE, "ZAVVigiloMutex")) {
        // Being able to open the mutex is the whole test. The handle is closed at once so that
        // this client does not keep the name alive after the watcher has gone.
        CloseHandle(watcher);
        return ZAV_RESULT_MUST_END;
    }
    // With connecting on start switched off, 0 means only that the watcher was not found, not that
    // a connection exists.
    return m_bConnectOnInit ? FireUpRpcConnectivity(0, 0) : 0;
}

long CZAVClient::PreResetConnection(const char*, const char*, const char*) { return 0; }
long CZAVClient::PostResetConnection() { return 0; }

long CZAVClient::GetCommanderData(int, CCommanderRpcConnection*, CString&, CString&)
{
    return ZAV_RESULT_NO_COMMANDER_SOURCE;
}

void CZAVClient::ShowWarnMsg(const char*) {}
void CZAVClient::ShowErrorMsg(const char*) {}
void CZAVClient::ShowInfoMsg(const char*, const char*, const char*) {}
void CZAVClient::ClearInfoMsg() {}
int CZAVClient::CanRetryLogin() { return 0; }

bool CZAVClient::PromptsAllowed() { return !t_reconnecting; }

// The text is passed as an argument of "%s", so a percent sign in it is not read as a format. Warn
// does the same.
void CZAVClient::Error(const CString& text)
{
    if (t_reconnecting)
        ClientLog("%s", static_cast<const char*>(text));
    else
        ShowErrorMsg(text);
}

void CZAVClient::Warn(const CString& text)
{
    if (t_reconnecting)
        ClientLog("%s", static_cast<const char*>(text));
    else
        ShowWarnMsg(text);
}

void CZAVClient::SetVerbose(int flag)
{
    m_bVerbose = flag;
    m_pRpc->SetVerbose(flag);
}

long CZAVClient::Reconnect()
{
    ReconnectScope quiet;
    // The connection's own boxes stay closed too while it runs here.
    struct SilentConnection {
        CServerRpcConnection* rpc;
        BOOL verbose;
        // Restores the saved setting on every way out, including the early return after a failed
        // binding.
        ~SilentConnection() { rpc->SetVerbose(verbose); }
    } silent{m_pRpc, m_pRpc->GetVerbose()};
    m_pRpc->SetVerbose(FALSE);
    // The addresses are copied first, so the arguments do not point into the connection while it
    // is bound again.
    CString protocol = m_pRpc->GetProtocol();
    CString address = m_pRpc->GetNetworkAddress();
    CString http = m_pRpc->GetHttpAddress();
    long result = InitializeClientRpcConnection(protocol, address, http);
    if (result) return result;
    int cancelled = 0;
    // The cancelled flag is dropped here: a missing user or password already shows as
    // ZAV_RESULT_GENERAL in the result.
    return RegisterClientAndLoadSecurityInformation(cancelled);
}

long CZAVClient::ReloadRightsIfLost()
{
    // A session without logon or without a rights object has nothing to reload and counts as in
    // order.
    if (m_bConnectWithoutLogon || !m_pSecurity || m_pSecurity->UserLoaded()) return 0;
    const int loaded = m_pSecurity->LoadUser();
    ClientLog("Loading the rights of <%s> again returns %d.", m_pSecurity->GetLoginName().GetString(),
              m_pSecurity->GetLastStatus());
    return loaded ? 0 : ZAV_RESULT_LOGIN_FAILED;
}

long CZAVClient::RegisterClientAndLoadSecurityInformation(int& cancelled)
{
    // Built from the current id at each registration, so an id replaced in RegisterClient is used
    // again on a reconnection. The application name "App" and the id "42" would give "App_42".
    m_strRegistrationName.Format("%s_%s", GetAppName(), static_cast<const char*>(m_strUniqueClientId));
    return RegisterAndLogon(cancelled);
}

// Gets the credentials, registers the client, has the server verify the user and then loads the
// rights. The caller must set cancelled to 0 beforehand, since it is only ever set to 1 here.
long CZAVClient::RegisterAndLogon(int& cancelled)
{
    Credentials c;
    if (!m_bConnectWithoutLogon) {
        // Asked before registering, so a cancelled prompt leaves no new registration on the
        // server.
        if (!GetPassword(c.password) || !GetUserNameA(c.user)) {
            cancelled = 1;
            return ZAV_RESULT_GENERAL;
        }
    }
    long result = RegisterClient();
    if (result) {
        DoneWithPassword(c);
        // In offline mode a failed registration is returned without a message; a failed logon
        // further down is reported in either mode.
        if (!m_bAllowOfflineMode) Error(CTMVError::GetErrorMessage(int(result)));
        return result;
    }
    if (m_bConnectWithoutLogon) return 0;
    result = m_pRpc->VerifyLogonClientUser(c.user, c.password);
    ClientLog("Logging in user <%s> returns %ld.", static_cast<const char*>(c.user), result);
    // The client stays registered when the logon fails; m_bClientRegistered is still set, and the
    // destructor signs it off.
    if (result) {
        DoneWithPassword(c);
        Error(CTMVError::GetErrorMessage(int(result)));
        return result;
    }
    // The rights object keeps the password in its locked store.
    const bool valid = m_pSecurity && m_pSecurity->VerifyAndValidateUser(m_nRequiredRight, c.user, c.password);
    DoneWithPassword(c);
    if (!valid) {
        Error(CTMVError::GetErrorMessage(int(ZAV_RESULT_LOGIN_FAILED)));
        return ZAV_RESULT_LOGIN_FAILED;
    }
    // Set anew at each successful logon, replacing whatever SetIsSystemAdministrator stored
    // before.
    m_bSystemAdministrator = c.user.Compare(GetSystemAdministratorLogin()) == 0;
    return 0;
}

long CZAVClient::RegisterClient()
{
    CString user;
    // Without a user name nothing is sent: the result is 0 and m_bClientRegistered keeps its
    // value.
    if (!GetUserNameA(user)) return 0;
    CString computer = GetSpecialComputerName();
    DWORD token = 0;
    long result = m_pRpc->RegisterClient("", m_strRegistrationName, computer, user,
                                         short(m_nRegistrationClientType), 1, &token);
    // Set provisionally; the branches below correct it. If the first try gives -353 and the second
    // 0, it ends as 1; if both fail, it ends as 0. There is no third try.
    m_bClientRegistered = 1;
    if (result == ZAV_RESULT_ID_IN_USE) {
        // Another client registered under this machine's id: take a new one.
        CString id;
        GenerateAndFetchSystemUUIDWithOverwrite(id);
        m_strUniqueClientId = id;
        // The name contains the id, so it must be built again; otherwise the second try would send
        // the name just refused.
        m_strRegistrationName.Format("%s_%s", GetAppName(), static_cast<const char*>(m_strUniqueClientId));
        token = 0;
        result = m_pRpc->RegisterClient("", m_strRegistrationName, computer, user,
                                        short(m_nRegistrationClientType), 1, &token);
        m_bClientRegistered = result == 0;
    } else if (result) {
        m_bClientRegistered = 0;
    }
    ClientLog("Registered client <%s>, result was %ld.", static_cast<const char*>(m_strRegistrationName), result);
    return result;
}

// The check-in forwarders do not record their result; GetLastCheckinResult changes only through
// SetLastCheckinResult.
int CZAVClient::CheckinWithServer() { return int(m_pRpc->CheckinWithServer()); }
long CZAVClient::CheckinWithServerWithActivity() { return m_pRpc->CheckinWithServerWithActivity(); }

const char* CZAVClient::GetAppName() const { return GetAppNamesString(m_nAppIndex); }
const char* CZAVClient::GetFullAppName() const { return GetFullAppNamesString(m_nAppIndex); }
const char* CZAVClient::GetRpcAddress() const { return m_pRpc->GetNetworkAddress(); }
const char* CZAVClient::GetRpcProtocol() const { return m_pRpc->GetProtocol(); }
const char* CZAVClient::GetHttpAddress() const { return m_pRpc->GetHttpAddress(); }
BOOL CZAVClient::IsSecureHTTP() const { return m_pRpc->IsSecureHTTP(); }

CString CZAVClient::GetSystemAdministratorLogin()
{
    CRegistry key(kClientKey, HKEY_LOCAL_MACHINE, 0, 1);
    CString name;
    // An empty value counts as not set; otherwise an empty user name would equal it and be marked
    // as administrator. The registry is read at each call, so a change applies from the next
    // logon.
    if (key.GetOpened() && key.GetValue(kAdministratorValue, name) && !name.IsEmpty()) return name;
    return kShippedAdministrator;
}

// The client connection: binding over the RPC run time, the endpoint table,
// the interface table filled from the server, the reachability test, the
// registry loaders, the sequence counter and the exception-handler policy.
#include "rpc/client_rpc_connection.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/registry.h"
#include "common/seh_exception.h"
#include "platform/dcerpc_transport.h"
#include "platform/rpc_runtime.h"
#include "rpc/client_tables.h"
#include "rpc/endpoint_ports.h"
#include "rpc/http_tunnel_exchange.h"

IMPLEMENT_DYNAMIC(CClientRpcConnection, CMsgOut)

CUUIDNameMap ZAVUUIDNameMap;

namespace {

constexpr long kNotConnected = -9;
constexpr long kTryAgain = -309;
constexpr long kGiveUp = -310;
constexpr const char* kEntryZeroFiller = "ASDOASDKOASKDAOKSDOKAOSKD";

std::mutex g_sequenceMutex;
DWORD g_sequence = 0;
std::atomic<int> g_pingSeconds{15};

// Copies a text into a field of `size` bytes, cut to fit.
void CopyField(char* field, size_t size, const char* text)
{
    if (!text) text = "";
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

void SleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The identity of client type 13 over "ncacn_http": user name and password
// from the first line "user:password" of a file readable by its owner only
// ($ORVANTA_RPC_IDENTITY_FILE, else ~/.config/orvanta/rpc_identity).
bool ReadHttpIdentity(std::string* user, std::string* password)
{
    std::string path;
    if (const char* env = std::getenv("ORVANTA_RPC_IDENTITY_FILE")) {
        path = env;
    } else {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        if (config && *config) path = std::string(config) + "/orvanta/rpc_identity";
        else if (home && *home) path = std::string(home) + "/.config/orvanta/rpc_identity";
        else return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0) return false;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    *user = line.substr(0, colon);
    *password = line.substr(colon + 1);
    return true;
}

}  // namespace

long DefaultRpcExceptionHandler(unsigned long code, int, int, int pauseMs)
{
    SleepMs(pauseMs);
    if (code == RPC_S_SERVER_TOO_BUSY || code == RPC_S_CALL_FAILED || code == RPC_S_CALL_FAILED_DNE) return kTryAgain;
    return kGiveUp;
}

long BareBonesRpcExceptionHandler(unsigned long code, int, int, int) { return long(code); }

CUUIDNameMap::CUUIDNameMap()
{
    for (size_t i = 0; i < g_uuidNames_count; ++i) SetAt(g_uuidNames[i].uuid, g_uuidNames[i].name);
}

BOOL CUUIDNameMap::Lookup(const char* uuid, CString& name) const
{
    auto it = m_map.find(CString(uuid));
    if (it == m_map.end()) return FALSE;
    name = it->second;
    return TRUE;
}

void CUUIDNameMap::SetAt(const char* uuid, const char* name) { m_map[CString(uuid)] = CString(name); }

CClientRpcConnection::CClientRpcConnection() = default;

CClientRpcConnection::CClientRpcConnection(CLIENT_TYPES type, const char* protocol, const char* networkAddress,
                                           const char* endpoint)
{
    m_ClientType = type;
    if (protocol) CopyField(m_szProtocol, sizeof m_szProtocol, protocol);
    if (networkAddress) CopyField(m_szNetworkAddress, sizeof m_szNetworkAddress, networkAddress);
    if (endpoint) CopyField(m_szEndpoint, sizeof m_szEndpoint, endpoint);
    else SetEndpointByClientType(type);
}

CClientRpcConnection::CClientRpcConnection(const CClientRpcConnection* other) { *this = *other; }

CClientRpcConnection& CClientRpcConnection::operator=(const CClientRpcConnection& other)
{
    if (this == &other) return *this;
    m_ClientType = other.m_ClientType;
    m_lLastError = other.m_lLastError;
    m_hBinding = other.m_hBinding;
    m_bOwnsBinding = FALSE;  // the copy shares the binding; its owner releases it
    m_pExceptionHandler = other.m_pExceptionHandler;
    m_bSecure = other.m_bSecure;
    m_dwToken = other.m_dwToken;
    m_nRetryCount = other.m_nRetryCount;
    m_nRetrySleep = other.m_nRetrySleep;
    m_bSocketsInitialised = other.m_bSocketsInitialised;
    m_nInterfaces = other.m_nInterfaces;
    for (int i = 0; i < ZAV_MAX_SERVER_INTERFACES; ++i) {
        m_wMajor[i] = other.m_wMajor[i];
        m_wMinor[i] = other.m_wMinor[i];
        m_strUUID[i] = other.m_strUUID[i];
        m_strName[i] = other.m_strName[i];
    }
    std::memcpy(m_szNetworkAddress, other.m_szNetworkAddress, sizeof m_szNetworkAddress);
    std::memcpy(m_szEndpoint, other.m_szEndpoint, sizeof m_szEndpoint);
    std::memcpy(m_szHttpAddress, other.m_szHttpAddress, sizeof m_szHttpAddress);
    m_bVerbose = other.m_bVerbose;
    SetProtocol(other.m_szProtocol);
    return *this;
}

CClientRpcConnection::~CClientRpcConnection()
{
    if (m_hBinding) FreeBinding();
}

void CClientRpcConnection::SetNetworkAddress(const char* address)
{
    CopyField(m_szNetworkAddress, sizeof m_szNetworkAddress, address);
}
void CClientRpcConnection::SetEndpoint(const char* endpoint) { CopyField(m_szEndpoint, sizeof m_szEndpoint, endpoint); }
void CClientRpcConnection::SetHttpAddress(const char* address)
{
    CopyField(m_szHttpAddress, sizeof m_szHttpAddress, address);
}

void CClientRpcConnection::GetInterfaceInformation(int index, unsigned short& major, unsigned short& minor,
                                                   CString& uuid, CString& name) const
{
    if (index < 0 || index >= ZAV_MAX_SERVER_INTERFACES) {
        major = minor = 0;
        uuid.Empty();
        name.Empty();
        return;
    }
    major = m_wMajor[index];
    minor = m_wMinor[index];
    uuid = m_strUUID[index];
    name = m_strName[index];
}

int CClientRpcConnection::UseHttp() const { return std::strncmp(m_szProtocol, "ncacn_http", 10) == 0; }

void CClientRpcConnection::SetProtocol(const char* protocol)
{
    if (protocol != m_szProtocol) CopyField(m_szProtocol, sizeof m_szProtocol, protocol);
    if (!UseHttp()) {
        m_pInternetSession.reset();
        return;
    }
    if (!m_pInternetSession) {
        m_pInternetSession = std::make_unique<CRpcInternetSession>();
        m_pInternetSession->strUserAgent = "ZavHttpClient";
        m_pInternetSession->dwContext = 1;
    }
    m_bSecure = std::strcmp(m_szProtocol, "ncacn_https") == 0;
}

void CClientRpcConnection::GetEndpointByProtocal(char* endpoint, CLIENT_TYPES type, const char* protocol)
{
    endpoint[0] = 0;
    const char* text = "";
    bool known = int(type) >= 0 && size_t(type) < g_clientEndpoints_count;
    if (std::strcmp(protocol, "ncacn_np") == 0) text = known ? g_clientEndpoints[type].pipe : "";
    else if (std::strcmp(protocol, "ncacn_ip_tcp") == 0) text = known ? g_clientEndpoints[type].tcpPort : "";
    else if (std::strcmp(protocol, "ncacn_spx") == 0) text = known ? g_clientEndpoints[type].spxPort : "";
    else if (std::strcmp(protocol, "ncacn_http") == 0) text = "80";
    else if (std::strcmp(protocol, "ncacn_https") == 0) text = "443";
    std::strcpy(endpoint, text);  // the table's texts are at most 50 characters
    if (std::strcmp(protocol, "ncacn_ip_tcp") == 0) ApplyEndpointPortOffset(endpoint);
}

void CClientRpcConnection::SetEndpointByClientType(CLIENT_TYPES type)
{
    char endpoint[51];
    GetEndpointByProtocal(endpoint, type, m_szProtocol);
    SetEndpoint(endpoint);
}

long CClientRpcConnection::CreateBinding()
{
    if (UseHttp() && m_ClientType != CLIENT_TYPE_TEVRA_POLLER) {
        CString clientId = MakeClientId();
        CString sequence;
        sequence.Format("%lu", static_cast<unsigned long>(NextSequenceNumber()));
        return CreateHttpBinding(nullptr, clientId, sequence);
    }
    return CreateRpcBinding();
}

long CClientRpcConnection::CreateHttpBinding(void* request, const char* clientId, const char* sequence)
{
    // Without an open request: the whole binding exchange with its attempts.
    return CHttpTunnelExchange::Bind(*this, request, clientId, sequence);
}

long CClientRpcConnection::DoHttpRpc(const char* procedure, CLIENT_TYPES selector, int parameterCount, ...)
{
    va_list args;
    va_start(args, parameterCount);
    long result = CHttpTunnelExchange::CallV(*this, procedure, selector, parameterCount, args);
    va_end(args);
    return result;
}

long CClientRpcConnection::InquireInterfaces(long* result)
{
    RPC_IF_ID_VECTOR* vector = nullptr;
    long status = 0;
    try {
        status = RpcMgmtInqIfIds(m_hBinding, &vector);
    } catch (const CSEHException& e) {
        status = m_pExceptionHandler(e._exception_code(), 1, 1, m_nRetrySleep);
    }
    if (status == 0 && vector) {
        // The table holds 20 entries: a longer answer is cut.
        int count = int(vector->Count < ZAV_MAX_SERVER_INTERFACES ? vector->Count : ZAV_MAX_SERVER_INTERFACES);
        for (int i = 0; i < count; ++i) {
            const RPC_IF_ID* id = vector->IfId[i];
            m_wMajor[i] = id->VersMajor;
            m_wMinor[i] = id->VersMinor;
            m_strUUID[i] = FormatUuid(id->Uuid).c_str();
            CString name;
            if (ZAVUUIDNameMap.Lookup(m_strUUID[i], name)) m_strName[i] = name;
        }
        m_nInterfaces = count;
        RpcIfIdVectorFree(&vector);
    }
    *result = status;
    return status;
}

long CClientRpcConnection::CreateRpcBinding()
{
    m_strName[0] = kEntryZeroFiller;
    if (!m_szEndpoint[0]) SetEndpointByClientType(m_ClientType);
    unsigned char* text = nullptr;
    if (RpcStringBindingComposeA(nullptr, reinterpret_cast<const unsigned char*>(m_szProtocol),
                                 reinterpret_cast<const unsigned char*>(m_szNetworkAddress),
                                 reinterpret_cast<const unsigned char*>(m_szEndpoint), nullptr, &text) != 0)
        return -1;
    // A binding made before is released first, so that none is lost.
    if (m_hBinding) FreeBinding();
    RPC_BINDING_HANDLE handle = nullptr;
    RPC_STATUS made = RpcBindingFromStringBindingA(text, &handle);
    RpcStringFreeA(&text);
    if (made != 0) return -1;
    m_hBinding = handle;
    m_bOwnsBinding = TRUE;
    if (!VerifyConnection()) return 6;

    long result = 0;
    long status = 0;
    InquireInterfaces(&status);
    if (status == long(RPC_S_UNKNOWN_AUTHN_SERVICE)) {
        if (!VerifyConnection()) return 6;
        try {
            RpcBindingSetAuthInfoA(m_hBinding, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr,
                                   RPC_C_AUTHZ_NONE);
        } catch (const CSEHException& e) {
            m_pExceptionHandler(e._exception_code(), 1, 1, m_nRetrySleep);
        }
        if (!VerifyConnection()) return 6;
        InquireInterfaces(&status);
        if (status != 0) MsgOut("Authenticated RpcMgmtInqIfIds failed.  Error <%d>", int(status));
        result = status;
    } else if (status != 0) {
        MsgOut("Non authenticated RpcMgmtInqIfIds failed.  Error <%d>", int(status));
        result = status;
    }
    if (std::strcmp(m_szProtocol, "ncacn_http") == 0 && m_ClientType == CLIENT_TYPE_TEVRA_POLLER) {
        std::string user, password;
        if (ReadHttpIdentity(&user, &password)) {
            RpcBindingSetAuthInfoA(m_hBinding, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr,
                                   RPC_C_AUTHZ_NONE);
            std::fill(password.begin(), password.end(), '\0');
        }
    }
    return result;
}

long CClientRpcConnection::FreeBinding()
{
    long status = 0;
    if (UseHttp() && m_ClientType != CLIENT_TYPE_TEVRA_POLLER) {
        status = CHttpTunnelExchange::Free(*this);
    } else if (m_bOwnsBinding && m_hBinding) {
        RPC_BINDING_HANDLE handle = m_hBinding;
        status = RpcBindingFree(&handle);
    }
    if (status == 0) m_hBinding = nullptr;
    return status;
}

long CClientRpcConnection::IsServerListening() { return RpcMgmtIsServerListening(m_hBinding); }
long CClientRpcConnection::GetComTimeout(unsigned* timeout) { return RpcMgmtInqComTimeout(m_hBinding, timeout); }
long CClientRpcConnection::SetComTimeout(unsigned timeout) { return RpcMgmtSetComTimeout(m_hBinding, timeout); }

int CClientRpcConnection::QueryInterfaceVersion(unsigned short& major, unsigned short& minor)
{
    if (UseHttp()) return 0;
    GUID main;
    if (!ParseUuid("7b71cd10-8e5d-11cf-bece-0020afd01d51", &main)) return 0;
    RPC_IF_ID_VECTOR* vector = nullptr;
    int found = 0;
    try {
        if (RpcMgmtInqIfIds(m_hBinding, &vector) != 0) return 0;
    } catch (const CSEHException&) {
        return 0;
    }
    for (uint32_t i = 0; vector && i < vector->Count; ++i)
        if (vector->IfId[i]->Uuid == main) {
            major = vector->IfId[i]->VersMajor;
            minor = vector->IfId[i]->VersMinor;
            found = 1;
            break;
        }
    RpcIfIdVectorFree(&vector);
    return found;
}

void CClientRpcConnection::SetPingTimeoutSeconds(int seconds) { g_pingSeconds = seconds; }

int CClientRpcConnection::PingTest()
{
    if (std::strcmp(m_szProtocol, "ncacn_ip_tcp") != 0) return 1;
    m_bSocketsInitialised = 1;
    char* end = nullptr;
    long port = std::strtol(m_szEndpoint, &end, 10);
    if (port <= 0 || port > 65535) return 0;
    dcerpc::Socket socket;
    return dcerpc::ConnectTcp(m_szNetworkAddress, uint16_t(port), g_pingSeconds * 1000, &socket) == 0 ? 1 : 0;
}

int CClientRpcConnection::LoadNewSonvaleClientRegistrySettingsForThinClients(char* address, char* protocol)
{
    CRegistry servers("SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers", HKEY_LOCAL_MACHINE, 1, 0);
    if (!servers.GetOpened()) return 0;
    int found = 0;
    for (DWORD index = 0;; ++index) {
        char name[121];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(servers.GetHandle(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        CString path = "SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers\\";
        path += name;
        CRegistry server(path, HKEY_LOCAL_MACHINE, 1, 0);
        CString serverProtocol, serverAddress;
        unsigned long isDefault = 0;
        server.GetValue("Protocol", serverProtocol);
        server.GetValue("Address", serverAddress);
        if (!server.GetValue("IsDefault", &isDefault)) isDefault = 0;
        if (isDefault) {
            // The callers' buffers hold the connection's widths.
            CopyField(protocol, 15, serverProtocol);
            CopyField(address, 32, serverAddress);
            found = 1;
        }
    }
    return found;
}

int CClientRpcConnection::LoadTevraRegistrySettings()
{
    CRegistry tevra("SOFTWARE\\Orvanta\\Sonvale\\Tevra", HKEY_LOCAL_MACHINE, 1, 0);
    CString address, protocol;
    if (!tevra.GetValue("CommanderAddress", address)) return 0;
    if (!tevra.GetValue("CommanderProtocol", protocol)) return 0;
    SetNetworkAddress(address);
    SetProtocol(protocol);
    return 1;
}

CRpcConnectionStats* CClientRpcConnection::GetOrCreateStats()
{
    auto& slot = m_Stats[std::this_thread::get_id()];
    if (!slot) slot = std::make_unique<CRpcConnectionStats>();
    return slot.get();
}

int CClientRpcConnection::VerifyConnection() const { return m_pExceptionHandler && m_hBinding ? 1 : 0; }

void CClientRpcConnection::SetTranslator() const { _set_se_translator(ExceptionTranslator); }

int CClientRpcConnection::CheckForInterrupt(int ms) const
{
    SleepMs(ms);
    return 0;
}

long CClientRpcConnection::CallStubWithRetry(const NdrInterface& iface, uint16_t opnum, void** args, bool hasToken,
                                             bool plainSleep, const std::function<void()>& afterFailedAttempt)
{
    if (!VerifyConnection()) return kNotConnected;
    const int maxAttempts = GetRpcRetryCount();
    const int pause = GetRpcRetrySleep();
    int attempt = 0;
    unsigned int code = 0;
    long result = 0;
    SetTranslator();
    for (;;) {
        code = 0;
        try {
            // The token as it stands now: a re-registration on another
            // thread, or the one a reconnection copies in, reaches the next
            // attempt.
            if (hasToken) *static_cast<DWORD*>(args[0]) = GetToken();
            result = long(int32_t(NdrClientCall(GetBindingHandle(), iface, opnum, args)));
            break;
        } catch (const CSEHException& e) {
            code = e._exception_code();
            ++attempt;
            if (afterFailedAttempt) afterFailedAttempt();
            RPCEXCEPTIONHANDLER handler = GetRpcExceptionHandler();
            if (!handler) break;  // taken away by another thread: no more attempts
            result = handler(code, attempt, maxAttempts, pause);
            if (plainSleep) SleepMs(pause);
            else if (CheckForInterrupt(pause)) return result;
            if (result != kTryAgain || attempt >= maxAttempts) break;
        }
    }
    // The last attempt's failure is the answer, never the handler's verdict.
    if (ReturnExceptionCode() && code != 0) result = long(int32_t(code));
    return result;
}

DWORD CClientRpcConnection::NextSequenceNumber()
{
    std::lock_guard<std::mutex> lock(g_sequenceMutex);
    ++g_sequence;
    if (g_sequence == 0xFFFFFFFFu) g_sequence = 0;
    return g_sequence;
}

CString CClientRpcConnection::MakeClientId()
{
    CString systemId;
    GenerateAndFetchSystemUUID(systemId);
    CString id;
    id.Format("%s%lu", systemId.GetString(), static_cast<unsigned long>(::gettid()));
    return id;
}

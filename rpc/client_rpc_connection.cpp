// The client connection: binding over the RPC run time, the endpoint table,
// the interface table filled from the server, the reachability test, the
// registry loaders, the sequence counter and the exception-handler policy.
#include "rpc/client_rpc_connection.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/client_log.h"
#include "common/registry.h"
#include "common/seh_exception.h"
#include "rpcrt/dcerpc_client.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/binding_slot.h"
#include "rpc/client_tables.h"
#include "rpc/endpoint_ports.h"
#include "rpc/http_tunnel_exchange.h"
#include "rpc/server_main_procedures.h"
#include "rpc/wire_privacy.h"
#include "rpcrt/ntlm_credentials.h"

// Binds a connection to the server through the RPC run time or through an HTTP tunnel, and carries
// stub calls over it with retries. CreateBinding picks the path from protocol and client type; the
// result lies in a CRpcBindingSlot that copies of the connection share, and m_bOwnsBinding marks
// the one that may release it. On the run-time path the protocol, address and exception handler
// must be set first, since the bind ends by asking the server for its interfaces. m_bindMutex is
// recursive and covers changes of the binding; the protocol and interface mutexes are taken
// briefly inside it.
IMPLEMENT_DYNAMIC(CClientRpcConnection, CMsgOut)

CUUIDNameMap ZAVUUIDNameMap;

namespace {

constexpr long kNotConnected = -9;
// The one handler verdict that lets CallStubWithRetry make another attempt; -310 or any other
// value ends the loop.
constexpr long kTryAgain = -309;
constexpr long kGiveUp = -310;
constexpr const char* kEntryZeroFiller = "ASDOASDKOASKDAOKSDOKAOSKD";

// Guards g_sequence, which is one counter for the whole process, shared by all connections.
std::mutex g_sequenceMutex;
DWORD g_sequence = 0;
// The reachability test's deadline in seconds.
constexpr int kPingSeconds = 15;

// Copies a text into a field of `size` bytes, cut to fit.
void CopyField(char* field, size_t size, const char* text)
{
    // Null counts as the empty text. The field must have at least one byte, because size - 1 is
    // the room for text: a 15-byte field keeps 14 characters and the closing zero.
    if (!text) text = "";
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

void SleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// The pause comes before the verdict, so it is also spent on codes that are then given up. Only a
// busy server or a failed call is worth another attempt; the attempt counts are left to the
// caller, which enforces its own maximum.
long DefaultRpcExceptionHandler(unsigned long code, int, int, int pauseMs)
{
    SleepMs(pauseMs);
    if (code == RPC_S_SERVER_TOO_BUSY || code == RPC_S_CALL_FAILED || code == RPC_S_CALL_FAILED_DNE) return kTryAgain;
    return kGiveUp;
}

// Hands the code back as the verdict. An ordinary RPC status is not -309, so a call under this
// handler ends after its first failure.
long BareBonesRpcExceptionHandler(unsigned long code, int, int, int) { return long(code); }

CUUIDNameMap::CUUIDNameMap()
{
    for (size_t i = 0; i < g_uuidNames_count; ++i) {
        const UuidNameRow& row = g_uuidNames[i];
        // A row with an interface record takes its key from FormatUuid, the same form
        // InquireInterfaces looks up; a row without one must carry its text in that form already.
        // A UUID listed twice keeps the later name.
        SetAt(row.record ? FormatUuid(row.record->syntax.uuid).c_str() : row.uuid, row.name);
    }
}

BOOL CUUIDNameMap::Lookup(const char* uuid, CString& name) const
{
    // On a miss `name` is left as it was, so callers go by the result and not by the text.
    auto it = m_map.find(CString(uuid));
    if (it == m_map.end()) return FALSE;
    name = it->second;
    return TRUE;
}

void CUUIDNameMap::SetAt(const char* uuid, const char* name) { m_map[CString(uuid)] = CString(name); }

CClientRpcConnection::CClientRpcConnection() : m_pBinding(std::make_shared<CRpcBindingSlot>()) {}

CClientRpcConnection::CClientRpcConnection(CLIENT_TYPES type, const char* protocol, const char* networkAddress,
                                           const char* endpoint)
    : m_pBinding(std::make_shared<CRpcBindingSlot>())
{
    // The protocol is stored before the endpoint is chosen, because SetEndpointByClientType reads
    // it back to pick the column of the endpoint table.
    m_ClientType = type;
    if (protocol) CopyField(m_szProtocol, sizeof m_szProtocol, protocol);
    if (networkAddress) CopyField(m_szNetworkAddress, sizeof m_szNetworkAddress, networkAddress);
    if (endpoint) CopyField(m_szEndpoint, sizeof m_szEndpoint, endpoint);
    else SetEndpointByClientType(type);
}

CClientRpcConnection::CClientRpcConnection(const CClientRpcConnection* other)
    : m_pBinding(std::make_shared<CRpcBindingSlot>())
{
    *this = *other;
}

// Makes this connection a borrower of the other's binding and takes over its settings. A copy of a
// copy shares the same slot, so the first owner stays the only one to release it. The per-thread
// statistics and the noted privacy problem are not taken over.
CClientRpcConnection& CClientRpcConnection::operator=(const CClientRpcConnection& other)
{
    if (this == &other) return *this;
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    // Equal slots mean the two share already. When this connection is the owner and `other` one of
    // its borrowers, skipping the block keeps the ownership here; otherwise nobody would be left
    // to release the binding.
    if (m_pBinding != other.m_pBinding) {
        // A binding of our own is released before we take the other's.
        if (m_bOwnsBinding && m_pBinding->Get().handle) FreeBinding();
        // Borrowers of the slot given up here must find themselves unbound, as they do when the
        // owner is deleted.
        if (m_bOwnsBinding) m_pBinding->SetOwnerGone();
        m_pBinding = other.m_pBinding;
        m_bOwnsBinding = FALSE;  // the copy shares the binding; its owner releases it
    }
    m_ClientType = other.m_ClientType;
    m_lLastError = other.m_lLastError.load();
    m_pExceptionHandler = other.m_pExceptionHandler.load();
    m_bSecure = other.m_bSecure.load();
    m_dwToken = other.m_dwToken.load();
    m_nRetryCount = other.m_nRetryCount.load();
    m_nRetrySleep = other.m_nRetrySleep.load();
    m_nComTimeout = other.m_nComTimeout.load();
    m_bSocketsInitialised = other.m_bSocketsInitialised.load();
    {
        // Takes both table mutexes in one step, so that two connections assigned to each other on
        // two threads cannot deadlock.
        std::scoped_lock tables(m_interfaceMutex, other.m_interfaceMutex);
        m_nInterfaces = other.m_nInterfaces;
        for (int i = 0; i < ZAV_MAX_SERVER_INTERFACES; ++i) {
            m_wMajor[i] = other.m_wMajor[i];
            m_wMinor[i] = other.m_wMinor[i];
            m_strUUID[i] = other.m_strUUID[i];
            m_strName[i] = other.m_strName[i];
        }
    }
    std::memcpy(m_szNetworkAddress, other.m_szNetworkAddress, sizeof m_szNetworkAddress);
    std::memcpy(m_szEndpoint, other.m_szEndpoint, sizeof m_szEndpoint);
    std::memcpy(m_szHttpAddress, other.m_szHttpAddress, sizeof m_szHttpAddress);
    m_bVerbose = other.m_bVerbose.load();
    // Goes through SetProtocol and not a plain copy, because this connection needs a tunnel
    // session of its own when the protocol is HTTP. It passes a text copied under the other's
    // lock.
    SetProtocol(other.GetProtocolText().c_str());
    return *this;
}

CClientRpcConnection::~CClientRpcConnection()
{
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    if (m_bOwnsBinding) {
        // The release must come before SetOwnerGone, which clears the handle: in the other order
        // there would be nothing left to release.
        if (m_pBinding->Get().handle) FreeBinding();
        // The copies that borrow the binding are left unbound.
        m_pBinding->SetOwnerGone();
    }
}

void* CClientRpcConnection::GetBindingHandle() const { return m_pBinding->Get().handle; }

BOOL CClientRpcConnection::HoldsTunnelBinding() const
{
    return m_pBinding->Get().kind == CRpcBindingSlot::kTunnel;
}

// True only for a borrower whose owner was deleted or moved to another slot. The owner itself, and
// a connection given its handle by SetBindingHandle, answer false.
BOOL CClientRpcConnection::IsBindingOwnerGone() const { return !m_bOwnsBinding && m_pBinding->OwnerGone(); }

void CClientRpcConnection::SetBindingHandle(void* binding)
{
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    if (m_bOwnsBinding) m_pBinding->SetOwnerGone();
    m_pBinding = std::make_shared<CRpcBindingSlot>();
    // The kind is taken from the protocol and client type as they stand now, so both must be set
    // before the handle is handed in. A wrong kind would send a tunnel id to the run time, or the
    // reverse.
    bool tunnel = UseHttp() && m_ClientType != CLIENT_TYPE_TEVRA_POLLER;
    m_pBinding->Exchange({binding, tunnel ? CRpcBindingSlot::kTunnel : CRpcBindingSlot::kRuntime});
    // The handle stays its giver's: FreeBinding and the destructor will only let go of it.
    m_bOwnsBinding = FALSE;
}

// Returns a copy made under m_protocolMutex. That mutex is not recursive, so this must not be
// called with it held; CreateRpcBinding therefore fetches the protocol before it takes the lock.
std::string CClientRpcConnection::GetProtocolText() const
{
    std::lock_guard<std::mutex> lock(m_protocolMutex);
    return std::string(m_szProtocol);
}

int CClientRpcConnection::GetNumberInterfaces() const
{
    std::lock_guard<std::mutex> lock(m_interfaceMutex);
    return m_nInterfaces;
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
    // An index outside the table gives zeros and empty texts. An index inside it but at or past
    // GetNumberInterfaces() gives whatever the entry holds, so callers should stop at that count.
    if (index < 0 || index >= ZAV_MAX_SERVER_INTERFACES) {
        major = minor = 0;
        uuid.Empty();
        name.Empty();
        return;
    }
    std::lock_guard<std::mutex> lock(m_interfaceMutex);
    major = m_wMajor[index];
    minor = m_wMinor[index];
    uuid = m_strUUID[index];
    name = m_strName[index];
}

int CClientRpcConnection::UseHttp() const
{
    std::lock_guard<std::mutex> lock(m_protocolMutex);
    // Compares the first 10 characters, the length of "ncacn_http", so "ncacn_https" counts as
    // HTTP too.
    return std::strncmp(m_szProtocol, "ncacn_http", 10) == 0;
}

void CClientRpcConnection::SetProtocol(const char* protocol)
{
    std::string text = protocol ? protocol : "";
    {
        std::lock_guard<std::mutex> lock(m_protocolMutex);
        // When the caller passes the member buffer itself there is nothing to copy.
        if (protocol != m_szProtocol) CopyField(m_szProtocol, sizeof m_szProtocol, text.c_str());
        // The decisions below go by the text as stored, after any cut to the field's width. The
        // protocol lock ends here, before the session lock is taken, so the two are not nested in
        // this method.
        text = m_szProtocol;
    }
    // The session changes only between two exchanges of the tunnel.
    auto session = CHttpTunnelExchange::LockSession(*this);
    if (text.compare(0, 10, "ncacn_http") != 0) {
        m_pInternetSession.reset();
        return;
    }
    // An existing session is kept when the protocol moves between the two HTTP forms; only
    // m_bSecure changes.
    if (!m_pInternetSession) {
        m_pInternetSession = std::make_unique<CRpcInternetSession>();
        m_pInternetSession->strUserAgent = "ZavHttpClient";
        m_pInternetSession->dwContext = 1;
    }
    m_bSecure = text == "ncacn_https";
}

// `endpoint` must have room for 51 bytes. An unknown protocol, or a client type outside the table,
// gives an empty text; the two HTTP forms have fixed ports and need no known type.
void CClientRpcConnection::GetEndpointByProtocal(char* endpoint, CLIENT_TYPES type, const char* protocol)
{
    endpoint[0] = 0;
    const char* text = "";
    // The sign is tested first, because a negative type turned into size_t would be a huge number.
    bool known = int(type) >= 0 && size_t(type) < g_clientEndpoints_count;
    if (std::strcmp(protocol, "ncacn_np") == 0) text = known ? g_clientEndpoints[type].pipe : "";
    else if (std::strcmp(protocol, "ncacn_ip_tcp") == 0) text = known ? g_clientEndpoints[type].tcpPort : "";
    else if (std::strcmp(protocol, "ncacn_spx") == 0) text = known ? g_clientEndpoints[type].spxPort : "";
    else if (std::strcmp(protocol, "ncacn_http") == 0) text = "80";
    else if (std::strcmp(protocol, "ncacn_https") == 0) text = "443";
    std::strcpy(endpoint, text);  // the table's texts are at most 50 characters
    // Only TCP ports are shifted by the offset; pipe names, SPX and HTTP endpoints stay as the
    // table or the constants give them.
    if (std::strcmp(protocol, "ncacn_ip_tcp") == 0) ApplyEndpointPortOffset(endpoint);
}

void CClientRpcConnection::SetEndpointByClientType(CLIENT_TYPES type)
{
    char endpoint[51];
    GetEndpointByProtocal(endpoint, type, GetProtocolText().c_str());
    SetEndpoint(endpoint);
}

// Chooses the tunnel for HTTP protocols, except for the poller type, which speaks RPC over HTTP
// through the run time. Either way this connection owns the binding afterwards.
long CClientRpcConnection::CreateBinding()
{
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    if (!m_bOwnsBinding) {
        // A copy that binds for itself stops sharing the other's binding.
        m_pBinding = std::make_shared<CRpcBindingSlot>();
        m_bOwnsBinding = TRUE;
    }
    if (UseHttp() && m_ClientType != CLIENT_TYPE_TEVRA_POLLER) {
        CString clientId = MakeClientId();
        CString sequence;
        sequence.Format("%lu", static_cast<unsigned long>(NextSequenceNumber()));
        const CRpcBindingSlot::Held before = m_pBinding->Get();
        long result = CreateHttpBinding(nullptr, clientId, sequence);
        // A binding held before (of either kind) is released once the new
        // one is in place.
        const CRpcBindingSlot::Held after = m_pBinding->Get();
        // Comparing handle and kind tells whether the exchange put something new in the slot. If
        // it did not, the earlier binding is still the current one and must not be released.
        if (before.handle && (after.handle != before.handle || after.kind != before.kind))
            ReleaseHeld(before.handle, before.kind);
        return result;
    }
    return CreateRpcBinding();
}

long CClientRpcConnection::ReleaseHeld(void* handle, int kind)
{
    if (!handle) return 0;
    if (kind == CRpcBindingSlot::kTunnel) return CHttpTunnelExchange::Release(*this, handle);
    // RpcBindingFree wants the address of a handle and clears it, so it gets a local copy.
    RPC_BINDING_HANDLE h = handle;
    return RpcBindingFree(&h);
}

long CClientRpcConnection::CreateHttpBinding(void* request, const char* clientId, const char* sequence)
{
    // Without an open request: the whole binding exchange with its attempts.
    return CHttpTunnelExchange::Bind(*this, request, clientId, sequence);
}

// The variable arguments are passed on unread, so parameterCount must match what the caller really
// supplies.
long CClientRpcConnection::DoHttpRpc(const char* procedure, CLIENT_TYPES selector, int parameterCount, ...)
{
    va_list args;
    va_start(args, parameterCount);
    long result = CHttpTunnelExchange::CallV(*this, procedure, selector, parameterCount, args);
    va_end(args);
    return result;
}

// Fills the interface table from the server's answer. The status goes both to *result and to the
// return value; when it is not 0 the table keeps its earlier contents.
long CClientRpcConnection::InquireInterfaces(void* binding, long* result)
{
    RPC_IF_ID_VECTOR* vector = nullptr;
    long status = 0;
    try {
        status = RpcMgmtInqIfIds(binding, &vector);
    } catch (const CSEHException& e) {
        RPCEXCEPTIONHANDLER handler = m_pExceptionHandler;
        // Called as attempt 1 of 1, for there is no retry here. The handler's verdict becomes the
        // status, so with the default handler an exception ends as -309 or -310 and not as the RPC
        // code.
        status = handler ? handler(e._exception_code(), 1, 1, m_nRetrySleep) : long(e._exception_code());
    }
    if (status == 0 && vector) {
        std::lock_guard<std::mutex> lock(m_interfaceMutex);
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

// Composes the binding, secures it, puts it in the slot and then asks for the interfaces. Answers
// -1 when no handle could be made, the security status when clear text is not allowed, 6 when
// VerifyConnection fails, else the status of the inquiry. A failed inquiry leaves the new binding
// in the slot.
long CClientRpcConnection::CreateRpcBinding()
{
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    {
        std::lock_guard<std::mutex> lock(m_interfaceMutex);
        m_strName[0] = kEntryZeroFiller;
    }
    // Only an empty endpoint is filled in; one set earlier stays, whatever the protocol is now.
    if (!m_szEndpoint[0]) SetEndpointByClientType(m_ClientType);
    const std::string protocol = GetProtocolText();
    unsigned char* text = nullptr;
    RPC_BINDING_HANDLE handle = nullptr;
    RPC_STATUS made = RpcStringBindingComposeA(nullptr, reinterpret_cast<const unsigned char*>(protocol.c_str()),
                                               reinterpret_cast<const unsigned char*>(m_szNetworkAddress),
                                               reinterpret_cast<const unsigned char*>(m_szEndpoint), nullptr, &text);
    if (made == 0) {
        made = RpcBindingFromStringBindingA(text, &handle);
        RpcStringFreeA(&text);
    }
    // Packet privacy from the first call on: the poller's RPC over HTTP with
    // its configured identity, every other binding with the process's own.
    // Clear text only where the machine setting allows it, and then logged.
    // The handle is made private before any thread can call on it.
    const bool poller = protocol == "ncacn_http" && m_ClientType == CLIENT_TYPE_TEVRA_POLLER;
    // The poller is left out, so its binding is not made in clear text even where the machine
    // setting allows that for others.
    const bool plainAllowed = !poller && PlainRpcAllowedByMachine();
    // Stands for "not secured" until SecureBinding answers 0; the messages at the end go by it.
    long secured = -1;
    {
        std::lock_guard<std::mutex> lock(m_protocolMutex);
        m_strPrivacyProblem.Empty();
    }
    if (made == 0) {
        RpcMgmtSetComTimeout(handle, m_nComTimeout);
        secured = SecureBinding(handle, poller);
        if (secured != 0 && !plainAllowed) {
            if (poller)
                NotePrivacyProblem("No identity for RPC over HTTP (the identity file %s is missing or readable "
                                   "by others): the connection to <%s> is not made.",
                                   PollerHttpIdentityPath().c_str(), m_szNetworkAddress);
            else
                NotePrivacyProblem("This workstation has no NTLM identity for encrypted RPC (the identity file %s "
                                   "is missing or readable by others): the connection to <%s> is not made in "
                                   "clear text.  Install the identity file, or an administrator allows clear "
                                   "text with the machine setting %s.",
                                   ntlm::ProcessIdentityPath().c_str(), m_szNetworkAddress, kPlainRpcSettingName);
            // No binding remains that could carry a call in clear text.
            RpcBindingFree(&handle);
            // The earlier binding goes too: after a refused bind the connection is unbound and
            // does not carry on over the old one.
            const CRpcBindingSlot::Held old = m_pBinding->Exchange({});
            m_bOwnsBinding = TRUE;
            if (old.handle) ReleaseHeld(old.handle, old.kind);
            return secured;
        }
    }
    // The new binding takes the old one's place before the old one is
    // released (by the kind it was made as), so that calls on other threads
    // move over; when none could be made, no binding remains.
    const CRpcBindingSlot::Held old = m_pBinding->Exchange({made == 0 ? handle : nullptr, CRpcBindingSlot::kRuntime});
    m_bOwnsBinding = TRUE;
    if (old.handle) ReleaseHeld(old.handle, old.kind);
    if (made != 0) return -1;
    // The handle is in place by now, so what this catches is a missing exception handler.
    if (!VerifyConnection()) return 6;
    if (secured != 0)
        ClientLog("RPC to <%s> in clear text: no NTLM identity, and the machine setting %s allows it.",
                  m_szNetworkAddress, kPlainRpcSettingName);
    else if (plainAllowed)
        ClientLog("RPC to <%s> at packet privacy; the machine setting %s would allow clear text.",
                  m_szNetworkAddress, kPlainRpcSettingName);

    long status = 0;
    InquireInterfaces(handle, &status);
    // SecureBinding only sets up the handle locally; whether the server accepts it shows with this
    // first call. Only a refusal for authentication leads to clear text, so a server that is
    // merely busy or out of reach does not lower the protection.
    if (secured == 0 && status != 0 && IsAuthenticationRefusal(status)) {
        if (plainAllowed) {
            ClientLog("The server at <%s> refused an encrypted binding (error %d); RPC in clear text, as the "
                      "machine setting %s allows.",
                      m_szNetworkAddress, int(status), kPlainRpcSettingName);
            RpcBindingSetAuthInfoA(handle, nullptr, RPC_C_AUTHN_LEVEL_NONE, RPC_C_AUTHN_NONE, nullptr,
                                   RPC_C_AUTHZ_NONE);
            // From here the binding counts as clear text, so a failure of the second inquiry is
            // reported as non authenticated.
            secured = -1;
            InquireInterfaces(handle, &status);
        } else {
            NotePrivacyProblem("The server at <%s> did not accept an encrypted (NTLM packet privacy) RPC binding "
                               "with this workstation's identity (error %d): no connection in clear text is made.",
                               m_szNetworkAddress, int(status));
        }
    }
    if (status != 0) {
        if (secured == 0) MsgOut("Authenticated RpcMgmtInqIfIds failed.  Error <%d>", int(status));
        else MsgOut("Non authenticated RpcMgmtInqIfIds failed.  Error <%d>", int(status));
    }
    return status;
}

long CClientRpcConnection::SecureBinding(void* handle, bool poller)
{
    long status = 0;
    try {
        if (poller) {
            // The configured identity, explicitly, as user name and password.
            std::string user, password;
            if (!ReadPollerHttpIdentity(&user, &password)) return long(RPC_S_INVALID_AUTH_IDENTITY);
            SEC_WINNT_AUTH_IDENTITY_A identity{};
            // The identity points into `user` and `password`, so both strings must stay unchanged
            // until the call returns. The lengths are bytes without the closing zero, and the ANSI
            // flag marks the texts as 8-bit.
            identity.User = reinterpret_cast<unsigned char*>(user.data());
            identity.UserLength = uint32_t(user.size());
            identity.Domain = reinterpret_cast<unsigned char*>(const_cast<char*>(""));
            identity.DomainLength = 0;
            identity.Password = reinterpret_cast<unsigned char*>(password.data());
            identity.PasswordLength = uint32_t(password.size());
            identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
            status = RpcBindingSetAuthInfoA(handle, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT,
                                            &identity, RPC_C_AUTHZ_NONE);
            ntlm::SecureZero(&password);
        } else {
            // A null identity asks for the process's own.
            status = RpcBindingSetAuthInfoA(handle, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT,
                                            nullptr, RPC_C_AUTHZ_NONE);
        }
    } catch (const CSEHException& e) {
        status = long(e._exception_code());
    }
    return status;
}

bool CClientRpcConnection::IsAuthenticationRefusal(long status)
{
    // The server took no NTLM on the bind, refused the bind for its
    // authentication, or did not accept the identity.
    return status == long(RPC_S_UNKNOWN_AUTHN_SERVICE) || status == long(RPC_S_UNKNOWN_AUTHN_LEVEL) ||
           status == long(ERROR_ACCESS_DENIED);
}

void CClientRpcConnection::NotePrivacyProblem(const char* format, ...)
{
    char text[900];
    va_list args;
    va_start(args, format);
    // Cut at 899 characters if longer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> lock(m_protocolMutex);
        m_strPrivacyProblem = text;
    }
    // Sent after the lock is released, and through "%s", so that a percent sign in the finished
    // text is not read as a format.
    MsgOut("%s", text);
    ClientLog("%s", text);
}

CString CClientRpcConnection::GetPrivacyProblem() const
{
    std::lock_guard<std::mutex> lock(m_protocolMutex);
    return m_strPrivacyProblem;
}

long CClientRpcConnection::FreeBinding()
{
    std::lock_guard<std::recursive_mutex> bind(m_bindMutex);
    if (!m_bOwnsBinding) {
        // A borrowed binding is its owner's to release: this connection
        // only lets go of it.
        m_pBinding = std::make_shared<CRpcBindingSlot>();
        m_bOwnsBinding = TRUE;
        return 0;
    }
    // What is held is released as what it was made as, whatever the
    // protocol says now.
    const CRpcBindingSlot::Held held = m_pBinding->Get();
    if (!held.handle) return 0;
    long status;
    if (held.kind == CRpcBindingSlot::kTunnel) {
        // The tunnel id leaves the slot only when its release succeeded; after a failure it is
        // still held and FreeBinding can be called again.
        status = ReleaseHeld(held.handle, held.kind);
        if (status == 0) m_pBinding->Exchange({});
    } else {
        // Out of the slot first: calls on other threads stop taking it,
        // those still on it finish on what the run time keeps for them.
        m_pBinding->Exchange({});
        status = ReleaseHeld(held.handle, held.kind);
    }
    return status;
}

// The management calls are the run time's: a tunnel binding id is no
// handle of it, and answers "invalid binding".
long CClientRpcConnection::IsServerListening()
{
    const CRpcBindingSlot::Held held = m_pBinding->Get();
    if (held.kind == CRpcBindingSlot::kTunnel) return long(RPC_S_INVALID_BINDING);
    return RpcMgmtIsServerListening(held.handle);
}

long CClientRpcConnection::GetComTimeout(unsigned* timeout)
{
    const CRpcBindingSlot::Held held = m_pBinding->Get();
    if (held.kind == CRpcBindingSlot::kTunnel) return long(RPC_S_INVALID_BINDING);
    // Without a binding the answer is the level that the next binding will get from
    // CreateRpcBinding.
    if (!held.handle) {
        if (timeout) *timeout = m_nComTimeout;
        return 0;
    }
    return RpcMgmtInqComTimeout(held.handle, timeout);
}

long CClientRpcConnection::SetComTimeout(unsigned timeout)
{
    const CRpcBindingSlot::Held held = m_pBinding->Get();
    if (held.kind == CRpcBindingSlot::kTunnel) return long(RPC_S_INVALID_BINDING);
    // The run time's levels go from 0 to 10, where 10 means waiting without limit.
    if (timeout > 10) return long(RPC_S_INVALID_TIMEOUT);
    long status = held.handle ? RpcMgmtSetComTimeout(held.handle, timeout) : 0;
    // Remembered only once the handle has taken it, so the stored level, from which CallDeadlineMs
    // is worked out, agrees with the binding.
    if (status == 0) m_nComTimeout = timeout;
    return status;
}

int CClientRpcConnection::CallDeadlineMs() const { return dcerpc::ClientEndpoint::CallDeadlineMs(m_nComTimeout); }

// Answers 1 and the version of the main server interface when the server lists it. In every other
// case the answer is 0 and major and minor are left alone.
int CClientRpcConnection::QueryInterfaceVersion(unsigned short& major, unsigned short& minor)
{
    if (UseHttp()) return 0;
    const CRpcBindingSlot::Held held = m_pBinding->Get();
    if (held.kind == CRpcBindingSlot::kTunnel) return 0;
    const GUID main = ServerMainRpcInterface.syntax.uuid;
    RPC_IF_ID_VECTOR* vector = nullptr;
    int found = 0;
    try {
        if (RpcMgmtInqIfIds(held.handle, &vector) != 0) return 0;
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

int CClientRpcConnection::PingTest()
{
    // Only plain TCP is tried; every other protocol counts as reachable without a test.
    if (GetProtocolText() != "ncacn_ip_tcp") return 1;
    m_bSocketsInitialised = 1;
    char* end = nullptr;
    long port = std::strtol(m_szEndpoint, &end, 10);
    // An empty or non-numeric endpoint reads as 0 and fails here. The upper limit matters for the
    // cast below: 70000 would otherwise become port 4464.
    if (port <= 0 || port > 65535) return 0;
    dcerpc::Socket socket;
    return dcerpc::ConnectTcp(m_szNetworkAddress, uint16_t(port), kPingSeconds * 1000, &socket) == 0 ? 1 : 0;
}

int CClientRpcConnection::LoadNewSonvaleClientRegistrySettingsForThinClients(char* address, char* protocol)
{
    CRegistry servers("SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers", HKEY_LOCAL_MACHINE, 1, 0);
    if (!servers.GetOpened()) return 0;
    int found = 0;
    for (DWORD index = 0;; ++index) {
        char name[121];
        // Set anew in each round, because RegEnumKeyEx overwrites it with the length of the name
        // it found.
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
        // The loop runs on after a hit, so of several servers marked as default the last one
        // listed wins. With none marked, both buffers stay untouched.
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
    // Both values are read before either is set, so a missing one leaves the connection as it was.
    if (!tevra.GetValue("CommanderAddress", address)) return 0;
    if (!tevra.GetValue("CommanderProtocol", protocol)) return 0;
    SetNetworkAddress(address);
    SetProtocol(protocol);
    return 1;
}

CRpcConnectionStats* CClientRpcConnection::GetOrCreateStats()
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    // One record per thread, made on first use. The record lives on the heap behind a unique_ptr,
    // so the pointer stays good after the lock is released and while other threads add theirs. The
    // system may reuse a thread id, and the new thread then goes on with the old record.
    auto& slot = m_Stats[std::this_thread::get_id()];
    if (!slot) slot = std::make_unique<CRpcConnectionStats>();
    return slot.get();
}

// Both an exception handler and a binding are needed; a tunnel binding counts as well as a
// run-time one.
int CClientRpcConnection::VerifyConnection() const { return m_pExceptionHandler && GetBindingHandle() ? 1 : 0; }

void CClientRpcConnection::SetTranslator() const { _set_se_translator(ExceptionTranslator); }

int CClientRpcConnection::CheckForInterrupt(int ms) const
{
    SleepMs(ms);
    return 0;
}

// Runs one stub call with its retries. With `hasToken`, args[0] must point at the DWORD that holds
// the token. `afterFailedAttempt` runs after each failure, the last included, before the handler
// is asked.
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
    // All attempts of one call, and the pauses between them, within the
    // one deadline of the connection's time-out level.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CallDeadlineMs());
    dcerpc::ScopedCallDeadline bounded(deadline);
    for (;;) {
        // Cleared for each attempt, so that a success after failures is not reported with the
        // earlier code.
        code = 0;
        try {
            // The token as it stands now: a re-registration on another
            // thread, or the one a reconnection copies in, reaches the next
            // attempt.
            if (hasToken) *static_cast<DWORD*>(args[0]) = GetToken();
            // The handle is fetched anew each time, so an attempt after a reconnection uses the
            // new binding. The reply is cut to 32 bits and its sign kept.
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
            // With maxAttempts 3, failures 1 and 2 may be tried again and the third ends the loop.
            // A maximum of 0 or 1 still allows the first attempt.
            if (result != kTryAgain || attempt >= maxAttempts) break;
            // Checked after the pause, since the waiting uses up the same deadline. The call then
            // ends as a failed call, whatever the last exception was.
            if (std::chrono::steady_clock::now() >= deadline) {
                result = long(RPC_S_CALL_FAILED);
                code = RPC_S_CALL_FAILED;
                break;
            }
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
    // 0xFFFFFFFF is never handed out: after 0xFFFFFFFE the counter goes to 0. The first number of
    // a process is 1.
    if (g_sequence == 0xFFFFFFFFu) g_sequence = 0;
    return g_sequence;
}

CString CClientRpcConnection::MakeClientId()
{
    CString systemId;
    GenerateAndFetchSystemUUID(systemId);
    CString id;
    // The thread id follows the system's UUID directly, so two threads of one machine that bind at
    // the same time have different client ids.
    id.Format("%s%lu", systemId.GetString(), static_cast<unsigned long>(::gettid()));
    return id;
}

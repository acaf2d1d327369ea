// The auto-upgrade connection: construction, the fourteen procedure
// wrappers over the interface's table, the session rules of Connect and
// Disconnect, the stop event and the registry settings.
#include "autoupgrade/au_connection.h"

#include <chrono>
#include <cstring>

#include "common/registry.h"
#include "rpc/service_call.h"

// Packs the arguments of the server procedures into arrays of pointers and hands them, with a
// procedure index, to CallServiceProcedure, whose result becomes the answer. BindToServer sets the
// address, protocol and endpoint and creates the binding; Connect then opens a session and
// Disconnect ends it, and these two change m_bConnected and the token together. StopCommunications
// and CheckForInterrupt share a flag under m_stopLock, so one thread can end another's wait.
IMPLEMENT_DYNAMIC(CAutoUpgradeRpcConnection, CClientRpcConnection)

namespace {

// Copies at most size - 1 characters and ends the field with a zero, cutting longer text silently.
// size must be at least 1, or size - 1 wraps around. A field of 15 takes "ncacn_ip_tcp" (12
// characters) whole and cuts anything past 14.
void CopyCut(char* field, size_t size, const char* text)
{
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

}  // namespace

// Address and endpoint are null here; BindToServer or the registry settings supply them later.
CAutoUpgradeRpcConnection::CAutoUpgradeRpcConnection(const char* uniqueClientName)
    : CClientRpcConnection(CLIENT_TYPE_AUTOUPGRADE, "ncacn_ip_tcp", nullptr, nullptr)
{
    Init(uniqueClientName);
}

CAutoUpgradeRpcConnection::CAutoUpgradeRpcConnection(CLIENT_TYPES type, const char* networkAddress,
                                                     const char* protocol, const char* endpoint,
                                                     const char* uniqueClientName)
    : CClientRpcConnection(type, protocol, networkAddress, endpoint)
{
    Init(uniqueClientName);
}

void CAutoUpgradeRpcConnection::Init(const char* uniqueClientName)
{
    // Only a null name leads to a generated UUID; an empty string is kept as the name.
    if (uniqueClientName) m_strUniqueClientName = uniqueClientName;
    else GenerateAndFetchSystemUUID(m_strUniqueClientName);
}

// Destroying an object with an open session calls the server, so it can take as long as that call
// does.
CAutoUpgradeRpcConnection::~CAutoUpgradeRpcConnection() { Disconnect(); }

long CAutoUpgradeRpcConnection::HelloProc()
{
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuHelloProc, nullptr);
}

// Opens a session, ending one that is still open first. On failure the object counts as
// unconnected, its token is 0, and *token receives that 0 as well.
long CAutoUpgradeRpcConnection::Connect(const char* clientName, const char* product, const char* application,
                                        unsigned long major, unsigned long minor, unsigned long* token)
{
    if (m_bConnected) Disconnect();
    // unsigned long may be 64 bits wide, while the call works on 32-bit values, so locals of fixed
    // width stand in for the parameters and the answer.
    uint32_t major32 = uint32_t(major), minor32 = uint32_t(minor), answered = 0;
    // The pointers carry no types, so their order and the width of what they point to must agree
    // with what the table expects for this procedure. The same holds for the other wrappers.
    void* args[] = {const_cast<char*>(clientName ? clientName : ""), const_cast<char*>(product ? product : ""),
                    const_cast<char*>(application ? application : ""), &major32, &minor32, &answered};
    // A session is opened with plain pauses: the stop event is for the
    // package work, not for the opening.
    long result = CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuConnect, args, kServiceCallPlainSleep);
    // Only a result of 0 counts as connected; an answered token is dropped with any other result.
    m_bConnected = result == 0;
    SetToken(m_bConnected ? DWORD(answered) : 0);
    if (token) *token = GetToken();
    return result;
}

long CAutoUpgradeRpcConnection::Connect(const char* clientName, const char* product, const char* application,
                                        unsigned short major, unsigned short minor)
{
    // This token is only a place for the other overload to write to; the session's token stays
    // available through GetToken.
    unsigned long token = 0;
    return Connect(clientName, product, application, (unsigned long)major, (unsigned long)minor, &token);
}

long CAutoUpgradeRpcConnection::OpenPackage()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuOpenPackage, args);
}

long CAutoUpgradeRpcConnection::NextPackageItem()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuNextPackageItem, args);
}

long CAutoUpgradeRpcConnection::GetItemData(const char* itemName, unsigned char* buffer, unsigned long size)
{
    DWORD token = 0;
    uint32_t size32 = uint32_t(size);
    // A null name goes out as an empty string, but buffer is handed on as it is. size must fit in
    // 32 bits.
    void* args[] = {&token, const_cast<char*>(itemName ? itemName : ""), buffer, &size32};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuGetItemData, args);
}

long CAutoUpgradeRpcConnection::RetrieveFileBlock()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuRetrieveFileBlock, args);
}

// Leaves the object unconnected with a token of 0 whatever the call answers. Without HTTP the
// server is called only for an open session, so a second Disconnect does nothing and answers 0,
// and a failing call's result reaches the caller.
long CAutoUpgradeRpcConnection::Disconnect()
{
    long result = 0;
    if (UseHttp()) {
        // Through the tunnel the session ends whatever the server answers
        // (a connection never bound has nobody to tell).
        if (!GetBindingHandle()) {
            m_bConnected = 0;
            SetToken(0);
            return 0;
        }
        DWORD token = 0;
        void* args[] = {&token};
        // The result is dropped on purpose, so the answer over HTTP is 0. m_bConnected is not
        // asked here: a bound connection tells the server even when no session is recorded.
        CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuDisconnect, args);
    } else if (m_bConnected) {
        DWORD token = 0;
        void* args[] = {&token};
        result = CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuDisconnect, args);
    }
    m_bConnected = 0;
    SetToken(0);
    return result;
}

long CAutoUpgradeRpcConnection::GetDate(_qdTIMESTAMP_STRUCT* time)
{
    DWORD token = 0;
    void* args[] = {&token, time};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuGetDate, args);
}

long CAutoUpgradeRpcConnection::GetSize(unsigned long* size)
{
    DWORD token = 0;
    uint32_t answered = 0;
    void* args[] = {&token, &answered};
    long result = CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuGetSize, args);
    // Written after a failed call too; it is then 0 unless the call filled in a value. The
    // transfer methods treat their count the same way.
    if (size) *size = answered;
    return result;
}

long CAutoUpgradeRpcConnection::TransferBuffer(unsigned char* buffer, unsigned long size, unsigned long* count)
{
    DWORD token = 0;
    uint32_t size32 = uint32_t(size), answered = 0;
    void* args[] = {&token, buffer, &size32, &answered};
    long result = CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuTransferBuffer, args);
    if (count) *count = answered;
    return result;
}

long CAutoUpgradeRpcConnection::RedirectSinkTo(const char* text)
{
    void* args[] = {const_cast<char*>(text ? text : "")};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuRedirectSinkTo, args);
}

long CAutoUpgradeRpcConnection::GetVersionBlockInfo(const char* itemName, unsigned char* buffer, unsigned long size)
{
    DWORD token = 0;
    uint32_t size32 = uint32_t(size);
    void* args[] = {&token, const_cast<char*>(itemName ? itemName : ""), buffer, &size32};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuGetVersionBlockInfo, args);
}

long CAutoUpgradeRpcConnection::OpenPackage2(_AutoUpgradePackageBlock* block)
{
    DWORD token = 0;
    // The caller's block itself is passed, not a copy, so it must stay valid until the call
    // returns.
    void* args[] = {&token, block};
    return CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuOpenPackage2, args);
}

long CAutoUpgradeRpcConnection::TransferBuffer2(const char* itemName, unsigned char* buffer, unsigned long size,
                                                unsigned long* count)
{
    DWORD token = 0;
    uint32_t size32 = uint32_t(size), answered = 0;
    void* args[] = {&token, const_cast<char*>(itemName ? itemName : ""), buffer, &size32, &answered};
    long result = CallServiceProcedure(*this, AutoUpgradeServiceTable, kAuTransferBuffer2, args);
    if (count) *count = answered;
    return result;
}

void CAutoUpgradeRpcConnection::StopCommunications()
{
    // CheckForInterrupt does not clear this flag: it stays set after a wait has consumed the stop
    // event.
    m_bStopRequested = true;
    {
        // Setting the flag under the lock keeps it from falling between a waiter's test and its
        // sleep, where the notification would be missed.
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_bStopSet = true;
    }
    m_stopSignal.notify_all();
}

// Waits up to ms milliseconds for the stop event and answers 1 if it came, else 0. A zero or
// negative ms only looks at the flag. An event set before the call is seen at once, and of several
// waiting threads only one gets it.
int CAutoUpgradeRpcConnection::CheckForInterrupt(int ms) const
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    bool set = m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return m_bStopSet; });
    // Auto-reset: the wait that saw the event consumes it.
    m_bStopSet = false;
    return set ? 1 : 0;
}

int CAutoUpgradeRpcConnection::LoadSonvaleClientRegistrySettings()
{
    CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
    CString address, protocol;
    // Both values are read before any setting changes, so -1 leaves the connection as it was.
    if (!key.GetValue("ServerRpcAddress", address) || !key.GetValue("RpcProtocol", protocol)) return -1;
    // The fields cut the address to 31 characters and the protocol to 14.
    char addressField[32], protocolField[15];
    CopyCut(addressField, sizeof addressField, address);
    CopyCut(protocolField, sizeof protocolField, protocol);
    SetNetworkAddress(addressField);
    SetProtocol(protocolField);
    SetEndpointByClientType(GetClientType());
    return 0;
}

// Assignment copies nothing: the target keeps its own state.
CRPCClient& CRPCClient::operator=(const CRPCClient&) { return *this; }

// Stores the settings, with null text as empty strings, and then creates the binding. The settings
// stay in place when the ping or the binding fails.
long CAutoUpgradeRpcConnection::BindToServer(const char* httpAddress, const char* address, const char* protocol,
                                             int verbose)
{
    SetVerbose(verbose);
    SetHttpAddress(httpAddress ? httpAddress : "");
    SetNetworkAddress(address ? address : "");
    SetProtocol(protocol ? protocol : "");
    SetEndpointByClientType(CLIENT_TYPE_AUTOUPGRADE);
    SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    // Only this exact protocol name is pinged first; an unanswered ping gives 1722 and no binding
    // is attempted. Other protocols, or a null one, go straight to CreateBinding.
    if (protocol && std::strcmp(protocol, "ncacn_ip_tcp") == 0 && !PingTest()) return 1722;
    return CreateBinding();
}

void CAutoUpgradeRpcConnection::GetBoundInterfaceVersion(unsigned short* major, unsigned short* minor)
{
    CString uuid, name;
    // Starting from 0 gives the caller version 0.0 when the query fills nothing in. The UUID and
    // the name are fetched only because the query demands them, and either output pointer may be
    // null.
    unsigned short a = 0, b = 0;
    GetInterfaceInformation(0, a, b, uuid, name);
    if (major) *major = a;
    if (minor) *minor = b;
}

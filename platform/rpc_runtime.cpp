// Binding handles, the management calls and the generic stub call.
#include "platform/rpc_runtime.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/codepage.h"
#include "platform/dcerpc_client.h"
#include "platform/ntlm_credentials.h"
#include "platform/rpc_mgmt.h"
#include "platform/seh.h"

namespace {

// Implements RPC binding handles on top of dcerpc::ClientEndpoint: the opaque handle is a heap
// Binding that shares ownership of one endpoint. A handle is made from a string binding,
// optionally given time-outs and credentials, used for calls and then freed. Stub calls marshal
// their arguments, send them through the endpoint and unmarshal the reply, and the management
// queries take the same path through kMgmtInterface. Failures come back as status codes, except
// from NdrClientCall, which raises them.
struct Binding {
    std::shared_ptr<dcerpc::ClientEndpoint> endpoint;
};

Binding* Handle(RPC_BINDING_HANDLE h) { return static_cast<Binding*>(h); }

}  // namespace

// The handle is cleared first and set only on success, so after a failed parse or endpoint
// creation the caller holds null. A null string is parsed as an empty one.
RPC_STATUS RpcBindingFromStringBindingA(const unsigned char* stringBinding, RPC_BINDING_HANDLE* binding)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    *binding = nullptr;
    StringBindingParts parts;
    uint32_t status = ParseStringBinding(stringBinding ? reinterpret_cast<const char*>(stringBinding) : "", &parts);
    if (status) return RPC_STATUS(status);
    auto b = std::make_unique<Binding>();
    status = dcerpc::ClientEndpoint::Create(parts, &b->endpoint);
    if (status) return RPC_STATUS(status);
    *binding = b.release();
    return RPC_S_OK;
}

// Nulls the caller's variable after the delete, so a second free through it returns
// RPC_S_INVALID_BINDING instead of deleting again.
RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* binding)
{
    if (!binding || !*binding) return RPC_S_INVALID_BINDING;
    delete Handle(*binding);
    *binding = nullptr;
    return RPC_S_OK;
}

RPC_STATUS RpcBindingSetTransport(RPC_BINDING_HANDLE binding, int connectTimeoutMs, uint16_t maxFragment)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    // A time-out of zero or less, or a fragment size of 0, leaves that setting as it was.
    if (connectTimeoutMs > 0) Handle(binding)->endpoint->SetConnectTimeoutMs(connectTimeoutMs);
    if (maxFragment) Handle(binding)->endpoint->SetMaxFragment(maxFragment);
    return RPC_S_OK;
}

RPC_STATUS RpcMgmtInqComTimeout(RPC_BINDING_HANDLE binding, unsigned* timeout)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    if (timeout) *timeout = Handle(binding)->endpoint->comTimeout;
    return RPC_S_OK;
}

RPC_STATUS RpcMgmtSetComTimeout(RPC_BINDING_HANDLE binding, unsigned timeout)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    // This check also bounds the index into the eleven-entry table below. Time-out 5, for example,
    // gives a connect deadline of 10000 ms.
    if (timeout > 10) return RPC_S_INVALID_TIMEOUT;
    Handle(binding)->endpoint->comTimeout = timeout;
    // 0 is the shortest wait, 10 waits without end; 5 is the default.  The
    // deadline of a connect follows it.
    static const int kConnectMs[11] = {1000, 2000, 3000, 5000, 8000, 10000, 15000, 20000, 30000, 60000, 600000};
    Handle(binding)->endpoint->SetConnectTimeoutMs(kConnectMs[timeout]);
    return RPC_S_OK;
}

RPC_STATUS RpcBindingSetAuthInfoA(RPC_BINDING_HANDLE binding, const unsigned char*, uint32_t level,
                                  uint32_t service, void* identity, uint32_t)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    if (level == RPC_C_AUTHN_LEVEL_NONE || service == RPC_C_AUTHN_NONE) {
        Handle(binding)->endpoint->SetAuthentication(nullptr);
        return RPC_S_OK;
    }
    if (service != RPC_C_AUTHN_WINNT) return RPC_S_UNKNOWN_AUTHN_SERVICE;
    if (level != RPC_C_AUTHN_LEVEL_PKT_PRIVACY && level != RPC_C_AUTHN_LEVEL_DEFAULT) return RPC_S_UNKNOWN_AUTHN_LEVEL;
    // A caller's identity is converted from code page 1252 to UTF-8. Without one, the process
    // identity is loaded, and the binding keeps its earlier authentication if that fails.
    auto credentials = std::make_shared<ntlm::Credentials>();
    if (identity) {
        const auto* id = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(identity);
        // Only the ANSI form is accepted and the user name is required. Domain and password may be
        // null and then become empty strings.
        if (id->Flags != SEC_WINNT_AUTH_IDENTITY_ANSI || !id->User || !id->UserLength)
            return RPC_S_INVALID_AUTH_IDENTITY;
        auto text = [](const unsigned char* p, uint32_t n) {
            return p ? Utf8From1252(std::string_view(reinterpret_cast<const char*>(p), n)) : std::string();
        };
        std::string password = text(id->Password, id->PasswordLength);
        *credentials = ntlm::MakeCredentials(text(id->User, id->UserLength), text(id->Domain, id->DomainLength),
                                             &password);
    } else if (ntlm::LoadProcessIdentity(credentials.get()) != 0) {
        return RPC_S_INVALID_AUTH_IDENTITY;
    }
    Handle(binding)->endpoint->SetAuthentication(std::move(credentials));
    return RPC_S_OK;
}

uint32_t RpcRawCall(RPC_BINDING_HANDLE binding, const dcerpc::SyntaxId& iface, uint16_t opnum,
                    const std::vector<uint8_t>& request, std::vector<uint8_t>* response)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    return Handle(binding)->endpoint->Call(iface, opnum, request, response);
}

uint32_t NdrClientCallStatus(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum, void** args,
                             uint32_t* returnValue)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    // The opnum passed in is an index into the procedure table; the number that goes to the server
    // is proc.opnum. An entry without a name is a gap and is refused like an index past the end.
    if (opnum >= iface.procedureCount || !iface.procedures[opnum].name) return RPC_S_PROCNUM_OUT_OF_RANGE;
    const NdrProcedure& proc = iface.procedures[opnum];
    std::vector<uint8_t> request, response;
    uint32_t status = NdrMarshalRequest(proc, args, &request);
    if (status) return status;
    status = Handle(binding)->endpoint->Call(iface.syntax, proc.opnum, request, &response);
    if (status) return status;
    return NdrUnmarshalResponse(proc, args, response.data(), response.size(), returnValue);
}

uint32_t NdrClientCall(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum, void** args)
{
    uint32_t result = 0;
    uint32_t status = NdrClientCallStatus(binding, iface, opnum, args, &result);
    // The return value carries the remote procedure's own result, so a failure of the call itself
    // has to leave as an exception.
    if (status) RpcRaiseException(status);
    return result;
}

RPC_STATUS RpcMgmtInqIfIds(RPC_BINDING_HANDLE binding, RPC_IF_ID_VECTOR** vector)
{
    if (!vector) return RPC_S_INVALID_BINDING;
    *vector = nullptr;
    std::vector<uint8_t> records;
    uint32_t serverStatus = 0;
    void* args[] = {&records, &serverStatus};
    uint32_t status = NdrClientCallStatus(binding, kMgmtInterface, kMgmtInqIfIds, args, nullptr);
    if (status) return RPC_STATUS(status);
    // Two statuses must be zero: the one returned by the call, and the server's own, which arrives
    // through args.
    if (serverStatus) return RPC_STATUS(serverStatus);
    // The division drops a trailing partial record, so the loop below reads whole records only.
    size_t count = records.size() / sizeof(RPC_IF_ID);
    // One block: the vector, then the entries it points to.
    size_t head = sizeof(RPC_IF_ID_VECTOR) + (count ? count - 1 : 0) * sizeof(RPC_IF_ID*);
    // Rounds up to a multiple of 8 so that the entries after the pointer array start aligned: 20
    // would become 24, and 32 stays 32.
    head = (head + 7) & ~size_t(7);
    auto* block = static_cast<uint8_t*>(std::calloc(1, head + count * sizeof(RPC_IF_ID)));
    if (!block) return RPC_S_OUT_OF_RESOURCES;
    auto* v = reinterpret_cast<RPC_IF_ID_VECTOR*>(block);
    v->Count = uint32_t(count);
    auto* entries = reinterpret_cast<RPC_IF_ID*>(block + head);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + i * sizeof(RPC_IF_ID);
        entries[i].Uuid = UuidFromWire(r);
        // The version bytes are little-endian, low byte first: 02 01 gives 0x0102.
        entries[i].VersMajor = uint16_t(r[16] | r[17] << 8);
        entries[i].VersMinor = uint16_t(r[18] | r[19] << 8);
        v->IfId[i] = &entries[i];
    }
    *vector = v;
    return RPC_S_OK;
}

RPC_STATUS RpcIfIdVectorFree(RPC_IF_ID_VECTOR** vector)
{
    if (vector) {
        // One free releases the entries too, because RpcMgmtInqIfIds puts them in the same block
        // as the vector. Freeing a null vector does nothing.
        std::free(*vector);
        *vector = nullptr;
    }
    return RPC_S_OK;
}

RPC_STATUS RpcMgmtIsServerListening(RPC_BINDING_HANDLE binding)
{
    uint32_t serverStatus = 0, listening = 0;
    void* args[] = {&serverStatus};
    uint32_t status = NdrClientCallStatus(binding, kMgmtInterface, kMgmtIsServerListening, args, &listening);
    if (status) return RPC_STATUS(status);
    if (serverStatus) return RPC_STATUS(serverStatus);
    // listening is the procedure's return value and serverStatus an out parameter, so "not
    // listening" is reported only when the query itself worked.
    return listening ? RPC_S_OK : RPC_S_NOT_LISTENING;
}

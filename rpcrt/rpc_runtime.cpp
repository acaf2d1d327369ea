// Binding handles, the management calls and the generic stub call.
#include "rpcrt/rpc_runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/codepage.h"
#include "rpcrt/dcerpc_client.h"
#include "rpcrt/ntlm_credentials.h"
#include "rpcrt/rpc_mgmt.h"
#include "platform/seh.h"

namespace {

// A binding handle is a number that names an endpoint in the table below,
// never a pointer: a call looks its endpoint up and holds it until it
// returns, so that freeing the handle on one thread while calls run on it
// on others ends nothing under them.  Numbers are never used twice, so a
// call that starts after its handle was freed is told so (1727) instead of
// reaching whatever took its place.
constexpr uintptr_t kHandleBase = uintptr_t(1) << 40;
constexpr uintptr_t kHandleStep = 16;

std::mutex g_bindingsMutex;
std::unordered_map<uintptr_t, std::shared_ptr<dcerpc::ClientEndpoint>> g_bindings;
uintptr_t g_nextHandle = kHandleBase;

// 0 with the handle's endpoint, RPC_S_CALL_FAILED_DNE for a handle that was
// freed, RPC_S_INVALID_BINDING for anything else.
uint32_t Acquire(RPC_BINDING_HANDLE h, std::shared_ptr<dcerpc::ClientEndpoint>* out)
{
    const uintptr_t id = reinterpret_cast<uintptr_t>(h);
    std::lock_guard<std::mutex> lock(g_bindingsMutex);
    auto it = g_bindings.find(id);
    if (it != g_bindings.end()) {
        *out = it->second;
        return 0;
    }
    bool freed = id >= kHandleBase && id < g_nextHandle && (id - kHandleBase) % kHandleStep == 0;
    return freed ? RPC_S_CALL_FAILED_DNE : RPC_S_INVALID_BINDING;
}

}  // namespace

RPC_STATUS RpcBindingFromStringBindingA(const unsigned char* stringBinding, RPC_BINDING_HANDLE* binding)
{
    if (!binding) return RPC_S_INVALID_BINDING;
    *binding = nullptr;
    StringBindingParts parts;
    uint32_t status = ParseStringBinding(stringBinding ? reinterpret_cast<const char*>(stringBinding) : "", &parts);
    if (status) return RPC_STATUS(status);
    std::shared_ptr<dcerpc::ClientEndpoint> endpoint;
    status = dcerpc::ClientEndpoint::Create(parts, &endpoint);
    if (status) return RPC_STATUS(status);
    std::lock_guard<std::mutex> lock(g_bindingsMutex);
    uintptr_t id = g_nextHandle;
    g_nextHandle += kHandleStep;
    g_bindings.emplace(id, std::move(endpoint));
    *binding = reinterpret_cast<RPC_BINDING_HANDLE>(id);
    return RPC_S_OK;
}

RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* binding)
{
    if (!binding || !*binding) return RPC_S_INVALID_BINDING;
    std::shared_ptr<dcerpc::ClientEndpoint> endpoint;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(g_bindingsMutex);
        auto it = g_bindings.find(reinterpret_cast<uintptr_t>(*binding));
        if (it == g_bindings.end()) return RPC_S_INVALID_BINDING;
        endpoint = std::move(it->second);
        g_bindings.erase(it);
    }
    *binding = nullptr;
    return RPC_S_OK;
}

RPC_STATUS RpcBindingSetTransport(RPC_BINDING_HANDLE binding, int connectTimeoutMs, uint16_t maxFragment)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return RPC_STATUS(status);
    if (connectTimeoutMs > 0) e->SetConnectTimeoutMs(connectTimeoutMs);
    if (maxFragment) e->SetMaxFragment(maxFragment);
    return RPC_S_OK;
}

RPC_STATUS RpcMgmtInqComTimeout(RPC_BINDING_HANDLE binding, unsigned* timeout)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return RPC_STATUS(status);
    if (timeout) *timeout = e->comTimeout();
    return RPC_S_OK;
}

RPC_STATUS RpcMgmtSetComTimeout(RPC_BINDING_HANDLE binding, unsigned timeout)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return RPC_STATUS(status);
    if (timeout > 10) return RPC_S_INVALID_TIMEOUT;
    e->SetComTimeout(timeout);
    return RPC_S_OK;
}

RPC_STATUS RpcBindingSetAuthInfoA(RPC_BINDING_HANDLE binding, const unsigned char*, uint32_t level,
                                  uint32_t service, void* identity, uint32_t)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return RPC_STATUS(status);
    if (level == RPC_C_AUTHN_LEVEL_NONE || service == RPC_C_AUTHN_NONE) {
        e->SetAuthentication(nullptr);
        return RPC_S_OK;
    }
    if (service != RPC_C_AUTHN_WINNT) return RPC_S_UNKNOWN_AUTHN_SERVICE;
    if (level != RPC_C_AUTHN_LEVEL_PKT_PRIVACY && level != RPC_C_AUTHN_LEVEL_DEFAULT) return RPC_S_UNKNOWN_AUTHN_LEVEL;
    auto credentials = std::make_shared<ntlm::Credentials>();
    if (identity) {
        const auto* id = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(identity);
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
    e->SetAuthentication(std::move(credentials));
    return RPC_S_OK;
}

uint32_t RpcRawCall(RPC_BINDING_HANDLE binding, const dcerpc::SyntaxId& iface, uint16_t opnum,
                    const std::vector<uint8_t>& request, std::vector<uint8_t>* response)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return status;
    return e->Call(iface, opnum, request, response);
}

uint32_t NdrClientCallStatus(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum, void** args,
                             uint32_t* returnValue)
{
    std::shared_ptr<dcerpc::ClientEndpoint> e;
    if (uint32_t status = Acquire(binding, &e)) return status;
    if (opnum >= iface.procedureCount || !iface.procedures[opnum].name) return RPC_S_PROCNUM_OUT_OF_RANGE;
    const NdrProcedure& proc = iface.procedures[opnum];
    // The calling thread's buffers serve call after call: no allocation and
    // no clearing of a block-sized answer each time.  A thread keeps at most
    // kKeptBytes of them between calls.
    constexpr size_t kKeptBytes = 1u << 20;
    constexpr size_t kSmallRequestBytes = 4096;
    thread_local std::vector<uint8_t> request, response;
    // Room enough that a small call (a logon with its password) is written
    // without moving: a move would leave a copy behind in freed memory.
    if (request.capacity() < kSmallRequestBytes) request.reserve(kSmallRequestBytes);
    uint32_t status = NdrMarshalRequest(proc, args, &request);
    size_t length = 0;
    // A large out array (an audio block, a row block) lands in the caller's
    // buffer as it arrives, without a copy through the response.
    NdrDirectOut direct;
    const bool placed = status == 0 && NdrPlanDirectOut(proc, args, &direct) && direct.capacity >= 4096;
    if (status == 0) status = e->Call(iface.syntax, proc.opnum, request, &response, &length, placed ? &direct : nullptr);
    if (status == 0)
        status = placed ? NdrUnmarshalResponsePlaced(proc, args, response.data(), length, returnValue, direct)
                        : NdrUnmarshalResponse(proc, args, response.data(), length, returnValue);
    // A failed call gives the caller no part of its answer: bytes that went
    // straight into the caller's array before the failure are wiped.
    if (status != 0 && placed && direct.touched) std::memset(direct.dst, 0, direct.capacity);
    // The request and the answer may carry a secret (a password, the
    // rights record): none of either stays behind the call.
    explicit_bzero(request.data(), request.size());
    if (const size_t answered = std::min(length, response.size())) explicit_bzero(response.data(), answered);
    if (request.capacity() > kKeptBytes) std::vector<uint8_t>().swap(request);
    if (response.capacity() > kKeptBytes) std::vector<uint8_t>().swap(response);
    return status;
}

uint32_t NdrClientCall(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum, void** args)
{
    uint32_t result = 0;
    uint32_t status = NdrClientCallStatus(binding, iface, opnum, args, &result);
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
    if (serverStatus) return RPC_STATUS(serverStatus);
    size_t count = records.size() / sizeof(RPC_IF_ID);
    // One block: the vector, then the entries it points to.
    size_t head = sizeof(RPC_IF_ID_VECTOR) + (count ? count - 1 : 0) * sizeof(RPC_IF_ID*);
    head = (head + 7) & ~size_t(7);
    auto* block = static_cast<uint8_t*>(std::calloc(1, head + count * sizeof(RPC_IF_ID)));
    if (!block) return RPC_S_OUT_OF_RESOURCES;
    auto* v = reinterpret_cast<RPC_IF_ID_VECTOR*>(block);
    v->Count = uint32_t(count);
    auto* entries = reinterpret_cast<RPC_IF_ID*>(block + head);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + i * sizeof(RPC_IF_ID);
        entries[i].Uuid = UuidFromWire(r);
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
    return listening ? RPC_S_OK : RPC_S_NOT_LISTENING;
}

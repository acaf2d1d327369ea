// The server connection's call pattern: the tunnel or the stub in the retry
// loop, plus the procedure methods and the two registry loaders.
#include "rpc/server_rpc_connection.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "common/registry.h"
#include "rpcrt/rpc_runtime.h"

// Carries a procedure number and an array of argument addresses to the main server, either through
// the HTTP tunnel or through the procedure's stub. CallMainProcedure chooses the route; for the
// tunnel, the row's descriptors are turned into triples of direction, pointer and size, and a
// table of generated functions spreads these into a variadic call. The arrays hold addresses of
// the caller's variables, which must stay alive until the call returns. The registry loaders set
// the address and protocol on the base connection and so belong before the first call that depends
// on them.
IMPLEMENT_DYNAMIC(CServerRpcConnection, CClientRpcConnection)

namespace {

// Returned on the tunnel route when the procedure has no row, no tunnel name or too many triples;
// nothing is sent then.
constexpr long kUnsupportedOperation = -415;

// One triple of a tunnel call as the tunnel's variadic entry reads it.
struct TunnelTriple {
    // Plain int, because a variadic callee reads its arguments by the exact type it expects.
    int direction;
    void* pointer;
    int size;
};

// Bounds both the local array in CallThroughTunnel and the caller table, so the two grow together.
constexpr size_t kMaxTunnelTriples = 32;

// Argument k of the expanded triple list: direction, pointer, size, ...
template <size_t K>
auto TripleComponent(const TunnelTriple* t)
{
    // The branches return different types, which only works because if constexpr discards the
    // others. K = 7 gives 7 / 3 = 2 and 7 % 3 = 1: the pointer of the third triple.
    if constexpr (K % 3 == 0) return t[K / 3].direction;
    else if constexpr (K % 3 == 1) return t[K / 3].pointer;
    else return t[K / 3].size;
}

template <size_t N>
long ExpandTunnelCall(CClientRpcConnection* c, const char* name, const TunnelTriple* t)
{
    // For N = 2, K runs from 0 to 5 and the call receives direction, pointer, size, direction,
    // pointer, size after the count 2. For N = 0 the triples are not read at all.
    return [&]<size_t... K>(std::index_sequence<K...>) {
        return c->DoHttpRpc(name, CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, int(N), TripleComponent<K>(t)...);
    }(std::make_index_sequence<3 * N>{});
}

using TunnelCaller = long (*)(CClientRpcConnection*, const char*, const TunnelTriple*);
// The number of variadic arguments must be known at compile time, but a row's count is known only
// at run time. Entry n therefore calls with n triples; the + 1 makes room for entry 0, giving 33
// entries for 0 to 32.
constexpr auto kTunnelCallers = []<size_t... N>(std::index_sequence<N...>) {
    return std::array<TunnelCaller, sizeof...(N)>{&ExpandTunnelCall<N>...};
}(std::make_index_sequence<kMaxTunnelTriples + 1>{});

}  // namespace

CServerRpcConnection::CServerRpcConnection() : CClientRpcConnection(CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr)
{
}

CServerRpcConnection::~CServerRpcConnection() = default;

// The tunnel cannot work without a row, while the stub route needs it only to learn whether
// args[0] is a token slot; a procedure without a row still goes out there, as one without a token.
long CServerRpcConnection::CallMainProcedure(uint16_t opnum, void** args, bool plainSleep)
{
    const ZavMainProcedure* row = FindMainProcedure(opnum);
    if (UseHttp()) return row ? CallThroughTunnel(*row, args) : kUnsupportedOperation;
    return CallStubWithRetry(ServerMainRpcInterface, opnum, args, row && row->hasToken, plainSleep);
}

long CServerRpcConnection::CallThroughTunnel(const ZavMainProcedure& row, void** args)
{
    if (!row.tunnelName || row.tunnelCount > kMaxTunnelTriples) return kUnsupportedOperation;
    TunnelTriple triples[kMaxTunnelTriples];
    for (uint8_t i = 0; i < row.tunnelCount; ++i) {
        const ZavTunnelDescriptor& d = row.tunnel[i];
        void* p = args[d.param];
        // The tunnel reads and writes through every pointer it is given.
        if (!p) return long(RPC_X_NULL_REF_POINTER);
        int size = d.bytes;
        // The length leaves out the terminator: "abc" gives 3. The text must already be
        // terminated, even where the server will write to it.
        if (size == kTunnelTextLength) size = int(std::strlen(static_cast<const char*>(p)));
        if (d.countParam >= 0) {
            // An array: the element size times the caller's count, never
            // more than the tunnel can carry.
            const NdrProcedure& proc = ServerMainRpcInterface.procedures[row.opnum];
            if (d.countParam >= proc.paramCount || !args[d.countParam]) return long(RPC_X_NULL_REF_POINTER);
            uint64_t count = 0;
            // Copies only the scalar's own bytes into a zeroed 64-bit value, which relies on a
            // little-endian host. A count of 3 with 40-byte elements gives 120. A LONG of -1 is
            // read as 4294967295, so with elements of one byte or more it exceeds INT32_MAX and is
            // refused below.
            std::memcpy(&count, args[d.countParam], NdrScalarSize(proc.params[d.countParam].kind));
            uint64_t bytes = count * uint64_t(d.bytes > 0 ? d.bytes : 0);
            if (bytes > uint64_t(INT32_MAX)) return long(RPC_X_BAD_STUB_DATA);
            size = int(bytes);
        }
        triples[i] = {d.direction, p, size};
    }
    return kTunnelCallers[row.tunnelCount](this, row.tunnelName, triples);
}

long CServerRpcConnection::RegisterClient(const char* detail, const char* registration, const char* computer, const char* login, short clientType,
                                          short instance, DWORD* token)
{
    if (!token) {
        // Nowhere to receive the token: the connection stays unregistered.
        SetToken(0);
        return long(RPC_X_NULL_REF_POINTER);
    }
    // Here the first slot is a text and the token comes last, as an answer, unlike calls that send
    // their token in slot 0. The closing true below asks for the plain sleep between attempts.
    void* args[] = {const_cast<char*>(detail), const_cast<char*>(registration), const_cast<char*>(computer), const_cast<char*>(login),
                    &clientType, &instance, token};
    long result = CallMainProcedure(kOpRegisterClient, args, true);
    SetToken(*token);
    return result;
}

// Passes no argument array, so its row must name neither a token nor any triple; either would be
// looked up through the null pointer.
long CServerRpcConnection::ExecuteBareRPCCall() { return CallMainProcedure(kOpExecuteBareRPCCall, nullptr); }

long CServerRpcConnection::GetUserCountBySiteUniqueIdandClientType(LONG site, LONG clientType, LONG* count)
{
    // The count is the server's answer whatever the result: received in place.
    DWORD token = 0;
    // Slot 0 is the token slot, so the method's own parameters start at index 1.
    void* args[] = {&token, &site, &clientType, count};
    return CallMainProcedure(kOpGetUserCountBySiteUniqueIdandClientType, args);
}

int CServerRpcConnection::LoadServiceRegistrySettings(const char* keyPath)
{
    CRegistry key(keyPath, HKEY_LOCAL_MACHINE, 1, 0);
    CString address, protocol;
    // Both values are read before either is applied, so a missing protocol does not leave the
    // connection with a new address and its old protocol.
    if (!key.GetValue("ZAVServerAddress", address)) return 0;
    if (!key.GetValue("ZAVServerProtocol", protocol)) return 0;
    SetNetworkAddress(address);
    SetProtocol(protocol);
    return 1;
}

int CServerRpcConnection::LoadVRRegistrySettings()
{
    return LoadServiceRegistrySettings("SOFTWARE\\Orvanta\\Sonvale\\VR");
}

int CServerRpcConnection::LoadDJTRegistrySettings()
{
    return LoadServiceRegistrySettings("SOFTWARE\\Orvanta\\Sonvale\\DJT");
}

// A failed allocation returns null instead of throwing an exception into the C run time that calls
// this hook.
extern "C" void* MIDL_user_allocate(size_t size) { return new (std::nothrow) unsigned char[size]; }

// Must stay paired with the array form of new above; a null block is accepted and does nothing.
extern "C" void MIDL_user_free(void* block) { delete[] static_cast<unsigned char*>(block); }

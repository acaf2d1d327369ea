// The remote database channel's client: the choice of path per call, the
// retry loop of the RPC paths, the borrowed binding and the checks of the
// counts that the server sends back against the caller's buffers.
#include "rpc/remote_db_connection.h"

#include <cstring>
#include <vector>

#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel_exchange.h"
#include "rpc/remote_db_procedures.h"
#include "rpc/server_main_procedures.h"
#include "rpc/tunnel_params.h"

// Statement operations become remote calls here by way of one argument array. A public method
// checks its pointers and sizes, lays the addresses of its arguments out in the parameter order of
// the procedure's row, and hands the array to Call, which picks the path from the connection's
// state at that moment. Answers come back through the same addresses, into the caller's variables
// or into locals that are checked first. The server's handle ties the calls together: the same
// DWORD has to be passed from one operation to the next, since a call may replace its value.
IMPLEMENT_DYNAMIC(CRemoteDBConnection, CClientRpcConnection)

namespace {

// Answered by the text operations before they look at their arguments, so even a null handle gets
// this status where they are refused.
constexpr long kNotOffered = -334;
constexpr long kNotConnected = -9;
constexpr long kUnsupportedOperation = -415;
constexpr int kMainSelector = CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER;
constexpr int kRemoteDbSelector = CClientRpcConnection::CLIENT_TYPE_REMOTE_DB;

// A stand-in for an empty array: the stubs and the tunnel read through
// every pointer they are given, whatever the count.
unsigned int g_emptyArray[1] = {0};
const unsigned int* OrEmpty(const unsigned int* a) { return a ? a : g_emptyArray; }

// Reads a count of whatever width its row gives it. The zeroed 64-bit local keeps the bytes that a
// narrower count does not fill at zero: on a little-endian machine a 2-byte 5 reads as 5.
uint32_t CountValue(const NdrParam& p, const void* arg)
{
    uint64_t v = 0;
    std::memcpy(&v, arg, NdrScalarSize(p.kind));
    return uint32_t(v);
}

// The tunnel call of a main-interface row: its descriptors in order, texts
// measured now, arrays sized by their count parameter.
long CallThroughTunnel(CClientRpcConnection& c, const ZavMainProcedure& row, void** args)
{
    // A row may lack a tunnel form. This is found before anything is sent, and there is no falling
    // back to RPC.
    if (!row.tunnelName) return kUnsupportedOperation;
    const NdrProcedure& proc = ServerMainRpcInterface.procedures[row.opnum];
    std::vector<HttpTunnelParam> params;
    params.reserve(row.tunnelCount);
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        // The argument array carries no length of its own, so the row's parameter count is the
        // only bound on an index into it.
        if (d.param >= proc.paramCount) return long(RPC_X_BAD_STUB_DATA);
        void* p = args[d.param];
        if (!p) return long(RPC_X_NULL_REF_POINTER);
        int size = d.bytes;
        if (size == kTunnelTextLength) size = int(std::strlen(static_cast<const char*>(p)));
        if (d.countParam >= 0) {
            if (d.countParam >= proc.paramCount || !args[d.countParam]) return long(RPC_X_NULL_REF_POINTER);
            // The product is formed in 64 bits so that it cannot wrap: 3 elements of 4 bytes give
            // 12, while 0x40000000 elements of 4 bytes give 4294967296, which 32 bits would turn
            // into 0. Anything above INT32_MAX is refused because the tunnel's size is an int.
            uint64_t bytes = uint64_t(CountValue(proc.params[d.countParam], args[d.countParam])) * uint64_t(d.bytes);
            if (bytes > uint64_t(INT32_MAX)) return long(RPC_X_BAD_STUB_DATA);
            size = int(bytes);
        }
        // The entry holds the caller's pointer and not a copy, so the arguments must stay alive
        // until the exchange returns.
        params.push_back({int(d.direction), p, size});
    }
    // The channel's own procedures travel under its selector; the main
    // interface's ("_CS_") under the main one.
    int selector = std::strncmp(row.tunnelName, "_CSDB_", 6) == 0 ? kRemoteDbSelector : kMainSelector;
    return CHttpTunnelExchange::Call(c, row.tunnelName, selector, params);
}

// What a copy of no connection copies: an unbound connection.
const CClientRpcConnection* OrUnbound(const CClientRpcConnection* source)
{
    // Built on first use and shared by later copies, which only read it; being static, it outlives
    // the base constructor that copies from it.
    static const CClientRpcConnection unbound;
    return source ? source : &unbound;
}

}  // namespace

CRemoteDBConnection::CRemoteDBConnection() = default;

CRemoteDBConnection::CRemoteDBConnection(const char* detail, const char* registration, const char* computer,
                                         const char* login, short clientType, short instance)
    : CClientRpcConnection(CLIENT_TYPE_REMOTE_DB, nullptr, nullptr, nullptr)
{
    // The status is dropped here, since a constructor cannot return it. A caller who needs it has
    // to call RegisterClient on a default-constructed object instead.
    RegisterClient(detail, registration, computer, login, clientType, instance);
}

CRemoteDBConnection::CRemoteDBConnection(const CClientRpcConnection* source)
    : CClientRpcConnection(OrUnbound(source)), m_bBorrowed(1)
{
}

CRemoteDBConnection& CRemoteDBConnection::operator=(const CRemoteDBConnection& other)
{
    if (this == &other) return *this;
    CClientRpcConnection::operator=(other);
    // The flag goes along with the base state: it decides whether RegisterClient does anything and
    // whether Call checks for a vanished owner.
    m_bBorrowed = other.m_bBorrowed;
    return *this;
}

// The source's binding is never released here: a copy shares the slot of
// its source without owning it, and the base destructor leaves such a slot
// alone.
CRemoteDBConnection::~CRemoteDBConnection() = default;

bool CRemoteDBConnection::RefusesTextOperations() const
{
    return UseHttp() || GetClientType() == CLIENT_TYPE_MEDIA;
}

long CRemoteDBConnection::Call(uint16_t mainOpnum, int mediaOpnum, void** args, bool plainSleep)
{
    // A channel whose source connection is gone has no binding on either path.
    if (m_bBorrowed && IsBindingOwnerGone()) return kNotConnected;
    // The main row is looked up even for a call that ends on the remote database interface, so
    // each operation needs a main procedure number, whichever path it takes.
    const ZavMainProcedure* row = FindMainProcedure(mainOpnum);
    if (!row) return long(RPC_S_PROCNUM_OUT_OF_RANGE);
    // The tunnel is tested before the client type, so a type 14 connection that uses HTTP also
    // goes by the main row's tunnel form.
    if (UseHttp()) return CallThroughTunnel(*this, *row, args);
    // A negative number means that the operation has no counterpart used on the remote database
    // interface; such a call goes to the main interface even on type 14. One argument array serves
    // both interfaces because remote_db_procedures.cpp holds the paired rows equal at compile
    // time.
    if (mediaOpnum >= 0 && GetClientType() == CLIENT_TYPE_MEDIA)
        return CallStubWithRetry(RemoteDBRpcInterface, uint16_t(mediaOpnum), args, true, plainSleep);
    return CallStubWithRetry(ServerMainRpcInterface, mainOpnum, args, row->hasToken, plainSleep);
}

long CRemoteDBConnection::RegisterClient(const char* detail, const char* registration, const char* computer,
                                         const char* login, short clientType, short instance)
{
    // A borrowed channel works under its source's registration, so its token is left untouched and
    // the arguments are not even checked.
    if (m_bBorrowed) return 0;
    DWORD token = 0;
    void* args[] = {const_cast<char*>(detail), const_cast<char*>(registration), const_cast<char*>(computer),
                    const_cast<char*>(login), &clientType, &instance, &token};
    for (const char* text : {detail, registration, computer, login})
        if (!text) {
            // A refused registration also drops an earlier token, just as a failed call does.
            SetToken(0);
            return long(RPC_X_NULL_REF_POINTER);
        }
    long result = Call(kOpRegisterClient, -1, args, true);
    // Stored before the status is looked at. The local starts at 0, so a call that fails without
    // delivering a token clears the old one.
    SetToken(token);
    return result;
}

long CRemoteDBConnection::DoSERB(DWORD* h, const char* text, DWORD count, const unsigned int* columns,
                                 const unsigned int* types, const unsigned int* lengths, LONG* out1, LONG* out2,
                                 LONG* out3, LONG* out4)
{
    if (!h || !text || !out1 || !out2 || !out3 || !out4) return long(RPC_X_NULL_REF_POINTER);
    // Null arrays are accepted only with a count of 0; OrEmpty then puts a readable address in
    // their place.
    if (count && (!columns || !types || !lengths)) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token,
                    h,
                    const_cast<char*>(text),
                    &count,
                    const_cast<unsigned int*>(OrEmpty(columns)),
                    const_cast<unsigned int*>(OrEmpty(types)),
                    const_cast<unsigned int*>(OrEmpty(lengths)),
                    out1,
                    out2,
                    out3,
                    out4};
    return Call(kOpDoSERB, kDbOpDoSERB, args);
}

// Serves the operations whose parameters are just the token and the handle. Slot 0 is the token's
// place and the handle's address follows it, so the server's new handle lands directly in the
// caller's variable.
long CRemoteDBConnection::CallOnHandle(DWORD* h, uint16_t mainOpnum, int mediaOpnum)
{
    if (!h) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, h};
    return Call(mainOpnum, mediaOpnum, args);
}

long CRemoteDBConnection::Exec(DWORD* h) { return CallOnHandle(h, kOpExec, kDbOpExec); }

long CRemoteDBConnection::Results(DWORD* h) { return CallOnHandle(h, kOpResults, kDbOpResults); }

long CRemoteDBConnection::SetCommand(DWORD* h, const char* text)
{
    if (!h || !text) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, h, const_cast<char*>(text)};
    return Call(kOpSetCommand, kDbOpSetCommand, args);
}

long CRemoteDBConnection::CloseConnection(DWORD* h) { return CallOnHandle(h, kOpCloseConnection, kDbOpCloseConnection); }

long CRemoteDBConnection::BindData(DWORD* h, DWORD count, const unsigned int* columns, const unsigned int* types,
                                   const unsigned int* lengths)
{
    if (!h) return long(RPC_X_NULL_REF_POINTER);
    if (count && (!columns || !types || !lengths)) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, h, &count, const_cast<unsigned int*>(OrEmpty(columns)),
                    const_cast<unsigned int*>(OrEmpty(types)), const_cast<unsigned int*>(OrEmpty(lengths))};
    return Call(kOpBindData, kDbOpBindData, args);
}

long CRemoteDBConnection::SelectNextNRows(DWORD* h, LONG* bytes, LONG rows, unsigned char* buffer,
                                          LONG* rowsReturned)
{
    if (!h || !bytes || !rowsReturned) return long(RPC_X_NULL_REF_POINTER);
    // Kept apart because the call overwrites `room`; the checks below need the size the caller
    // really has.
    const LONG capacity = *bytes;
    // Negative values must stop here: as a DWORD, -1 would become 4294967295 and announce a huge
    // buffer.
    if (capacity < 0 || rows < 0) return long(ERROR_INVALID_PARAMETER);
    unsigned char spare[1] = {0};
    if (!buffer) {
        if (capacity > 0) return long(RPC_X_NULL_REF_POINTER);
        buffer = spare;
    }
    DWORD token = 0;
    DWORD room = DWORD(capacity);
    DWORD wanted = DWORD(rows);
    DWORD delivered = 0;
    void* args[] = {&token, h, &room, &wanted, buffer, &delivered};
    long result = Call(kOpSelectNextNRows, kDbOpSelectNextNRows, args, true);
    // The rows and bytes the server reports must lie inside the block the
    // caller sized for `rows` rows, or the caller's row copy would run past it.
    bool fits = room <= DWORD(capacity) && delivered <= wanted;
    // With a block of 400 bytes for 10 rows a row takes 40, so 3 delivered rows need at least 120
    // reported bytes. When the block is not a whole multiple of the rows no row width can be
    // derived, and only the two upper bounds apply.
    if (fits && rows > 0 && capacity % rows == 0)
        fits = uint64_t(delivered) * uint64_t(capacity / rows) <= uint64_t(room);
    // Both results are zeroed so that a caller who overlooks the status copies no rows. This
    // status replaces the one the call gave.
    if (!fits) {
        *bytes = 0;
        *rowsReturned = 0;
        return long(RPC_X_BAD_STUB_DATA);
    }
    *bytes = LONG(room);
    *rowsReturned = LONG(delivered);
    // The sizes are stored whatever the status. If the owner is gone, for instance, nothing was
    // sent: the byte count keeps the caller's capacity and the row count is 0, so the status has
    // to be read first.
    return result;
}

long CRemoteDBConnection::ReadText(DWORD* h, LONG* size, unsigned char* buffer)
{
    if (!h || !size) return long(RPC_X_NULL_REF_POINTER);
    const LONG capacity = *size;
    if (capacity < 0) return long(ERROR_INVALID_PARAMETER);
    unsigned char spare[1] = {0};
    if (!buffer) {
        if (capacity > 0) return long(RPC_X_NULL_REF_POINTER);
        buffer = spare;
    }
    DWORD token = 0;
    DWORD room = DWORD(capacity);
    void* args[] = {&token, h, &room, buffer};
    long result = Call(kOpReadText, kDbOpReadText, args);
    // A reported length above the caller's capacity would make the caller read past its buffer. A
    // length equal to it is accepted, and no terminator is added.
    if (room > DWORD(capacity)) {
        *size = 0;
        return long(RPC_X_BAD_STUB_DATA);
    }
    *size = LONG(room);
    return result;
}

long CRemoteDBConnection::Cancel(DWORD* h) { return CallOnHandle(h, kOpCancel, kDbOpCancel); }

long CRemoteDBConnection::GetErrorInformation(DWORD* h, LONG* number, char* text, DWORD size)
{
    // A size of 0 is refused as well, because the termination below writes to text[size - 1],
    // which would then lie far outside the buffer.
    if (!h || !number || !text || size == 0) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    DWORD value = DWORD(*number);
    void* args[] = {&token, h, &value, text, &size};
    // Type 14 reads the information through the main interface as well.
    long result = Call(kOpGetErrorInformation, -1, args);
    // The tunnel hands the bytes over as they came.
    if (!std::memchr(text, 0, size)) text[size - 1] = 0;
    *number = LONG(value);
    return result;
}

long CRemoteDBConnection::RegisterItem(DWORD* value)
{
    if (!value) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, value};
    return Call(kOpRegisterItem, -1, args);
}

long CRemoteDBConnection::WriteText(DWORD* h, DWORD* other, const char* object, int objectLength,
                                    unsigned char textPointerLength, int firstOption, int secondOption, LONG size,
                                    const char* data)
{
    if (RefusesTextOperations()) return kNotOffered;
    if (!h || !other || !object) return long(RPC_X_NULL_REF_POINTER);
    if (size < 0) return long(ERROR_INVALID_PARAMETER);
    // The data travels as a reference to n bytes: there is no null form.
    char spare[1] = {0};
    if (!data) {
        if (size > 0) return long(RPC_X_NULL_REF_POINTER);
        data = spare;
    }
    DWORD token = 0;
    DWORD n = DWORD(size);
    // The order is that of the procedure's parameters, with the byte count in slot 8 directly
    // before the data in slot 9. The by-value arguments are passed as addresses of this method's
    // own parameters, which live until the call returns.
    void* args[] = {&token,       h,   other, const_cast<char*>(object), &objectLength, &textPointerLength,
                    &firstOption, &secondOption, &n, const_cast<char*>(data)};
    return Call(kOpWriteText, -1, args);
}

long CRemoteDBConnection::MoreText(DWORD* h, LONG size, const char* data)
{
    if (RefusesTextOperations()) return kNotOffered;
    if (!h) return long(RPC_X_NULL_REF_POINTER);
    // Checked before the conversion to DWORD, as in WriteText; a size of 0 is allowed, with or
    // without data.
    if (size < 0) return long(ERROR_INVALID_PARAMETER);
    char spare[1] = {0};
    if (!data) {
        if (size > 0) return long(RPC_X_NULL_REF_POINTER);
        data = spare;
    }
    DWORD token = 0;
    DWORD n = DWORD(size);
    void* args[] = {&token, h, &n, const_cast<char*>(data)};
    return Call(kOpMoreText, -1, args);
}

long CRemoteDBConnection::SQLok(DWORD* h)
{
    if (RefusesTextOperations()) return kNotOffered;
    return CallOnHandle(h, kOpSQLok, -1);
}

// There is no argument array at all, not even a token slot, so this works only while the
// procedure's row has no parameters.
long CRemoteDBConnection::ExecuteBareRPCCall() { return Call(kOpExecuteBareRPCCall, -1, nullptr); }

long CRemoteDBConnection::CheckinWithServer()
{
    DWORD token = 0;
    void* args[] = {&token};
    return Call(kOpCheckinWithServer, -1, args);
}

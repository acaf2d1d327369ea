// Test equipment: the remote database channel's procedures on the server's
// sessions, read from and answered into the call's frame through the
// procedures' typed views (the token and the statement handle first).
#include "testserver/remote_db_handlers.h"

#include <chrono>
#include <initializer_list>
#include <span>
#include <string_view>
#include <thread>

#include "rpc/main_interface_args.h"
#include "rpc/remote_db_interface_args.h"
#include "testserver/main_interface.h"
#include "testserver/remote_db_faults.h"
#include "testserver/remote_db_sessions.h"

namespace {

namespace rdb = zav_remote_db_interface_args;
namespace mainif = zav_main_interface_args;

// Answered when an array or data block sent by the client is shorter than the count or size that
// came with it.
constexpr uint32_t kBadParameter = 87;
// What a call from a client that never registered gets, as a check-in does.
constexpr uint32_t kNotRegistered = uint32_t(-9);

// The database channel belongs to a registered client: a call whose token
// RegisterClient did not hand out runs nothing.
template <typename A, typename F>
uint32_t ForRegistered(const A& a, F answer)
{
    // For an unknown token the answer callable never runs, so no session is reached and the call's
    // output fields are not assigned here.
    return IsRegisteredToken(a.token) ? answer() : kNotRegistered;
}

// A session operation on the statement handle (which goes both ways) of a
// registered client.
template <typename A, typename F>
uint32_t OnHandle(const A& a, F op)
{
    // The operation gets the view's own handle rather than a copy, so a handle it changes goes
    // back to the client. Its signed result is carried as the same 32 bits: -1 travels as
    // 0xFFFFFFFF.
    return ForRegistered(a, [&] { return uint32_t(op(a.handle)); });
}

// The three column arrays of `count` entries, refused when one holds fewer.
bool Binds(uint32_t count, std::span<const DWORD> columns, std::span<const DWORD> types,
           std::span<const DWORD> lengths, remotedb::ColumnBinds* b)
{
    // Set before the check, so after a refusal b holds a count without its arrays and must not be
    // used. A count of 3 with only 2 lengths is refused; longer arrays pass, and so does a count
    // of 0 with empty ones.
    b->count = count;
    for (std::span<const DWORD> array : {columns, types, lengths})
        if (array.size() < count) return false;
    // Only pointers into the call's arrays are stored, so b is good no longer than the call's own
    // data.
    b->columns = columns.data();
    b->types = types.data();
    b->lengths = lengths.data();
    return true;
}

}  // namespace

namespace remote_db_handlers {

template <typename A>
uint32_t DoSERB(const A& a)
{
    return ForRegistered(a, [&] {
        remotedb::ColumnBinds b{};
        // Checked before the session is involved: a refused call runs no statement and leaves the
        // four outputs unassigned.
        if (!Binds(a.count, a.columns, a.types, a.lengths, &b)) return kBadParameter;
        // Starting values, so an output that the session does not set is answered as 1.
        int32_t out[4] = {1, 1, 1, 1};
        int32_t r = remotedb::DoSERB(a.handle, a.statement, b, out);
        a.first = out[0];
        a.second = out[1];
        a.third = out[2];
        a.fourth = out[3];
        return uint32_t(r);
    });
}

template <typename A>
uint32_t Exec(const A& a)
{
    // The remotedb:: prefix matters in these handlers: an unqualified Exec would find this
    // template instead of the session's operation.
    return OnHandle(a, [](uint32_t& x) { return remotedb::Exec(x); });
}

template <typename A>
uint32_t Results(const A& a)
{
    return OnHandle(a, [](uint32_t& x) { return remotedb::Results(x); });
}

template <typename A>
uint32_t SetCommand(const A& a)
{
    return OnHandle(a, [&](uint32_t& x) { return remotedb::SetCommand(x, a.command); });
}

template <typename A>
uint32_t CloseConnection(const A& a)
{
    return OnHandle(a, [](uint32_t& x) { return remotedb::CloseConnection(x); });
}

template <typename A>
uint32_t BindData(const A& a)
{
    // Uses ForRegistered directly, because the arrays must pass Binds before the session sees the
    // handle.
    return ForRegistered(a, [&] {
        remotedb::ColumnBinds b{};
        if (!Binds(a.count, a.columns, a.types, a.lengths, &b)) return kBadParameter;
        return uint32_t(remotedb::BindData(a.handle, b));
    });
}

template <typename A>
uint32_t SelectNextNRows(const A& a)
{
    return ForRegistered(a, [&] {
        // The delay is read at each fetch, so a change applies from the next one. It comes after
        // the token check, so an unregistered client is refused without waiting.
        if (const unsigned ms = remotedb::SlowRowFetchMs())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // The byte count goes both ways: the client's value goes in through this unsigned local
        // and whatever the session leaves there goes back below. The buffer's real size is passed
        // separately, as the client's figure need not agree with it.
        uint32_t capacity = uint32_t(a.bytes);
        uint32_t delivered = 0;
        int32_t r = remotedb::SelectNextNRows(a.handle, capacity, uint32_t(a.rows), a.buffer.data(), a.buffer.size(),
                                              delivered);
        // Both counts are written back whatever r is, so a failing fetch reports them too;
        // delivered is then 0 unless the session set it.
        a.bytes = LONG(capacity);
        a.delivered = LONG(delivered);
        return uint32_t(r);
    });
}

template <typename A>
uint32_t ReadText(const A& a)
{
    return OnHandle(a, [&](uint32_t& x) {
        // In and out like the byte count of SelectNextNRows: the requested size goes in, the
        // session's length comes back, even when the result is an error.
        uint32_t length = uint32_t(a.size);
        int32_t r = remotedb::ReadText(x, length, a.buffer.data(), a.buffer.size());
        a.size = LONG(length);
        return r;
    });
}

template <typename A>
uint32_t Cancel(const A& a)
{
    return OnHandle(a, [](uint32_t& x) { return remotedb::Cancel(x); });
}

template <typename A>
uint32_t GetErrorInformation(const A& a)
{
    return OnHandle(a, [&](uint32_t& x) {
        // Answered as 0 when the session supplies no error number.
        int32_t number = 0;
        int32_t r = remotedb::GetErrorInformation(x, number, a.message.data(), a.message.size());
        a.number = number;
        return r;
    });
}

template <typename A>
uint32_t RegisterItem(const A& a)
{
    return ForRegistered(a, [&] {
        // Needs a registered token but no statement handle, as the item does not come from a
        // session named by the call.
        a.item = remotedb::RegisterItem();
        return 0u;
    });
}

template <typename A>
uint32_t WriteText(const A& a)
{
    return ForRegistered(a, [&] {
        uint32_t size = uint32_t(a.size);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(a.data.data());
        // The length is compared only when there is data, so a null pointer reaches the session
        // together with its size. With data, 100 bytes sent under a size of 200 are refused with
        // 87.
        if (data && a.data.size() < size) return kBadParameter;
        return uint32_t(remotedb::WriteText(a.handle, a.other, a.object, data, size));
    });
}

template <typename A>
uint32_t MoreText(const A& a)
{
    return ForRegistered(a, [&] {
        uint32_t size = uint32_t(a.size);
        // Unlike WriteText, this makes no exception for absent data: an empty array passes only
        // with a size of 0.
        if (a.data.size() < size) return kBadParameter;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(a.data.data());
        return uint32_t(remotedb::MoreText(a.handle, data, size));
    });
}

template <typename A>
uint32_t SQLok(const A& a)
{
    return OnHandle(a, [](uint32_t& x) { return remotedb::SQLok(x); });
}

// The views of both interfaces that carry the statement operations.
#define ZAV_STATEMENT_HANDLER(name, mainView, remoteView)      \
    template uint32_t name(const mainif::mainView&);           \
    template uint32_t name(const rdb::remoteView&);
// The template bodies exist only in this source file, so other files can link only to the
// instantiations made here. A further view of either interface needs its own line, or its handler
// is an unresolved symbol.
ZAV_STATEMENT_HANDLER(DoSERB, DoSERB, DoSERB)
ZAV_STATEMENT_HANDLER(Exec, Exec2, Exec)
ZAV_STATEMENT_HANDLER(Results, Results2, Results)
ZAV_STATEMENT_HANDLER(SetCommand, SetCommand2, SetCommand)
ZAV_STATEMENT_HANDLER(CloseConnection, CloseConnection2, CloseConnection)
ZAV_STATEMENT_HANDLER(BindData, BindData2, BindData)
ZAV_STATEMENT_HANDLER(SelectNextNRows, SelectNextNRows2, SelectNextNRows)
ZAV_STATEMENT_HANDLER(ReadText, ReadText2, ReadText)
ZAV_STATEMENT_HANDLER(Cancel, Cancel2, Cancel)
ZAV_STATEMENT_HANDLER(GetErrorInformation, GetErrorInformation2, GetErrorInformation)
#undef ZAV_STATEMENT_HANDLER

template uint32_t RegisterItem(const mainif::RegisterItem&);
// Instantiated for the main interface's view alone, so these calls stand outside the macro, which
// always produces a pair.
template uint32_t WriteText(const mainif::WriteText&);
template uint32_t MoreText(const mainif::MoreText&);
template uint32_t SQLok(const mainif::SQLok&);

}  // namespace remote_db_handlers

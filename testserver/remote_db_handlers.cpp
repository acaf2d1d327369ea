// Test equipment: the remote database channel's procedures on the server's
// sessions, read from and answered into the call's frame by the channel's
// parameter lists (parameter 0 the token, 1 the statement handle).
#include "testserver/remote_db_handlers.h"

#include <chrono>
#include <initializer_list>
#include <cstring>
#include <string_view>
#include <thread>

#include "testserver/main_interface.h"
#include "testserver/remote_db_faults.h"
#include "testserver/remote_db_sessions.h"

namespace {

uint32_t U32(void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The statement handle both ways, around one session operation.
template <typename F>
uint32_t OnHandle(NdrServerFrame& f, F op)
{
    uint32_t h = U32(f.args()[1]);
    int32_t result = op(h);
    SetU32(f.args()[1], h);
    return uint32_t(result);
}

// Column arrays of `count` entries starting at parameter `first`, checked
// against what the frame holds.
bool Binds(NdrServerFrame& f, size_t countParam, size_t first, remotedb::ColumnBinds* b)
{
    b->count = U32(f.args()[countParam]);
    for (size_t i = first; i < first + 3; ++i)
        if (f.capacity(i) / 4 < b->count) return false;
    b->columns = static_cast<const uint32_t*>(f.args()[first]);
    b->types = static_cast<const uint32_t*>(f.args()[first + 1]);
    b->lengths = static_cast<const uint32_t*>(f.args()[first + 2]);
    return true;
}

std::string_view Text(NdrServerFrame& f, size_t i)
{
    const char* p = static_cast<const char*>(f.args()[i]);
    return std::string_view(p, strnlen(p, f.capacity(i)));
}

void Grow(std::vector<dcerpc::RpcHandler>& h, uint16_t opnum)
{
    if (h.size() <= opnum) h.resize(size_t(opnum) + 1);
}

constexpr uint32_t kBadParameter = 87;
// What a call from a client that never registered gets, as a check-in does.
constexpr uint32_t kNotRegistered = uint32_t(-9);

// The database channel belongs to a registered client: a call whose token
// (parameter 0) RegisterClient did not hand out runs nothing.
void RequireRegistration(std::vector<dcerpc::RpcHandler>& h, std::initializer_list<uint16_t> ops)
{
    for (uint16_t op : ops) {
        if (!h[op]) continue;  // an empty slot stays empty
        dcerpc::RpcHandler inner = std::move(h[op]);
        h[op] = [inner](NdrServerFrame& f) { return IsRegisteredToken(U32(f.args()[0])) ? inner(f) : kNotRegistered; };
    }
}

}  // namespace

void AddStatementHandlers(std::vector<dcerpc::RpcHandler>& h, const RemoteDbOpnums& at)
{
    for (uint16_t op : {at.doSERB, at.exec, at.results, at.setCommand, at.closeConnection, at.bindData,
                        at.selectNextNRows, at.readText, at.cancel, at.getErrorInformation})
        Grow(h, op);
    h[at.doSERB] = [](NdrServerFrame& f) {
        remotedb::ColumnBinds b{};
        if (!Binds(f, 3, 4, &b)) return kBadParameter;
        std::string_view text = Text(f, 2);
        return OnHandle(f, [&](uint32_t& handle) {
            int32_t out[4] = {1, 1, 1, 1};
            int32_t r = remotedb::DoSERB(handle, text, b, out);
            for (int i = 0; i < 4; ++i) SetU32(f.args()[7 + i], uint32_t(out[i]));
            return r;
        });
    };
    h[at.exec] = [](NdrServerFrame& f) { return OnHandle(f, [](uint32_t& x) { return remotedb::Exec(x); }); };
    h[at.results] = [](NdrServerFrame& f) { return OnHandle(f, [](uint32_t& x) { return remotedb::Results(x); }); };
    h[at.setCommand] = [](NdrServerFrame& f) {
        std::string_view text = Text(f, 2);
        return OnHandle(f, [&](uint32_t& x) { return remotedb::SetCommand(x, text); });
    };
    h[at.closeConnection] = [](NdrServerFrame& f) {
        return OnHandle(f, [](uint32_t& x) { return remotedb::CloseConnection(x); });
    };
    h[at.bindData] = [](NdrServerFrame& f) {
        remotedb::ColumnBinds b{};
        if (!Binds(f, 2, 3, &b)) return kBadParameter;
        return OnHandle(f, [&](uint32_t& x) { return remotedb::BindData(x, b); });
    };
    h[at.selectNextNRows] = [](NdrServerFrame& f) {
        if (const unsigned ms = remotedb::SlowRowFetchMs())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return OnHandle(f, [&](uint32_t& x) {
            uint32_t capacity = U32(f.args()[2]);
            uint32_t delivered = 0;
            int32_t r = remotedb::SelectNextNRows(x, capacity, U32(f.args()[3]), static_cast<uint8_t*>(f.args()[4]),
                                                  f.capacity(4), delivered);
            SetU32(f.args()[2], capacity);
            SetU32(f.args()[5], delivered);
            return r;
        });
    };
    h[at.readText] = [](NdrServerFrame& f) {
        return OnHandle(f, [&](uint32_t& x) {
            uint32_t length = U32(f.args()[2]);
            int32_t r = remotedb::ReadText(x, length, static_cast<uint8_t*>(f.args()[3]), f.capacity(3));
            SetU32(f.args()[2], length);
            return r;
        });
    };
    h[at.cancel] = [](NdrServerFrame& f) { return OnHandle(f, [](uint32_t& x) { return remotedb::Cancel(x); }); };
    h[at.getErrorInformation] = [](NdrServerFrame& f) {
        return OnHandle(f, [&](uint32_t& x) {
            int32_t number = 0;
            int32_t r = remotedb::GetErrorInformation(x, number, static_cast<char*>(f.args()[3]), f.capacity(3));
            SetU32(f.args()[2], uint32_t(number));
            return r;
        });
    };
    RequireRegistration(h, {at.doSERB, at.exec, at.results, at.setCommand, at.closeConnection, at.bindData,
                            at.selectNextNRows, at.readText, at.cancel, at.getErrorInformation});
}

void AddTextAndItemHandlers(std::vector<dcerpc::RpcHandler>& h, uint16_t registerItem, uint16_t writeText,
                            uint16_t moreText, uint16_t sqlOk)
{
    for (uint16_t op : {registerItem, writeText, moreText, sqlOk}) Grow(h, op);
    h[registerItem] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], remotedb::RegisterItem());
        return 0u;
    };
    h[writeText] = [](NdrServerFrame& f) {
        uint32_t size = U32(f.args()[8]);
        const uint8_t* data = static_cast<const uint8_t*>(f.args()[9]);
        if (data && f.capacity(9) < size) return kBadParameter;
        std::string_view object = Text(f, 3);
        return OnHandle(f, [&](uint32_t& x) {
            uint32_t other = U32(f.args()[2]);
            int32_t r = remotedb::WriteText(x, other, object, data, size);
            SetU32(f.args()[2], other);
            return r;
        });
    };
    h[moreText] = [](NdrServerFrame& f) {
        uint32_t size = U32(f.args()[2]);
        if (f.capacity(3) < size) return kBadParameter;
        const uint8_t* data = static_cast<const uint8_t*>(f.args()[3]);
        return OnHandle(f, [&](uint32_t& x) { return remotedb::MoreText(x, data, size); });
    };
    h[sqlOk] = [](NdrServerFrame& f) { return OnHandle(f, [](uint32_t& x) { return remotedb::SQLok(x); }); };
    RequireRegistration(h, {registerItem, writeText, moreText, sqlOk});
}

// The test interfaces' tables and handlers.
#include "testserver/test_interfaces.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/seh.h"

namespace {

constexpr NdrParam kAddParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};
constexpr NdrParam kEchoBlockParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_ARRAY, NDR_IN, 1, 1, 0, -1},
    {NDR_ARRAY, NDR_OUT, 1, 1, 0, -1},
};
constexpr NdrParam kFetchBlockParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_ARRAY, NDR_OUT, 1, 1, 0, -1},
};
constexpr NdrParam kEchoTextParams[] = {
    {NDR_STRING, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_STRING, NDR_OUT, 0, 0, 1, -1},
};
constexpr NdrParam kRecordParams[] = {
    {NDR_RECORD, NDR_IN_OUT, sizeof(TestRecord), 8, -1, -1},
    {NDR_U32, NDR_IN_OUT | NDR_UNIQUE, 0, 0, -1, -1},
    {NDR_U64, NDR_IN, 0, 0, -1, -1},
    {NDR_U64, NDR_OUT, 0, 0, -1, -1},
};
constexpr NdrParam kRendezvousParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};
constexpr NdrParam kRaiseParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
};

constexpr NdrProcedure kTestProcedures[] = {
    {kTestAdd, "TestAdd", kAddParams, 3, true},
    {kTestEchoBlock, "TestEchoBlock", kEchoBlockParams, 3, true},
    {kTestFetchBlock, "TestFetchBlock", kFetchBlockParams, 2, true},
    {kTestEchoText, "TestEchoText", kEchoTextParams, 3, true},
    {kTestRecord, "TestRecord", kRecordParams, 4, true},
    {kTestRendezvous, "TestRendezvous", kRendezvousParams, 2, true},
    {kTestRaise, "TestRaise", kRaiseParams, 1, true},
    {kTestSilent, "TestSilent", kRaiseParams, 1, true},
};

constexpr NdrParam kTwiceParams[] = {
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};
constexpr NdrProcedure kSecondProcedures[] = {
    {0, "TestTwice", kTwiceParams, 2, true},
};

uint32_t U32(void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

std::mutex g_meetMutex;
std::condition_variable g_meetCv;
uint32_t g_inside = 0;
uint32_t g_generation = 0;

std::mutex g_silentMutex;
std::condition_variable g_silentCv;
bool g_stopping = false;

}  // namespace

const NdrInterface kRpcTestInterface = {
    "RpcTest",
    {{0x5c2e7a1e, 0x3b6f, 0x4d0a, {0x9c, 0x1e, 0x7e, 0x57, 0xed, 0x00, 0x00, 0x01}}, 1, 0},
    kTestProcedures,
    8,
};
const NdrInterface kRpcTestSecondInterface = {
    "RpcTestSecond",
    {{0x5c2e7a1e, 0x3b6f, 0x4d0a, {0x9c, 0x1e, 0x7e, 0x57, 0xed, 0x00, 0x00, 0x02}}, 1, 0},
    kSecondProcedures,
    1,
};

void RegisterRpcTestInterfaces(dcerpc::RpcServer& server)
{
    std::vector<dcerpc::RpcHandler> h(8);
    h[kTestAdd] = [](NdrServerFrame& f) {
        SetU32(f.args()[2], U32(f.args()[0]) + U32(f.args()[1]));
        return 0u;
    };
    h[kTestEchoBlock] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[0]);
        std::memcpy(f.args()[2], f.args()[1], n);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) sum += static_cast<uint8_t*>(f.args()[1])[i];
        return sum;
    };
    h[kTestFetchBlock] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[0]);
        auto* out = static_cast<uint8_t*>(f.args()[1]);
        // (i * 7) & 0xff repeats every 256 bytes: write the first cycle,
        // then double what is written, a few long copies instead of many
        // short ones.
        uint32_t done = std::min<uint32_t>(n, 256);
        for (uint32_t i = 0; i < done; ++i) out[i] = uint8_t(i * 7);
        while (done < n) {
            uint32_t take = std::min(done, n - done);
            std::memcpy(out + done, out, take);
            done += take;
        }
        return 0u;
    };
    h[kTestEchoText] = [](NdrServerFrame& f) {
        const char* in = static_cast<const char*>(f.args()[0]);
        char* out = static_cast<char*>(f.args()[2]);
        size_t cap = f.capacity(2);
        size_t n = 0;
        for (; in[n] && n + 1 < cap; ++n) out[n] = char(std::toupper(static_cast<unsigned char>(in[n])));
        if (cap) out[n] = 0;
        return uint32_t(std::strlen(in));
    };
    h[kTestRecord] = [](NdrServerFrame& f) {
        TestRecord r;
        std::memcpy(&r, f.args()[0], sizeof r);
        r.id += 1;
        r.value *= 2;
        std::swap(r.a, r.b);
        std::memcpy(f.args()[0], &r, sizeof r);
        if (f.args()[1]) SetU32(f.args()[1], U32(f.args()[1]) + 1);
        uint64_t big;
        std::memcpy(&big, f.args()[2], 8);
        big += 1;
        std::memcpy(f.args()[3], &big, 8);
        return 0u;
    };
    h[kTestRendezvous] = [](NdrServerFrame& f) {
        uint32_t parties = U32(f.args()[0]);
        std::unique_lock<std::mutex> lock(g_meetMutex);
        uint32_t generation = g_generation;
        uint32_t met = ++g_inside;
        if (met >= parties) {
            g_inside = 0;
            ++g_generation;
            g_meetCv.notify_all();
        } else {
            g_meetCv.wait_for(lock, std::chrono::seconds(10), [&] { return g_generation != generation; });
            if (g_generation == generation) --g_inside;
            else met = parties;
        }
        SetU32(f.args()[1], met);
        return 0u;
    };
    h[kTestRaise] = [](NdrServerFrame& f) -> uint32_t { RaiseException(U32(f.args()[0])); };
    h[kTestSilent] = [](NdrServerFrame& f) {
        uint32_t seconds = std::min<uint32_t>(U32(f.args()[0]), 60);
        std::unique_lock<std::mutex> lock(g_silentMutex);
        g_silentCv.wait_for(lock, std::chrono::seconds(seconds), [] { return g_stopping; });
        return 0u;
    };
    server.RegisterInterface(kRpcTestInterface, std::move(h));

    std::vector<dcerpc::RpcHandler> second(1);
    second[0] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], U32(f.args()[0]) * 2);
        return 0u;
    };
    server.RegisterInterface(kRpcTestSecondInterface, std::move(second));
}

void StopRpcTestInterfaces()
{
    std::lock_guard<std::mutex> lock(g_silentMutex);
    g_stopping = true;
    g_silentCv.notify_all();
}

// The test interfaces' handlers (their tables are generated from their
// descriptions).
#include "testserver/test_interfaces.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/seh.h"

namespace {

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

void RegisterRpcTestInterfaces(dcerpc::RpcServer& server)
{
    std::vector<dcerpc::RpcHandler> h(ZAV_RPC_TEST_PROCEDURE_COUNT);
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

    std::vector<dcerpc::RpcHandler> second(ZAV_RPC_TEST_SECOND_PROCEDURE_COUNT);
    second[kSecondTwice] = [](NdrServerFrame& f) {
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

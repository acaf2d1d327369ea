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
#include "testserver/test_interface_args.h"
#include "testserver/test_second_interface_args.h"
#include "testserver/typed_handler.h"

namespace {

// Fills the handler slots of the two test interfaces and hands them to the server. Most handlers
// touch only their own arguments, but two block their thread on the state below: the rendezvous
// waits for other callers, and the silent procedure waits for its time or for the stop call. Each
// pair of mutex and condition variable guards its own state, and g_stopping is never cleared once
// set.
std::mutex g_meetMutex;
std::condition_variable g_meetCv;
uint32_t g_inside = 0;
// Counts completed meetings. A waiter compares it with the value seen on entry, because g_inside
// is back at 0, or already counting the next group, when the waiter wakes.
uint32_t g_generation = 0;

std::mutex g_silentMutex;
std::condition_variable g_silentCv;
bool g_stopping = false;

}  // namespace

void RegisterRpcTestInterfaces(dcerpc::RpcServer& server)
{
    namespace t = zav_test_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_RPC_TEST_PROCEDURE_COUNT);
    Handle(h, [](const t::TestAdd& add) {
        add.sum = add.a + add.b;
        return 0u;
    });
    Handle(h, [](const t::TestEchoBlock& a) {
        std::memcpy(a.echo.data(), a.block.data(), a.size);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < a.size; ++i) sum += a.block[i];
        return sum;
    });
    Handle(h, [](const t::TestFetchBlock& a) {
        uint32_t n = a.size;
        uint8_t* out = a.block.data();
        // (i * 7) & 0xff repeats every 256 bytes: write the first cycle,
        // then double what is written, a few long copies instead of many
        // short ones.
        uint32_t done = std::min<uint32_t>(n, 256);
        for (uint32_t i = 0; i < done; ++i) out[i] = uint8_t(i * 7);
        while (done < n) {
            uint32_t take = std::min(done, n - done);
            // done is a multiple of 256 here, so the pattern stays in step, and take never exceeds
            // done, so the ranges do not overlap. For n = 600 the copies are 256 and 88 bytes.
            std::memcpy(out + done, out, take);
            done += take;
        }
        return 0u;
    });
    Handle(h, [](const t::TestEchoText& a) {
        const char* in = a.input;
        char* out = a.upper.data;
        size_t cap = a.upper.room;
        size_t n = 0;
        // Stops one short of the room to leave space for the terminator. The answer is the full
        // input length, so "hello" in a room of 4 gives "HEL" and 5.
        for (; in[n] && n + 1 < cap; ++n) out[n] = char(std::toupper(static_cast<unsigned char>(in[n])));
        if (cap) out[n] = 0;
        return uint32_t(std::strlen(in));
    });
    Handle(h, [](const t::TestRecord& a) {
        TestRecord& r = a.record;
        r.id += 1;
        r.value *= 2;
        std::swap(r.a, r.b);
        if (a.counter) *a.counter += 1;
        a.bigger = a.big + 1;
        return 0u;
    });
    Handle(h, [](const t::TestRendezvous& a) {
        uint32_t parties = a.parties;
        std::unique_lock<std::mutex> lock(g_meetMutex);
        uint32_t generation = g_generation;
        uint32_t met = ++g_inside;
        if (met >= parties) {
            g_inside = 0;
            ++g_generation;
            g_meetCv.notify_all();
        } else {
            g_meetCv.wait_for(lock, std::chrono::seconds(10), [&] { return g_generation != generation; });
            // On a timeout the caller takes itself out of the count, or the next group would
            // complete one short; it then reports how many had arrived when it entered.
            if (g_generation == generation) --g_inside;
            else met = parties;
        }
        a.met = met;
        return 0u;
    });
    Handle(h, [](const t::TestRaise& a) -> uint32_t { RaiseException(a.code); });
    Handle(h, [](const t::TestSilent& a) {
        uint32_t seconds = std::min<uint32_t>(a.seconds, 60);
        std::unique_lock<std::mutex> lock(g_silentMutex);
        // The predicate lets a call that arrives after the stop return without waiting.
        g_silentCv.wait_for(lock, std::chrono::seconds(seconds), [] { return g_stopping; });
        return 0u;
    });
    server.RegisterInterface(kRpcTestInterface, std::move(h));

    std::vector<dcerpc::RpcHandler> second(ZAV_RPC_TEST_SECOND_PROCEDURE_COUNT);
    Handle(second, [](const zav_test_second_interface_args::TestTwice& a) {
        a.twice = a.value * 2;
        return 0u;
    });
    server.RegisterInterface(kRpcTestSecondInterface, std::move(second));
}

void StopRpcTestInterfaces()
{
    // Setting the flag under the lock keeps a waiter from missing the wake-up between its check
    // and its sleep.
    std::lock_guard<std::mutex> lock(g_silentMutex);
    g_stopping = true;
    g_silentCv.notify_all();
}

// The cost of our RPC run time on loopback, measured in one run against
// plain TCP: the round trip of a small call against a small echo, and a
// 32,768-byte out buffer against the same bytes sent over a plain socket.
// Prints both ratios at the end.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/dcerpc_server.h"
#include "platform/dcerpc_transport.h"
#include "platform/rpc_runtime.h"
#include "testserver/server_interfaces.h"
#include "testserver/test_interfaces.h"

namespace {

constexpr uint32_t kBlock = 32768;
constexpr size_t kSmall = 32;  // about the size of a small call's request PDU

// A plain TCP peer: for each 4-byte request n it answers n bytes.
class PlainServer {
public:
    PlainServer()
    {
        dcerpc::ListenTcp("127.0.0.1", 0, &listener_, &port);
        thread_ = std::thread([this] {
            int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            dcerpc::Socket s(fd);
            std::vector<uint8_t> out(kBlock, 0x5A);
            uint32_t n = 0;
            while (s.RecvExact(&n, 4) && n <= kBlock && s.SendAll(out.data(), n)) {
            }
        });
    }
    ~PlainServer()
    {
        listener_.Shutdown();
        if (thread_.joinable()) thread_.join();
    }
    uint16_t port = 0;

private:
    dcerpc::Socket listener_;
    std::thread thread_;
};

struct Peers {
    Peers()
    {
        RegisterServerInterfaces(rpc);
        rpc.ListenTcp("127.0.0.1", 0, &rpcPort);
        rpc.Start();
        std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(rpcPort) + "]";
        RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &binding);
        dcerpc::ConnectTcp("127.0.0.1", plain.port, 5000, &plainClient);
    }
    ~Peers()
    {
        plainClient.Close();
        RpcBindingFree(&binding);
        rpc.Stop();
    }
    dcerpc::RpcServer rpc;
    uint16_t rpcPort = 0;
    RPC_BINDING_HANDLE binding = nullptr;
    PlainServer plain;
    dcerpc::Socket plainClient;
};

Peers& Shared()
{
    static Peers peers;
    return peers;
}

void RpcSmallCall(benchmark::State& state)
{
    Peers& p = Shared();
    uint32_t a = 1, b = 2, sum = 0;
    void* args[] = {&a, &b, &sum};
    for (auto _ : state) {
        uint32_t ret = 0;
        if (NdrClientCallStatus(p.binding, kRpcTestInterface, kTestAdd, args, &ret) != 0) state.SkipWithError("call failed");
        benchmark::DoNotOptimize(sum);
    }
}

void TcpSmallEcho(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> in(kSmall);
    uint32_t n = kSmall;
    for (auto _ : state) {
        if (!p.plainClient.SendAll(&n, 4) || !p.plainClient.RecvExact(in.data(), n)) state.SkipWithError("echo failed");
    }
}

void RpcBlock(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> block(kBlock);
    uint32_t n = kBlock;
    void* args[] = {&n, block.data()};
    for (auto _ : state) {
        uint32_t ret = 0;
        if (NdrClientCallStatus(p.binding, kRpcTestInterface, kTestFetchBlock, args, &ret) != 0)
            state.SkipWithError("call failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
}

void TcpBlock(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> block(kBlock);
    uint32_t n = kBlock;
    for (auto _ : state) {
        if (!p.plainClient.SendAll(&n, 4) || !p.plainClient.RecvExact(block.data(), n)) state.SkipWithError("tcp failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
}

BENCHMARK(RpcSmallCall);
BENCHMARK(TcpSmallEcho);
BENCHMARK(RpcBlock);
BENCHMARK(TcpBlock);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("RpcSmallCall") && t.count("TcpSmallEcho") && t["TcpSmallEcho"] > 0)
        std::printf("small call / TCP echo round trip: %.2f (aim: at most 1.5)\n", t["RpcSmallCall"] / t["TcpSmallEcho"]);
    if (t.count("RpcBlock") && t.count("TcpBlock") && t["RpcBlock"] > 0)
        std::printf("32 KiB block throughput, RPC / plain TCP: %.0f%% (aim: at least 80%%)\n",
                    100.0 * t["TcpBlock"] / t["RpcBlock"]);
    benchmark::Shutdown();
    return 0;
}

// The cost of our RPC run time on loopback, measured in one run against
// plain TCP: the round trip of a small call against a small echo, and a
// 32,768-byte out buffer against the same bytes sent over a plain socket.
// Every call's answer is checked, not only its status.  The ratios at the
// end come from samples that alternate the RPC call and its TCP baseline
// (in turns, each going first every other round), so that the load of a
// shared machine falls on both alike, and compare the best sample of each.
// Both peers' threads run on one CPU and the calling thread on another
// (the first two the process may use: pick them with taskset -c A,B), so
// that each sample has the same wake-up path rather than whatever the
// scheduler chose for it.
#include <benchmark/benchmark.h>

#include "bench/table_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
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
            // As the RPC server's connections: no small answer waits for an ACK.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            dcerpc::Socket s(fd);
            // The same bytes as the RPC procedure's block: (i * 7) & 0xff.
            std::vector<uint8_t> out(kBlock);
            for (uint32_t i = 0; i < kBlock; ++i) out[i] = uint8_t(i * 7);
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

bool BlockIsRight(const std::vector<uint8_t>& block)
{
    for (uint32_t i = 0; i < kBlock; ++i)
        if (block[i] != uint8_t(i * 7)) return false;
    return true;
}

// One small call: 1 + 2 must come back as 3.
bool RpcSmall(Peers& p)
{
    uint32_t a = 1, b = 2, sum = 0, ret = 1;
    void* args[] = {&a, &b, &sum};
    return NdrClientCallStatus(p.binding, kRpcTestInterface, kTestAdd, args, &ret) == 0 && ret == 0 && sum == 3;
}

bool TcpSmall(Peers& p, std::vector<uint8_t>& in)
{
    uint32_t n = kSmall;
    return p.plainClient.SendAll(&n, 4) && p.plainClient.RecvExact(in.data(), n) && in[1] == 7;
}

bool RpcBlockCall(Peers& p, std::vector<uint8_t>& block)
{
    uint32_t n = kBlock, ret = 1;
    void* args[] = {&n, block.data()};
    block[kBlock - 1] = 0;
    return NdrClientCallStatus(p.binding, kRpcTestInterface, kTestFetchBlock, args, &ret) == 0 && ret == 0 &&
           block[kBlock - 1] == uint8_t((kBlock - 1) * 7);
}

bool TcpBlockCall(Peers& p, std::vector<uint8_t>& block)
{
    uint32_t n = kBlock;
    block[kBlock - 1] = 0;
    return p.plainClient.SendAll(&n, 4) && p.plainClient.RecvExact(block.data(), n) &&
           block[kBlock - 1] == uint8_t((kBlock - 1) * 7);
}

void RpcSmallCall(benchmark::State& state)
{
    Peers& p = Shared();
    for (auto _ : state)
        if (!RpcSmall(p)) state.SkipWithError("call failed or answered wrong");
}

void TcpSmallEcho(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> in(kBlock);
    for (auto _ : state)
        if (!TcpSmall(p, in)) state.SkipWithError("echo failed");
}

void RpcBlock(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state)
        if (!RpcBlockCall(p, block)) state.SkipWithError("call failed or answered wrong");
    if (!BlockIsRight(block)) state.SkipWithError("the block's bytes are wrong");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
}

void TcpBlock(benchmark::State& state)
{
    Peers& p = Shared();
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state)
        if (!TcpBlockCall(p, block)) state.SkipWithError("tcp failed");
    if (!BlockIsRight(block)) state.SkipWithError("the block's bytes are wrong");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
}

// Alternates samples of `rpc` and `tcp` calls for `rounds` rounds and
// answers the ratio of their best samples, rpc/tcp (0 when a call failed):
// on a shared machine the best sample of each is the one least disturbed.
// Samples are short (ten calls), so that many of them fall between the
// time slices of other programs, and many (32 MiB each way for the block).
// The best samples' seconds per call go to `perCall` (rpc, tcp).
constexpr int kPerSample = 10;
template <typename Rpc, typename Tcp>
double PairedRatio(int rounds, Rpc rpc, Tcp tcp, double perCall[2])
{
    using Clock = std::chrono::steady_clock;
    double bestRpc = 1e9, bestTcp = 1e9;
    auto sample = [](auto& call, double* best) {
        auto t0 = Clock::now();
        for (int i = 0; i < kPerSample; ++i)
            if (!call()) return false;
        *best = std::min(*best, std::chrono::duration<double>(Clock::now() - t0).count());
        return true;
    };
    for (int r = 0; r < rounds; ++r) {
        bool ok = r % 2 ? sample(tcp, &bestTcp) && sample(rpc, &bestRpc)
                        : sample(rpc, &bestRpc) && sample(tcp, &bestTcp);
        if (!ok) return 0;
    }
    perCall[0] = bestRpc / kPerSample;
    perCall[1] = bestTcp / kPerSample;
    return bestTcp > 0 ? bestRpc / bestTcp : 0;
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
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

bool PinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Starts the peers with their threads on one CPU (threads inherit the
// creating thread's CPUs; the RPC server's connection thread comes from
// its accepting thread, at the first call) and moves the caller to another.
void PlacePeers()
{
    cpu_set_t allowed;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
            if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    if (cpus.size() == 2 && !PinTo(cpus[1])) cpus.clear();
    Peers& p = Shared();
    std::vector<uint8_t> in(kBlock);
    if (!RpcSmall(p) || !TcpSmall(p, in)) std::printf("the peers do not answer\n");
    if (cpus.size() == 2 && PinTo(cpus[0]))
        std::printf("calls from CPU %d, both peers on CPU %d\n", cpus[0], cpus[1]);
    else
        std::printf("threads left where the scheduler puts them\n");
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PlacePeers();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("RpcSmallCall") && t.count("TcpSmallEcho") && t["TcpSmallEcho"] > 0)
        std::printf("separate runs: small call / TCP echo %.2f\n", t["RpcSmallCall"] / t["TcpSmallEcho"]);
    if (t.count("RpcBlock") && t.count("TcpBlock") && t["RpcBlock"] > 0)
        std::printf("separate runs: 32 KiB block throughput, RPC / plain TCP %.0f%%\n",
                    100.0 * t["TcpBlock"] / t["RpcBlock"]);

    // The ratios, from alternating runs against the named baseline.
    Peers& p = Shared();
    std::vector<uint8_t> in(kBlock), rpcBlock(kBlock), tcpBlock(kBlock);
    double smallCall[2] = {0, 0}, blockCall[2] = {0, 0};
    double small = PairedRatio(
        2000, [&] { return RpcSmall(p); }, [&] { return TcpSmall(p, in); }, smallCall);
    double block = PairedRatio(
        1000, [&] { return RpcBlockCall(p, rpcBlock); }, [&] { return TcpBlockCall(p, tcpBlock); }, blockCall);
    if (!BlockIsRight(rpcBlock) || !BlockIsRight(tcpBlock)) block = 0;
    // The aims: the small call at most 1.15 times the echo, the block at
    // least 85 % of plain TCP's throughput.
    constexpr RatioAim kSmallAim{1.15, true};
    constexpr RatioAim kBlockAim{0.85, false, true};
    if (small > 0)
        std::printf("small call / TCP echo round trip (baseline: plain TCP echo): %.2f (aim: %s)\n", small,
                    kSmallAim.Text(small).c_str());
    else
        std::printf("small call / TCP echo round trip: a call failed or answered wrong\n");
    if (block > 0)
        std::printf("32 KiB block throughput, RPC / plain TCP (baseline: plain TCP): %.0f%% (aim: %s)\n",
                    100.0 / block, kBlockAim.Text(1.0 / block).c_str());
    else
        std::printf("32 KiB block throughput: a call failed or its bytes were wrong\n");
    if (small > 0)
        PrintTableLine("bench_rpc", "small call round trip", smallCall[0] * 1e6, "plain TCP echo", smallCall[1] * 1e6,
                       "us", -1, &kSmallAim);
    if (block > 0)
        PrintTableLine("bench_rpc", "32 KiB block throughput", kBlock / blockCall[0] / 1e6, "plain TCP",
                       kBlock / blockCall[1] / 1e6, "MB/s", -1, &kBlockAim);
    benchmark::Shutdown();
    return small > 0 && block > 0 ? 0 : 1;
}

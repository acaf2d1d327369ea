// Equipment of the database benchmarks: the test server's interfaces served
// in this process on a loopback TCP port at packet privacy, as shipped, with
// their SQL sessions in a temporary catalog folder, a client binding to them
// and the remote database channel over it (and, when asked, the same
// interfaces on a second port without NTLM, with a channel in clear text
// beside it, for the run time's own cost apart from the sealing); a select
// fetched whole through a channel in blocks, alone and as a benchmark loop;
// and a console reporter that keeps each benchmark's seconds per iteration
// for the ratios that the programs print.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ntlm_credentials.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "rpc/remote_db_connection.h"
#include "testserver/remote_db_sessions.h"
#include "testserver/server_interfaces.h"

// Serves the interfaces from a new folder /tmp/<name>_XXXXXX, removed
// again at the end.  `bound` says whether the client's binding was made;
// with `plainToo`, `plainDb` is the channel in clear text (null when its
// binding could not be made).
struct LoopbackChannel {
    explicit LoopbackChannel(const std::string& name, bool plainToo = false)
    {
        std::string pattern = "/tmp/" + name + "_XXXXXX";
        if (mkdtemp(pattern.data())) folder = pattern;
        remotedb::SetCatalogFolder(folder);
        RegisterServerInterfaces(rpc);
        // The workstation's identity at packet privacy, as shipped.
        const std::string identity = folder + "/rpc_identity";
        {
            std::FILE* f = std::fopen(identity.c_str(), "w");
            if (f) {
                std::fputs("bench:Bench-Pass-1\n", f);
                std::fclose(f);
            }
            ::chmod(identity.c_str(), 0600);
        }
        setenv("ORVANTA_RPC_IDENTITY_FILE", identity.c_str(), 1);
        auto store = std::make_shared<ntlm::CredentialStore>();
        if (ntlm::LoadCredentialFile(identity, store.get()) == 0) rpc.SetAuthentication(store, true);
        rpc.ListenTcp("127.0.0.1", 0, &port);
        rpc.Start();
        for (CClientRpcConnection* c : {static_cast<CClientRpcConnection*>(&source), static_cast<CClientRpcConnection*>(&main)}) {
            c->SetProtocol("ncacn_ip_tcp");
            c->SetNetworkAddress("127.0.0.1");
            c->SetEndpoint(std::to_string(port).c_str());
            c->SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        }
        bound = source.CreateBinding() == 0;
        // The database channel is a registered client's.
        DWORD token = 0;
        if (bound && main.CreateBinding() == 0 && main.RegisterClient("", "bench", "HOST", "bench", 3, 1, &token) == 0)
            source.SetToken(token);
        main.FreeBinding();
        db = std::make_unique<CRemoteDBConnection>(&source);
        if (plainToo) OpenPlain();
    }
    ~LoopbackChannel()
    {
        plainDb.reset();
        if (plainBinding) RpcBindingFree(&plainBinding);
        plainRpc.Stop();
        db.reset();
        source.FreeBinding();
        rpc.Stop();
        remotedb::SetCatalogFolder(std::string());
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    LoopbackChannel(const LoopbackChannel&) = delete;
    LoopbackChannel& operator=(const LoopbackChannel&) = delete;

    // The same interfaces and sessions without NTLM, and a binding made
    // without authentication for a channel of its own (registered too).
    void OpenPlain()
    {
        uint16_t plainPort = 0;
        RegisterServerInterfaces(plainRpc);
        if (plainRpc.ListenTcp("127.0.0.1", 0, &plainPort) != 0) return;
        plainRpc.Start();
        const std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(plainPort) + "]";
        if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &plainBinding) != 0)
            return;
        for (CClientRpcConnection* c : {static_cast<CClientRpcConnection*>(&plainSource), static_cast<CClientRpcConnection*>(&plainMain)}) {
            c->SetProtocol("ncacn_ip_tcp");
            c->SetBindingHandle(plainBinding);
            c->SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        }
        DWORD token = 0;
        if (plainMain.RegisterClient("", "bench-plain", "HOST", "bench", 3, 1, &token) != 0) return;
        plainSource.SetToken(token);
        plainDb = std::make_unique<CRemoteDBConnection>(&plainSource);
    }

    std::string folder;
    dcerpc::RpcServer rpc;
    uint16_t port = 0;
    CClientRpcConnection source;
    CServerRpcConnection main;
    std::unique_ptr<CRemoteDBConnection> db;
    bool bound = false;
    dcerpc::RpcServer plainRpc;
    RPC_BINDING_HANDLE plainBinding = nullptr;
    CClientRpcConnection plainSource;
    CServerRpcConnection plainMain;
    std::unique_ptr<CRemoteDBConnection> plainDb;
};

// Selects `sql` through the channel with `count` bindings and fetches every
// row in blocks of `blockRows` rows of `rowSize` bytes into `block`; the
// rows fetched, or -1 when the select failed.
inline long FetchThroughChannel(CRemoteDBConnection& db, const char* sql, DWORD count, const unsigned int* columns,
                                const unsigned int* types, const unsigned int* lengths, LONG blockRows, LONG rowSize,
                                std::vector<unsigned char>& block)
{
    DWORD h = 0;
    LONG outs[4] = {1, 1, 1, 1};
    if (db.DoSERB(&h, sql, count, columns, types, lengths, &outs[0], &outs[1], &outs[2], &outs[3]) || outs[2] != 1)
        return -1;
    long total = 0;
    for (;;) {
        LONG bytes = blockRows * rowSize, rows = 0;
        long r = db.SelectNextNRows(&h, &bytes, blockRows, block.data(), &rows);
        total += rows;
        if (r != -1 || rows == 0) break;
    }
    db.Cancel(&h);
    db.CloseConnection(&h);
    return total;
}

// The benchmark loop of such a select: every iteration fetches it whole and
// must bring `rows` rows.
inline void BenchFetchThroughChannel(benchmark::State& state, CRemoteDBConnection& db, const char* sql, DWORD count,
                                     const unsigned int* columns, const unsigned int* types,
                                     const unsigned int* lengths, LONG blockRows, LONG rowSize, int rows)
{
    std::vector<unsigned char> block(static_cast<size_t>(blockRows * rowSize));
    for (auto _ : state) {
        const long total = FetchThroughChannel(db, sql, count, columns, types, lengths, blockRows, rowSize, block);
        if (total < 0) {
            state.SkipWithError("select failed");
            break;
        }
        if (total != rows) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred)  // a failed run has no time to compare
                times[r.run_name.function_name] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // seconds per iteration
};

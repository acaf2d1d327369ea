// The remote database channel's fetch cost on loopback: 10,000 rows of
// about 700 bytes selected through the channel (the main interface over
// TCP to the test server's SQL sessions in this process) and fetched in
// blocks of 50, against a direct sqlite3_step loop that copies the same
// rows, read from the same database file, into a row buffer of the same
// layout.  Prints the ratio and the rows per second of both.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dcerpc_server.h"
#include "rpc/remote_db_connection.h"
#include "testserver/remote_db_sessions.h"
#include "testserver/server_interfaces.h"

namespace {

constexpr int kRows = 10000;
constexpr LONG kBlockRows = 50;
// Id int, A char(250), B char(250), C varchar(200): bound as 4 + 251 + 251 + 201 bytes.
constexpr unsigned int kColumns[] = {1, 2, 3, 4};
constexpr unsigned int kTypes[] = {3, 11, 11, 11};
constexpr unsigned int kLengths[] = {4, 251, 251, 201};
constexpr LONG kRowSize = 4 + 251 + 251 + 201;
const char* const kSelect = "SELECT Id, A, B, C FROM Wide ORDER BY Id";

struct Peers {
    Peers()
    {
        char pattern[] = "/tmp/bench_remotedb_XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        remotedb::SetCatalogFolder(folder);
        RegisterServerInterfaces(rpc);
        rpc.ListenTcp("127.0.0.1", 0, &port);
        rpc.Start();
        source.SetProtocol("ncacn_ip_tcp");
        source.SetNetworkAddress("127.0.0.1");
        source.SetEndpoint(std::to_string(port).c_str());
        source.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        ok = source.CreateBinding() == 0;
        db = std::make_unique<CRemoteDBConnection>(&source);
        ok = ok && Fill();
    }
    ~Peers()
    {
        db.reset();
        source.FreeBinding();
        rpc.Stop();
        remotedb::SetCatalogFolder(std::string());
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    long Run(DWORD& h, const std::string& sql)
    {
        long r = db->SetCommand(&h, sql.c_str());
        if (r == 0) r = db->Exec(&h);
        while (r == 0 && db->Results(&h) == 1) {
        }
        return r;
    }
    bool Fill()
    {
        DWORD h = 0;
        if (Run(h, "CREATE TABLE Wide (Id int NOT NULL, A char(250) NULL, B char(250) NULL, C varchar(200) NULL)"))
            return false;
        const std::string a(240, 'a'), b(240, 'b'), c(190, 'c');
        for (int first = 0; first < kRows; first += 500) {
            std::string batch;
            for (int i = first; i < first + 500; ++i)
                batch += "INSERT INTO Wide (Id, A, B, C) VALUES (" + std::to_string(i) + ", '" + a + "', '" + b +
                         "', '" + c + "')\n";
            if (Run(h, batch)) return false;
        }
        return db->CloseConnection(&h) == 0;
    }

    std::string folder;
    dcerpc::RpcServer rpc;
    uint16_t port = 0;
    CClientRpcConnection source;
    std::unique_ptr<CRemoteDBConnection> db;
    bool ok = false;
};

Peers& Shared()
{
    static Peers peers;
    return peers;
}

void ChannelFetch(benchmark::State& state)
{
    Peers& p = Shared();
    if (!p.ok) {
        state.SkipWithError("the channel's table could not be made");
        return;
    }
    std::vector<unsigned char> block(static_cast<size_t>(kBlockRows * kRowSize));
    for (auto _ : state) {
        DWORD h = 0;
        LONG outs[4] = {1, 1, 1, 1};
        if (p.db->DoSERB(&h, kSelect, 4, kColumns, kTypes, kLengths, &outs[0], &outs[1], &outs[2], &outs[3]) ||
            outs[2] != 1) {
            state.SkipWithError("select failed");
            break;
        }
        long total = 0;
        for (;;) {
            LONG bytes = kBlockRows * kRowSize, rows = 0;
            long r = p.db->SelectNextNRows(&h, &bytes, kBlockRows, block.data(), &rows);
            total += rows;
            if (r != -1 || rows == 0) break;
        }
        p.db->Cancel(&h);
        p.db->CloseConnection(&h);
        if (total != kRows) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// The engine's file of the default database, found in the catalog folder.
std::string DatabaseFile(const std::string& folder)
{
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".db") return e.path().string();
    return std::string();
}

void DirectSqliteStep(benchmark::State& state)
{
    Peers& p = Shared();
    sqlite3* db = nullptr;
    std::string file = p.ok ? DatabaseFile(p.folder) : std::string();
    if (file.empty() || sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the database file could not be opened");
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Id, A, B, C FROM Wide ORDER BY Id", -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    std::vector<unsigned char> row(static_cast<size_t>(kRowSize));
    for (auto _ : state) {
        long total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            int32_t id = sqlite3_column_int(stmt, 0);
            std::memcpy(row.data(), &id, 4);
            size_t at = 4;
            for (int c = 1; c <= 3; ++c) {
                size_t room = kLengths[c];
                std::memset(row.data() + at, 0, room);
                const unsigned char* text = sqlite3_column_text(stmt, c);
                size_t n = size_t(sqlite3_column_bytes(stmt, c));
                if (text) std::memcpy(row.data() + at, text, n < room ? n : room - 1);
                at += room;
            }
            ++total;
            benchmark::DoNotOptimize(row.data());
        }
        sqlite3_reset(stmt);
        if (total != kRows) state.SkipWithError("rows missing");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

BENCHMARK(ChannelFetch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectSqliteStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.run_name.function_name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // seconds per iteration
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("ChannelFetch") && t.count("DirectSqliteStep") && t["ChannelFetch"] > 0 && t["DirectSqliteStep"] > 0) {
        std::printf("10,000 rows of %ld bytes in blocks of %ld: channel %.0f rows/s, direct sqlite3_step %.0f rows/s\n",
                    long(kRowSize), long(kBlockRows), kRows / t["ChannelFetch"], kRows / t["DirectSqliteStep"]);
        std::printf("channel / direct time: %.1f\n", t["ChannelFetch"] / t["DirectSqliteStep"]);
    }
    benchmark::Shutdown();
    return 0;
}

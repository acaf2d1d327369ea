// The remote database channel's fetch cost on loopback: 10,000 rows of
// about 700 bytes selected through the channel (the main interface over
// TCP to the test server's SQL sessions in this process) and fetched in
// blocks of 50, against a direct sqlite3_step loop that copies the same
// rows, read from the same database file, into a row buffer of the same
// layout.  Prints the ratio and the rows per second of both.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/loopback_channel.h"
#include "bench/table_line.h"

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
    Peers() { ok = channel.bound && Fill(); }
    long Run(DWORD& h, const std::string& sql)
    {
        long r = channel.db->SetCommand(&h, sql.c_str());
        if (r == 0) r = channel.db->Exec(&h);
        while (r == 0 && channel.db->Results(&h) == 1) {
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
        return channel.db->CloseConnection(&h) == 0;
    }

    LoopbackChannel channel{"bench_remotedb"};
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
    BenchFetchThroughChannel(state, *p.channel.db, kSelect, 4, kColumns, kTypes, kLengths, kBlockRows, kRowSize,
                             kRows);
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
    std::string file = p.ok ? DatabaseFile(p.channel.folder) : std::string();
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
    const bool measured = t.count("ChannelFetch") && t.count("DirectSqliteStep") && t["ChannelFetch"] > 0 && t["DirectSqliteStep"] > 0;
    if (measured)
        PrintTableLine("bench_remotedb", "10,000 rows fetched", t["ChannelFetch"] * 1e3, "direct sqlite3_step", t["DirectSqliteStep"] * 1e3, "ms");
    benchmark::Shutdown();
    return measured ? 0 : 1;
}

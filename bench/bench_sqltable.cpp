// The table object's fetch cost: 10,000 job records selected through
// CKPXSQLTable (every column of the job table bound into one
// _AudioFixedRecord, fetched in blocks of 50, dates turned into timestamps)
// against the same statement with the same bindings through the remote
// database channel alone, which only copies the blocks.  Both run on the
// main interface over TCP to the test server's SQL sessions in this
// process, sealed at packet privacy as shipped, so that the ratio is the
// table object's own cost.  Prints the ratio (aim: at most 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/loopback_channel.h"
#include "bench/table_line.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/tables.h"

namespace {

constexpr int kRows = 10000;
constexpr long kBlockRows = 50;

// The protected composer of INSERT texts, to fill the table in batches.
class JobFiller : public CAud_OnlineTable {
public:
    void InsertText(const _AudioFixedRecord& job, CString& out) const { CreateInsertSQLStatement(&job, out); }
};

struct Peers {
    Peers()
    {
        pool = std::make_unique<CDBRPCPool>(&channel.source, 2, 15);
        ok = channel.bound && Fill();
    }
    static int Run(CDBConnection& c, const CString& sql)
    {
        c.Cancel();
        return c.Cmd(sql) ? c.ExecuteAndGetResults() : 0;
    }
    bool Fill()
    {
        CDBConnection c(pool.get());
        JobFiller jobs;
        if (!jobs.Create(&c)) return false;
        CString batch, text;
        for (int i = 0; i < kRows; ++i) {
            _AudioFixedRecord job{};
            job.JobId = uint32_t(100000 + i);
            std::snprintf(job.DictatorId, sizeof job.DictatorId, "%25s", "jdoe");
            std::snprintf(job.Field1, sizeof job.Field1, "%25d", 1000000 + i);
            std::snprintf(job.AudioFilePath, sizeof job.AudioFilePath, "J%07d.WAV", i);
            job.DateDictCreated = {2026, 12, uint16_t(1 + i % 28), uint16_t(i % 24), uint16_t(i % 60), 5, 0};
            job.DateDictClosed = job.DateDictCreated;
            job.Length = 60 + i % 300;
            job.Priority = int16_t(100 + i % 3);
            job.CurrentAudioTableIndex = uint8_t(i % 8);
            jobs.InsertText(job, text);
            batch += text + "\n";
            if ((i + 1) % 250 == 0) {
                if (Run(c, batch) != 1) return false;
                batch.Empty();
            }
        }
        return true;
    }

    LoopbackChannel channel{"bench_sqltable"};
    std::unique_ptr<CDBRPCPool> pool;  // goes before the channel
    bool ok = false;
};

Peers& Shared()
{
    static Peers peers;
    return peers;
}

void TableObjectFetch(benchmark::State& state)
{
    Peers& p = Shared();
    if (!p.ok) {
        state.SkipWithError("the job table could not be filled");
        return;
    }
    for (auto _ : state) {
        CDBConnection c(p.pool.get());
        CAud_OnlineTable jobs;
        _AudioFixedRecord job{};
        jobs.SetFullSelect(0, &job);
        if (jobs.ExecuteSelect(&c) != 1) {
            state.SkipWithError("select failed");
            break;
        }
        c.SetRowCacheSize(kBlockRows);
        long total = 0;
        while (jobs.SelectNext(&c) == -1) ++total;
        if (total != kRows) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(&job);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// The bindings the table object makes for the job table's columns.
struct Bindings {
    std::vector<unsigned int> columns, types, lengths;
    long rowSize = 0;
};

Bindings JobBindings()
{
    Bindings b;
    LPKPXSQLFIELDNODE nodes = GlobalTablePointers[DB_Aud_Online];
    for (int i = 0; nodes[i].name; ++i) {
        unsigned int type = 3, length = 4;
        switch (nodes[i].type) {
        case KPX_FT_CHAR: type = 11, length = unsigned(nodes[i].length); break;
        case KPX_FT_DATETIME: type = 7, length = 16; break;
        case KPX_FT_TINYINT: type = nodes[i].length == 1 ? 1 : 3, length = unsigned(nodes[i].length); break;
        case KPX_FT_SMALLINT: type = nodes[i].length == 1 ? 1 : 2, length = unsigned(nodes[i].length); break;
        default: break;
        }
        b.columns.push_back(unsigned(i + 1));
        b.types.push_back(type);
        b.lengths.push_back(length);
        b.rowSize += long(length);
    }
    return b;
}

void ChannelAlone(benchmark::State& state)
{
    Peers& p = Shared();
    if (!p.ok) {
        state.SkipWithError("the job table could not be filled");
        return;
    }
    CAud_OnlineTable jobs;
    jobs.SetFullSelect(0, nullptr);
    CString text;
    jobs.GenerateSelectStatement(text);
    const Bindings b = JobBindings();
    BenchFetchThroughChannel(state, *p.channel.db, text, DWORD(b.columns.size()), b.columns.data(), b.types.data(),
                             b.lengths.data(), kBlockRows, LONG(b.rowSize), kRows);
}

BENCHMARK(TableObjectFetch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChannelAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    constexpr RatioAim kAim{1.2, true};
    const bool measured = t.count("TableObjectFetch") && t.count("ChannelAlone") && t["TableObjectFetch"] > 0 && t["ChannelAlone"] > 0;
    if (measured) {
        const double ratio = t["TableObjectFetch"] / t["ChannelAlone"];
        std::printf("10,000 job records in blocks of %ld: table object %.0f rows/s, sealed channel alone %.0f rows/s\n",
                    kBlockRows, kRows / t["TableObjectFetch"], kRows / t["ChannelAlone"]);
        std::printf("table object / sealed channel alone time: %.2f (aim: %s)\n", ratio, kAim.Text(ratio).c_str());
        PrintTableLine("bench_sqltable", "10,000 job records fetched", t["TableObjectFetch"] * 1e3,
                       "sealed channel alone", t["ChannelAlone"] * 1e3, "ms", -1, &kAim);
    }
    benchmark::Shutdown();
    return measured ? 0 : 1;
}

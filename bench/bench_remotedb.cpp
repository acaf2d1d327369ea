// The remote database channel's fetch cost on loopback: 10,000 rows of
// about 700 bytes selected through the channel (the main interface over
// TCP to the test server's SQL sessions in this process) and fetched in
// blocks of 50.  The channel at packet privacy, as shipped, is compared
// with a direct sqlite3_step loop that copies the same rows, read from the
// same database file, into a row buffer of the same layout, plus the
// sealing floor: the time the run time's own cipher code (NTLM's RC4 and
// HMAC-MD5, nettle's) takes to seal and unseal the same answers, in the
// same fragments, measured in the same run.  The same channel in clear
// text, against the direct loop alone, shows the run time's own cost.
// Prints the ratios, their aims, and the rows per second of each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/loopback_channel.h"
#include "bench/table_line.h"
#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/ntlm.h"
#include "rpcrt/ntlm_rpc.h"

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

    LoopbackChannel channel{"bench_remotedb", true};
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

void ClearChannelFetch(benchmark::State& state)
{
    Peers& p = Shared();
    if (!p.ok || !p.channel.plainDb) {
        state.SkipWithError("the channel in clear text could not be made");
        return;
    }
    BenchFetchThroughChannel(state, *p.channel.plainDb, kSelect, 4, kColumns, kTypes, kLengths, kBlockRows, kRowSize,
                             kRows);
}

// The engine's file of the default database, found in the catalog folder.
std::string DatabaseFile(const std::string& folder)
{
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".db") return e.path().string();
    return std::string();
}

// The select run directly on the database file: each row goes through
// `row(bytes)` in the channel's row layout.  False when the file cannot be
// read.
template <typename Row>
bool StepDirectly(benchmark::State* state, Row row, int times)
{
    Peers& p = Shared();
    sqlite3* db = nullptr;
    std::string file = p.ok ? DatabaseFile(p.channel.folder) : std::string();
    if (file.empty() || sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (state) state->SkipWithError("the database file could not be opened");
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr) != SQLITE_OK) {
        if (state) state->SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(kRowSize));
    auto once = [&] {
        long total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            int32_t id = sqlite3_column_int(stmt, 0);
            std::memcpy(bytes.data(), &id, 4);
            size_t at = 4;
            for (int c = 1; c <= 3; ++c) {
                size_t room = kLengths[c];
                std::memset(bytes.data() + at, 0, room);
                const unsigned char* text = sqlite3_column_text(stmt, c);
                size_t n = size_t(sqlite3_column_bytes(stmt, c));
                if (text) std::memcpy(bytes.data() + at, text, n < room ? n : room - 1);
                at += room;
            }
            ++total;
            row(bytes.data());
        }
        sqlite3_reset(stmt);
        return total == kRows;
    };
    bool whole = true;
    if (state) {
        for (auto _ : *state)
            if (!once()) state->SkipWithError("rows missing");
    } else {
        for (int i = 0; i < times; ++i) whole = once() && whole;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return whole;
}

void DirectSqliteStep(benchmark::State& state)
{
    StepDirectly(&state, [](const unsigned char* row) { benchmark::DoNotOptimize(row); }, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// The answers of a whole fetch as the server marshals them: per block of
// 50 rows the handle, the bytes filled, the array's count, the rows (padded
// to 4), the rows delivered and the return value.
std::vector<std::vector<uint8_t>> FetchAnswers()
{
    std::vector<std::vector<uint8_t>> answers;
    std::vector<uint8_t> rows;
    auto put = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto close = [&](uint32_t count) {
        std::vector<uint8_t> a;
        put(a, 1);
        put(a, uint32_t(rows.size()));
        put(a, uint32_t(rows.size()));
        a.insert(a.end(), rows.begin(), rows.end());
        while (a.size() % 4) a.push_back(0);
        put(a, count);
        put(a, uint32_t(-1));
        answers.push_back(std::move(a));
        rows.clear();
    };
    uint32_t inBlock = 0;
    const bool read = StepDirectly(
        nullptr,
        [&](const unsigned char* row) {
            rows.insert(rows.end(), row, row + kRowSize);
            if (++inBlock == kBlockRows) {
                close(inBlock);
                inBlock = 0;
            }
        },
        1);
    if (!read) return {};
    if (inBlock) close(inBlock);
    return answers;
}

// A pair of the run time's security contexts, as one handshake leaves a
// client and a server.
struct SealedPair {
    SealedPair()
    {
        std::string password = "Floor-Pass-1";
        auto store = std::make_shared<ntlm::CredentialStore>();
        std::string again = password;
        store->Add(ntlm::MakeCredentials("floor", "", &again));
        ntlm::ClientHandshake c(ntlm::MakeCredentials("floor", "", &password));
        ntlm::ServerHandshake s(store);
        std::vector<uint8_t> negotiate = c.Negotiate(), challenge, answer;
        ok = s.Challenge(negotiate.data(), negotiate.size(), &challenge) == 0 &&
             c.Authenticate(challenge.data(), challenge.size(), &answer, &client) == 0 &&
             s.Accept(answer.data(), answer.size(), &server, nullptr) == 0;
    }
    ntlm::SecurityContext client, server;
    bool ok = false;
};

// The sealing floor: every answer of the fetch sealed by the server's
// context in the fragments the server sends (the default fragment size)
// and unsealed by the client's into a row block, with the run time's own
// SealFragment and SealedFragmentReader, one after the other on one thread.
void SealingFloor(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> answers = FetchAnswers();
    SealedPair keys;
    if (answers.empty() || !keys.ok) {
        state.SkipWithError("the answers or the keys could not be made");
        return;
    }
    const size_t chunk = (dcerpc::kDefaultMaxFrag - dcerpc::kResponseHeaderSize - dcerpc::kAuthTrailerSize -
                          ntlm::kSignatureSize) &
                         ~size_t(15);
    std::vector<uint8_t> fragment(dcerpc::SealedFragmentLength(dcerpc::kResponseHeaderSize, chunk));
    std::vector<uint8_t> block(answers.front().size());
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& answer : answers) {
            if (block.size() < answer.size()) block.resize(answer.size());
            for (size_t sent = 0; sent < answer.size();) {
                const size_t n = std::min(chunk, answer.size() - sent);
                const uint8_t flags = uint8_t((sent == 0 ? dcerpc::kFlagFirstFrag : 0) |
                                              (sent + n == answer.size() ? dcerpc::kFlagLastFrag : 0));
                dcerpc::PutResponseHeader(fragment.data(), 2, flags, uint32_t(answer.size() - sent), 0, 0);
                const iovec part{const_cast<uint8_t*>(answer.data() + sent), n};
                dcerpc::SealFragment(fragment.data(), dcerpc::kResponseHeaderSize, n, 1, &keys.server, &part, 1);
                dcerpc::Header h;
                dcerpc::SealedFragmentReader reader;
                if (!dcerpc::DecodeHeader(fragment.data(), &h) ||
                    !reader.Open(fragment.data(), h, dcerpc::kResponseHeaderSize, &keys.client)) {
                    state.SkipWithError("a fragment could not be opened");
                    return;
                }
                reader.Take(block.data() + sent, reader.stubLength());
                if (!reader.Close()) {
                    state.SkipWithError("a fragment's signature was refused");
                    return;
                }
                sent += n;
                bytes += int64_t(n);
            }
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(ChannelFetch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearChannelFetch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectSqliteStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SealingFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the sealed channel may cost beyond the direct loop and the sealing
// floor together.  The channel in clear text has no aim of its own: it
// shows what of the sealed channel's cost is the run time's and the test
// server's rather than the cipher's.
constexpr RatioAim kSealedAim{1.5, true};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto has = [&t](const char* name) { return t.count(name) && t[name] > 0; };
    const bool measured = has("ChannelFetch") && has("ClearChannelFetch") && has("DirectSqliteStep") &&
                          has("SealingFloor");
    if (measured) {
        const double sealed = t["ChannelFetch"], clear = t["ClearChannelFetch"], direct = t["DirectSqliteStep"],
                     floor = t["SealingFloor"];
        std::printf("10,000 rows of %ld bytes in blocks of %ld: sealed channel %.0f rows/s, channel in clear text "
                    "%.0f rows/s, direct sqlite3_step %.0f rows/s\n",
                    long(kRowSize), long(kBlockRows), kRows / sealed, kRows / clear, kRows / direct);
        std::printf("sealing floor (RC4 + HMAC-MD5 of the answers, sealed and unsealed): %.1f ms\n", floor * 1e3);
        const double sealedRatio = sealed / (direct + floor), clearRatio = clear / direct;
        std::printf("sealed channel / (direct sqlite3_step + sealing floor) time: %.2f (aim: %s)\n", sealedRatio,
                    kSealedAim.Text(sealedRatio).c_str());
        std::printf("channel in clear text / direct sqlite3_step time: %.2f\n", clearRatio);
        PrintTableLine("bench_remotedb", "10,000 rows fetched, sealed", sealed * 1e3,
                       "direct sqlite3_step + sealing floor", (direct + floor) * 1e3, "ms", -1, &kSealedAim);
        PrintTableLine("bench_remotedb", "10,000 rows fetched, clear text", clear * 1e3, "direct sqlite3_step",
                       direct * 1e3, "ms");
    }
    benchmark::Shutdown();
    return measured ? 0 : 1;
}

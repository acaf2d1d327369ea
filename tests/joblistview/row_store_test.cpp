// The compact rows of the job list window: every record comes back byte for
// byte whatever its runs of zeros, a replaced record (shorter or longer)
// replaces only its own, the packed form of a typical row is a small part
// of the record, and bytes that are no packed record are refused.
#include "joblist/job_row_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

std::unique_ptr<ResultRow> Zeroed()
{
    auto row = std::make_unique<ResultRow>();
    std::memset(row.get(), 0, sizeof *row);
    return row;
}

// A row as the second select fills it: a job with its texts, two users and
// a site looked up.
std::unique_ptr<ResultRow> TypicalRow(uint32_t jobId)
{
    auto row = Zeroed();
    row->job.JobId = jobId;
    row->job.CurrentAudioTableIndex = 1;
    row->job.DictatorSite = 3;
    row->job.Length = 125;
    std::snprintf(row->job.DictatorId, sizeof row->job.DictatorId, "%s", "dr-4711");
    std::snprintf(row->job.Field1, sizeof row->job.Field1, "%s", "MRN000123");
    std::snprintf(row->job.DictatedMachine, sizeof row->job.DictatedMachine, "%s", "STATION-7");
    row->job.DateDictClosed = _qdTIMESTAMP_STRUCT{2026, 12, 19, 10, 30, 0, 0};
    std::snprintf(row->dictator.LastName, sizeof row->dictator.LastName, "%s", "Okafor");
    std::snprintf(row->dictator.FirstName, sizeof row->dictator.FirstName, "%s", "Ada");
    std::snprintf(row->dictatorSite.Id, sizeof row->dictatorSite.Id, "%s", "WEST");
    std::snprintf(row->dictatorSite.Name, sizeof row->dictatorSite.Name, "%s", "West Clinic");
    row->locked = 1;
    row->lockKind = 1;
    return row;
}

bool SameBytes(const ResultRow& a, const ResultRow& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(JobRowStore, everyRecordComesBackByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(ResultRow&)> fill;
    };
    const Case cases[] = {
        {"all zero", [](ResultRow&) {}},
        {"no zero byte", [](ResultRow& r) { std::memset(&r, 0xA5, sizeof r); }},
        {"first and last byte only",
         [](ResultRow& r) {
             reinterpret_cast<uint8_t*>(&r)[0] = 1;
             reinterpret_cast<uint8_t*>(&r)[sizeof r - 1] = 2;
         }},
        {"short zero runs everywhere",
         [](ResultRow& r) {
             auto* b = reinterpret_cast<uint8_t*>(&r);
             for (size_t i = 0; i < sizeof r; ++i) b[i] = (i % 3 == 0 || i % 7 == 0) ? 0 : uint8_t(i);
         }},
        {"one or two trailing zeros",
         [](ResultRow& r) {
             std::memset(&r, 7, sizeof r);
             reinterpret_cast<uint8_t*>(&r)[sizeof r - 1] = 0;
             reinterpret_cast<uint8_t*>(&r)[sizeof r - 2] = 0;
         }},
        {"typical row", [](ResultRow& r) { r = *TypicalRow(20001); }},
    };
    JobRowStore store;
    for (const Case& c : cases) {
        auto row = Zeroed();
        c.fill(*row);
        const int index = store.Add(*row);
        auto back = Zeroed();
        std::memset(back.get(), 0xEE, sizeof *back);
        ASSERT_TRUE(store.Get(index, *back)) << c.name;
        EXPECT_TRUE(SameBytes(*row, *back)) << c.name;
    }
    EXPECT_EQ(store.Count(), static_cast<int>(std::size(cases)));
    auto out = Zeroed();
    EXPECT_FALSE(store.Get(-1, *out));
    EXPECT_FALSE(store.Get(store.Count(), *out));
}

TEST(JobRowStore, aTypicalRowPacksIntoAFewHundredBytes)
{
    std::vector<uint8_t> packed;
    JobRowStore::Pack(*TypicalRow(20001), packed);
    EXPECT_LT(packed.size(), 200u);
    JobRowStore store;
    for (uint32_t id = 1; id <= 1000; ++id) store.Add(*TypicalRow(id));
    EXPECT_LT(store.Bytes() / 1000, 512u);
}

TEST(JobRowStore, aReplacedRecordChangesOnlyItself)
{
    JobRowStore store;
    for (uint32_t id = 1; id <= 3; ++id) store.Add(*TypicalRow(id));
    auto row = Zeroed();
    // Longer (moved to the end), then shorter (in place), many times over.
    for (int round = 0; round < 20; ++round) {
        auto longer = TypicalRow(2);
        std::snprintf(longer->transcriptionist.LastName, sizeof longer->transcriptionist.LastName, "%s",
                      ("Transcriptionist with a long name " + std::to_string(round)).c_str());
        ASSERT_TRUE(store.Set(1, *longer));
        ASSERT_TRUE(store.Get(1, *row));
        EXPECT_TRUE(SameBytes(*row, *longer));
        auto shorter = TypicalRow(2);
        shorter->job.CurrentAudioTableIndex = 3;
        ASSERT_TRUE(store.Set(1, *shorter));
        ASSERT_TRUE(store.Get(1, *row));
        EXPECT_TRUE(SameBytes(*row, *shorter));
    }
    for (int i : {0, 2}) {
        ASSERT_TRUE(store.Get(i, *row));
        EXPECT_TRUE(SameBytes(*row, *TypicalRow(static_cast<uint32_t>(i + 1))));
    }
    EXPECT_FALSE(store.Set(3, *row));
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
}

TEST(JobRowStore, bytesThatAreNoPackedRecordAreRefused)
{
    std::vector<uint8_t> packed;
    JobRowStore::Pack(*TypicalRow(7), packed);
    auto row = Zeroed();
    ASSERT_TRUE(JobRowStore::Unpack(packed.data(), packed.size(), *row));
    // Cut short, a zero run past the record's end, a copied run longer than
    // the bytes left, an unfinished length.
    EXPECT_FALSE(JobRowStore::Unpack(packed.data(), packed.size() - 1, *row));
    const uint8_t tooManyZeros[] = {0x81, 0x3F, 0x00};                 // 8065 zeros
    const uint8_t copiedPastEnd[] = {0x00, 0x10, 0x01, 0x02};          // 16 copied, 2 present
    const uint8_t unfinished[] = {0x80, 0x80, 0x80};
    EXPECT_FALSE(JobRowStore::Unpack(tooManyZeros, sizeof tooManyZeros, *row));
    EXPECT_FALSE(JobRowStore::Unpack(copiedPastEnd, sizeof copiedPastEnd, *row));
    EXPECT_FALSE(JobRowStore::Unpack(unfinished, sizeof unfinished, *row));
}

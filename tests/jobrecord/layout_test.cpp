// The job record's bytes: every field at the offset and width that the
// server's audio tables and the database library's column list use, and the
// checksum over them.
#include "audio/job_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace {
struct Column {
    const char* name;
    size_t offset;
    size_t width;
    size_t actualOffset;
    size_t actualWidth;
};
#define COL(name, offset, width) \
    {#name, offset, width, offsetof(_AudioFixedRecord, name), sizeof(_AudioFixedRecord::name)}

// The job table's 57 columns in the database library's order (OriginalJobId
// before the four biases).
constexpr Column kJobTableColumns[] = {
    COL(JobId, 0, 4), COL(DictatorId, 4, 26), COL(Field1, 30, 26), COL(Field2, 56, 26), COL(Field3, 82, 26),
    COL(Field4, 108, 26), COL(Field5, 134, 26), COL(Field6, 160, 26), COL(DateDictCreated, 188, 16),
    COL(DateDictClosed, 204, 16), COL(DateTransBegin, 220, 16), COL(DateTransCompleted, 236, 16),
    COL(DateAudioPurged, 252, 16), COL(Length, 268, 4), COL(AudioFilePath, 272, 81),
    COL(TranscriptionistId, 353, 26), COL(RunningTAT, 380, 4), COL(DictatedMachine, 384, 21),
    COL(TranscribedMachine, 405, 21), COL(Priority, 426, 2), COL(CurrentAudioTableIndex, 428, 1),
    COL(ChannelDictated, 429, 1), COL(DictatorSite, 432, 4), COL(PlayTAT, 436, 4),
    COL(DateAgeCriticalDue, 440, 16), COL(BackRefJobId, 456, 4), COL(RecordingMethod, 460, 1),
    COL(Flags, 464, 4), COL(TranscriptionistSite, 468, 4), COL(TotalTAT, 472, 4),
    COL(DictationConnectionTime, 476, 4), COL(DateSourceClosed, 480, 16), COL(ProfilePointer, 496, 4),
    COL(LZField1, 500, 1), COL(LZField2, 501, 1), COL(LZField3, 502, 1), COL(LZField4, 503, 1),
    COL(LZField5, 504, 1), COL(LZField6, 505, 1), COL(OriginalJobId, 516, 4), COL(DateSourceClosedTZ, 506, 2),
    COL(DateDictTZ, 508, 2), COL(DateTransTZ, 510, 2), COL(DatePurgedTZ, 512, 2),
    COL(ProxyDictatorSite, 520, 4), COL(ProxyDictatorId, 524, 26), COL(ProxyTranscriptionistSite, 552, 4),
    COL(ProxyTranscriptionistId, 556, 26), COL(DictatorTrueTZ, 582, 2), COL(ReadLock, 584, 2),
    COL(WriteLock, 586, 1), COL(ExclusiveLock, 587, 1), COL(ZASCurrentState, 588, 1),
    COL(ZASCorrectedTextLen, 592, 4), COL(ZASRecognitionMachine, 596, 21), COL(Flags2, 620, 4),
    COL(InputType, 624, 1),
};
#undef COL
} // namespace

// The record's offsets and size are checked where it is declared; the
// widths and the column list are checked here, both when this file is
// built: a column moved or resized fails the build.
constexpr bool EveryColumnSitsAtItsOffsetWithItsWidth()
{
    for (const Column& c : kJobTableColumns)
        if (c.actualOffset != c.offset || c.actualWidth != c.width) return false;
    return true;
}
static_assert(std::size(kJobTableColumns) == 57);
static_assert(EveryColumnSitsAtItsOffsetWithItsWidth());

TEST(JobRecordLayout, columnsCoverTheRecordExceptTheGaps)
{
    // Bytes not covered by any column are exactly the gaps that carry no data.
    bool covered[632] = {};
    for (const Column& c : kJobTableColumns)
        for (size_t i = 0; i < c.width; ++i) {
            EXPECT_FALSE(covered[c.offset + i]) << c.name << " overlaps at " << c.offset + i;
            covered[c.offset + i] = true;
        }
    const size_t gaps[][2] = {{186, 2}, {379, 1}, {430, 2}, {461, 3}, {514, 2}, {550, 2}, {589, 3}, {617, 3}, {625, 7}};
    size_t gapBytes = 0;
    for (const auto& g : gaps)
        for (size_t i = 0; i < g[1]; ++i) {
            EXPECT_FALSE(covered[g[0] + i]);
            ++gapBytes;
        }
    size_t coveredBytes = 0;
    for (bool b : covered)
        coveredBytes += b;
    EXPECT_EQ(coveredBytes + gapBytes, 632u);
}

TEST(JobRecordChecksum, defaultRecordSumsToRecordTypePlusRevisionAndFailsValidation)
{
    CAudioFixedRecord record;
    EXPECT_EQ(record.CalculateChecksum(), 9500u);
    unsigned long computed = 0;
    EXPECT_EQ(record.ValidateChecksum(&computed), 0);
    EXPECT_EQ(computed, 9500ul);
    EXPECT_EQ(record.GetChecksumState(), 1);
}

TEST(JobRecordChecksum, sumsLittleEndianWordsUpToInputTypeButNotTheLastGap)
{
    _AudioFixedRecord raw{};
    raw.JobId = 0xFFFFFFFFu; // wraps: adds -1
    raw.InputType = 7;       // low byte of word 156
    raw.gap625[3] = 0x55;    // byte 628: outside the sum
    CAudioFixedRecord record(&raw);
    EXPECT_EQ(record.CalculateChecksum(), 9500u - 1u + 7u);
    raw.gap625[0] = 1; // byte 625: inside word 156, second byte
    EXPECT_EQ(CAudioFixedRecord(&raw).CalculateChecksum(), 9500u - 1u + 7u + 0x100u);
}

TEST(JobRecordChecksum, assignmentStoresTheChecksumSoValidationPasses)
{
    CAudioFixedRecord source;
    source.SetJobId(1234);
    CAudioFixedRecord copy;
    copy = source;
    EXPECT_EQ(copy.ValidateChecksum(nullptr), 1);
    EXPECT_EQ(copy.GetChecksumState(), 0);
}

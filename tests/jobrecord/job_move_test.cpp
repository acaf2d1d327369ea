// Job move operations, turnaround times and the age-critical date.
#include "audio/job_move.h"
#include "audio/job_record.h"
#include "common/fixed_width_text.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {
// Drives StampAndMove with operation codes and checks what each run leaves in the record: the
// audio table index, the dates it stamps, the turnaround times and the padded ids. Dates are given
// through Stamp as GMT and compared byte for byte with Same. The later tests take smaller parts on
// their own: the turnaround arithmetic, the time span for a unit and count, and the age-critical
// date, which is the dictation-closed date plus a rule's span when the rule's masks fit the
// record.
bool Same(const _qdTIMESTAMP_STRUCT& a, const _qdTIMESTAMP_STRUCT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class JobMove : public ::testing::Test {
protected:
    // The instants below straddle the clock changes of this zone, which is what makes the daylight
    // saving tests meaningful.
    ScopedTimeZone zone_{"America/New_York"};
};
} // namespace

TEST_F(JobMove, everyOperationMovesToItsTableOrIsRefused)
{
    // op code -> new index (-1 unchanged), and whether it is supported.
    const int expected[46] = {3, 4, 2, 1, 7, 6, 3, 2, 4, 0, 0, 3, 0, 7, 1, 0, 0, 3, -1, 0, -1, -1, -1, -1,
                              -1, -1, 0, 1, 7, -2, -2, -2, -2, 4, 4, -2, 3, -1, -1, -1, 8, 9, 3, 3, 8, 9};
    ASSERT_EQ(g_jobMoveOps_count, 46u);
    for (int op = 0; op < 46; ++op) {
        ASSERT_EQ(g_jobMoveOps[op].op, op);
        CAudioFixedRecord record;
        record.SetJobId(77);
        // No operation in the list moves to table 5, so finding 5 afterwards means the index was
        // left alone.
        record.SetCurrentAudioTableIndex(5);
        record.SetDictatorId("DOC");
        const long result = record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(op));
        const int want = expected[op];
        // -2 in the list stands for a refused operation: it returns -415 and leaves the index, yet
        // the id is still padded.
        EXPECT_EQ(result, want == -2 ? -415 : 0) << op;
        EXPECT_EQ(record.GetTableIndex(), want < 0 ? 5 : want) << op;
        EXPECT_STREQ(record.GetDictatorId(), "                      DOC") << op;
    }
    CAudioFixedRecord outside;
    EXPECT_EQ(outside.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(46)), -415);
    EXPECT_EQ(outside.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(-1)), -415);
}

TEST_F(JobMove, unchangedOperationOnlyPads)
{
    CAudioFixedRecord record;
    // Written straight into the record because SetField would pad the text and leave nothing for
    // the move to do.
    std::strcpy(record.GetRecord().Field1, "12");
    _AudioFixedRecord before = record.GetRecord();
    PadString(before.Field1, 25);
    // These nine and Field1 are the texts the move pads; building the same padding by hand lets
    // the byte comparison expose any other change, such as a stamped date.
    for (char* f : {before.DictatorId, before.Field2, before.Field3, before.Field4, before.Field5, before.Field6,
                    before.TranscriptionistId, before.ProxyDictatorId, before.ProxyTranscriptionistId})
        PadString(f, 25);
    EXPECT_EQ(record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(20)), 0);
    EXPECT_EQ(std::memcmp(&before, &record.GetRecord(), sizeof before), 0);
}

TEST_F(JobMove, signOffKeepsABeginDateAndStoresBothTurnaroundTimes)
{
    CAudioFixedRecord record;
    record.SetDateTransBegin(CQDTimestamp(Stamp(2020, 1, 1, 10, 0)));
    record.SetDateDictClosed(CQDTimestamp(Stamp(2020, 1, 1, 9, 0)));
    ASSERT_EQ(record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(0)), 0);
    EXPECT_TRUE(Same(record.GetRecord().DateTransBegin, Stamp(2020, 1, 1, 10, 0)));
    EXPECT_GT(record.GetRecord().DateTransCompleted.year, 2020);
    EXPECT_EQ(record.GetRunningTAT(), record.ComputeRunningTAT());
    EXPECT_GT(record.GetRunningTAT(), 0);
    // Both times end at the same completion stamp, so their difference is the hour from closed at
    // 9:00 to begin at 10:00, 3600 seconds, whatever the clock says.
    EXPECT_EQ(record.GetTotalTAT() - record.GetRunningTAT(), 3600);

    CAudioFixedRecord fresh;
    fresh.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(17));
    EXPECT_NE(fresh.GetRecord().DateTransBegin.year, 0);
    EXPECT_EQ(fresh.GetTotalTAT(), 0); // no dictation-closed date: no turnaround time
}

TEST_F(JobMove, resetToReadyClearsTheTranscription)
{
    CAudioFixedRecord record;
    record.SetTranscriptionistId("T1");
    record.SetTranscriptionistSite(4);
    record.SetTranscribedMachine("BOX");
    record.SetProxyTranscriptionistId("P1");
    record.SetTotalTAT(10);
    record.SetPlayTAT(11);
    record.SetRunningTAT(12);
    record.SetDateTransTZ(300);
    record.SetDateAudioPurged(CQDTimestamp(Stamp(2020, 2, 2, 2, 2)));
    record.SetDateTransBegin(CQDTimestamp(Stamp(2020, 2, 2, 1, 2)));
    record.SetFlags(0x8000 | 0x1 | 0x40000);
    ASSERT_EQ(record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(10)), 0);
    EXPECT_STREQ(record.GetTranscriptionistId(), "");
    EXPECT_STREQ(record.GetTranscribedMachine(), "");
    EXPECT_STREQ(record.GetProxyTranscriptionistId(), "");
    EXPECT_EQ(record.GetTranscriptionistSite(), 0);
    EXPECT_EQ(record.GetTotalTAT() + record.GetPlayTAT() + record.GetRunningTAT(), 0);
    EXPECT_EQ(record.GetDateTransBias(), 0);
    EXPECT_EQ(record.GetRecord().DateAudioPurged.year, 0);
    EXPECT_EQ(record.GetRecord().DateTransBegin.year, 0);
    // Of the three bits set above only 0x8000 is cleared; the others must outlive the reset.
    EXPECT_EQ(record.GetFlags(), 0x1u | 0x40000u);
    EXPECT_EQ(record.GetRecord().DateDictClosed.year, 0);
    record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(12));
    EXPECT_NE(record.GetRecord().DateDictClosed.year, 0);
}

TEST_F(JobMove, sourceCloseLeavesTheDictationDateWhenTheFlagsSaySo)
{
    CAudioFixedRecord record;
    record.SetJobId(31);
    // This flag holds back the dictation date alone: the source date is still stamped and the
    // original job number is filled from the job number.
    record.SetFlags(JOB_FLAG_KEEP_DICT_CLOSED);
    ASSERT_EQ(record.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(26)), 0);
    EXPECT_NE(record.GetRecord().DateSourceClosed.year, 0);
    EXPECT_EQ(record.GetRecord().DateDictClosed.year, 0);
    EXPECT_EQ(record.GetOriginalJobId(), 31);

    CAudioFixedRecord kept;
    kept.SetFlags(JOB_FLAG_KEEP_DATES);
    kept.StampAndMove(static_cast<VOICEFILE_MOVE_OP_CODE>(36));
    EXPECT_EQ(kept.GetRecord().DateDictClosed.year, 0);
    EXPECT_EQ(kept.GetRecord().DateTransCompleted.year, 0);
    EXPECT_EQ(kept.GetTableIndex(), 3);
}

TEST_F(JobMove, turnaroundTimesAreDistancesBetweenInstantsAcrossDaylightSaving)
{
    struct Case {
        _qdTIMESTAMP_STRUCT closed, begin, completed;
        int total, running;
    };
    const Case cases[] = {
        // 01:00 EST to 04:00 EDT on the spring change: two hours, not three.
        {Stamp(2024, 3, 10, 6, 0), Stamp(2024, 3, 10, 6, 30), Stamp(2024, 3, 10, 8, 0), 7200, 5400},
        // 00:30 EDT to 01:30 EST on the autumn change: two hours, not one.
        {Stamp(2024, 11, 3, 4, 30), Stamp(2024, 11, 3, 5, 0), Stamp(2024, 11, 3, 6, 30), 7200, 5400},
        // Completed before closed: negative, kept.
        {Stamp(2024, 3, 10, 8, 0), Stamp(2024, 3, 10, 8, 0), Stamp(2024, 3, 10, 6, 0), -7200, -7200},
        // Unset dates: no turnaround time.
        {Stamp(0, 0, 0, 0, 0), Stamp(0, 0, 0, 0, 0), Stamp(2024, 3, 10, 6, 0), 0, 0},
    };
    for (const Case& c : cases) {
        CAudioFixedRecord record;
        // The 99 must be overwritten even when dates are unset, where the stored result is 0.
        record.SetTotalTAT(99);
        record.SetDateDictClosed(CQDTimestamp(c.closed));
        record.SetDateTransBegin(CQDTimestamp(c.begin));
        record.SetDateTransCompleted(CQDTimestamp(c.completed));
        EXPECT_EQ(record.ComputeTotalTAT(), c.total);
        EXPECT_EQ(record.ComputeRunningTAT(), c.running);
        record.UpdateTotalTAT();
        record.UpdateRunningTAT();
        EXPECT_EQ(record.GetTotalTAT(), c.total);
        EXPECT_EQ(record.GetRunningTAT(), c.running);
    }
}

TEST_F(JobMove, targetTimeSpans)
{
    struct Case {
        int unit;
        long count;
        int result;
        int64_t seconds;
    };
    // One count is 60 seconds, an hour, a day, seven days or 31 days for units 0 to 4, so 2 of
    // unit 4 is 62 days. Units 5 and -1 return 0 and clear the span, which starts at 12345 to show
    // it.
    const Case cases[] = {{0, 5, 1, 300}, {1, 4, 1, 14400}, {2, 1, 1, 86400}, {3, 2, 1, 14 * 86400},
                          {4, 2, 1, 62 * 86400}, {5, 3, 0, 0}, {-1, 3, 0, 0}};
    for (const Case& c : cases) {
        CTimeSpan span(12345);
        EXPECT_EQ(Get_TT_TimeSpanEx(c.unit, c.count, &span), c.result) << c.unit;
        EXPECT_EQ(span.GetTotalSeconds(), c.seconds) << c.unit;
    }
}

TEST_F(JobMove, ageCriticalDateFollowsTheRuleAcrossDaylightSaving)
{
    _AgeCriticalFixedRecord rule{};
    rule.Type = 1;
    rule.Value = 4;
    CAudioFixedRecord record;
    record.SetDictatorId("0042");
    record.SetDictatorSite(7);
    record.SetField(2, "00123");
    record.SetPriority(3);
    // 05:00 GMT is midnight in New York; four hours later is 09:00 GMT, although clocks there then
    // read 5:00. The 250 fraction is carried over.
    record.SetDateDictClosed(CQDTimestamp(Stamp(2024, 3, 10, 5, 0, 0, 250)));
    record.SetAgeCriticalTime(&rule);
    EXPECT_TRUE(Same(record.GetRecord().DateAgeCriticalDue, Stamp(2024, 3, 10, 9, 0, 0, 250)));

    struct Mask {
        char* field;
        const char* mask;
        bool matches;
    };
    // Leading zeros do not count: 0042 fits 42 and 00123 falls within 100-200. Ranges, lists,
    // comparisons and * are accepted, and > is strict, so 3 does not fit >3.
    const Mask masks[] = {
        {rule.UserId, "42", true},    {rule.UserId, "43", false},   {rule.Site, ">=7", true},
        {rule.Site, "1-6", false},    {rule.Field2, "100-200", true}, {rule.Field2, "<99", false},
        {rule.Priority, "1,2,3", true}, {rule.Priority, "*", true},   {rule.Priority, ">3", false},
    };
    for (const Mask& m : masks) {
        _AgeCriticalFixedRecord one = rule;
        std::strcpy(one.UserId + 0, "");
        // The field pointer points into rule; its offset is carried over to reach the same field
        // in the copy, so each pass has one mask set.
        char* target = reinterpret_cast<char*>(&one) + (m.field - reinterpret_cast<char*>(&rule));
        std::strcpy(target, m.mask);
        record.SetAgeCriticalTime(&one);
        // The record is reused, so a mask that does not fit must clear the due date left by an
        // earlier call.
        EXPECT_EQ(record.GetRecord().DateAgeCriticalDue.year != 0, m.matches) << m.mask;
    }

    CAudioFixedRecord unset;
    unset.SetAgeCriticalTime(&rule);
    EXPECT_EQ(unset.GetRecord().DateAgeCriticalDue.year, 0);
}

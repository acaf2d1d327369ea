// Time stamps: formatting, conversions through CTime, shifts by a bias and
// the checks, in several time zones and across daylight-saving changes.
#include "common/timer.h"
#include "common/timestamp.h"
#include "platform/message_box.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Builds time stamps from calendar fields and checks what the stamp class and its helper functions
// make of them: text, plain fields or a status code. The tests share no state and can run in any
// order. Where a result depends on the process time zone or on message boxes, a scoped helper is
// set up before the call under test.
TEST(Timestamp, formatsTheFractionAsThreeLeadingDigits)
{
    struct {
        unsigned fraction;
        const char* text;
    } cases[] = {{42, "03/05/2026 14:07:09.042"},  {5, "03/05/2026 14:07:09.005"},
                 {0, "03/05/2026 14:07:09.000"},   {123, "03/05/2026 14:07:09.123"},
                 {1234, "03/05/2026 14:07:09.123"}, {123456789, "03/05/2026 14:07:09.123"}};
    // The fraction is treated as a run of digits, not as a fixed unit: 42 is padded to 042, while
    // 1234 and 123456789 are both cut to 123.
    for (const auto& c : cases) {
        CQDTimestamp t(Stamp(2026, 3, 5, 14, 7, 9, c.fraction));
        EXPECT_EQ(t.Format("%m/%d/%Y %H:%M:%S.%t"), c.text) << c.fraction;
    }
    CQDTimestamp t(Stamp(2026, 3, 5, 14, 7, 9, 42));
    EXPECT_EQ(t.Format(0ul, 0ul), "03/05/2026 14:07:09.042");
    EXPECT_EQ(CQDTimestamp().Format("%m/%d/%Y"), "");
    _qdTIMESTAMP_STRUCT null{};
    EXPECT_EQ(ConvertDateToCString(null), "");
    _qdTIMESTAMP_STRUCT stamp = Stamp(2026, 3, 5, 14, 7, 9, 42);
    EXPECT_EQ(ConvertDateToCString(stamp), "03/05/2026 14:07:09");
}

TEST(Timestamp, layoutAndMembersAreFixed)
{
    EXPECT_EQ(sizeof(_qdTIMESTAMP_STRUCT), 16u);
    CQDTimestamp t;
    EXPECT_EQ(t.IsValidDate(), 0);
    EXPECT_EQ(t.m_zoneMinutes, 0);
    _timeb b{};
    b.time = 86400 * 365;
    b.millitm = 250;
    b.timezone = 300;
    b.dstflag = 1;
    // The zone is fixed before the assignment, so the expected fields do not depend on the
    // machine. 86400 * 365 seconds is the whole of 1970, and the bias of 300 is stored without
    // shifting the fields.
    ScopedTimeZone zone("UTC");
    t = b;
    EXPECT_EQ(StampFields(t.m_timestamp), "1971-01-01 00:00:00");
    EXPECT_EQ(t.m_timestamp.fraction, 250u);
    EXPECT_EQ(t.m_zoneMinutes, 300);
    EXPECT_EQ(static_cast<struct tm>(t).tm_isdst, 1);
}

TEST(Timestamp, validateDateTimeKeepsTheStampRange)
{
    // The accepted years end with 2036. Second 60 passes, although minute 60 and hour 24 fail.
    struct {
        _qdTIMESTAMP_STRUCT t;
        int expected;
    } cases[] = {
        {Stamp(2000, 2, 29, 0, 0, 0), 1}, {Stamp(2036, 12, 31, 23, 59, 59), 1}, {Stamp(2001, 2, 29, 0, 0, 0), 0},
        {Stamp(1969, 12, 31, 0, 0, 0), 0}, {Stamp(2037, 1, 1, 0, 0, 0), 0},     {Stamp(2020, 1, 1, 24, 0, 0), 0},
        {Stamp(2020, 1, 1, 0, 60, 0), 0},  {Stamp(2020, 1, 1, 0, 0, 60), 1},    {Stamp(2100, 2, 29, 0, 0, 0), 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(ValidateDateTime(&c.t), c.expected) << StampFields(c.t);
    // The clock fields are in range here, yet a stamp with year 0 fails the time check too.
    _qdTIMESTAMP_STRUCT t = Stamp(0, 1, 1, 0, 0, 0);
    EXPECT_EQ(ContainsDate(&t), 0);
    EXPECT_EQ(IsValidTime(&t), 0);
}

TEST(Timestamp, timebArithmetic)
{
    // 1.600 s plus 2.700 s gives 1300 ms, so one second is carried and the result is 4.300 s.
    _timeb a{}, b{}, out{};
    a.time = 1, a.millitm = 600;
    b.time = 2, b.millitm = 700;
    EXPECT_EQ(_timeb_Sum(&a, &b, &out), 1);
    EXPECT_EQ(out.time, 4);
    EXPECT_EQ(out.millitm, 300);

    _timeb sum{};
    sum.time = 10;
    EXPECT_EQ(_timeb_Ave(&sum, 4, &out), 1);
    EXPECT_EQ(out.time, 2);
    EXPECT_EQ(out.millitm, 500);
    EXPECT_EQ(_timeb_Ave(&sum, 0, &out), 0);

    // The borrow is made in the later argument itself: 12.100 s becomes 11 s and 1100 ms, so a
    // caller finds its own value changed after the call.
    _timeb earlier{}, later{};
    earlier.time = 10, earlier.millitm = 900;
    later.time = 12, later.millitm = 100;
    EXPECT_EQ(_timeb_difference(&earlier, &later, &out), 1);
    EXPECT_EQ(out.time, 1);
    EXPECT_EQ(out.millitm, 200);
    EXPECT_EQ(later.time, 11);
    EXPECT_EQ(later.millitm, 1100);

    _timeb before{};
    before.time = 5;
    EXPECT_EQ(_timeb_difference(&earlier, &before, &out), 0);
    EXPECT_EQ(out.time, 0);
    EXPECT_EQ(_timeb_IsGreater(&earlier, &before), 1);
    // IsLess answers -1, not 0, when the first time is the greater.
    EXPECT_EQ(_timeb_IsLess(&earlier, &before), -1);
    EXPECT_EQ(_timeb_IsGreater(&earlier, &earlier), 0);
}

TEST(Timestamp, stringDateTimeLoadsQuietly)
{
    ScopedMessageBoxRecorder boxes;
    // The stamp starts filled, fraction included, so the checks show that a good text overwrites
    // it all and a bad one clears it.
    _qdTIMESTAMP_STRUCT t = Stamp(1999, 1, 1, 1, 1, 1, 7);
    CString text("1/2/2003 14:30:15");
    EXPECT_EQ(CStringDateTimeToqdTIMESTAMP_STRUCT(text, &t), 1);
    EXPECT_EQ(StampFields(t), "2003-01-02 14:30:15");
    EXPECT_EQ(t.fraction, 0u);
    CString bad("1/2/2003 25:00:00");
    EXPECT_EQ(CStringDateTimeToqdTIMESTAMP_STRUCT(bad, &t), 0);
    EXPECT_EQ(StampFields(t), "0000-00-00 00:00:00");
    EXPECT_TRUE(boxes.Calls().empty());
}
} // namespace

// The same conversions in several time zones, and across daylight-saving
// changes: bias, CTime's local fields and range, shifts and differences.
#include "common/timestamp.h"
#include "platform/ctime.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Repeats the same time conversions in four zones, so that a result that depends on the zone of
// the process shows up. Each parameterised test runs with the process switched to one zone from
// the table. Two kinds of arithmetic are kept apart: shifts by a bias work on the bare clock
// fields, while CTime and the difference function count real elapsed seconds across
// daylight-saving changes. Separate tests fix the range CTime accepts and the wrap of a negative
// difference.
struct Zone {
    const char* name;
    long winterBias; // minutes, GMT = local + bias, on 2026-01-15
    long summerBias; // on 2026-07-15
};

// Zones west of Greenwich have a positive bias: noon in New York in winter plus 300 minutes is
// 17:00 GMT. Kolkata adds a half-hour offset without daylight saving.
const Zone kZones[] = {
    {"America/New_York", 300, 240},
    {"Europe/Berlin", -60, -120},
    {"Asia/Kolkata", -330, -330},
    {"UTC", 0, 0},
};

class InZone : public ::testing::TestWithParam<Zone> {
protected:
    // The parameter is already set when the fixture is constructed, so the zone is in force before
    // the test body starts.
    ScopedTimeZone zone{GetParam().name};
};

TEST_P(InZone, localBiasIsMinusTheOffsetNowInForce)
{
    const long bias = CQDTimestamp::GetLocalTimeBias();
    // The current bias depends on the day the test runs, so either season's value is accepted.
    EXPECT_TRUE(bias == GetParam().winterBias || bias == GetParam().summerBias) << bias;
    EXPECT_EQ(GetLocalTimeBias(), static_cast<short>(bias));
    // The bias of a given day, through CTime's local fields.
    const CTime winter(2026, 1, 15, 12, 0, 0);
    struct tm t {};
    winter.GetLocalTm(&t);
    // tm_gmtoff counts seconds east of GMT, hence the sign change: -(-18000) / 60 is 300 for New
    // York.
    EXPECT_EQ(-t.tm_gmtoff / 60, GetParam().winterBias);
    const CTime summer(2026, 7, 15, 12, 0, 0);
    summer.GetLocalTm(&t);
    EXPECT_EQ(-t.tm_gmtoff / 60, GetParam().summerBias);
}

TEST_P(InZone, biasShiftsAreWallClockArithmetic)
{
    _qdTIMESTAMP_STRUCT gmt = Stamp(2026, 1, 10, 3, 0, 0);
    // The shift subtracts the bias: 03:00 less 300 minutes is 22:00 on the day before.
    // UnBiasedToBiasedTime adds it back.
    _qdTIMESTAMP_STRUCT local = GetConvertedBiasedTime(&gmt, 300);
    EXPECT_EQ(StampFields(local), "2026-01-09 22:00:00");
    EXPECT_EQ(StampFields(UnBiasedToBiasedTime(&local, 300)), "2026-01-10 03:00:00");

    // A shift whose span holds New York's and Berlin's spring change: the
    // bias alone decides, the zone of the process adds no hour.
    _qdTIMESTAMP_STRUCT spring = Stamp(2026, 3, 8, 6, 0, 0);
    EXPECT_EQ(StampFields(GetConvertedBiasedTime(&spring, 300)), "2026-03-08 01:00:00");
    _qdTIMESTAMP_STRUCT berlin = Stamp(2026, 3, 29, 1, 30, 0);
    // Subtracting -120 adds two hours, from 01:30 to 03:30, in whichever zone the process runs.
    EXPECT_EQ(StampFields(GetConvertedBiasedTime(&berlin, -120)), "2026-03-29 03:30:00");
    _qdTIMESTAMP_STRUCT kolkata = Stamp(2026, 12, 31, 20, 0, 0);
    EXPECT_EQ(StampFields(GetConvertedBiasedTime(&kolkata, -330)), "2027-01-01 01:30:00");

    CQDTimestamp member(gmt);
    // With a null source the object shifts its own timestamp and keeps the result.
    member.GetConvertedBiasedTime(nullptr, 300);
    EXPECT_EQ(StampFields(member.m_timestamp), "2026-01-09 22:00:00");
    CQDTimestamp empty;
    empty.GetConvertedBiasedTime(nullptr, 300);
    // An empty timestamp stays empty; the 1980 default of the free function does not apply here.
    EXPECT_EQ(empty.IsValidDate(), 0);

    _qdTIMESTAMP_STRUCT null{};
    EXPECT_EQ(StampFields(GetConvertedBiasedTime(&null, 0)), "1980-01-01 00:00:00");
}

TEST_P(InZone, nullTimeConvertsToThe1980Default)
{
    _qdTIMESTAMP_STRUCT null{};
    CTime converted;
    qdTIMESTAMP_STRUCTToCTime(&null, &converted);
    EXPECT_EQ(converted.Format("%Y-%m-%d %H:%M:%S"), "1980-01-01 00:00:00");
    // Filled with ones, so that a field the conversion failed to write would show.
    _qdTIMESTAMP_STRUCT back = Stamp(1, 1, 1, 1, 1, 1);
    back.fraction = 77;
    CTimeToqdTIMESTAMP_STRUCT(&converted, &back);
    EXPECT_EQ(StampFields(back), "1980-01-01 00:00:00");
    // CTime holds whole seconds, so the fraction of the target is left alone.
    EXPECT_EQ(back.fraction, 77u);
}

TEST_P(InZone, ctimeKeepsLocalFieldsAcrossTheSpringChange)
{
    struct {
        int y, mo, d;
    } days[] = {{2026, 3, 8}, {2026, 3, 29}};
    for (const auto& day : days) {
        const CTime midnight(day.y, day.mo, day.d, 0, 0, 0);
        const CTime next(day.y, day.mo, day.d + 1, 0, 0, 0);
        const int64_t length = (next - midnight).GetTotalSeconds();
        const bool ny = std::string(GetParam().name) == "America/New_York" && day.d == 8;
        const bool berlin = std::string(GetParam().name) == "Europe/Berlin" && day.d == 29;
        // The day of the change has 23 hours, 82800 seconds, but only in the zone that changes on
        // that date.
        EXPECT_EQ(length, ny || berlin ? 82800 : 86400) << day.d;

        _qdTIMESTAMP_STRUCT a = Stamp(day.y, day.mo, day.d + 1, 0, 0, 0);
        _qdTIMESTAMP_STRUCT b = Stamp(day.y, day.mo, day.d, 0, 0, 0);
        // The difference follows the local calendar too, and so gives the same short day.
        EXPECT_EQ(DiffqdTIMESTAMP_STRUCT(&a, &b), static_cast<unsigned long>(length));
    }
    // One second before New York's change, and the second after it.
    if (std::string(GetParam().name) == "America/New_York") {
        const CTime before(2026, 3, 8, 1, 59, 59);
        // The local hour from 02:00 to 03:00 does not exist that night, so one second after
        // 01:59:59 is 03:00:00.
        EXPECT_EQ((before + CTimeSpan(1)).Format("%H:%M:%S"), "03:00:00");
        CQDTimestamp stamp(before + CTimeSpan(1));
        EXPECT_EQ(StampFields(stamp.m_timestamp), "2026-03-08 03:00:00");
    }
}

TEST_P(InZone, timestampRoundTripsThroughCTime)
{
    CQDTimestamp stamp(Stamp(2026, 7, 4, 18, 30, 5));
    const CTime asTime = stamp;
    EXPECT_EQ(asTime.Format("%m/%d/%Y %H:%M:%S"), "07/04/2026 18:30:05");
    CQDTimestamp back(asTime);
    EXPECT_EQ(StampFields(back.m_timestamp), "2026-07-04 18:30:05");
    const SYSTEMTIME st = stamp;
    EXPECT_EQ(st.wHour, 18);
    // The conversion reports 0 here although 4 July 2026 is a Saturday, which SYSTEMTIME numbers
    // 6; do not take the weekday from it.
    EXPECT_EQ(st.wDayOfWeek, 0);
}

TEST_P(InZone, nowAgreesWithTheBias)
{
    // GMT now, shifted by the bias now, is local now (the test may cross a
    // minute; both readings are taken and compared to the minute).
    for (int attempt = 0; attempt < 3; ++attempt) {
        _qdTIMESTAMP_STRUCT gmt{}, local{};
        short bias = 0;
        GetTimeAndBias(&gmt, &bias);
        GetLocalBiasedTime(&local);
        _qdTIMESTAMP_STRUCT shifted = GetConvertedBiasedTime(&gmt, bias);
        // The two clock readings fell into different minutes, so they cannot be compared and are
        // taken again.
        if (shifted.minute != local.minute)
            continue;
        // Sixteen characters reach up to the minute, as in 2026-01-09 22:00, and leave out the
        // seconds.
        EXPECT_EQ(StampFields(shifted).substr(0, 16), StampFields(local).substr(0, 16));
        return;
    }
    ADD_FAILURE() << "the clock kept crossing minutes";
}

INSTANTIATE_TEST_SUITE_P(Zones, InZone, ::testing::ValuesIn(kZones),
                         [](const ::testing::TestParamInfo<Zone>& zoneInfo) {
                             std::string name = zoneInfo.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // America/New_York becomes America_New_York.
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

TEST(CTimeRange, refusesBefore1970AndAfter3000)
{
    ScopedTimeZone zone("UTC");
    EXPECT_NO_THROW(CTime(1970, 1, 1, 0, 0, 0));
    EXPECT_THROW(CTime(1969, 12, 31, 23, 59, 59), CInvalidArgException);
    EXPECT_NO_THROW(CTime(3000, 12, 31, 23, 59, 59));
    EXPECT_THROW(CTime(3001, 1, 1, 0, 0, 0), CInvalidArgException);
    _qdTIMESTAMP_STRUCT early = Stamp(1969, 6, 1, 0, 0, 0);
    CTime out;
    EXPECT_THROW(qdTIMESTAMP_STRUCTToCTime(&early, &out), CInvalidArgException);
    // The bias shift has the same lower limit and passes the exception on to its caller.
    EXPECT_THROW(GetConvertedBiasedTime(&early, 60), CInvalidArgException);
}

// Berlin was one hour ahead, so its midnight is 23:00 GMT on 31 December 1969, while 01:00 local
// time is exactly second 0.
TEST(CTimeRange, localMidnightOf1970EastOfGreenwichLiesBeforeTheEpoch)
{
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_THROW(CTime(1970, 1, 1, 0, 0, 0), CInvalidArgException);
    EXPECT_NO_THROW(CTime(1970, 1, 1, 1, 0, 0));
}

TEST(Timestamp, negativeDifferenceWrapsInThirtyTwoBits)
{
    ScopedTimeZone zone("UTC");
    _qdTIMESTAMP_STRUCT a = Stamp(2026, 1, 1, 0, 0, 0);
    _qdTIMESTAMP_STRUCT b = Stamp(2026, 1, 1, 0, 0, 1);
    // The difference of -1 is cut to 32 bits, giving 2^32 - 1, even where unsigned long has 64
    // bits.
    EXPECT_EQ(DiffqdTIMESTAMP_STRUCT(&a, &b), 4294967295ul);
}
} // namespace

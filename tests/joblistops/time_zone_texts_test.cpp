// The time zone dialog's texts and offsets under three TZ values.
#include <gtest/gtest.h>

#include "joblist/time_zone_texts.h"
#include "support/scoped_time_zone.h"

#include <string>

namespace {

TEST(TimeZoneTexts, underThreeZones)
{
    const time_t january = 1767268800;  // 2026-01-01 12:00 GMT
    const time_t july = 1783080000;     // 2026-07-03 12:00 GMT
    struct Case {
        const char* tz;
        time_t when;
        // Minutes to add to local time to reach GMT, so zones west of Greenwich are positive: 300
        // appears in the text as GMT-05:00 and -330 as GMT+05:30, with the sign turned round.
        long bias;
        const char* text;
    };
    const Case cases[] = {
        {"America/New_York", january, 300, "(GMT-05:00) America/New_York"},
        {"America/New_York", july, 240, "(GMT-04:00) America/New_York"},  // daylight saving in force
        {"Asia/Kolkata", july, -330, "(GMT+05:30) Asia/Kolkata"},
        {"EST5", july, 300, "(GMT-05:00) EST"},  // no IANA name: the abbreviation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(LocalZoneBiasMinutes(c.when), c.bias);
        EXPECT_EQ(LocalZoneText(LocalZoneBiasMinutes(c.when), LocalZoneName(c.when)), c.text);
    }
    // The server's text takes the same sign rule but another layout: no zone name, no plus sign
    // and a blank where the hour has no second digit. CTimeSpan counts seconds, hence the factor
    // of 60.
    EXPECT_EQ(ServerZoneText(CTimeSpan(300 * 60)), "(GMT -5:00)");
    EXPECT_EQ(ServerZoneText(CTimeSpan(-330 * 60)), "(GMT  5:30)");
    EXPECT_EQ(ServerZoneText(CTimeSpan(0)), "(GMT  0:00)");
}

TEST(TimeZoneTexts, theOffsetOfEachMode)
{
    // The two offsets differ in size and sign, 18000 and -3600 seconds, so a mode that picked the
    // wrong one would fail. Relative and other modes yield zero whatever the offsets are.
    const CTimeSpan server(300 * 60), local(-60 * 60);
    EXPECT_EQ(TimeZoneResult(TZM_GMT, server, local).GetTotalSeconds(), 0);
    EXPECT_EQ(TimeZoneResult(TZM_SERVER, server, local).GetTotalSeconds(), 18000);
    EXPECT_EQ(TimeZoneResult(TZM_LOCAL, server, local).GetTotalSeconds(), -3600);
    EXPECT_EQ(TimeZoneResult(TZM_RELATIVE, server, local).GetTotalSeconds(), 0);
    EXPECT_EQ(TimeZoneResult(TZM_OTHER, server, local).GetTotalSeconds(), 0);
}

}  // namespace

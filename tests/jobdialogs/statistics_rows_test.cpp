// The statistics dialog's rows without a display: the span format, the
// rows listed by their flags (none, one, all three) and their order.
#include <gtest/gtest.h>

#include "joblist/dlg_statistics.h"

#include <string>

namespace {

TEST(StatisticsRows, spansAreWholeDaysAndTwoDigitTimes)
{
    // Each span is split into days and a remainder: 86400 + 3600 + 60 + 1 is one day and 01:01:01,
    // while 86399 is the last second before the day count rises. "Days" stays plural for 1.
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0 Days, 00:00:00"},
        {3, "0 Days, 00:00:03"},
        {86400 + 3600 + 60 + 1, "1 Days, 01:01:01"},
        {2592000, "30 Days, 00:00:00"},
        {86399, "0 Days, 23:59:59"},
    };
    for (const auto& k : cases) EXPECT_EQ(FormatStatisticsSpan(k.seconds), k.text) << k.seconds;
}

TEST(StatisticsRows, listsTheRowsWhoseFlagIsSet)
{
    // Relies on a new CJobStatistics having all flags off and all totals 0; the zero spans further
    // down need this too.
    CJobStatistics none;
    EXPECT_TRUE(StatisticsRows(none).empty());

    CJobStatistics lengthOnly;
    lengthOnly.lengthShown = 1;
    const auto one = StatisticsRows(lengthOnly);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].index, 0);
    EXPECT_EQ(one[0].data, "Total Seconds");
    EXPECT_EQ(one[0].total, "0 Days, 00:00:00");
    EXPECT_EQ(one[0].average, "0 Days, 00:00:00");

    CJobStatistics all;
    all.lengthShown = all.turnaroundShown = all.transcriptionShown = 1;
    all.totalLength = 10;
    // Whole-number division gives 3, shown as 00:00:03.
    all.averageLength = 10 / 3;
    all.totalTurnaround = 90061;
    // 45030 is 12 times 3600 plus 1830, thus 12:30:30.
    all.averageTurnaround = 45030;
    all.totalTranscription = 7200;
    all.averageTranscription = 3600;
    const auto three = StatisticsRows(all);
    ASSERT_EQ(three.size(), 3u);
    const char* names[] = {"Total Seconds", "Total Turn Around Time", "Total TRN Time"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(three[size_t(i)].index, i);
        EXPECT_EQ(three[size_t(i)].data, names[i]);
    }
    EXPECT_EQ(three[0].average, "0 Days, 00:00:03");
    EXPECT_EQ(three[1].total, "1 Days, 01:01:01");
    EXPECT_EQ(three[1].average, "0 Days, 12:30:30");
    EXPECT_EQ(three[2].total, "0 Days, 02:00:00");

    CJobStatistics turnaroundOnly;
    // Only the transcription flag is set, and the row still has index 2: the index tells which
    // statistic it is, not its place in the list.
    turnaroundOnly.transcriptionShown = 1;
    const auto last = StatisticsRows(turnaroundOnly);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].index, 2);
}

}  // namespace

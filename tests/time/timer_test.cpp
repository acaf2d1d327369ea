// CTimer and CTimeObject: names, what Start keeps, and the trace text.
#include "common/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
TEST(Timer, isNamedAfterItsAddressWithoutAName)
{
    CTimer named("fetch");
    EXPECT_EQ(named.GetName(), "fetch");
    CTimer anonymous;
    EXPECT_EQ(anonymous.GetName().Left(2), "0x");
    CTimer copy(named);
    EXPECT_EQ(copy.GetName(), "fetch");
}

TEST(Timer, startAfterAPauseKeepsTheTimeMeasuredSoFar)
{
    CTimer timer("t");
    // The sleeps are the time the timer measures, and the pause it must
    // leave out; nothing is waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double first = 0;
    timer.Split(&first);
    ASSERT_GT(first, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    timer.Start();
    double total = 0;
    timer.Split(&total);
    // The pause is not counted, the first measurement is.
    EXPECT_GE(total + 1e-9, first);
    timer.Reset();
    double afterReset = 0;
    timer.Split(&afterReset);
    EXPECT_LT(afterReset, first);
}

TEST(Timer, formatShowsBothTimesWithMilliseconds)
{
    CTimer timer("fmt");
    const CString text = timer.Format("%H:%M:%S");
    // "Start hh:mm:ss.mmm, Last hh:mm:ss.mmm, Elapsed s.sss, Total s.sss"
    int h1, m1, s1, ms1, h2, m2, s2, ms2;
    double elapsed, total;
    EXPECT_EQ(std::sscanf(text, "Start %d:%d:%d.%d, Last %d:%d:%d.%d, Elapsed %lf, Total %lf", &h1, &m1, &s1, &ms1,
                          &h2, &m2, &s2, &ms2, &elapsed, &total),
              10)
        << text.str();
    EXPECT_EQ(text.Mid(14, 1), ".");
    EXPECT_EQ(timer.PrintDataDebug("done").Left(12), "Timer (fmt) ");
}

TEST(TimeObject, elapsedIsMinusOneWhenStopLiesBeforeStart)
{
    CTimeObject watch;
    watch.m_start.time = 10;
    watch.m_start.millitm = 500;
    watch.m_stop.time = 12;
    watch.m_stop.millitm = 250;
    EXPECT_DOUBLE_EQ(watch.ComputeElaspedTime(), 1750.0);
    watch.m_stop.time = 9;
    EXPECT_DOUBLE_EQ(watch.ComputeElaspedTime(), -1.0);
}
} // namespace

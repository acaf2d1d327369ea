// Date criterion texts of the date and time selector dialogs.
#include "ui/date_criterion.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Checks the text form of a date criterion in both directions: ParseDateCriterion turns it into a
// selection and up to two date rows, and FormatDateCriterion writes it again. A leading > means
// after, a leading < means before, and two dates joined by a hyphen mean between. This fixed time
// is handed to the parser as the current time, so a test can recognise a row that fell back to it.
const DateTimeParts kNow{2030, 6, 15, 12, 30, 45};

TEST(DateCriterion, afterCriterionReadsBackAndWritesTheSameText)
{
    const DateCriterion c = ParseDateCriterion(">1/5/2026 08:00:00", kNow);
    EXPECT_EQ(c.selection, DATE_RANGE_AFTER);
    EXPECT_EQ(c.first, (DateTimeParts{2026, 1, 5, 8, 0, 0}));
    EXPECT_EQ(FormatDateCriterion(c.selection, c.first, c.first, c.second, c.second),
              ">1/5/2026 08:00:00");
}

TEST(DateCriterion, betweenFillsBothRowsAndBeforeWritesOnlyTheFirst)
{
    const DateCriterion c = ParseDateCriterion("12/24/2025 23:59:10-1/2/2026 00:00:05", kNow);
    EXPECT_EQ(c.selection, DATE_RANGE_BETWEEN);
    EXPECT_EQ(c.second, (DateTimeParts{2026, 1, 2, 0, 0, 5}));
    EXPECT_EQ(FormatDateCriterion(DATE_RANGE_BETWEEN, c.first, c.first, c.second, c.second),
              "12/24/2025 23:59:10-1/2/2026 00:00:05");
    // The second row is still passed in but ignored, since a before criterion has one date.
    EXPECT_EQ(FormatDateCriterion(DATE_RANGE_BEFORE, c.first, c.first, c.second, c.second),
              "<12/24/2025 23:59:10");
    EXPECT_EQ(FormatDateCriterion(DATE_RANGE_NONE, c.first, c.first, c.second, c.second), "");
}

TEST(DateCriterion, readsMonthFirstWhateverTheLocale)
{
    const char* saved = std::getenv("LC_ALL");
    // A British reader would take 3/4 as 3 April; the text is defined as month first, so it has to
    // stay March 4.
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    const DateCriterion c = ParseDateCriterion("<3/4/2026 10:11:12", kNow);
    EXPECT_EQ(c.first.month, 3);
    EXPECT_EQ(c.first.day, 4);
    if (saved)
        setenv("LC_ALL", saved, 1);
    else
        unsetenv("LC_ALL");
}

TEST(DateCriterion, emptyUnreadableAndOtherTextsFallBackToNow)
{
    EXPECT_EQ(ParseDateCriterion("", kNow).selection, DATE_RANGE_BETWEEN);
    // February 30 does not exist, so the date falls back to kNow, but the > has already settled
    // the selection.
    const DateCriterion bad = ParseDateCriterion(">2/30/2026 10:00", kNow);
    EXPECT_EQ(bad.selection, DATE_RANGE_AFTER);
    EXPECT_EQ(bad.first, kNow);
    const DateCriterion other = ParseDateCriterion("today", kNow);
    EXPECT_EQ(other.selection, DATE_RANGE_NONE);
    EXPECT_EQ(other.first, kNow);
    // The time may be left out and outer blanks are accepted. Hour 24, an hour without minutes, a
    // trailing PM and a three-digit month are refused, and February 29 passes in 2024 but not in
    // 2025.
    struct Case { const char* text; bool ok; } cases[] = {
        {"1/5/2026", true}, {" 1/5/2026 8:05 ", true}, {"2/29/2024 23:59:59", true},
        {"2/29/2025", false}, {"13/1/2026", false}, {"1/5/2026 24:00", false},
        {"1/5/2026 10", false}, {"1/5/2026 10:00 PM", false}, {"123/5/2026", false}, {"", false}};
    for (const auto& c : cases) {
        DateTimeParts v;
        EXPECT_EQ(ParseCriterionDateTime(c.text, v), c.ok) << c.text;
    }
}

TEST(DateCriterion, selectorResultIsMonthDayYearAndHoursMinutes)
{
    // The date comes from the first argument and the time from the second; the 33 seconds are
    // dropped.
    EXPECT_EQ(FormatSelectorResult({2026, 1, 5, 0, 0, 0}, {1970, 1, 1, 14, 5, 33}),
              "01/05/2026 14:05");
}

} // namespace

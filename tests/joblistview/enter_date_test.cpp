// The enter-date dialog's statements: "Starting:" and "Ending:" on each form
// of statement, and the layout widths that the window saves.
#include "joblist/dlg_enter_date.h"
#include "joblist/job_list_layout.h"

#include <gtest/gtest.h>

namespace {

std::string Start(const char* statement, const char* start)
{
    // The result is copied into a std::string, so it outlives the temporary CString.
    return StartingStatement(CString(statement), CString(start)).GetString();
}

std::string End(const char* statement, const char* end) { return EndingStatement(CString(statement), CString(end)).GetString(); }

}  // namespace

TEST(EnterDateStatements, startingAndEndingOnEachForm)
{
    DateTimeParts date;
    date.year = 2004;
    date.month = 3;
    date.day = 1;
    DateTimeParts time;
    time.hour = 8;
    // The minute is never set above, and the text still shows it as "00".
    const CString s = EnterDateText(date, time);
    EXPECT_STREQ(s.GetString(), "03/01/2004 08:00");
    // An empty statement becomes open-ended. The next line feeds this same text to End, which
    // closes it into a range.
    EXPECT_EQ(Start("", s), ">03/01/2004 08:00");
    EXPECT_EQ(End(">03/01/2004 08:00", "03/31/2004 17:30"), "03/01/2004 08:00 - 03/31/2004 17:30");
    // A range keeps the other end.
    EXPECT_EQ(End("03/01/2004 08:00 - 03/31/2004 17:30", "04/02/2004 09:15"), "03/01/2004 08:00 - 04/02/2004 09:15");
    EXPECT_EQ(Start("03/01/2004 08:00 - 03/31/2004 17:30", "02/01/2004 00:00"), "02/01/2004 00:00 - 03/31/2004 17:30");
    // The "<" form already holds an end, so adding a start makes a range. A ">" form has only a
    // start, which the next line replaces.
    EXPECT_EQ(Start("<03/31/2004 17:30", "03/01/2004 08:00"), "03/01/2004 08:00 - 03/31/2004 17:30");
    EXPECT_EQ(Start(">01/01/2000 00:00", "03/01/2004 08:00"), ">03/01/2004 08:00");
    EXPECT_EQ(End("", "03/31/2004 17:30"), "<03/31/2004 17:30");
    EXPECT_EQ(End("<01/01/2000 00:00", "03/31/2004 17:30"), "<03/31/2004 17:30");
}

TEST(JobListLayout, widthsInCharactersRoundUp)
{
    // 61 pixels at 6 per character are 10.17 characters and become 11, while 60 divide evenly and
    // stay 10.
    EXPECT_EQ(ColumnWidthInCharacters(61, 6), 11);
    EXPECT_EQ(ColumnWidthInCharacters(60, 6), 10);
    EXPECT_EQ(ColumnWidthInCharacters(0, 6), 0);
    // With a character width of 0 there is nothing to divide by, and the pixel width comes back
    // unchanged.
    EXPECT_EQ(ColumnWidthInCharacters(61, 0), 61);
}

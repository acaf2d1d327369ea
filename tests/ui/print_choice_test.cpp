// The printer object's decisions on the print dialog's answers: a list that
// the dialog asked to narrow is printed whole, with a notice naming what was
// asked; a failed print is said with its reason.
#include "ui/print_choice.h"

#include <string>

#include <gtest/gtest.h>

namespace {

PrintPagesChoice Choice(const char* ranges, bool someSheets = false, bool current = false)
{
    PrintPagesChoice choice;
    choice.ranges = ranges;
    choice.someSheetsOnly = someSheets;
    choice.currentOrSelection = current;
    return choice;
}

TEST(PrintChoice, theNoticeNamesWhatTheDialogAskedForAndNothingIsSaidForAllPages)
{
    const std::string start = "The whole list is printed, every page of it: a list is not printed in part (";
    const struct {
        PrintPagesChoice choice;
        std::string notice;  // empty: none
    } cases[] = {
        {Choice(""), ""},
        {Choice("2-3"), start + "pages 2-3 were chosen)."},
        {Choice("5"), start + "pages 5 were chosen)."},
        {Choice("1-2,4"), start + "pages 1-2,4 were chosen)."},
        {Choice("", true), start + "only odd or only even sheets were chosen)."},
        {Choice("", false, true), start + "the current page or the selection was chosen)."},
        // The ranges are named first when the sheets were narrowed too.
        {Choice("3", true), start + "pages 3 were chosen)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.ranges.GetString());
        EXPECT_EQ(c.choice.WholeList(), c.notice.empty());
        EXPECT_EQ(std::string(WholeListNotice(c.choice).GetString()), c.notice);
    }
}

TEST(PrintChoice, aFailedPrintIsSaidWithTheReasonAfterIt)
{
    const struct {
        const char* reason;
        const char* text;
    } cases[] = {
        {"", "Printing of 'NoName' failed."},
        {"  ", "Printing of 'NoName' failed."},
        {"Error opening file \x93/x/jobs.pdf\x94: Permission denied",
         "Printing of 'NoName' failed. Error opening file \x93/x/jobs.pdf\x94: Permission denied."},
        {"The printer refused the job.", "Printing of 'NoName' failed. The printer refused the job."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(std::string(PrintFailedText("NoName", c.reason).GetString()), c.text);
    }
}

}  // namespace

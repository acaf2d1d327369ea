// Texts of the job-list dialogs without a display: the "no user" ids of the
// user id cells, the saved text file's columns as wide as their longest
// text, the report rename's refusals, the message of a file no program is
// set up to print (through the shell layer and the registry) and the
// Operation Status window's Cancel.
#include <gtest/gtest.h>

#include "common/tmv_error.h"
#include "joblist/job_column_format.h"
#include "joblist/operation_status.h"
#include "joblist/report_name_check.h"
#include "platform/last_error.h"
#include "platform/shell_verbs.h"
#include "platform/wintypes.h"
#include "support/testserver_process.h"
#include "ui/list_export.h"
#include "ui/list_text_widths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <std::size_t N>
void Set(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

TEST(DialogTexts, noUserIdsShowEmptyInEveryUserIdColumn)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"                        0", ""},  // the padded form of no user
        {"0", ""},                          // the same, unpadded with the row
        {"   0  ", ""},
        {"", ""},
        {"                     1042", "1042"},
        {"STATION10", "STATION10"},
        {"10", "10"},
        {"00", "00"},
        {"                       01", "01"},
    };
    const JobDateDisplay display;
    // T. User Id, Proxy T. User Id, Proxy D. User Id.
    for (int token : {14, 43, 45}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(token) + " [" + k.stored + "]");
            ResultRow row;
            std::memset(&row, 0, sizeof row);
            if (token == 14) Set(row.job.TranscriptionistId, k.stored);
            if (token == 43) Set(row.job.ProxyTranscriptionistId, k.stored);
            if (token == 45) Set(row.job.ProxyDictatorId, k.stored);
            EXPECT_STREQ(FormatJobColumn(token, row, display), k.shown);
        }
    }
}

TEST(DialogTexts, savedTextWidensEachColumnToItsLongestText)
{
    struct Case {
        std::vector<int> onScreen;
        std::vector<CString> headers;
        std::vector<std::vector<CString>> rows;
        std::vector<int> saved;
    };
    const Case cases[] = {
        // "STATION10" in a column of 8 is never "STATION1".
        {{8, 4}, {"Machine", "Job"}, {{"STATION1", "5001"}, {"STATION10", "5002"}}, {9, 4}},
        // A long header widens its column too; short texts keep the width.
        {{3, 6}, {"T. User Id", "Site"}, {{"42", "NORTH"}}, {10, 6}},
        // A row with fewer cells than columns.
        {{2, 2}, {"A", "B"}, {{"abc"}}, {3, 2}},
        {{5}, {"Id"}, {}, {5}},
    };
    for (const Case& k : cases) {
        const std::vector<int> widths = WidenToLongestTexts(k.onScreen, k.headers, k.rows);
        EXPECT_EQ(widths, k.saved);
        const std::vector<CString> lines = FixedWidthLines(k.headers, k.rows, widths);
        ASSERT_EQ(lines.size(), k.rows.size() + 1);
        for (size_t r = 0; r < k.rows.size(); ++r)
            for (const CString& cell : k.rows[r])
                EXPECT_NE(lines[r + 1].Find(" " + cell + " "), -1) << lines[r + 1].GetString();
        for (const CString& line : lines) EXPECT_EQ(line.GetLength(), lines.front().GetLength());
    }
}

TEST(DialogTexts, aReportRenameIsRefusedWithItsReason)
{
    struct Case {
        std::string typed;
        const char* name;    // stored, when accepted
        const char* reason;  // shown, when refused
    };
    const Case cases[] = {
        {"  Ward 4  ", "Ward 4", ""},
        {std::string(50, 'x'), nullptr, ""},
        {"   ", nullptr, "The string must be at least 1 characters in length.  You have entered 0 characters."},
        {"", nullptr, "The string must be at least 1 characters in length.  You have entered 0 characters."},
        {std::string(51, 'y'), nullptr, "The value can hold at most 50 characters.  You have entered 51 characters."},
        {" " + std::string(60, 'z') + " ", nullptr,
         "The value can hold at most 50 characters.  You have entered 60 characters."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        CString name("old"), reason("stale");
        const bool accepted = !*k.reason;
        EXPECT_EQ(CheckReportName(k.typed.c_str(), &name, &reason), accepted);
        EXPECT_STREQ(reason, k.reason);
        if (accepted) {
            EXPECT_STREQ(name, k.name ? k.name : k.typed.c_str());
        }
    }
}

TEST(DialogTexts, aFileWithoutAPrintProgramSaysSoPlainly)
{
    TestRegistryFolder registry;
    ASSERT_TRUE(registry.Create("zav-jobdialogs2-print-"));
    const std::string file = registry.path() + "/_skippedjobs.csv";
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs("SEQ#,User\n", f);
        std::fclose(f);
    }
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpVerb = "Print";
    info.lpFile = file.c_str();
    ASSERT_FALSE(ShellExecuteEx(&info));
    const DWORD code = GetLastError();
    EXPECT_EQ(code, DWORD(ERROR_NO_ASSOCIATION));
    CString reason;
    GetOSErrorString(code, reason);
    EXPECT_STREQ(reason, "No application is associated with the specified file for this operation.");
}

TEST(DialogTexts, cancelFinishesTheOperationStatusAtOnce)
{
    OperationStatus s(5);
    s.AddSuccess();
    EXPECT_FALSE(s.OkEnabled());
    EXPECT_TRUE(s.CancelEnabled());
    s.Cancel();
    EXPECT_TRUE(s.Cancelled());
    EXPECT_TRUE(s.Finished());
    EXPECT_TRUE(s.OkEnabled());
    EXPECT_FALSE(s.CancelEnabled());
    // The run's end changes nothing more.
    s.SetFinished();
    EXPECT_TRUE(s.OkEnabled());
    EXPECT_EQ(s.Progress(), 1);
}

}  // namespace

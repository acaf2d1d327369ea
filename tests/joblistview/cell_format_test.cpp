// The job list's cell texts by column token, as a table of cases over one
// row record, under the "C" locale and under a locale that writes a decimal
// comma; and the flag-code conversions.
#include "joblist/job_column_format.h"
#include "joblist/job_flag_codes.h"

#include "common/timestamp.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// N is deduced from the array, so the text is cut to the column's size and ends in a null even
// when it is too long.
template <std::size_t N>
void Set(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

// A date as the window shows its fields.
std::string Shown(int year, int month, int day, int hour, int minute)
{
    // struct tm counts years from 1900 and months from 0, hence the two subtractions. Seconds stay
    // 0, so a cell compared with this text must not depend on them.
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    char buffer[64];
    // The expected text takes its pattern from the same function as the window, so these cases
    // check which moment is shown and not how the pattern itself is spelled.
    const CString format = InternationalDateTimeFormat();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // strftime returns 0 when the text does not fit the buffer, and the result would then be an
    // empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.GetString(), &fields);
#pragma GCC diagnostic pop
    return std::string(buffer, n);
}

ResultRow SampleRow()
{
    ResultRow row;
    // Zeroing the whole record makes every field not set below an empty text, a zero number or a
    // date with year 0. Several of the empty cells in SampleCases rest on this.
    std::memset(&row, 0, sizeof row);
    _AudioFixedRecord& job = row.job;
    // Above 2147483647, so a cell that formatted the id as a signed 32-bit number would come out
    // negative.
    job.JobId = 4000000123u;
    job.CurrentAudioTableIndex = 4;
    Set(row.dictatorSite.Id, "NORTH");
    Set(row.dictatorSite.Name, "North Wing");
    job.DictatorSite = 2;
    job.ChannelDictated = 7;
    job.Priority = 65535;
    Set(job.DictatorId, "1042");
    Set(job.Field1, "   4711");
    // Together with the blanks in Field1 this gives "004711": the leading blanks go and two zeros
    // are put in front of 4711.
    job.LZField1 = 2;
    Set(job.Field6, "MRN9");
    job.DateDictClosed = {2026, 7, 1, 14, 0, 0, 0};
    job.DateDictTZ = 300;
    job.Length = 125;
    // A blank-padded "0" with site 0 stands for nobody. The site record below still holds "SOUTH",
    // yet that text is in none of the expected cells. The proxy dictator further down repeats the
    // case with "WEST".
    Set(job.TranscriptionistId, "                        0");
    job.TranscriptionistSite = 0;
    Set(row.transcriptionistSite.Id, "SOUTH");
    job.DateTransCompleted = {2026, 7, 2, 10, 0, 0, 0};
    job.DateTransTZ = -60;
    Set(job.AudioFilePath, "D:\\AUDIO\\4000000123.WAV");
    Set(job.DictatedMachine, "DICT-01");
    Set(job.TranscribedMachine, "TRANS-02");
    job.DateAgeCriticalDue = {2026, 7, 1, 8, 56, 56, 0};
    job.BackRefJobId = -5;
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so token 23 reads "3 01:02:03".
    job.RunningTAT = 3 * 86400 + 3723;
    job.TotalTAT = 59;
    job.DateDictCreated = {2026, 7, 1, 13, 30, 0, 0};
    job.PlayTAT = 86400;
    job.DictationConnectionTime = 61;
    // The last name is left empty, and the expected cell keeps the separator: ", Ann".
    Set(row.dictator.FirstName, "Ann");
    Set(row.transcriptionist.LastName, "Berg");
    Set(row.transcriptionist.FirstName, "Ola");
    Set(row.idFieldMatch[0].record.FieldName, "Cardiology");
    job.DateSourceClosed = {1969, 12, 31, 23, 0, 0, 0};
    Set(job.ProxyTranscriptionistId, "   77   ");
    job.ProxyTranscriptionistSite = 9;
    Set(row.proxyTranscriptionistSite.Id, "EAST");
    Set(job.ProxyDictatorId, "                        0");
    job.ProxyDictatorSite = 0;
    Set(row.proxyDictatorSite.Id, "WEST");
    job.OriginalJobId = 99;
    // Bits 0, 9, 25 and 26, which read SXN, RIS, DDC and ERI. Bit 3 of Flags2 adds TRV at the end
    // of the same cell.
    job.Flags = 0x1u | 0x200u | 0x2000000u | 0x4000000u;
    job.Flags2 = 0x8u;
    job.ZASCurrentState = 17;
    job.ZASCorrectedTextLen = 123456;
    Set(job.ZASRecognitionMachine, "ZAS-R1");
    job.InputType = 1;
    return row;
}

struct Case {
    int token;
    std::string text;
};

// A mismatch names its token and the loop goes on, so one run reports all the wrong cells of a
// table.
void ExpectCells(const ResultRow& row, const JobDateDisplay& display, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const CString text = FormatJobColumn(c.token, row, display);
        EXPECT_EQ(std::string(text.GetString()), c.text) << "token " << c.token;
    }
}

std::vector<Case> SampleCases()
{
    // The length of 125 is shown three ways: as it is, as minutes and seconds (02:05), and divided
    // by 6 to one decimal in a field five wide (" 20.8"). The last entries expect an empty cell
    // for tokens 54 and -1.
    return {
        {0, "4000000123"},
        {1, "XFR"},
        {2, "NORTH"},
        {3, "7"},
        {4, "65535"},
        {5, "1042"},
        {6, "004711"},
        {7, ""},
        {11, "MRN9"},
        {12, Shown(2026, 7, 1, 14, 0)},
        {13, "125"},
        {40, "02:05"},
        {41, " 20.8"},
        {14, ""},
        {15, ""},
        {16, Shown(2026, 7, 2, 10, 0)},
        {17, ""},
        {18, "D:\\AUDIO\\4000000123.WAV"},
        {19, "DICT-01"},
        {20, "TRANS-02"},
        {21, Shown(2026, 7, 1, 8, 56)},
        {22, "-5"},
        {23, "3 01:02:03"},
        {24, "00:00:59"},
        {25, Shown(2026, 7, 1, 13, 30)},
        {26, ""},
        {27, "1 00:00:00"},
        {29, "00:01:01"},
        {30, "North Wing"},
        {31, ", Ann"},
        {32, ""},
        {33, "Berg, Ola"},
        {34, "Cardiology"},
        {39, ""},
        {42, ""},  // before 1970: outside the displayable range
        {43, "77"},
        {44, "EAST"},
        {45, ""},
        {46, ""},
        {47, "99"},
        // Completed 2026-07-02 10:00, due 2026-07-01 08:56:56: 1 day
        // 1:03:04 late.
        {48, "-1 days, 1:3:4"},
        {49, "SXN RIS DDC ERI TRV"},
        {50, "Marked by readapt/reflmeter"},
        {51, "123456"},
        {52, "ZAS-R1"},
        {53, "Phone"},
        {54, ""},
        {-1, ""},
    };
}

// The locale belongs to the whole process, so the destructor puts the former one back even when a
// test ends early through a skip or a failed assertion.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* name)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        // The name has to be copied before the next setlocale call, which may overwrite the string
        // that the first call returned.
        saved_ = previous ? previous : "C";
        // When the named locale is not installed, setlocale returns null and leaves the current
        // locale as it was.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

}  // namespace

TEST(JobCellFormat, everyTokenOfTheSampleRowInGmt)
{
    const ResultRow row = SampleRow();
    ExpectCells(row, JobDateDisplay{0, 0}, SampleCases());
}

// Runs the same table as the GMT test, so " 20.8" must keep its point although printf writes
// "20,8" here. The dates in the table are built while the guard is active and so follow the same
// locale.
TEST(JobCellFormat, numbersStayInTheCFormUnderADecimalCommaLocale)
{
    LocaleGuard german("de_DE.UTF-8");
    if (!german.ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 20.8);
    ASSERT_STREQ(probe, "20,8");  // the locale is in force
    const ResultRow row = SampleRow();
    ExpectCells(row, JobDateDisplay{0, 0}, SampleCases());
}

TEST(JobCellFormat, datesByDisplayMode)
{
    ResultRow row = SampleRow();
    // Relative: minus the job's own zone bias (300 minutes), then minus the
    // display bias.
    ExpectCells(row, JobDateDisplay{3, 0},
                {{12, Shown(2026, 7, 1, 9, 0)}, {16, Shown(2026, 7, 2, 11, 0)}, {21, Shown(2026, 7, 1, 3, 56)}});
    // Server or local time: the display bias alone (240 minutes behind GMT).
    ExpectCells(row, JobDateDisplay{2, 240 * 60},
                {{12, Shown(2026, 7, 1, 10, 0)}, {16, Shown(2026, 7, 2, 6, 0)}, {25, Shown(2026, 7, 1, 9, 30)}});
    // Beyond the displayable range after the shift, or no date at all.
    row.job.DateDictClosed = {1970, 1, 1, 0, 30, 0, 0};
    // A negative year, and a month 13 on the next line, cannot form a date. Tokens 21 and 48 both
    // depend on the due date, so both go empty.
    row.job.DateAgeCriticalDue = {-3, 1, 1, 0, 0, 0, 0};
    row.job.DateDictCreated = {2026, 13, 1, 0, 0, 0, 0};
    // The bias of 3600 seconds moves 1970-01-01 00:30 back to 23:30 on the day before, which is
    // outside the range.
    ExpectCells(row, JobDateDisplay{1, 3600}, {{12, ""}, {21, ""}, {25, ""}, {48, ""}});
}

TEST(JobCellFormat, statusLockAndStateTexts)
{
    ResultRow row = SampleRow();
    // Indexed by CurrentAudioTableIndex. Positions 10 and 11 have no text and must give an empty
    // cell.
    const char* expected[] = {"RDY", "OPN", "INT", "SGN", "XFR", "PUR", "ASN", "VAL", "NDR", "NTR", "", ""};
    for (int index = 0; index < 12; ++index) {
        row.job.CurrentAudioTableIndex = static_cast<uint8_t>(index);
        EXPECT_EQ(std::string(FormatJobColumn(1, row, {}).GetString()), expected[index]) << index;
    }
    row.job.CurrentAudioTableIndex = 12;
    CString text;
    // The row's own lock fields are still zero here, so the lock comes from the arguments alone:
    // kind 1 gives "USE_TR" and kind 2 "USE".
    GetStatusText(row, text, 1, 1);
    EXPECT_STREQ(text.GetString(), "USE_TR");
    GetStatusText(row, text, 1, 2);
    EXPECT_STREQ(text.GetString(), "USE");
    // Now the lock is in the row itself, and the status cell must show it without being told.
    row.locked = 1;
    row.lockKind = 1;
    EXPECT_STREQ(FormatJobColumn(1, row, {}).GetString(), "USE_TR");

    EXPECT_STREQ(GetZasStateText(0).GetString(), "Not sent to ZAS");
    EXPECT_STREQ(GetZasStateText(16).GetString(), "Flmeter reject");
    // State 17 still has a text, as the sample row shows, so 18 is the first value past the known
    // states.
    EXPECT_STREQ(GetZasStateText(18).GetString(), "<Unknown>");
    EXPECT_STREQ(GetZasStateText(200).GetString(), "<Unknown>");
    EXPECT_STREQ(GetInputTypeText(0).GetString(), "Unknown");
    EXPECT_STREQ(GetInputTypeText(9).GetString(), "Unknown");
    // Only the presence of a text is checked for these types; type 1 is pinned as "Phone" in
    // SampleCases.
    for (int type = 2; type <= 8; ++type) {
        EXPECT_STRNE(GetInputTypeText(type).GetString(), "Unknown");
    }
}

TEST(JobCellFormat, lengthsDurationsAndAmountOfTime)
{
    ResultRow row = SampleRow();
    row.job.Length = 0;
    ExpectCells(row, {}, {{13, "0"}, {40, "00:00"}, {41, "  0.0"}});
    row.job.Length = 7;  // 1.1666... lines
    ExpectCells(row, {}, {{41, "  1.2"}});
    // 600000 seconds are 10000 minutes, and 600000 / 6 is 100000.0. Both outgrow their usual width
    // and must be written in full.
    row.job.Length = 600000;
    ExpectCells(row, {}, {{40, "10000:00"}, {41, "100000.0"}});
    // On time: the span's own form.
    row.job.DateTransCompleted = {2026, 7, 1, 8, 0, 0, 0};
    // Due 2 days, 1 hour, 1 minute and 2 seconds after completion. This form pads its numbers with
    // zeros and has no comma, unlike the late form "-1 days, 1:3:4".
    row.job.DateAgeCriticalDue = {2026, 7, 3, 9, 1, 2, 0};
    ExpectCells(row, {}, {{48, "2 days 01:01:02"}});
    // Year 0 marks a date that is not set, and without a due date there is no span to show.
    row.job.DateAgeCriticalDue.year = 0;
    ExpectCells(row, {}, {{48, ""}});
    // One second short of a day, so no day count is put in front.
    EXPECT_STREQ(FormatJobDuration(86399).GetString(), "23:59:59");
    EXPECT_STREQ(FormatJobDuration(86400 * 12 + 5).GetString(), "12 00:00:05");
}

TEST(JobCellFormat, unterminatedFieldsAreReadWithinTheirColumn)
{
    ResultRow row = SampleRow();
    // Fills the column to its last byte and leaves no terminating null. Reading up to a null would
    // run on into the fields behind it, so the expected text is exactly as long as the column.
    std::memset(row.job.DictatedMachine, 'M', sizeof row.job.DictatedMachine);
    std::memset(row.dictatorSite.Name, 'N', sizeof row.dictatorSite.Name);
    EXPECT_EQ(std::string(FormatJobColumn(19, row, {}).GetString()),
              std::string(sizeof row.job.DictatedMachine, 'M'));
    EXPECT_EQ(std::string(FormatJobColumn(30, row, {}).GetString()),
              std::string(sizeof row.dictatorSite.Name, 'N'));
}

TEST(JobFlagCodes, codesInTableOrderBothWays)
{
    EXPECT_STREQ(JobFlagsToCodes(0, 0).GetString(), "");
    EXPECT_STREQ(JobFlagsToCodes((1u << 25) | (1u << 26), 0).GetString(), "DDC ERI");
    EXPECT_STREQ(JobFlagsToCodes(0x1u | 0x200u, 0x8u).GetString(), "SXN RIS TRV");
    // Bits without a code are never shown.
    EXPECT_STREQ(JobFlagsToCodes(0x01000000u | 0x08000000u, 0xFFFFFFF0u).GetString(), "");
    // The first word has 30 codes, as bits 24 and 27 have none, and the second word has four, from
    // XSP to TRV.
    EXPECT_STREQ(JobFlagsToCodes(0xFFFFFFFFu, 0xFu).GetString(),
                 "SXN SVN SON RXN RVN DSN DRC RXT MOD RIS EML NML ANM BPT RBP XNT RXX EXT TIN SRK PHO SQA "
                 "DDF RNZ DDC ERI NBS NAR ETR IAR XSP URS O32 TRV");

    // Both words start with stray bits, so the checks fail if a conversion adds to the old value
    // instead of replacing it.
    uint32_t flags = 7;
    uint32_t flags2 = 7;
    // Order and separator do not matter, but case does: "ris" sets nothing, and bit 0x200 stays
    // clear.
    CodesToJobFlags("TRV,ris SXN", flags, flags2);
    EXPECT_EQ(flags, 0x1u);
    EXPECT_EQ(flags2, 0x8u);
    // Codes are found even with nothing between them: XSP goes to the second word and RIS to the
    // first.
    CodesToJobFlags("XSPRIS", flags, flags2);
    EXPECT_EQ(flags, 0x200u);
    EXPECT_EQ(flags2, 0x1u);
    CodesToJobFlags("nothing here", flags, flags2);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(flags2, 0u);
    CodesToJobFlags(nullptr, flags, flags2);
    EXPECT_EQ(flags | flags2, 0u);
    // Every code turns back into its own bit.
    for (std::size_t i = 0; i < g_jobFlagCodes_count; ++i) {
        const JobFlagCode& row = g_jobFlagCodes[i];
        // Each table row is converted alone, with its mask in the word it belongs to. The other
        // word must come back as 0, which also shows that no code's text is taken for a code of
        // the other word.
        CodesToJobFlags(JobFlagsToCodes(row.word == 0 ? row.mask : 0, row.word == 1 ? row.mask : 0), flags, flags2);
        EXPECT_EQ(row.word == 0 ? flags : flags2, row.mask) << row.code;
        EXPECT_EQ(row.word == 0 ? flags2 : flags, 0u) << row.code;
    }
}

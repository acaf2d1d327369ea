// Export lines of the list control and the export file writer.
#include "ui/list_export.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// Every character is 7 pixels wide, "W" 12.
int Measure(const CString& text)
{
    int w = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        w += text[i] == 'W' ? 12 : 7;
    return w;
}

TEST(ListExport, characterWidthIsTheLargestOfAverageAndFittingTexts)
{
    // Column 0 gets 70 / 7 = 10. Column 1 gets 35 / 7 = 5, since "Name" fits with only 4
    // characters while the other two texts need 96 and 56 pixels. A column of width 0 stays 0.
    const std::vector<int> widths =
        ColumnCharacterWidths({70, 35, 0}, 7, {"Id", "Name", "X"}, {{"1", "WWWWWWWW", ""}, {"22", "abcdefgh", ""}}, Measure);
    EXPECT_EQ(widths, (std::vector<int>{10, 5, 0}));
    // With an average width of 0 there is no quotient to use, so the fitting text "Id" (14 of 70
    // pixels) decides with its 2 characters.
    EXPECT_EQ(ColumnCharacterWidths({70}, 0, {"Id"}, {}, Measure), std::vector<int>{2});
}

TEST(ListExport, fixedWidthLinesAllHaveTheSameLength)
{
    // Each cell is padded or cut to its width and has a blank on either side, so the columns take
    // 5 and 8 characters. The row with "333" lacks its second cell, which is printed as 8 blanks.
    const std::vector<CString> lines =
        FixedWidthLines({"Id", "Name"}, {{"1", "Smith"}, {"22", "a much longer name"}, {"333"}}, {3, 6});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " Id   Name   ");
    EXPECT_EQ(lines[2], " 22   a much ");
    EXPECT_EQ(lines[3], CString(" 333 ") + CString(' ', 8));
    for (const CString& line : lines)
        EXPECT_EQ(line.GetLength(), 3 + 2 + 6 + 2);
}

TEST(ListExport, csvReplacesCommasInCellsByBlanks)
{
    // The comma becomes a blank next to the one already there, hence two blanks in "Smith  John".
    // An empty cell still keeps its separator.
    const std::vector<CString> lines = CsvLines({"Id", "Name"}, {{"1", "Smith, John"}, {"2", ""}});
    EXPECT_EQ(lines, (std::vector<CString>{"Id,Name", "1,Smith  John", "2,"}));
}

class ExportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-export-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the folder's name can be taken from
        // pattern only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // With an error code the filesystem calls report failure without throwing, so cleaning up
        // cannot abort the test run.
        std::error_code ec;
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    static std::string Read(const std::filesystem::path& p)
    {
        // Binary mode keeps the carriage returns, which the test compares.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path m_dir;
};

TEST_F(ExportFile, writesEveryLineWithCarriageReturnAndLineFeed)
{
    const auto path = m_dir / "JobList.txt";
    {
        // The old text is longer than the new one, so a writer that did not truncate would leave
        // its tail behind. The block closes the stream before the export starts.
        std::ofstream old(path);
        old << "an older, longer export that must not survive";
    }
    ASSERT_EQ(WriteExportFile(path.string().c_str(), {"Id,Name", "1,Smith"}), 0u);
    EXPECT_EQ(Read(path), "Id,Name\r\n1,Smith\r\n");
    // The export is the only entry, so no helper file stays in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(ExportFile, aFailedWriteIsReportedAndLeavesNoFile)
{
    // A path below a plain file cannot be written, whatever the user's rights.
    {
        std::ofstream plain(m_dir / "plain");
    }
    const auto path = m_dir / "plain" / "out.csv";
    EXPECT_NE(WriteExportFile(path.string().c_str(), {"a"}), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(WriteExportFile((m_dir / "missing" / "x.csv").string().c_str(), {"a"}), 0u);
    EXPECT_NE(WriteExportFile("", {"a"}), 0u);
    // Only the file "plain" is left after three failed writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

} // namespace

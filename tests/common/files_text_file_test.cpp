// CTextFile on real temporary files: line ends, long lines, zero bytes,
// wrapping when writing, and the errors of open and create.
#include "common/text_file.h"
#include "files_test_support.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs CTextFile on files in a temporary folder, with WriteBytes preparing the input and ReadBytes
// fetching the output, so the bytes on disk are handled outside the class under test. Reading goes
// from Open through ReadLine, until that returns 0, to Close; ReadAllLines wraps this for the
// table of line ends. Writing goes from Create through WriteLine to Close. A failed Open or Create
// prints its message to stdout, which the error tests capture before they ask GetError for the
// code.
std::vector<std::string> ReadAllLines(const std::string& path)
{
    CTextFile file;
    EXPECT_EQ(file.Open(path.c_str(), GENERIC_READ), 1);
    std::vector<std::string> lines;
    CString line;
    while (file.ReadLine(line))
        lines.push_back(line.str());
    file.Close();
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextFileRead, takesEachLineEnd)
{
    const std::string longLine(4000, 'x');
    // The LF then starts the second block and must still pair with that CR, or an empty line would
    // appear before "next".
    const std::string blockLine(CTextFile::kBlockSize - 1, 'b'); // its CR ends the first block
    // CR, LF and the pair each end one line, and an end at the close of the file adds no empty
    // line. The zero byte case gives its length, 9, because a plain literal would be cut at the
    // zero.
    const LineCase cases[] = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"lone cr", "one\rtwo", {"one", "two"}},
        {"last line without end", "one\r\nlast", {"one", "last"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty file", "", {}},
        {"long line", "a\r\n" + longLine + "\r\nz\r\n", {"a", longLine, "z"}},
        {"long last line", longLine, {longLine}},
        {"cr lf across blocks", blockLine + "\r\nnext\r\n", {blockLine, "next"}},
        {"zero byte", std::string("ab\0cd\r\nef", 9), {std::string("ab\0cd", 5), "ef"}},
    };
    for (const LineCase& c : cases) {
        FilesTempDir dir;
        const std::string path = dir / "lines.txt";
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadAllLines(path), c.lines) << c.name;
    }
}

TEST(TextFileRead, openRecordsTheSizeAndEndOfFileStaysAtZero)
{
    FilesTempDir dir;
    const std::string path = dir / "size.txt";
    WriteBytes(path, "line\r\n");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), GENERIC_READ), 1);
    // Four letters and the two bytes of the line end make 6.
    EXPECT_EQ(file.GetSizeAtOpen(), 6);
    CString line;
    EXPECT_EQ(file.ReadLine(line), 1);
    EXPECT_EQ(file.ReadLine(line), 0);
    EXPECT_EQ(file.ReadLine(line), 0);
    file.Close();
}

TEST(TextFileRead, entireFileKeepsEveryByte)
{
    FilesTempDir dir;
    const std::string path = dir / "all.bin";
    std::string bytes;
    // Every seventh byte is zero and the others are letters, so no CR or LF can split the content.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i % 7 == 0 ? 0 : 'a' + i % 26);
    WriteBytes(path, bytes);

    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), GENERIC_READ), 1);
    CString first;
    ASSERT_EQ(file.ReadLine(first), 1); // no line end: the whole file
    file.Close();
    EXPECT_EQ(first.str(), bytes);

    CTextFile again;
    ASSERT_EQ(again.Open(path.c_str(), GENERIC_READ), 1);
    // The text already in the string stays, and the file is appended to it.
    CString text("kept:");
    EXPECT_EQ(again.ReadEntireFile(text), 1);
    again.Close();
    EXPECT_EQ(text.str(), "kept:" + bytes);
}

TEST(TextFileRead, entireFileAfterALineGivesTheRest)
{
    FilesTempDir dir;
    const std::string path = dir / "rest.txt";
    WriteBytes(path, "head\r\nbody\r\ntail");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), GENERIC_READ), 1);
    CString line, rest;
    ASSERT_EQ(file.ReadLine(line), 1);
    // Reading goes on right behind the line end of "head", so anything fetched ahead by ReadLine
    // must not be lost.
    file.ReadEntireFile(rest);
    file.Close();
    EXPECT_STREQ(rest, "body\r\ntail");
}

TEST(TextFileWrite, wrapsAtTheLastBlankWithinTheMaximum)
{
    // With a maximum of 0 the text goes out unchanged, and no line end is added. Otherwise every
    // piece ends in CR LF: "one two three" with 10 breaks at the blank after "two", the last one
    // within reach, and that blank is dropped. Without a blank the cut falls at the maximum
    // itself, so "abcdefghij" with 4 gives pieces of 4, 4 and 2.
    const struct {
        const char* name;
        int max;
        std::string text;
        std::string written;
    } cases[] = {
        {"no wrapping", 0, "as it stands\n", "as it stands\n"},
        {"words", 10, "one two three", "one two\r\nthree\r\n"},
        {"fits", 10, "short", "short\r\n"},
        {"exactly the maximum", 5, "abcde", "abcde\r\n"},
        {"line feed first", 10, "ab\ncd", "ab\r\ncd\r\n"},
        {"cr lf pair", 10, "ab\r\ncd", "ab\r\ncd\r\n"},
        {"lone cr", 10, "ab\rcd", "ab\r\ncd\r\n"},
        {"zero byte", 10, std::string("ab\0cd", 5), "ab\r\ncd\r\n"},
        {"no blank", 4, "abcdefghij", "abcd\r\nefgh\r\nij\r\n"},
        {"empty text", 10, "", "\r\n"},
    };
    for (const auto& c : cases) {
        FilesTempDir dir;
        const std::string path = dir / "out.txt";
        CTextFile file;
        ASSERT_EQ(file.Create(path.c_str(), CREATE_NEW), 1) << c.name;
        file.SetMaxLineLengthToWrite(c.max);
        CString text(c.text);
        EXPECT_EQ(file.WriteLine(text, 0), 1) << c.name;
        file.Close();
        EXPECT_EQ(ReadBytes(path), c.written) << c.name;
    }
}

TEST(TextFileWrite, trimsTheCallersTextAndAppendsToAnExistingFile)
{
    FilesTempDir dir;
    const std::string path = dir / "append.txt";
    WriteBytes(path, "old;");
    CTextFile file;
    // OPEN_ALWAYS keeps the existing four bytes, and writing starts behind them.
    ASSERT_EQ(file.Create(path.c_str(), OPEN_ALWAYS), 1);
    EXPECT_EQ(file.GetSizeAtOpen(), 4);
    CString text("new  \t ");
    EXPECT_EQ(file.WriteLine(text, 1), 1);
    EXPECT_STREQ(text, "new") << "the caller's string loses its trailing blanks";
    // A literal loses its trailing blanks as well, but its leading blank stays and separates the
    // two words in the file.
    EXPECT_EQ(file.WriteLine(" plain  "), 1);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "old;new plain");
}

TEST(TextFileErrors, openAndCreateReportTheWindowsCode)
{
    FilesTempDir dir;
    CTextFile missing;
    testing::internal::CaptureStdout();
    EXPECT_EQ(missing.Open((dir / "absent.txt").c_str(), GENERIC_READ), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file.  (2)\n");
    EXPECT_EQ(missing.GetError(), ERROR_FILE_NOT_FOUND);
    CString line;
    // After a failed open, reading gives the same 0 as at the end of a file.
    EXPECT_EQ(missing.ReadLine(line), 0);

    const std::string path = dir / "exists.txt";
    WriteBytes(path, "x");
    CTextFile again;
    testing::internal::CaptureStdout();
    // CREATE_NEW never takes over an existing file, hence code 80.
    EXPECT_EQ(again.Create(path.c_str(), CREATE_NEW), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create file.  (80)\n");
    EXPECT_EQ(again.GetError(), ERROR_FILE_EXISTS);
}

TEST(TextFileErrors, aFileCreatedWithoutSharingCannotBeOpenedMeanwhile)
{
    FilesTempDir dir;
    const std::string path = dir / "locked.txt";
    CTextFile writer;
    ASSERT_EQ(writer.Create(path.c_str(), CREATE_ALWAYS), 1);
    CTextFile reader;
    testing::internal::CaptureStdout();
    EXPECT_EQ(reader.Open(path.c_str(), GENERIC_READ), 0);
    // The message is dropped here, since only the code matters, but the capture still has to be
    // ended.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reader.GetError(), ERROR_SHARING_VIOLATION);
    writer.Close();
    // The reader that was refused can be used again once the writer has let go of the file.
    EXPECT_EQ(reader.Open(path.c_str(), GENERIC_READ), 1);
    // The handle is fetched while the file is open, so that it can be tried after Close.
    const HANDLE handle = reader.GetHandle();
    reader.Close();
    EXPECT_EQ(CloseHandle(handle), FALSE) << "a closed handle names nothing";
}

} // namespace

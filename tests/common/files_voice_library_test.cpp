// The voice library builder on real prompt books in a temporary folder:
// the index and data layout of both library kinds, the replacement prompt,
// refused names and the error box.
#include "common/prompt_library.h"
#include "files_test_support.h"
#include "platform/message_box.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// Builds voice libraries from small prompt files and checks the bytes of the result. A test puts
// prompts into BOOKS/book, fills a record through Library, calls QuietBuildVoiceLibrary and reads
// the finished file from LIBRARY. That file is an index of 12-byte entries followed by the prompt
// data; LE32 reads the little-endian numbers of an entry, with the offset at byte 4 and the length
// at byte 8. A failed build returns 0 and shows a message box, which m_boxes records.
uint32_t LE32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The record starts out all zero, so fields not set here have a known value. Both names must fit
// their fields together with the closing zero byte.
_PromptLibraryFixedRecord Library(int type, const char* file, const char* book)
{
    _PromptLibraryFixedRecord record {};
    record.Type = static_cast<uint8_t>(type);
    std::strcpy(record.VoiceLibraryPath, file);
    std::strcpy(record.BooksPath, book);
    return record;
}

class VoiceLibrary : public ::testing::Test {
protected:
    // The builder does not make the LIBRARY folder itself, so it has to exist before a build can
    // succeed.
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.path() / "LIBRARY");
        std::filesystem::create_directories(m_root.path() / "BOOKS" / "book");
    }
    void Prompt(const std::string& name, const std::string& bytes) { WriteBytes(m_root / ("BOOKS/book/" + name), bytes); }
    std::string Built(const char* file) { return ReadBytes(m_root / (std::string("LIBRARY/") + file)); }

    FilesTempDir m_root;
    ScopedMessageBoxRecorder m_boxes;
};

TEST_F(VoiceLibrary, largeLibraryFillsMissingPromptsWithTheLastOne)
{
    Prompt("0.vox", "zero");
    Prompt("2047.vox", "LAST");
    auto record = Library(1, "main.vlb", "book");
    ASSERT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 1);

    const std::string lib = Built("main.vlb");
    // The index takes 2048 entries of 12 bytes, 24576 in all. "zero" follows with 4 bytes, then 4
    // bytes for each of the other 2047 entries.
    ASSERT_EQ(lib.size(), 24576u + 4 + 2047 * 4);
    EXPECT_EQ(LE32(lib, 0), 0u);
    EXPECT_EQ(LE32(lib, 4), 24576u);
    EXPECT_EQ(LE32(lib, 8), 4u);
    EXPECT_EQ(lib.substr(24576, 4), "zero");
    // Every missing prompt gets its own copy of the replacement instead of sharing one offset:
    // entry 1 points to 24580, entry 2 to 24584. The last round, 2047, is the real prompt.
    for (uint32_t n = 1; n < 2048; ++n) {
        const size_t entry = n * 12;
        ASSERT_EQ(LE32(lib, entry), 0u);
        ASSERT_EQ(LE32(lib, entry + 4), 24576u + 4 * n) << "entry " << n;
        ASSERT_EQ(LE32(lib, entry + 8), 4u);
        ASSERT_EQ(lib.substr(24576 + 4 * n, 4), "LAST") << "entry " << n;
    }
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(VoiceLibrary, smallLibraryTakesEightDigitNamesWithoutReplacement)
{
    Prompt("00000000.vox", "AB");
    Prompt("00000002.vox", "");
    Prompt("00000499.vox", "xyz");
    Prompt("2047.vox", "not used by this kind");
    Prompt("1.vox", "nor this name");
    auto record = Library(2, "small.vlb", "book");
    ASSERT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 1);

    const std::string lib = Built("small.vlb");
    // This kind has 500 entries, which makes an index of 6000 bytes. Only "AB" and "xyz" add data,
    // so the two files with other names left no trace.
    ASSERT_EQ(lib.size(), 6000u + 2 + 3);
    EXPECT_EQ(LE32(lib, 4), 6000u);
    EXPECT_EQ(LE32(lib, 8), 2u);
    EXPECT_EQ(LE32(lib, 12 + 4), 0u) << "a missing prompt has an empty entry";
    EXPECT_EQ(LE32(lib, 12 + 8), 0u);
    EXPECT_EQ(LE32(lib, 24 + 4), 6002u) << "an empty prompt still has its offset";
    EXPECT_EQ(LE32(lib, 24 + 8), 0u);
    // The empty prompt 2 took no space, so prompt 499 starts at the same offset, right after "AB".
    EXPECT_EQ(LE32(lib, 499 * 12 + 4), 6002u);
    EXPECT_EQ(LE32(lib, 499 * 12 + 8), 3u);
    EXPECT_EQ(lib.substr(6000), "ABxyz");
}

TEST_F(VoiceLibrary, anEmptyBookStillGivesTheWholeIndex)
{
    auto record = Library(1, "empty.vlb", "book");
    ASSERT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 1);
    // There is no 2047.vox to stand in for the missing prompts here, so all entries stay zero and
    // no data follows.
    EXPECT_EQ(Built("empty.vlb"), std::string(24576, '\0'));
}

TEST_F(VoiceLibrary, replacesAnExistingLibraryWhole)
{
    // The old file is far larger than the new one, so any part of it left over would show in the
    // size.
    WriteBytes(m_root / "LIBRARY/main.vlb", std::string(100000, 'o'));
    Prompt("00000000.vox", "new");
    // Type 0 gives the same small layout as type 2: 6000 bytes of index and 3 of data.
    auto record = Library(0, "main.vlb", "book");
    ASSERT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 1);
    EXPECT_EQ(Built("main.vlb").size(), 6003u);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_root.path() / "LIBRARY"))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(VoiceLibrary, refusesNamesThatAreNotPlainFileNames)
{
    // The folder has to exist, or a name leading into it would fail for that reason alone and the
    // check at the end would prove nothing.
    std::filesystem::create_directories(m_root.path() / "outside");
    const struct {
        const char* file;
        const char* book;
    } cases[] = {
        {"../outside/evil.vlb", "book"}, {"sub/evil.vlb", "book"}, {"..", "book"},
        {"-evil.vlb", "book"},           {"ok.vlb", "../../etc"},  {"ok.vlb", "/abs"},
        {"ok.vlb", "a\\b"},              {"", "book"},
    };
    for (const auto& c : cases) {
        // Boxes of earlier cases are dropped, so that the count of 1 below belongs to this case.
        m_boxes.Clear();
        auto record = Library(1, c.file, c.book);
        EXPECT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 0) << c.file << " " << c.book;
        const auto calls = m_boxes.Calls();
        ASSERT_EQ(calls.size(), 1u);
        // The text names the library file even when the book was the refused name. 123 is the
        // Windows code for an invalid name.
        const std::string expected =
            "Couldn't create voice library [" + m_root.path().string() + "/LIBRARY/" + c.file + "] (Error 123)";
        EXPECT_STREQ(calls[0].text, expected.c_str());
        EXPECT_STREQ(calls[0].caption, "Error");
        // The mask leaves only the icon bits of the style, so its other bits do not matter.
        EXPECT_EQ(calls[0].style & MB_ICONMASK, MB_ICONWARNING);
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_root.path() / "outside"));
    EXPECT_TRUE(std::filesystem::is_empty(m_root.path() / "LIBRARY"));
}

TEST_F(VoiceLibrary, aLibraryFolderThatIsMissingGivesTheErrorBox)
{
    // This works because SetUp left the folder empty; remove does not delete a folder with
    // content.
    std::filesystem::remove(m_root.path() / "LIBRARY");
    auto record = Library(1, "main.vlb", "book");
    EXPECT_EQ(QuietBuildVoiceLibrary(m_root.path().c_str(), &record), 0);
    const auto calls = m_boxes.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The names are plain this time, so the build gets as far as the missing folder and reports 3,
    // path not found, instead of 123.
    const std::string expected = "Couldn't create voice library [" + m_root.path().string() + "/LIBRARY/main.vlb] (Error 3)";
    EXPECT_STREQ(calls[0].text, expected.c_str());
}

} // namespace

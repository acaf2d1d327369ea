// Line parsing and the fixed-width id texts.
#include "common/fixed_width_text.h"
#include "common/line_parse.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the line parser against a table of lines, and the padding, trimming and copying helpers
// on small char buffers. A parse case gives the separators and the expected fields, and both the
// returned count and each field are compared. Padding and trimming change their buffer in place,
// so every case is copied into one first. Where a write has to stop at a given byte, '#' filler
// shows how far it went.
struct ParseCase {
    const char* line;
    const char* separators;
    std::vector<std::string> fields;
};

// A separator closes a field but opens none at the end of the line: "a,b," gives two fields and
// ",," two empty ones. Blanks and tabs are dropped only at the start of the line; those after a
// separator or at the end stay in their field.
const ParseCase kParseCases[] = {
    {"a,b,,c", ",", {"a", "b", "", "c"}},
    {"a,b,", ",", {"a", "b"}},
    {"", ",", {}},
    {"   ", ",", {}},
    {"  lead, inner blank ,tail ", ",", {"lead", " inner blank ", "tail "}},
    {",a", ",", {"", "a"}},
    {",,", ",", {"", ""}},
    {"one;two,three", ",;", {"one", "two", "three"}},
    {"no separator here", ",", {"no separator here"}},
    {"\t x", ",", {"x"}},
};

TEST(ParseLine, splitsAtAnySeparator)
{
    for (const ParseCase& c : kParseCases) {
        CStringArray fields;
        const long count = CZAVParser::ParseLine(fields, c.line, c.separators);
        // The count is asserted so that the loop below does not index past the fields.
        ASSERT_EQ(count, static_cast<long>(c.fields.size())) << '"' << c.line << '"';
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_STREQ(fields[static_cast<int>(i)], c.fields[i].c_str()) << c.line << " field " << i;
    }
}

TEST(ParseLine, appendsAfterWhatTheArrayHolds)
{
    CStringArray fields;
    fields.Add("kept");
    // The result counts the fields added by this call, 2, and not the 3 the array then holds.
    EXPECT_EQ(CZAVParser::ParseLine(fields, "x,y", ","), 2);
    ASSERT_EQ(fields.GetSize(), 3);
    EXPECT_STREQ(fields[0], "kept");
    EXPECT_STREQ(fields[2], "y");
}

TEST(PadString, rightAlignsInTheField)
{
    // Blanks go in front: 20 digits in a field of 25 get five of them. A width of 0 leaves an
    // empty text.
    const struct {
        const char* text;
        long width;
        const char* padded;
    } cases[] = {
        {"12345678901234567890", 25, "     12345678901234567890"},
        {"", 3, "   "},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        PadString(buffer, c.width);
        EXPECT_STREQ(buffer, c.padded) << c.text << " in " << c.width;
    }
}

TEST(PadString, cutsATextLongerThanItsFieldInsteadOfOverrunning)
{
    // The buffer is one byte over the field, as callers size it; a guard
    // after it must stay untouched.
    char buffer[8 + 1 + 4];
    std::memset(buffer, '#', sizeof buffer);
    // Twelve letters and the zero byte fill all 13 bytes, so the text is four letters longer than
    // its field of 8.
    std::memcpy(buffer, "ABCDEFGHIJKL", 12);
    buffer[12] = '\0';
    char field[6];
    std::memcpy(field, "ABCDEFGHIJKL", 5);
    field[5] = '\0';
    PadString(buffer, 8);
    EXPECT_STREQ(buffer, "ABCDEFGH");
    PadString(field, 5);
    EXPECT_STREQ(field, "ABCDE");
}

TEST(UnpadString, trimsBothSidesAndBoundsTheResult)
{
    // Trimming comes before the limit: "   abcdef" with width 3 gives "abc", not three blanks. A
    // width of 0 changes nothing at all.
    const struct {
        const char* text;
        long width;
        const char* unpadded;
    } cases[] = {
        {"     12345", 25, "12345"},
        {"  a b  ", 25, "a b"},
        {"\t id \r\n", 10, "id"},
        {"   abcdef", 3, "abc"},
        {"  keep  ", 0, "  keep  "},
        {"     ", 5, ""},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        UnpadString(buffer, c.width);
        EXPECT_STREQ(buffer, c.unpadded) << '"' << c.text << '"';
    }
    CString text("  both sides \t");
    UnpadString(text);
    EXPECT_STREQ(text, "both sides");
}

TEST(Safestrncpy, copiesAtMostCountAndAlwaysTerminates)
{
    char target[8];
    std::memset(target, '#', sizeof target);
    EXPECT_EQ(Safestrncpy(target, "abcdef", 3), target);
    // The zero byte goes behind the counted bytes, at index 3 here, so the target needs count + 1
    // bytes. Comparing memory also covers what lies after that zero.
    EXPECT_EQ(std::memcmp(target, "abc\0####", 8), 0);

    std::memset(target, '#', sizeof target);
    Safestrncpy(target, "ab", 5);
    EXPECT_EQ(std::memcmp(target, "ab\0\0\0\0##", 8), 0) << "the rest is filled with zero bytes";

    std::memset(target, '#', sizeof target);
    Safestrncpy(target, "abc", 0);
    EXPECT_EQ(target[0], '#') << "a count of 0 leaves the target alone";

    CString source("xyz123");
    Safestrncpy(target, source, 4);
    EXPECT_STREQ(target, "xyz1");
}

} // namespace

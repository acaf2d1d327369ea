// A message box's text wrapped at 80 characters a line.
#include "ui/message_wrap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

size_t LongestLine(const std::string& text)
{
    std::istringstream in(text);
    size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    return longest;
}

}  // namespace

TEST(MessageWrap, breaksAtBlanksAndKeepsEveryWord)
{
    const std::string advice =
        "The connection to the server was lost while the operation ran; please reconnect and try your operation "
        "again.";
    const std::string wrapped = WrapMessageText(advice.c_str()).GetString();
    EXPECT_LE(LongestLine(wrapped), 80u);
    EXPECT_EQ(wrapped,
              "The connection to the server was lost while the operation ran; please reconnect\n"
              "and try your operation again.");
}

TEST(MessageWrap, cases)
{
    struct Case {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"short text", 80, "short text"},
        {"", 80, ""},
        // A run without blanks is cut at the width.
        {"abcdefghij", 4, "abcd\nefgh\nij"},
        // Line ends of the text stay; CR LF becomes LF.
        {"one two\r\nthree four", 7, "one two\nthree\nfour"},
        {"first\n\nthird", 80, "first\n\nthird"},
        // Blanks at a break are not carried into the next line.
        {"aaa   bbb", 4, "aaa\nbbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(WrapMessageText(c.in, c.width).GetString(), c.out);
    }
}

TEST(MessageWrap, aLongListOfAllowedCharactersIsCutIntoLines)
{
    std::string text = "The string contains one or more invalid characters.  The following characters are the only "
                       "valid characters: ";
    for (char c = '!'; c <= '~'; ++c) text += c;
    const std::string wrapped = WrapMessageText(text.c_str()).GetString();
    EXPECT_LE(LongestLine(wrapped), 80u);
    std::string joined;
    for (char c : wrapped)
        if (c != '\n') joined += c;
    // Only blanks at the breaks were replaced.
    std::string expected;
    for (char c : text)
        if (c != ' ') expected += c;
    std::string joinedNoBlanks;
    for (char c : joined)
        if (c != ' ') joinedNoBlanks += c;
    EXPECT_EQ(joinedNoBlanks, expected);
}

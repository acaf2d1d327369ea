// A printed PostScript file is whole only with every page and its end.
#include "ui/postscript_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pieces are joined into whole and cut files below; each page ends with "showpage" and a line
// feed.
const std::string kHeader = "%!PS-Adobe-2.0\n%%Pages: (atend)\n%%EndComments\n";
const std::string kPage1 = "%%Page: 1\nsave\n(line) show\nshowpage\n";
const std::string kPage2 = "%%Page: 2\nsave\n(more) show\nshowpage\n";

TEST(PostScriptFile, wholeOnlyWithEveryPageAndTheLastPagesEnd)
{
    // Cutting page 2 after 20 characters ends inside its text. Dropping just the final line feed
    // is also enough to make the file incomplete. A page comment counts only at the start of a
    // line, so the last case has one page.
    const struct {
        const char* name;
        std::string text;
        size_t pages;
        bool whole;
    } cases[] = {
        {"two pages", kHeader + kPage1 + kPage2, 2, true},
        {"no page asked, none written", kHeader, 0, true},
        {"cut inside the last page", kHeader + kPage1 + kPage2.substr(0, 20), 2, false},
        {"cut inside its end", kHeader + kPage1 + kPage2.substr(0, kPage2.size() - 1), 2, false},
        {"cut after a whole page", kHeader + kPage1, 2, false},
        {"only the header", kHeader, 1, false},
        {"empty", "", 1, false},
        {"a page comment inside a line is no page", kHeader + kPage1 + "(%%Page: 9) show\nshowpage\n", 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostScriptIsWhole(c.text, c.pages), c.whole) << c.name;
    // Zero pages would be satisfied by a header alone, so the false here comes from the file that
    // cannot be read.
    EXPECT_FALSE(PostScriptFileIsWhole("/nonexistent/printed.ps", 0));
}

}  // namespace

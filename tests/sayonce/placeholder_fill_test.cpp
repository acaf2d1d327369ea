// The one placeholder filler that the job list, the string-table helpers
// and the watcher share: what each kind of pattern gives.
#include "common/resource_format.h"
#include "platform/placeholder_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FillCase {
    const char* pattern;
    std::vector<std::string_view> values;
    const char* expected;
};

const FillCase kFillCases[] = {
    {"Found %d of %s jobs", {"10", "25"}, "Found 10 of 25 jobs"},
    {"%s%s", {"a", "b"}, "ab"},
    {"100%% done by %s", {"Ann"}, "100% done by Ann"},
    {"<%s> and <%s>", {"one"}, "<one> and <>"},          // values used up: the place stays empty
    {"no places", {"unused"}, "no places"},
    {"%x %5d %", {"v"}, "%x %5d %"},                      // other conversions and a last "%" stay
    {"%%s is literal, %s is not", {"this"}, "%s is literal, this is not"},
    {"value <%s>", {"%s%d%%"}, "value <%s%d%%>"},         // a value is never read as a pattern
    {"", {"x"}, ""},
};

TEST(PlaceholderFill, fillsEachPatternAsTheTableSays)
{
    for (const FillCase& c : kFillCases)
        EXPECT_EQ(FillPlaceholders(c.pattern, c.values), c.expected) << c.pattern;
}

TEST(PlaceholderFill, stringTableTextsFillThroughTheSameEngine)
{
    for (const FillCase& c : kFillCases) {
        if (c.values.size() != 1)
            continue;
        const CString value(std::string(c.values[0]));
        EXPECT_EQ(std::string(FillResourceText(c.pattern, {value}).GetString()), c.expected) << c.pattern;
    }
    EXPECT_EQ(std::string(FillResourceText("%s: %d", {CString("jobs"), CString("7")}).GetString()), "jobs: 7");
}

TEST(PlaceholderFill, keepsBytesAfterAnEmbeddedZeroInAValue)
{
    const std::string value("a\0b", 3);
    EXPECT_EQ(FillPlaceholders("[%s]", {value}), std::string("[a\0b]", 5));
}

} // namespace

/*
 * Pins the string class, the string array and the Windows-1252 and UTF-8 conversions to exact
 * results. The tests share no state, so they can run in any order. Within a test, though, the
 * steps often build on each other: the same object is edited in turn, and a later expected value
 * holds only if the earlier edits ran.
 */
#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(CString, extractionClampsOutOfRangeArguments)
{
    CString s("abcde");
    // Out-of-range arguments are clamped: from 3, a count of 10 finds two characters and gives
    // "de", while a start of -3 counts as 0 and still takes two.
    struct Case { int first, count; const char* want; } cases[] = {
        {0, 2, "ab"}, {3, 10, "de"}, {5, 2, ""}, {7, 1, ""}, {-3, 2, "ab"}, {1, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Mid(c.first, c.count), c.want) << c.first << "," << c.count;
    EXPECT_EQ(s.Left(9), "abcde");
    EXPECT_EQ(s.Right(2), "de");
    EXPECT_EQ(s.Right(-1), "");
    EXPECT_EQ(s.Mid(2), "cde");
}

TEST(CString, searchAnswersMinusOneWhenAbsent)
{
    CString s("path\\to/file.wav");
    EXPECT_EQ(s.Find('\\'), 4);
    EXPECT_EQ(s.Find("to"), 5);
    EXPECT_EQ(s.Find('x'), -1);
    // There is an 'a' at index 1, but a start past the end finds nothing.
    EXPECT_EQ(s.Find('a', 99), -1);
    EXPECT_EQ(s.ReverseFind('.'), 12);
    EXPECT_EQ(s.FindOneOf("/\\"), 4);
}

TEST(CString, formatGrowsPastSmallBufferAndAppends)
{
    CString s;
    s.Format("%s-%d", std::string(1000, 'x').c_str(), 42);
    EXPECT_EQ(s.GetLength(), 1003);
    EXPECT_EQ(s.Right(3), "-42");
    s.AppendFormat("%c", '!');
    EXPECT_EQ(s.Right(1), "!");
}

TEST(CString, bufferReleaseTakesTextUpToZero)
{
    CString s;
    char* p = s.GetBuffer(10);
    // The size is 11 because a buffer asked for 10 characters also has room for the closing zero.
    std::snprintf(p, 11, "abc");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "abc");
    p = s.GetBuffer(5);
    // The buffer still holds "abc", so this makes "Zbc", which the explicit length of 2 then cuts
    // to "Zb".
    p[0] = 'Z';
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "Zb");
}

TEST(CString, caseFoldingCoversWindows1252Letters)
{
    CString s("\xe9t\xe9 \x9a");  // "été š"
    s.MakeUpper();
    // The last letter moves by 0x10 (0x9a to 0x8a) and not by the 0x20 that separates ASCII cases,
    // so plain arithmetic would miss it.
    EXPECT_EQ(s, "\xc9T\xc9 \x8a");
    EXPECT_EQ(CString("\xc4pfel").CompareNoCase("\xe4PFEL"), 0);
    EXPECT_LT(CString("a").CompareNoCase("B"), 0);
}

TEST(CString, trimReplaceRemoveInsertDelete)
{
    CString s("  a b  \t");
    s.Trim();
    EXPECT_EQ(s, "a b");
    CString r("a--b--c");
    // Replace and Remove return how many they changed; Insert and Delete return the new length.
    EXPECT_EQ(r.Replace("--", "+"), 2);
    EXPECT_EQ(r, "a+b+c");
    EXPECT_EQ(r.Remove('+'), 2);
    EXPECT_EQ(r.Insert(1, "XY"), 5);
    EXPECT_EQ(r, "aXYbc");
    EXPECT_EQ(r.Delete(1, 2), 3);
    EXPECT_EQ(r, "abc");
    CString t("xxabcxx");
    EXPECT_EQ(t.Trim('x'), "abc");
}

TEST(CString, tokenizeSkipsEmptyTokens)
{
    CString s(";a;;b;");
    int pos = 0;
    EXPECT_EQ(s.Tokenize(";", pos), "a");
    EXPECT_EQ(s.Tokenize(";", pos), "b");
    EXPECT_EQ(s.Tokenize(";", pos), "");
    // The position of -1 marks the end of the tokens.
    EXPECT_EQ(pos, -1);
}

TEST(Codepage, utf8RoundTripOfEveryByte)
{
    std::string all;
    // Zero is left out of the bytes tried.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Cp1252FromUtf8(Utf8From1252(all)), all);
    EXPECT_EQ(Utf8From1252("\x80"), "\xe2\x82\xac");
    // A character outside the code page becomes "?".
    EXPECT_EQ(Cp1252FromUtf8("\xe4\xb8\xad"), "?");
}

TEST(Codepage, firstCharacterWithoutAForm)
{
    const struct {
        const char* utf8;
        uint32_t code;
    } cases[] = {
        {"", 0},
        {"plain ASCII? yes", 0},
        {"caf\xc3\xa9 \xe2\x82\xac", 0},             // é and the euro sign are in the code page
        {"note \xf0\x9f\x98\x80 here", 0x1F600},        // an emoji
        {"\xe4\xb8\xad\xf0\x9f\x98\x80", 0x4E2D},     // the first of two
        {"cut \xf0\x9f", 0xFFFD},                      // a sequence cut short
        {"cut \xf0\x9f ok", 0xFFFD},                   // ... and followed by ASCII
        {"stray \x80", 0xFFFD},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstCodePointWithout1252Form(c.utf8), c.code) << c.utf8;
}

TEST(CStringArray, growsInsertsAndRemoves)
{
    CStringArray a;
    a.Add("one");
    a.Add("three");
    a.InsertAt(1, "two");
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[1], "two");
    // Growing from three entries to index 4 fills the gap at index 3 with an empty string.
    a.SetAtGrow(4, "five");
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[3], "");
    a.RemoveAt(0, 2);
    EXPECT_EQ(a[0], "three");
    EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_STREQ(a.GetRuntimeClass()->m_lpszClassName, "CStringArray");
}

// Outside bytes that once came out wrong: malformed and modified UTF-8 in
// the system's text conversion (as the toolkit and file names reach it),
// a registry key holding its default value listed, a string binding whose
// options hold a backslash, and database dates before 1970 in the rows of
// the administrative lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "dbclient/schema_records.h"
#include "joblist/access_audit_query.h"
#include "joblist/row_date_text.h"
#include "joblist/skipped_jobs_query.h"
#include "platform/codepage.h"
#include "platform/file_find.h"
#include "platform/registry_api.h"
#include "rpcrt/string_binding.h"
#include "support/testserver_process.h"
#include "ui/wx_text.h"

namespace {

using namespace std::string_literals;

// One input and the Windows-1252 text it must become. The table serves three tests: direct
// conversion, toolkit strings and file names. `standard` decides which cases the toolkit test may
// use, so a new row of well-formed UTF-8 has to set it.
struct Utf8Case {
    const char* what;
    std::string utf8;
    std::string cp1252;
    bool standard = false; // well-formed standard UTF-8
};

const std::vector<Utf8Case>& Utf8Cases()
{
    // The count of question marks is part of each expectation. Three overlong two-byte forms give
    // three, a surrogate pair in its right order gives one for its six bytes, and the same halves
    // swapped give two. A literal is split where the next letter is a hex digit, as in "\xAF" "b",
    // because the escape would otherwise swallow the b.
    static const std::vector<Utf8Case> cases = {
        {"plain ASCII", "Report_7.wav", "Report_7.wav", true},
        {"overlong dots and slash", "\xC0\xAE\xC0\xAE\xC0\xAFx", "???x"},
        {"overlong three-byte slash", "a\xE0\x80\xAF" "b", "a?b"},
        {"overlong four-byte A", "\xF0\x80\x81\x81", "?"},
        {"modified UTF-8 zero", "ab\xC0\x80" "cd", "ab?cd"},
        {"zero byte", "ab\0cd"s, "ab?cd", true},
        {"surrogate pair in two halves", "x\xED\xA0\xBD\xED\xB8\x80y", "x?y"},
        {"supplementary character", "x\xF0\x9F\x98\x80y", "x?y", true},
        {"first half alone", "a\xED\xA0\x80" "b", "a?b"},
        {"second half alone", "a\xED\xB0\x80" "b", "a?b"},
        {"halves the wrong way round", "\xED\xB8\x80\xED\xA0\xBD", "??"},
        {"cut short at the end", "ab\xE2\x82", "ab?"},
        {"cut short before ASCII", "\xE2\x82" "z\xC3", "?z?"},
        {"stray continuation bytes", "\x80\xBF" "a", "??a"},
        {"beyond Unicode", "\xF4\x90\x80\x80" "a", "?a"},
        {"Windows-1252 letters", "\xE2\x82\xAC \xC3\xA9\xC3\x9F \xC5\xA0", "\x80 \xE9\xDF \x8A", true},
    };
    return cases;
}

TEST(StrictUtf8, theConversionReadsEachCaseAsATable)
{
    for (const Utf8Case& c : Utf8Cases())
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.cp1252) << c.what;
    // Every Windows-1252 byte goes through UTF-8 and comes back.
    for (int b = 1; b < 256; ++b) {
        // The loop starts at 1 because a zero byte does not survive the trip: the table expects it
        // to become a question mark.
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Cp1252FromUtf8(Utf8From1252(one)), one) << "byte " << b;
    }
}

TEST(StrictUtf8, toolkitTextsKeepEveryCharacterAndTheirLength)
{
    // The toolkit's strings are well-formed: the cases that are.
    for (const Utf8Case& c : Utf8Cases()) {
        // wxString::FromUTF8 yields an empty string for malformed input, so those cases would
        // never reach TextFromWx with their bytes.
        if (!c.standard)
            continue;
        const wxString text = wxString::FromUTF8(c.utf8.data(), c.utf8.size());
        const CString got = TextFromWx(text);
        // Built from the length and not from the pointer alone, so that a zero left in the text,
        // or a wrong length, fails the comparison.
        EXPECT_EQ(std::string(got.GetString(), static_cast<size_t>(got.GetLength())), c.cp1252) << c.what;
    }
    // A text holding U+0000 is not cut there.
    const wxString zero(L"ab\0cd", 5);
    const CString got = TextFromWx(zero);
    EXPECT_EQ(std::string(got.GetString(), static_cast<size_t>(got.GetLength())), "ab?cd");
    // Windows-1252 text goes to the toolkit and comes back unchanged.
    const CString all("Gr\xFC\xDF" "e \x80 \x8A\x9F \x81");
    // The bytes include 0x81, to which Windows-1252 assigns no character; it too has to come back
    // as itself.
    EXPECT_EQ(std::string(TextFromWx(WxText(all)).GetString()), std::string(all.GetString()));
}

TEST(StrictUtf8, fileNamesOfAFolderComeBackAsTheirWindows1252Text)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("zav-names-"));
    // A multiset, because different byte names convert to the same text: "n-a?b" is expected three
    // times, from the overlong slash and from each lone surrogate half. A set would hide a file
    // missing from the listing.
    std::multiset<std::string> expected;
    for (const Utf8Case& c : Utf8Cases()) {
        if (c.utf8.find('\0') != std::string::npos || c.utf8.find('/') != std::string::npos)
            continue; // no file name holds them
        const std::string name = "n-" + c.utf8;
        // O_EXCL makes two cases with identical bytes fail here instead of sharing one file and
        // upsetting the counts.
        int fd = ::open((folder.path() + "/" + name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << c.what;
        ::close(fd);
        expected.insert("n-" + c.cp1252);
    }
    std::multiset<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder.path() + "/n-*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileA has already filled in the first entry, so it is recorded before the next one
    // is asked for.
    do
        found.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(found, expected);
    // Read leniently, the bytes C0 AE C0 AE C0 AF would spell "../".
    EXPECT_EQ(found.count("n-???x"), 1u) << "no overlong form becomes a path step";
}

TEST(HostileRegistry, aKeyWithItsDefaultValueIsListed)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("zav-regdefault-"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvanta\\Listed", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              0);
    const char text[] = "the default";
    // The empty name addresses the key's default value. `sizeof text` counts the terminating zero,
    // 12 bytes in all, which lets the loop below read the data as a C string.
    ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
    ASSERT_EQ(RegSetValueEx(key, "Named", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[64];
        // Both sizes are in and out: the call replaces the capacity with the length it stored, so
        // they are set afresh on each pass.
        DWORD size = sizeof name;
        BYTE value[64];
        DWORD valueSize = sizeof value;
        DWORD type = 0;
        LONG rc = RegEnumValue(key, i, name, &size, nullptr, &type, value, &valueSize);
        // Any non-zero code ends the loop, and the check inside tells the proper end of the list
        // from an error such as a buffer that is too small.
        if (rc != 0) {
            EXPECT_EQ(rc, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
            break;
        }
        // The returned size leaves out the terminating zero, so it is 0 for the default value.
        EXPECT_EQ(size, std::strlen(name));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(value)), text);
        names.push_back(name);
    }
    // The order counts as well: the default value comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Named"}));
    RegCloseKey(key);
}

TEST(HostileStringBinding, composedPartsAreReadBack)
{
    // The parts hold the characters that separate parts in a binding's text: @ : [ ] , and the
    // backslash. Options ending in a backslash are the sharp case, since unescaped it would take
    // the closing bracket with it.
    const std::vector<StringBindingParts> cases = {
        {"", "ncacn_ip_tcp", "host", "4022", "security=impersonation\\x"},
        {"", "ncacn_np", "srv", "\\pipe\\zav", "a\\"},
        {"", "ncacn_ip_tcp", "h@st:1", "[e,p]", "o=[1],\\\\"},
        {"6d5e1a2b-0c3f-4e8d-9a7b-112233445566", "p@:q", "", "", "x\\,y"},
    };
    for (const StringBindingParts& parts : cases) {
        const std::string text = ComposeStringBinding(parts);
        StringBindingParts back;
        ASSERT_EQ(ParseStringBinding(text, &back), 0u) << text;
        EXPECT_EQ(back.objectUuid, parts.objectUuid) << text;
        EXPECT_EQ(back.protseq, parts.protseq) << text;
        EXPECT_EQ(back.networkAddress, parts.networkAddress) << text;
        EXPECT_EQ(back.endpoint, parts.endpoint) << text;
        EXPECT_EQ(back.options, parts.options) << text;
    }
}

TEST(HostileDates, rowsWithDatesBefore1970ShowAnEmptyDate)
{
    // 1969 is the last year before the range, and -5 a negative one; 3001 and 32767 lie beyond its
    // other end and must come out empty too.
    for (int16_t year : {int16_t(1969), int16_t(1900), int16_t(-5), int16_t(3001), int16_t(32767)}) {
        _qdTIMESTAMP_STRUCT date{};
        date.year = year;
        // Month and day are valid, so only the year can be the reason for an empty text.
        date.month = 6;
        date.day = 1;
        EXPECT_EQ(std::string(RowDateText(date).GetString()), "") << year;

        _AccessAuditFixedRecord audit;
        std::memset(&audit, 0, sizeof audit);
        audit.VoiceJobId = 17;
        audit.WhenAccessed = date;
        const AccessAuditRow row = AccessAuditRowOf(audit);
        ASSERT_GE(row.texts.size(), 2u);
        // The job id next to the empty date shows that a bad date blanks its own cell and not the
        // row.
        EXPECT_EQ(std::string(row.texts[0].GetString()), "17");
        EXPECT_EQ(std::string(row.texts[1].GetString()), "") << year;

        SkippedJobFetch skipped;
        std::memcpy(skipped.date, &date, sizeof date);
        skipped.jobId = 5;
        std::strcpy(skipped.formatString, "skipped %s");
        std::strcpy(skipped.strings[0], "twice");
        const std::vector<CString> cells = SkippedJobRowTexts(skipped);
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_EQ(std::string(cells[3].GetString()), "") << year;
        // The message cell is the format string with strings[0] in place of %s, still filled in
        // although the date is not.
        EXPECT_EQ(std::string(cells[4].GetString()), "skipped twice");
    }
    // A date in range is shown.
    _qdTIMESTAMP_STRUCT inRange{};
    inRange.year = 2026;
    inRange.month = 3;
    inRange.day = 5;
    // Guards against a conversion that returns an empty text for every date; the format itself is
    // not checked.
    EXPECT_NE(std::string(RowDateText(inRange).GetString()), "");
}

} // namespace

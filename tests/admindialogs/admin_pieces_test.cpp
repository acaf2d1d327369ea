// The administration dialogs' pieces without a display: the bounded filling
// of audit text patterns, id parsing, the access audit select and its row
// texts, and the dialogs' texts read by id, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbclient/schema_classes.h"
#include "dbclient/schema_records.h"
#include "joblist/access_audit_query.h"
#include "joblist/admin_dialog_texts.h"
#include "joblist/djt_validation_query.h"
#include "joblist/skipped_jobs_query.h"
#include "platform/resources.h"
#include "joblist/format_substitution.h"
#include "common/resource_layers.h"

namespace {

// Feeds tables of inputs to the functions that fill audit patterns, read ids, build the access
// audit select and look up dialog texts, and compares the results as std::string through this
// helper. The cases of a table share one test, and SCOPED_TRACE names the one that failed. No
// server is contacted; the shared state that is changed is the language pack string table, which
// the last test registers and removes again.
std::string S(const CString& s)
{
    return std::string(static_cast<const char*>(s), size_t(s.GetLength()));
}

TEST(FormatSubstitution, onlyPercentSAndDoublePercentAreFilled)
{
    // Each string is its own position, so the output shows which one a %s took.
    const CString six[kAuditEntryStringCount] = {"1", "2", "3", "4", "5", "6"};
    // Patterns are read from left to right. In "%%%s" the first two signs give "%" and the
    // remaining "%s" takes string 1, so the result is "%1"; in "%%s" the pair is used up first and
    // the s is ordinary text. "%*s" is not "%s" and stays.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"Job skipped by %s at %s", "Job skipped by 1 at 2"},
        {"%s%s%s%s%s%s%s%n%x", "123456%n%x"},  // a seventh %s gives nothing
        {"100%% done", "100% done"},
        {"%d %i %p %*s %08x", "%d %i %p %*s %08x"},
        {"trailing %", "trailing %"},
        {"%%s", "%s"},
        {"%%%s", "%1"},
        {"", ""},
        {"no pattern", "no pattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(S(FillAuditFormatString(c.pattern, six)), c.expected);
    }
    // A null pattern counts as an empty one.
    EXPECT_EQ(S(FillAuditFormatString(nullptr, six)), "");
    // The strings' own percent signs are copied, not read again.
    const CString percent[kAuditEntryStringCount] = {"%s%n", "b", "", "", "", ""};
    EXPECT_EQ(S(FillAuditFormatString("[%s][%s][%s]", percent)), "[%s%n][b][]");
}

TEST(AccessAuditQuery, idTextsAreReadWithRangeChecks)
{
    // Zero is both a valid reading and the answer for refused text. 4294967295 is the largest
    // uint32_t, and one more gives 0 instead of wrapping round. Blanks around the digits are
    // accepted but a sign is not, and thirteen digits are refused even though their value, 12,
    // would fit.
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"20001", 20001},       {" 42 ", 42},        {"0", 0},          {"4294967295", 4294967295u},
        {"4294967296", 0},      {"99999999999", 0},  {"-1", 0},         {"12abc", 0},
        {"abc", 0},             {"", 0},             {"+5", 0},         {"0000000000012", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIdText(c.text), c.expected);
    }
}

// Builds a bound that counts: without checked set, the date fields are ignored.
AccessAuditBound Bound(int y, int mo, int d, int h, int mi, int s)
{
    AccessAuditBound b;
    b.checked = true;
    b.year = y, b.month = mo, b.day = d, b.hour = h, b.minute = mi, b.second = s;
    return b;
}

TEST(AccessAuditQuery, timeRangeFollowsTheCheckedDates)
{
    // One search object passes through four states: no bound, from only, both, to only. A single
    // bound is written with > or <, and a pair as a range with a hyphen.
    AccessAuditSearch s;
    EXPECT_EQ(S(AccessAuditTimeRange(s)), "");
    s.from = Bound(2026, 12, 1, 0, 0, 0);
    EXPECT_EQ(S(AccessAuditTimeRange(s)), ">12/01/2026 00:00:00");
    s.to = Bound(2026, 12, 1, 23, 59, 59);
    EXPECT_EQ(S(AccessAuditTimeRange(s)), "12/01/2026 00:00:00-12/01/2026 23:59:59");
    // Only the flag is cleared; the from date is still there, so this shows that the flag alone
    // decides.
    s.from.checked = false;
    EXPECT_EQ(S(AccessAuditTimeRange(s)), "<12/01/2026 23:59:59");
}

TEST(AccessAuditQuery, whereTermsComeInOrderJoinedByAnd)
{
    // The parts must occur in the given order, and the absent texts nowhere. A job id that is no
    // number still gives a condition, VoiceJobId = 0, in line with ParseIdText; dropping it would
    // widen the search to other jobs.
    const struct {
        const char* name;
        void (*fill)(AccessAuditSearch&);
        std::vector<std::string> parts;  // in this order
        std::vector<std::string> absent;
    } cases[] = {
        {"nothing", [](AccessAuditSearch&) {}, {}, {"WHERE"}},
        {"job id", [](AccessAuditSearch& s) { s.jobId = "20001"; }, {"VoiceJobId = 20001"}, {"AND"}},
        {"job id not a number", [](AccessAuditSearch& s) { s.jobId = "x1"; }, {"VoiceJobId = 0"}, {}},
        {"job and document",
         [](AccessAuditSearch& s) {
             s.jobId = "7";
             s.documentId = "501";
         },
         {"VoiceJobId = 7", "AND", "DocumentId = 501"},
         {}},
        {"texts in the dialog's order",
         [](AccessAuditSearch& s) {
             // The fields are set in a different order from the expected terms, so the order has
             // to come from the builder.
             s.userId = "jdoe";
             s.mrn = "1000200";
             s.viewerLastName = "Doe";
             s.siteId = "MAIN";
         },
         {"MRN = '1000200'", "AND", "ViewerLastName = 'Doe'", "AND", "SiteId = 'MAIN'", "AND", "UserId = 'jdoe'"},
         {}},
        {"a quote stays inside the text",
         [](AccessAuditSearch& s) { s.viewerLastName = "O'Neill' OR 1=1 --"; },
         {"ViewerLastName = 'O''Neill'' OR 1=1 --'"},
         {}},
        {"time range last",
         [](AccessAuditSearch& s) {
             s.patientFirstName = "Ann";
             s.from = Bound(2026, 12, 1, 0, 0, 0);
         },
         {"PatientFirstName = 'Ann'", "AND", "WhenAccessed"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessAuditSearch s;
        c.fill(s);
        CAccessAuditTable table;
        _AccessAuditFixedRecord record;
        BuildAccessAuditSelect(table, s, record);
        const std::string where = S(table.GetWhereClause());
        // Each search starts behind the previous match. Without that, the second and third "AND"
        // would be satisfied by the first one.
        size_t at = 0;
        for (const std::string& part : c.parts) {
            const size_t found = where.find(part, at);
            // Must stop the test here: adding to npos would wrap round and give a meaningless
            // start for the next part.
            ASSERT_NE(found, std::string::npos) << part << " in " << where;
            at = found + part.size();
        }
        for (const std::string& part : c.absent) EXPECT_EQ(where.find(part), std::string::npos) << where;
    }
}

TEST(AccessAuditQuery, rowTextsFollowTheColumns)
{
    // Zeroed first, so the fields not set below are empty texts and zero numbers.
    _AccessAuditFixedRecord r{};
    r.UniqueId = 9;
    r.VoiceJobId = 20001;
    std::strcpy(r.ViewerLastName, "Doe");
    std::strcpy(r.SiteId, "MAIN");
    r.OrvantaSystem = 1;
    r.Object = 2;
    r.Mode = 6;
    r.DocumentId = 501;
    r.Worktype = 3;
    std::memset(r.GenericText, 'x', sizeof r.GenericText);  // no terminator: cut at the width
    r.WhenAccessed = {2026, 12, 1, 8, 0, 0, 0};
    const AccessAuditRow row = AccessAuditRowOf(r);
    // The checks below index up to column 17, so a shorter row must end the test.
    ASSERT_EQ(row.texts.size(), size_t(kAccessAuditColumnCount));
    EXPECT_EQ(row.uniqueId, 9u);
    EXPECT_EQ(S(row.texts[0]), "20001");
    EXPECT_EQ(S(row.texts[2]), "Document & Audio");
    EXPECT_EQ(S(row.texts[3]), "Addendum Create");
    EXPECT_EQ(S(row.texts[4]), "KQS");
    EXPECT_EQ(S(row.texts[6]), "MAIN");
    EXPECT_EQ(S(row.texts[8]), "Doe");
    EXPECT_EQ(S(row.texts[13]), "501");
    EXPECT_EQ(S(row.texts[16]), "3");
    EXPECT_EQ(row.texts[17].GetLength(), int(sizeof r.GenericText));
    EXPECT_EQ(AccessAuditHeadings().size(), size_t(kAccessAuditColumnCount));

    // One number is put through three lookups. Objects and systems have texts for 0 to 2 and give
    // an empty text for the other values here, while a mode without a name shows its number, as 11
    // gives "Unknown (11)".
    const struct {
        int value;
        const char *mode, *object, *system;
    } values[] = {
        {0, "Create", "Document", "ZAV"},  {1, "Edit", "Audio", "KQS"},     {2, "View", "Document & Audio", "ZAT"},
        {3, "Delete", "", ""},             {10, "Nolvex", "", ""},          {11, "Unknown (11)", "", ""},
        {255, "Unknown (255)", "", ""},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        EXPECT_EQ(S(AccessModeText(v.value)), v.mode);
        EXPECT_EQ(S(AccessObjectText(v.value)), v.object);
        EXPECT_EQ(S(AccessSystemText(v.value)), v.system);
    }
}

TEST(AdminDialogTexts, headingsAndTitlesAreReadByIdAndALanguagePackWins)
{
    // The built-in texts, and the lists and titles made of them.
    EXPECT_EQ(S(AdminDialogText(IDS_HEAD_USER_SITE)), "User Site");
    EXPECT_EQ(S(AdminDialogText(IDS_HEAD_SENDING_SYSTEM)), "Sending DJT System");
    // An id that has no text gives an empty one.
    EXPECT_EQ(S(AdminDialogText(1)), "");
    const std::vector<CString> audit = AccessAuditHeadings();
    // The last heading is empty: it stands over column 17, which carries GenericText.
    const char* const expected[kAccessAuditColumnCount] = {
        "Job Id", "Date of access", "Object", "Access type", "System", "Computer Name", "User Site", "User Id",
        "Last Name", "First Name", "MRN", "Visit Id", "Order", "Document Id", "P. Last Name", "P. First Name",
        "Work Type", ""};
    for (int c = 0; c < kAccessAuditColumnCount; ++c) EXPECT_EQ(S(audit[size_t(c)]), expected[c]) << c;
    const std::vector<CString> skipped = SkippedJobsHeadings();
    ASSERT_EQ(skipped.size(), 5u);
    EXPECT_EQ(S(skipped[0]), "SEQ#");
    EXPECT_EQ(S(skipped[4]), "Description");
    // Only 1 takes the singular; 0 uses the plural text like 12.
    const struct {
        int count;
        const char* title;
    } titles[] = {{0, "0 jobs currently waiting for DJT validation"},
                  {1, "1 job currently waiting for DJT validation"},
                  {12, "12 jobs currently waiting for DJT validation"}};
    for (const auto& t : titles) EXPECT_EQ(S(DJTValidationTitle(t.count)), t.title);
    EXPECT_EQ(S(AdminDialogTextWithNumber(IDS_ACCESSION_TITLE, 20001)), "Accession numbers for job 20001");

    // A language pack's text answers first; a text whose conversion is not
    // one "%d" is shown as it stands, never read as a format.
    RegisterStringTable(ResourceLayer::LanguagePack,
                        {{IDS_HEAD_USER_SITE, "Site utilisateur"},
                         {IDS_DJT_TITLE_MANY, "%d travaux (100%%)"},
                         {IDS_ACCESSION_TITLE, "Job %s %n"}});
    EXPECT_EQ(S(AdminDialogText(IDS_HEAD_USER_SITE)), "Site utilisateur");
    // The headings were already built once above, so this also shows that they are looked up again
    // on each call.
    EXPECT_EQ(S(AccessAuditHeadings()[6]), "Site utilisateur");
    // The plural text holds one "%d", so it is filled: 3 goes in and "%%" becomes "%".
    EXPECT_EQ(S(DJTValidationTitle(3)), "3 travaux (100%)");
    EXPECT_EQ(S(AdminDialogTextWithNumber(IDS_ACCESSION_TITLE, 5)), "Job %s %n");
    // The table would otherwise stay registered for later tests in the process. The checks since
    // the registration are EXPECTs, which do not leave the test, so a failed one still reaches
    // this line.
    UnregisterStringTable(ResourceLayer::LanguagePack);
    EXPECT_EQ(S(AdminDialogText(IDS_HEAD_USER_SITE)), "User Site");
}

}  // namespace

// The fields a change copies into a job list row record, bit by bit of the
// three change masks: CopyChangedFields (the fields an edit sends) and
// MergeChangedFields (every field the changed columns show, with the
// looked-up records); the changed-row redraw of every shown column from
// its record; and the pad widths the list sorts by.
#include "joblist/job_change_columns.h"
#include "joblist/job_column_fields.h"
#include "joblist/job_column_format.h"
#include "ui/list_sort.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A member of the row record as its bytes.
struct Span {
    // Offsets count from the start of ResultRow, also for members nested in job or in an array, so
    // a span can mark bytes of the whole row directly.
    std::size_t offset;
    std::size_t size;
};
// Takes nested designators too, such as job.Field1 or idFieldMatch[0]. The null pointer is not
// dereferenced, because the operand of sizeof is not evaluated.
#define MEMBER(m) Span{offsetof(ResultRow, m), sizeof(static_cast<ResultRow*>(nullptr)->m)}

// The masks of a change, in the order the redraw takes them.
enum Word { kChange = 0, kLookup = 1, kChange2 = 2 };

// What one bit of one mask must copy. The merge has to copy both lists, while CopyChangedFields
// must leave the fields of `merged` alone. The kLookup rows have an empty `copied` list, because
// CopyChangedFields takes no lookup mask.
struct BitCase {
    Word word;
    uint32_t bit;
    std::vector<Span> copied;  // by CopyChangedFields and the merge
    std::vector<Span> merged;  // by the merge only
};

// Today's fields of each bit; a bit not listed copies nothing.
const std::vector<BitCase>& BitCases()
{
    // Built once and kept until the program ends, so the pointers FindCase returns into it stay
    // valid. Bits may share a field: job.DateDictTZ goes with 0x1000 and with 0x40000, and
    // job.Length with 0x200, 0x800000 and 0x1000000. A new bit that copies something needs a row
    // here, or the tests expect the target to stay zero.
    static const std::vector<BitCase> cases = {
        {kChange, 0x1, {MEMBER(job.DictatorId)}, {}},
        {kChange, 0x2, {MEMBER(job.DictatorSite)}, {MEMBER(dictatorSite)}},
        {kChange, 0x4, {MEMBER(job.Field1), MEMBER(job.LZField1)}, {}},
        {kChange, 0x8, {MEMBER(job.Field2), MEMBER(job.LZField2)}, {}},
        {kChange, 0x10, {MEMBER(job.Field3), MEMBER(job.LZField3)}, {}},
        {kChange, 0x20, {MEMBER(job.Field4), MEMBER(job.LZField4)}, {}},
        {kChange, 0x40, {MEMBER(job.Field5), MEMBER(job.LZField5)}, {}},
        {kChange, 0x80, {MEMBER(job.Field6), MEMBER(job.LZField6)}, {}},
        {kChange, 0x100, {MEMBER(job.Priority)}, {}},
        {kChange, 0x200, {MEMBER(job.Length)}, {}},
        {kChange, 0x400, {MEMBER(job.TranscriptionistId)}, {}},
        {kChange, 0x800, {MEMBER(job.TranscriptionistSite)}, {MEMBER(transcriptionistSite)}},
        {kChange, 0x1000, {MEMBER(job.DateDictClosed), MEMBER(job.DateDictTZ)}, {}},
        {kChange, 0x2000, {MEMBER(job.DateTransCompleted), MEMBER(job.DateTransTZ)}, {}},
        {kChange, 0x4000, {MEMBER(job.DateAudioPurged), MEMBER(job.DatePurgedTZ)}, {}},
        {kChange, 0x8000, {MEMBER(job.DateAgeCriticalDue)}, {}},
        {kChange, 0x10000, {}, {MEMBER(job.CurrentAudioTableIndex), MEMBER(locked), MEMBER(lockKind)}},
        {kChange, 0x20000, {}, {MEMBER(job.TranscribedMachine)}},
        {kChange, 0x40000, {MEMBER(job.DateDictCreated), MEMBER(job.DateDictTZ)}, {}},
        {kChange, 0x80000, {MEMBER(job.DateTransBegin), MEMBER(job.DateTransTZ)}, {}},
        {kChange, 0x100000, {}, {MEMBER(job.PlayTAT)}},
        {kChange, 0x200000, {}, {MEMBER(job.RecordingMethod)}},
        {kChange, 0x400000, {}, {MEMBER(job.DictationConnectionTime)}},
        {kChange, 0x800000, {}, {MEMBER(job.Length)}},
        {kChange, 0x1000000, {}, {MEMBER(job.Length)}},
        {kChange, 0x2000000, {MEMBER(job.DateSourceClosed), MEMBER(job.DateSourceClosedTZ)}, {}},
        {kChange, 0x4000000, {}, {MEMBER(job.ProxyTranscriptionistSite), MEMBER(proxyTranscriptionistSite)}},
        {kChange, 0x8000000, {}, {MEMBER(job.ProxyTranscriptionistId)}},
        {kChange, 0x10000000, {}, {MEMBER(job.ProxyDictatorSite), MEMBER(proxyDictatorSite)}},
        {kChange, 0x20000000, {}, {MEMBER(job.ProxyDictatorId)}},
        {kChange, 0x40000000, {}, {MEMBER(job.DateTransCompleted), MEMBER(job.DateTransTZ), MEMBER(job.DateAgeCriticalDue)}},
        {kChange, 0x80000000u, {MEMBER(job.Flags)}, {}},
        {kLookup, 0x1, {}, {MEMBER(dictatorSite)}},
        {kLookup, 0x2, {}, {MEMBER(dictator)}},
        {kLookup, 0x4, {}, {MEMBER(transcriptionistSite)}},
        {kLookup, 0x8, {}, {MEMBER(transcriptionist)}},
        {kLookup, 0x10, {}, {MEMBER(idFieldMatch[0])}},
        {kLookup, 0x20, {}, {MEMBER(idFieldMatch[1])}},
        {kLookup, 0x40, {}, {MEMBER(idFieldMatch[2])}},
        {kLookup, 0x80, {}, {MEMBER(idFieldMatch[3])}},
        {kLookup, 0x100, {}, {MEMBER(idFieldMatch[4])}},
        {kLookup, 0x200, {}, {MEMBER(idFieldMatch[5])}},
        {kChange2, 0x10, {MEMBER(job.BackRefJobId)}, {}},
        {kChange2, 0x100, {}, {MEMBER(job.ZASCurrentState)}},
        {kChange2, 0x200, {}, {MEMBER(job.ZASCorrectedTextLen)}},
        {kChange2, 0x400, {}, {MEMBER(job.ZASRecognitionMachine)}},
        {kChange2, 0x1000, {}, {MEMBER(job.InputType)}},
    };
    return cases;
}

// Null is a normal answer and means that the bit copies nothing. The single-bit tests turn it into
// an empty list of spans, so the bits without a row are checked as well.
const BitCase* FindCase(Word word, uint32_t bit)
{
    for (const BitCase& c : BitCases())
        if (c.word == word && c.bit == bit) return &c;
    return nullptr;
}

// Any value but zero would do: the target starts as zeros, so a copied byte can be told from an
// untouched one.
constexpr unsigned char kSource = 0xA5;

// A copy of every byte of `source` (all kSource) into a target of zeros:
// the bytes that must have changed are exactly those of `spans`.
void ExpectOnlySpans(const ResultRow& target, const std::vector<Span>& spans, const std::string& what)
{
    // One flag for each byte of the row. Spans that overlap or repeat set the same flags again, so
    // a caller may join the lists of several bits without removing duplicates.
    std::vector<bool> expected(sizeof(ResultRow), false);
    for (const Span& s : spans)
        for (std::size_t i = 0; i < s.size; ++i) expected[s.offset + i] = true;
    // The row is compared as raw bytes, padding included. That works because source and target
    // were both filled by memset, which leaves no byte undefined.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&target);
    for (std::size_t i = 0; i < sizeof(ResultRow); ++i)
        if (bytes[i] != (expected[i] ? kSource : 0)) {
            // The byte is printed in decimal: 165 is a source byte copied where none was expected,
            // and 0 is a byte that should have been copied. The index can be looked up against the
            // member offsets.
            ADD_FAILURE() << what << ": byte " << i << " is " << int(bytes[i]);
            // Stops at the first wrong byte, so a wrong field gives one failure and not one for
            // each of its bytes.
            return;
        }
}

// Labels a failure with mask and bit: kLookup with 0x8 becomes "mask 1 bit 0x8".
std::string Name(Word word, uint32_t bit)
{
    char text[64];
    std::snprintf(text, sizeof text, "mask %d bit 0x%x", int(word), bit);
    return text;
}

TEST(ChangedFields, eachBitOfAnEditCopiesExactlyItsFields)
{
    ResultRow source;
    // Fills the whole object and not member by member, so that a copy of too many bytes shows up
    // even where it reaches into padding.
    std::memset(&source, kSource, sizeof source);
    // kLookup is left out because an edit has no lookup mask to pass.
    for (Word word : {kChange, kChange2})
        for (int b = 0; b < 32; ++b) {
            // The unsigned 1 matters for b = 31: the shift then gives 0x80000000, the bit of
            // job.Flags, without running into a sign bit.
            const uint32_t bit = 1u << b;
            ResultRow target;
            std::memset(&target, 0, sizeof target);
            // The result has to be 0 for each bit, also for those that copy nothing. The word
            // under test picks the argument that gets the bit, and the other one is zero.
            EXPECT_EQ(CopyChangedFields(target, source, word == kChange ? bit : 0,
                                                      word == kChange2 ? bit : 0),
                      0);
            // The fields in `merged` are left out on purpose. For bit 0x2 only job.DictatorSite
            // may change, and a copied dictatorSite record would be reported as an unexpected
            // byte.
            const BitCase* c = FindCase(word, bit);
            ExpectOnlySpans(target, c ? c->copied : std::vector<Span>{}, Name(word, bit));
        }
}

TEST(ChangedFields, eachBitOfARedrawMergesExactlyItsColumnsFields)
{
    ResultRow source;
    std::memset(&source, kSource, sizeof source);
    for (Word word : {kChange, kLookup, kChange2})
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            ResultRow target;
            std::memset(&target, 0, sizeof target);
            // Just one of the three masks is non-zero in each round, so a field that turns up in
            // the target can only come from the bit under test.
            MergeChangedFields(target, source, word == kChange ? bit : 0, word == kLookup ? bit : 0,
                                             word == kChange2 ? bit : 0);
            // Stays empty for a bit without a row, and the target must then still be all zeros.
            std::vector<Span> spans;
            if (const BitCase* c = FindCase(word, bit)) {
                // The merge does all that an edit does and more: bit 0x800 has to bring
                // job.TranscriptionistSite from `copied` and the transcriptionistSite record from
                // `merged`.
                spans = c->copied;
                spans.insert(spans.end(), c->merged.begin(), c->merged.end());
            }
            ExpectOnlySpans(target, spans, Name(word, bit));
        }
}

TEST(ChangedFields, severalBitsCopyTheUnionOfTheirFields)
{
    ResultRow source;
    std::memset(&source, kSource, sizeof source);
    ResultRow target;
    std::memset(&target, 0, sizeof target);
    // The first mask is 0x400 + 0x800 + 0x2000 + 0x10000 + 0x20000 = 0x32c00. The list below must
    // name the same bits as these three masks, or the expected bytes no longer fit the call.
    MergeChangedFields(target, source, 0x32c00, 0x8, 0x400);
    std::vector<Span> spans;
    for (auto [word, bit] : std::vector<std::pair<Word, uint32_t>>{
             {kChange, 0x400}, {kChange, 0x800}, {kChange, 0x2000}, {kChange, 0x10000}, {kChange, 0x20000},
             {kLookup, 0x8}, {kChange2, 0x400}}) {
        const BitCase* c = FindCase(word, bit);
        // Ends the test before the null pointer would be used, should a bit lose its row in
        // BitCases.
        ASSERT_NE(c, nullptr);
        spans.insert(spans.end(), c->copied.begin(), c->copied.end());
        spans.insert(spans.end(), c->merged.begin(), c->merged.end());
    }
    ExpectOnlySpans(target, spans, "0x32c00, 0x8, 0x400");
}

template <std::size_t N>
void Set(char (&field)[N], const char* text)
{
    // N is deduced from the array, so the text is cut to N - 1 characters and still terminated. A
    // plain char pointer does not match the parameter and is rejected by the compiler.
    std::snprintf(field, N, "%s", text);
}

// Two rows of one job whose every shown field differs.
ResultRow RowA()
{
    ResultRow row;
    // Must come before the assignments: fields not set below are then zero or empty text, and the
    // row has no undefined bytes that could reach a formatted column.
    std::memset(&row, 0, sizeof row);
    _AudioFixedRecord& job = row.job;
    job.JobId = 5001;
    job.CurrentAudioTableIndex = 4;
    job.DictatorSite = 2;
    Set(row.dictatorSite.Id, "NORTH");
    Set(row.dictatorSite.Name, "North Wing");
    job.ChannelDictated = 7;
    job.Priority = 9;
    Set(job.DictatorId, "1042");
    const char* fields[] = {"11", "12", "13", "14", "15", "16"};
    // Pointers to whole arrays, so that Set still sees the size. This compiles only while the six
    // fields are exactly 26 characters long.
    char(*targets[])[26] = {&job.Field1, &job.Field2, &job.Field3, &job.Field4, &job.Field5, &job.Field6};
    // Set to 1 in this row and left 0 in RowB, so they differ between the rows along with the
    // field texts.
    int8_t* zeros[] = {&job.LZField1, &job.LZField2, &job.LZField3, &job.LZField4, &job.LZField5, &job.LZField6};
    for (int i = 0; i < 6; ++i) {
        Set(*targets[i], fields[i]);
        *zeros[i] = 1;
        // Entry i belongs to lookup bit 0x10 << i: entry 0 to bit 0x10, entry 5 to bit 0x200.
        std::snprintf(row.idFieldMatch[i].record.FieldName, sizeof row.idFieldMatch[i].record.FieldName, "Name A%d", i);
    }
    job.DateDictClosed = {2026, 7, 1, 14, 0, 0, 0};
    job.DateDictTZ = 300;
    job.Length = 125;
    Set(job.TranscriptionistId, "2001");
    job.TranscriptionistSite = 3;
    Set(row.transcriptionistSite.Id, "SOUTH");
    Set(row.transcriptionistSite.Name, "South Wing");
    job.DateTransCompleted = {2026, 7, 2, 10, 0, 0, 0};
    // Goes with DateTransCompleted and with DateTransBegin, since bits 0x2000 and 0x80000 both
    // copy it. RowB leaves it 0, so a merge that forgot the zone would keep the wrong one.
    job.DateTransTZ = -60;
    job.DateAudioPurged = {2026, 8, 1, 9, 0, 0, 0};
    job.DatePurgedTZ = 0;
    Set(job.TranscribedMachine, "TRANS-A");
    job.DateAgeCriticalDue = {2026, 7, 3, 8, 0, 0, 0};
    job.BackRefJobId = 77;
    job.DateDictCreated = {2026, 7, 1, 13, 30, 0, 0};
    job.DateTransBegin = {2026, 7, 2, 9, 0, 0, 0};
    job.PlayTAT = 86400;
    job.RecordingMethod = 1;
    job.DictationConnectionTime = 61;
    Set(row.dictator.LastName, "Ames");
    Set(row.dictator.FirstName, "Ann");
    Set(row.transcriptionist.LastName, "Berg");
    Set(row.transcriptionist.FirstName, "Ola");
    job.DateSourceClosed = {2026, 6, 30, 23, 0, 0, 0};
    job.DateSourceClosedTZ = 0;
    Set(job.ProxyTranscriptionistId, "77");
    job.ProxyTranscriptionistSite = 9;
    Set(row.proxyTranscriptionistSite.Id, "EAST");
    Set(job.ProxyDictatorId, "88");
    job.ProxyDictatorSite = 8;
    Set(row.proxyDictatorSite.Id, "WEST");
    job.Flags = 0x1u;
    job.ZASCurrentState = 17;
    job.ZASCorrectedTextLen = 123456;
    Set(job.ZASRecognitionMachine, "ZAS-A");
    job.InputType = 1;
    return row;
}

// The stored side of the redraw test, which the merge brings up to RowA. A value added to one of
// the two rows needs a different one in the other, because the redraw test insists that the column
// texts differ before the merge.
ResultRow RowB()
{
    ResultRow row;
    std::memset(&row, 0, sizeof row);
    _AudioFixedRecord& job = row.job;
    job.JobId = 5001;
    job.CurrentAudioTableIndex = 1;
    // Zero in RowA, so bit 0x10000 has to carry a cleared lock over a set one. A merge that copied
    // only set values would leave this row locked.
    row.locked = 1;
    job.DictatorSite = 5;
    Set(row.dictatorSite.Id, "HILL");
    Set(row.dictatorSite.Name, "Hill House");
    job.ChannelDictated = 3;
    job.Priority = 2;
    Set(job.DictatorId, "3003");
    const char* fields[] = {"91", "92", "93", "94", "95", "96"};
    char(*targets[])[26] = {&job.Field1, &job.Field2, &job.Field3, &job.Field4, &job.Field5, &job.Field6};
    for (int i = 0; i < 6; ++i) {
        Set(*targets[i], fields[i]);
        std::snprintf(row.idFieldMatch[i].record.FieldName, sizeof row.idFieldMatch[i].record.FieldName, "Name B%d", i);
    }
    job.DateDictClosed = {2025, 1, 1, 1, 0, 0, 0};
    job.Length = 7;
    Set(job.TranscriptionistId, "4004");
    job.TranscriptionistSite = 6;
    Set(row.transcriptionistSite.Id, "VALE");
    Set(row.transcriptionistSite.Name, "Vale House");
    job.DateTransCompleted = {2025, 1, 2, 1, 0, 0, 0};
    job.DateAudioPurged = {2025, 2, 1, 1, 0, 0, 0};
    Set(job.TranscribedMachine, "TRANS-B");
    job.DateAgeCriticalDue = {2025, 1, 5, 1, 0, 0, 0};
    job.BackRefJobId = 12;
    job.DateDictCreated = {2025, 1, 1, 0, 30, 0, 0};
    job.DateTransBegin = {2025, 1, 2, 0, 30, 0, 0};
    job.PlayTAT = 5;
    job.RecordingMethod = 2;
    job.DictationConnectionTime = 9;
    // FirstName stays empty here and is "Ann" in RowA. Lookup bit 0x2 covers the whole dictator
    // record, so both parts of the name are replaced together.
    Set(row.dictator.LastName, "Cole");
    Set(row.transcriptionist.LastName, "Dahl");
    job.DateSourceClosed = {2025, 1, 1, 0, 0, 0, 0};
    Set(job.ProxyTranscriptionistId, "55");
    job.ProxyTranscriptionistSite = 4;
    Set(row.proxyTranscriptionistSite.Id, "MOOR");
    Set(job.ProxyDictatorId, "66");
    job.ProxyDictatorSite = 7;
    Set(row.proxyDictatorSite.Id, "DALE");
    job.Flags = 0x200u;
    job.ZASCurrentState = 2;
    job.ZASCorrectedTextLen = 5;
    Set(job.ZASRecognitionMachine, "ZAS-B");
    job.InputType = 3;
    return row;
}

// A list that shows every column and keeps the texts written into it.
class AllColumns : public IChangedRowCells {
public:
    // Uses the token itself as the column number, so the keys of `written` can be compared with
    // tokens directly. The answer is true for each token, which makes the list one with no hidden
    // column.
    bool GetColumnText(const ResultRow& row, int token, int& column, CString& text) override
    {
        column = token;
        text = FormatJobColumn(token, row, JobDateDisplay{});
        return true;
    }
    // Keeps the last text for a column and ignores the row number. Two writes to one column count
    // as one entry, so the size of the map tells how many columns were touched, not how often.
    void UpdateCol(int, int column, const CString& text) override { written[column] = text.GetString(); }
    std::map<int, std::string> written;
};

// Formats with the same default JobDateDisplay as AllColumns, so two texts of a token can differ
// only through the row's data.
std::string Text(int token, const ResultRow& row) { return FormatJobColumn(token, row, JobDateDisplay{}).GetString(); }

// Each bit with a column: the redraw writes that column alone, and the row
// record merged with the bit shows the changed job's text in it.
TEST(ChangedRowRedraw, everyShownColumnRedrawsFromItsRecord)
{
    const ResultRow changed = RowA();
    // Collects the tokens over all three masks, to show that no two bits share a column and to
    // count them at the end.
    std::set<int> tokens;
    for (Word word : {kChange, kLookup, kChange2})
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            const uint32_t masks[3] = {word == kChange ? bit : 0, word == kLookup ? bit : 0,
                                       word == kChange2 ? bit : 0};
            // A negative token means that the bit has no column in the list.
            const int token = JobChangeColumnToken(word, bit);
            AllColumns list;
            RedrawChangedColumns(list, 0, changed, masks[0], masks[1], masks[2]);
            if (token < 0) {
                // A bit without a column must not write to the list at all. The round ends here,
                // as there is no text to compare after a merge.
                EXPECT_TRUE(list.written.empty()) << Name(word, bit);
                continue;
            }
            // insert reports false in `second` when an earlier bit already gave this token.
            EXPECT_TRUE(tokens.insert(token).second) << "token " << token << " has two bits";
            // Has to be an ASSERT: begin() of an empty map must not be dereferenced in the lines
            // below.
            ASSERT_EQ(list.written.size(), 1u) << Name(word, bit);
            EXPECT_EQ(list.written.begin()->first, token);
            EXPECT_EQ(list.written.begin()->second, Text(token, changed)) << "token " << token;

            // A fresh row for each bit, so that fields merged for earlier bits cannot make a later
            // bit look complete.
            ResultRow stored = RowB();
            // Without a difference before the merge, the comparison after it would pass even if
            // nothing had been copied. A failure here points to RowA and RowB, which then need
            // different values for this column.
            ASSERT_NE(Text(token, stored), Text(token, changed)) << "token " << token;
            MergeChangedFields(stored, changed, masks[0], masks[1], masks[2]);
            // Fails when the column shows a field that its bit does not copy. For the dictator's
            // column it is not enough to bring the id if the text comes from the looked-up record.
            EXPECT_EQ(Text(token, stored), Text(token, changed)) << "token " << token;
        }
    // One column for each row of BitCases: 32 bits of the first mask, 10 of the lookup mask and 5
    // of the third. A new column changes this number.
    EXPECT_EQ(tokens.size(), 47u);
}

// The width to which the list right-justifies a column's texts before it
// compares them, by token: job ids and numbers in their width, user ids
// and id fields in 25, dates and texts as they are.
TEST(PadWidths, byTokenAsTheListSortsThem)
{
    // A token missing from this map is expected to have width 0, which means no padding.
    std::map<int, int> widths = {{0, 10}, {22, 10}, {2, 3},   {3, 3},   {4, 3},   {15, 3},  {5, 25},
                                 {6, 25}, {7, 25},  {8, 25},  {9, 25},  {10, 25}, {11, 25}, {14, 25},
                                 {13, 8}, {40, 8},  {41, 8},  {19, 15}, {20, 15}};
    // Starts below zero and runs past the highest token in the map, so tokens outside the known
    // range are held to width 0 as well.
    for (int token = -2; token <= 60; ++token) {
        const auto found = widths.find(token);
        EXPECT_EQ(JobColumnPadWidth(token), found == widths.end() ? 0 : found->second) << "token " << token;
    }
    // Job ids sort as numbers, dates and paths as texts.
    const std::vector<CString> ids = {CString("10"), CString("9"), CString("100")};
    // Padded to 10, the texts compare by their leading blanks first, and a blank sorts before a
    // digit: "9" comes before "10" and "10" before "100", which gives the indexes 1, 0, 2.
    EXPECT_EQ(SortListOrder(ids, JobColumnPadWidth(0), 1), (std::vector<int>{1, 0, 2}));
    // Token 18 has no width, so the plain texts are compared: "10" is a prefix of "100", and both
    // come before "9", which gives 0, 2, 1.
    EXPECT_EQ(SortListOrder(ids, JobColumnPadWidth(18), 1), (std::vector<int>{0, 2, 1}));
}

}  // namespace

// The job edit dialog's decision without a display: a table of what the
// user typed against the change record, both masks and the message shown;
// the transcriptionist lock; dates typed as server time turned into GMT;
// and a refused OK that leaves no bits for the next one.
#include <gtest/gtest.h>

#include "dbclient/job_record_ops.h"
#include "joblist/job_edit_decision.h"
#include "platform/message_box.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Ids and fields are stored right-justified with spaces in front, so a test that cares only for
// the value strips them: 24 spaces and "7" give "7". A field of spaces alone gives an empty
// string, which is how the tests recognise a cleared or untouched field.
std::string Unpadded(const char* field)
{
    std::string s(field);
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// One row of the table. The rows are brace-initialised by position, so the order of these members
// must match every row.
struct Case {
    const char* name;
    // Sets only what the user touched; everything else keeps the default of a fresh JobEditInput.
    std::function<void(JobEditInput&)> fill;
    bool accepted;
    // Both masks are compared exactly, so a bit too many fails as surely as a missing one. A
    // refused row expects 0 in both.
    uint32_t mask;
    uint32_t mask2;
    const char* message;  // the box's text; null: no box
    // Null where the masks and the message say enough; otherwise it looks at the change record the
    // decision filled.
    std::function<void(const _AudioFixedRecord&)> check;
};

TEST(JobEditDecision, fieldsMasksAndRefusals)
{
    const Case cases[] = {
        {"everything empty", [](JobEditInput&) {}, true, 0, 0, nullptr, nullptr},
        {"sites chosen",
         [](JobEditInput& in) {
             // A site counts only together with its Selected flag; the number alone sets no bit.
             in.dictatorSiteSelected = true;
             in.dictatorSite = 3;
             in.transSiteSelected = true;
             in.transSite = 4;
         },
         true, JEM_DICTATOR_SITE | JEM_TRANS_SITE, 0, nullptr,
         [](const _AudioFixedRecord& r) {
             EXPECT_EQ(r.DictatorSite, 3);
             EXPECT_EQ(r.TranscriptionistSite, 4);
         }},
        {"user ids lose their leading zeros and are padded",
         [](JobEditInput& in) {
             // Leading zeros are dropped before the padding: "0042" becomes "42" behind 23 spaces,
             // 25 characters in all.
             in.dictatorUserId = "0042";
             in.transUserId = "7";
         },
         true, JEM_DICTATOR_ID | JEM_TRANS_ID, 0, nullptr,
         [](const _AudioFixedRecord& r) {
             // Comparing the whole string pins both the width and the side of the padding. The
             // transcriptionist's id is compared without it.
             EXPECT_EQ(std::string(r.DictatorId), std::string(23, ' ') + "42");
             EXPECT_EQ(Unpadded(r.TranscriptionistId), "7");
         }},
        {"an all-zero user id", [](JobEditInput& in) { in.dictatorUserId = "000"; }, false, 0, 0,
         "Zero (0) is an invalid entry for this field.", nullptr},
        {"a user id with a letter", [](JobEditInput& in) { in.transUserId = "12a"; }, false, 0, 0,
         "The value contains one or more invalid characters.This value can contain only integers", nullptr},
        {"a user id longer than its field is refused, not cut",
         [](JobEditInput& in) { in.dictatorUserId = std::string(26, '9').c_str(); }, false, 0, 0,
         "The value can hold at most 25 characters.  You have entered 26 characters.", nullptr},
        {"a cleared field 3",
         [](JobEditInput& in) { in.clearField[2] = 1; }, true, 0x10, 0, nullptr,
         [](const _AudioFixedRecord& r) {
             // clearField counts from 0, so index 2 is field 3 and its bit is 0x10. The bit is
             // what tells a field to be emptied from one left alone, since both are blank in the
             // record.
             EXPECT_EQ(Unpadded(r.Field3), "");
             EXPECT_EQ(r.LZField3, 0);
         }},
        {"field 2 given as 007A", [](JobEditInput& in) { in.fields[1] = "007A"; }, true, 0x8, 0, nullptr,
         [](const _AudioFixedRecord& r) {
             // The two zeros taken off "007A" are not lost: their number goes into LZField2 and
             // the rest, "7A", is padded to 25 characters. Index 1 is field 2, with bit 0x8.
             EXPECT_EQ(std::string(r.Field2), std::string(23, ' ') + "7A");
             EXPECT_EQ(r.LZField2, 2);
         }},
        {"a field with a character outside the set", [](JobEditInput& in) { in.fields[5] = "A_B"; }, false, 0, 0,
         "The string contains one or more invalid characters.  The following characters are the only valid "
         "characters: 1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&$/-%+.*.",
         nullptr},
        {"a field longer than 25 characters", [](JobEditInput& in) { in.fields[0] = std::string(26, 'A').c_str(); },
         false, 0, 0, "The value can hold at most 25 characters.  You have entered 26 characters.", nullptr},
        {"an all-zero field", [](JobEditInput& in) { in.fields[0] = "000"; }, false, 0, 0,
         "Zero (0) is an invalid entry for this field.", nullptr},
        {"priority 0", [](JobEditInput& in) { in.priority = "0"; }, true, JEM_PRIORITY, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Priority, 0); }},
        {"priority 255", [](JobEditInput& in) { in.priority = "255"; }, true, JEM_PRIORITY, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Priority, 255); }},
        {"priority 256", [](JobEditInput& in) { in.priority = "256"; }, false, 0, 0,
         "The entered number must be in the range of 0 to 255.", nullptr},
        {"2.5 lines", [](JobEditInput& in) { in.length = "2.5"; }, true, JEM_LENGTH, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Length, 15); }},
        {"2.58 lines round down", [](JobEditInput& in) { in.length = "2.58"; }, true, JEM_LENGTH, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Length, 15); }},
        {"2.6 lines round up", [](JobEditInput& in) { in.length = "2.6"; }, true, JEM_LENGTH, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Length, 16); }},
        {"432000 lines", [](JobEditInput& in) { in.length = "432000"; }, true, JEM_LENGTH, 0, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Length, 2592000); }},
        {"432001 lines", [](JobEditInput& in) { in.length = "432001.0"; }, false, 0, 0,
         "The entered number must be in the range of 0 to 432000.", nullptr},
        {"lines with a letter", [](JobEditInput& in) { in.length = "2x"; }, false, 0, 0,
         "The string contains one or more invalid characters.  The following characters are the only valid "
         "characters: 1234567890..",
         nullptr},
        {"2592000 seconds",
         [](JobEditInput& in) {
             // Seconds are stored as typed, while lines, the default unit, count six seconds each:
             // 2.5 lines give 15, 2.58 give 15.48 and so 15, 2.6 give 15.6 and so 16. Both units
             // end at the same stored maximum, as 432000 lines times 6 is 2592000.
             in.length = "2592000";
             in.lengthUnit = JEU_SECONDS;
         },
         true, JEM_LENGTH, 0, nullptr, [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Length, 2592000); }},
        {"2592001 seconds",
         [](JobEditInput& in) {
             // One past the maximum. The range in the message follows the unit: 2592000 here,
             // 432000 for lines.
             in.length = "2592001";
             in.lengthUnit = JEU_SECONDS;
         },
         false, 0, 0, "The entered number must be in the range of 0 to 2592000.", nullptr},
        {"seconds with a point",
         [](JobEditInput& in) {
             // The same text is accepted as lines and refused as seconds, because only lines may
             // have a decimal point.
             in.length = "2.5";
             in.lengthUnit = JEU_SECONDS;
         },
         false, 0, 0, "The value contains one or more invalid characters.This value can contain only integers",
         nullptr},
        {"Clear Flags without flags", [](JobEditInput& in) { in.clearFlags = 1; }, true, JEM_FLAGS, JEM2_FLAGS2,
         nullptr,
         [](const _AudioFixedRecord& r) {
             // Both words are 0 in an untouched record too, so the two mask bits are all that
             // marks them as cleared. That is why both bits are expected although no flag was
             // given.
             EXPECT_EQ(r.Flags, 0u);
             EXPECT_EQ(r.Flags2, 0u);
         }},
        {"flags of the second word only", [](JobEditInput& in) { in.flags = "XSP"; }, true, 0, JEM2_FLAGS2, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.Flags2, 1u); }},
        {"flags of both words", [](JobEditInput& in) { in.flags = "SXN RIS URS"; }, true, JEM_FLAGS, JEM2_FLAGS2,
         nullptr,
         [](const _AudioFixedRecord& r) {
             // The three codes end up as two bits in the first word and one in the second. A mask
             // bit is set only for a word that received a flag, as the row with "XSP" alone shows.
             EXPECT_EQ(r.Flags, 0x201u);
             EXPECT_EQ(r.Flags2, 2u);
         }},
        {"a back reference", [](JobEditInput& in) { in.backRefJobId = "20001"; }, true, 0, JEM2_BACK_REF, nullptr,
         [](const _AudioFixedRecord& r) { EXPECT_EQ(r.BackRefJobId, 20001); }},
        {"a back reference beyond the 32-bit field", [](JobEditInput& in) { in.backRefJobId = "9999999999"; },
         false, 0, 0, "The entered number must be in the range of 0 to 2147483647.", nullptr},
        {"a date beyond what the server's dates hold",
         [](JobEditInput& in) { in.dates[JED_TARGET_TIME] = "12/31/3500 10:00"; }, false, 0, 0,
         "Date out of range.\nPlease use date values between January 1, 1970 and December 31, 2036.", nullptr},
        {"an unreadable date", [](JobEditInput& in) { in.dates[JED_PURGED] = "13/45/2026 xx"; }, false, 0, 0,
         "The statement contains invalid data at or before 13/45/2026 xx.", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A recorder for each row, so that the count of boxes below belongs to this row alone.
        ScopedMessageBoxRecorder boxes;
        JobEditInput in;
        k.fill(in);
        JobEditResult r;
        r.mask = 0xdeadbeef;  // whatever was there before is replaced
        // A bias of 0 leaves dates unshifted, false means the transcriptionist is not locked, and
        // the empty list of edits gives a refusal nothing to focus.
        EXPECT_EQ(DecideJobEdit(in, 0, false, {}, r), k.accepted);
        // Because of the value put in beforehand, a refusal passes only if it resets the mask
        // itself; leaving it alone is not enough.
        EXPECT_EQ(r.mask, k.mask);
        EXPECT_EQ(r.mask2, k.mask2);
        const auto calls = boxes.Calls();
        if (k.message) {
            // Must be fatal, as the next lines index the first call. A failure here ends the whole
            // test, so later rows are not run.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].text, k.message);
            EXPECT_EQ(calls[0].caption, "Error");
        } else {
            EXPECT_TRUE(calls.empty()) << (calls.empty() ? "" : calls[0].text.GetString());
        }
        // Calling an empty std::function throws, hence the test for rows without a check.
        if (k.check) k.check(r.change);
    }
}

TEST(JobEditDecision, aRefusalFocusesItsEdit)
{
    ScopedMessageBoxRecorder boxes;
    // The decision judges the text in JobEditInput; the control carries the same text so that
    // there is something to select. 300 is past the priority limit of 255.
    MemoryEditControl priority("300"), length;
    // The braces set every entry to null, so only the two edits assigned below can be focused.
    JobEditControls edits{};
    edits[JEC_PRIORITY] = &priority;
    edits[JEC_LENGTH] = &length;
    JobEditInput in;
    in.priority = "300";
    JobEditResult r;
    EXPECT_FALSE(DecideJobEdit(in, 0, false, edits, r));
    EXPECT_TRUE(priority.WholeTextSelectedAndFocused());
    // The length edit was offered as well, which shows that the focus goes to the refused edit and
    // not to each one given.
    EXPECT_EQ(length.FocusCount(), 0);
}

TEST(JobEditDecision, aLockedTranscriptionistIsNeverInTheMasks)
{
    ScopedMessageBoxRecorder boxes;
    JobEditInput in;
    // Site and user id are both valid, so without the lock they would set JEM_TRANS_SITE and
    // JEM_TRANS_ID. The priority shows that the other values still get through.
    in.transSiteSelected = true;
    in.transSite = 4;
    in.transUserId = "142";
    in.priority = "9";
    JobEditResult r;
    ASSERT_TRUE(DecideJobEdit(in, 0, true, {}, r));
    // Equality, not a bit test: it rules out both transcriptionist bits at once.
    EXPECT_EQ(r.mask, JEM_PRIORITY);
    // The values must stay out of the record as well, not just out of the mask.
    EXPECT_EQ(r.change.TranscriptionistSite, 0);
    EXPECT_EQ(Unpadded(r.change.TranscriptionistId), "");
    // Not even a bad id is looked at.
    in.transUserId = "not a number";
    // Unlocked, an id with letters is refused with a message, as the table above shows. Here it is
    // accepted because the lock is tested before the id is checked.
    EXPECT_TRUE(DecideJobEdit(in, 0, true, {}, r));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST(JobEditDecision, datesTypedAsServerTimeBecomeGmt)
{
    ScopedMessageBoxRecorder boxes;
    // Typed time, bias and expected GMT for one date, along with where the record keeps it.
    struct DateCase {
        JobEditDate date;
        const char* text;
        // Minutes added to the typed time to get GMT: 10:15 with 300 becomes 15:15, and 00:30 with
        // -60 becomes 23:30 of the day before, here also the year before.
        long bias;
        _qdTIMESTAMP_STRUCT gmt;
        uint32_t mask, mask2;
        // Created and closed share one zone word for each pair of dates. The target time has
        // neither such a word nor a bit in the second mask.
        long zone;  // offset of the time-zone word, -1 none
        // A byte offset instead of a member, so that one loop can read all the different dates.
        size_t field;
    } cases[] = {
        {JED_DICT_CREATED, "12/19/2026 10:15", 300, {2026, 12, 19, 15, 15, 0, 0}, JEM_DATE_DICT_CREATED,
         JEM2_DICTATION_DATE, offsetof(_AudioFixedRecord, DateDictTZ), offsetof(_AudioFixedRecord, DateDictCreated)},
        {JED_DICT_CLOSED, "01/01/2026 00:30", -60, {2025, 12, 31, 23, 30, 0, 0}, JEM_DATE_DICT_CLOSED,
         JEM2_DICTATION_DATE, offsetof(_AudioFixedRecord, DateDictTZ), offsetof(_AudioFixedRecord, DateDictClosed)},
        {JED_TRANS_BEGIN, "03/01/2024 23:45:30", 30, {2024, 3, 2, 0, 15, 30, 0}, JEM_DATE_TRANS_BEGIN,
         JEM2_TRANSCRIPTION_DATE, offsetof(_AudioFixedRecord, DateTransTZ), offsetof(_AudioFixedRecord, DateTransBegin)},
        {JED_TRANS_COMPLETED, "02/28/2025 23:00", 120, {2025, 3, 1, 1, 0, 0, 0}, JEM_DATE_TRANS_COMPLETED,
         JEM2_TRANSCRIPTION_DATE, offsetof(_AudioFixedRecord, DateTransTZ), offsetof(_AudioFixedRecord, DateTransCompleted)},
        {JED_PURGED, "06/15/2026 12:00", -330, {2026, 6, 15, 6, 30, 0, 0}, JEM_DATE_PURGED, JEM2_PURGE_DATE,
         offsetof(_AudioFixedRecord, DatePurgedTZ), offsetof(_AudioFixedRecord, DateAudioPurged)},
        {JED_SOURCE_CLOSED, "06/15/2026 12:00", 0, {2026, 6, 15, 12, 0, 0, 0}, JEM_DATE_SOURCE_CLOSED,
         JEM2_SOURCE_CLOSED_DATE, offsetof(_AudioFixedRecord, DateSourceClosedTZ), offsetof(_AudioFixedRecord, DateSourceClosed)},
        {JED_TARGET_TIME, "12/24/2026 18:00", 300, {2026, 12, 24, 23, 0, 0, 0}, JEM_TARGET_TIME, 0, -1,
         offsetof(_AudioFixedRecord, DateAgeCriticalDue)},
    };
    // Several rows cross a boundary on purpose: 23:45:30 plus 30 minutes runs into the next day
    // with its seconds kept, and February 28, 2025, 23:00 plus 120 minutes lands on March 1, as
    // 2025 is no leap year.
    for (const DateCase& k : cases) {
        SCOPED_TRACE(k.text);
        JobEditInput in;
        in.dates[k.date] = k.text;
        JobEditResult r;
        ASSERT_TRUE(DecideJobEdit(in, k.bias, false, {}, r));
        EXPECT_EQ(r.mask, k.mask);
        EXPECT_EQ(r.mask2, k.mask2);
        _qdTIMESTAMP_STRUCT t;
        // Copied by bytes because the member is known only by its offset; memcpy also makes no
        // demand on its alignment.
        std::memcpy(&t, reinterpret_cast<const char*>(&r.change) + k.field, sizeof t);
        EXPECT_EQ(t.year, k.gmt.year);
        EXPECT_EQ(t.month, k.gmt.month);
        EXPECT_EQ(t.day, k.gmt.day);
        EXPECT_EQ(t.hour, k.gmt.hour);
        EXPECT_EQ(t.minute, k.gmt.minute);
        EXPECT_EQ(t.second, k.gmt.second);
        EXPECT_EQ(t.fraction, 0u);
        if (k.zone >= 0) {
            int16_t zone = 0;
            std::memcpy(&zone, reinterpret_cast<const char*>(&r.change) + k.zone, sizeof zone);
            // The zone word holds the bias itself, sign included, so -330 comes back as -330.
            EXPECT_EQ(zone, k.bias);
        } else {
            // The bias is 300 in this row, so a 0 here means that the target time really leaves
            // the zone alone.
            EXPECT_EQ(r.change.DateDictTZ, 0);
        }
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST(JobEditDecision, aRefusedOkLeavesNoBitsForTheNext)
{
    ScopedMessageBoxRecorder boxes;
    JobEditInput in;
    // Site, field 1 and the closed date are valid and only the created date is bad, so there are
    // accepted values that a refusal has to take back.
    in.dictatorSiteSelected = true;
    in.dictatorSite = 1;
    in.fields[0] = "MRN1";
    in.dates[JED_DICT_CLOSED] = "12/19/2026 10:00";
    in.dates[JED_DICT_CREATED] = "not a date";
    JobEditResult r;
    EXPECT_FALSE(DecideJobEdit(in, 0, false, {}, r));
    EXPECT_EQ(r.mask, 0u);
    EXPECT_EQ(r.mask2, 0u);
    // The record is reset along with the masks: the valid site 1 must not remain in it.
    EXPECT_EQ(r.change.DictatorSite, 0);
    EXPECT_EQ(boxes.Calls().size(), 1u);

    // The second attempt: the site and field 1 emptied, the date mended.
    in.dictatorSiteSelected = false;
    in.fields[0] = "";
    in.dates[JED_DICT_CREATED] = "12/18/2026 09:00";
    // The same result object goes in again, so anything left over from the refused attempt would
    // show in the checks below.
    ASSERT_TRUE(DecideJobEdit(in, 0, false, {}, r));
    EXPECT_EQ(r.mask, JEM_DATE_DICT_CLOSED | JEM_DATE_DICT_CREATED);
    // Two dates but one bit, since created and closed share JEM2_DICTATION_DATE.
    EXPECT_EQ(r.mask2, JEM2_DICTATION_DATE);
    // dictatorSite still holds 1 in the input; with Selected off it is not copied.
    EXPECT_EQ(r.change.DictatorSite, 0);
    EXPECT_EQ(Unpadded(r.change.Field1), "");
}

}  // namespace

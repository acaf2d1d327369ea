// The job record conventions without a server: padding and leading zeros
// of the id fields, the state-by-flag rules and the date rules of a job
// edit, the SET list an accepted edit produces, the turnaround values, the
// search block's table count and the message of a locked record.
#include "common/records.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/record_lookups.h"
#include "dbclient/tables.h"
#include "platform/message_box.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A job closed at 10:00 and created at 9:00 on 3 March 2026, in state s.
_AudioFixedRecord Job(int state)
{
    _AudioFixedRecord r;
    // Dates and fields not set below stay zero, so a test has to add the begin and completion
    // dates it relies on.
    std::memset(&r, 0, sizeof r);
    r.JobId = 9001;
    r.CurrentAudioTableIndex = static_cast<uint8_t>(state);
    r.DateDictCreated = Stamp(2026, 3, 3, 9, 0, 0);
    r.DateDictClosed = Stamp(2026, 3, 3, 10, 0, 0);
    return r;
}

}  // namespace

TEST(JobPadding, padThenUnpadGivesBackTheIdsAndOnlyExactBlankFieldsEmpty)
{
    _AudioFixedRecord r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.DictatorId, "jdoe");
    std::strcpy(r.Field1, "00042");
    std::strcpy(r.Field6, "A B");
    std::strcpy(r.ProxyTranscriptionistId, "x");
    PadJob(&r);
    // Id fields are set flush right in 25 characters: "jdoe" has 4, so 21 blanks go in front. An
    // empty field becomes 25 blanks.
    EXPECT_EQ(std::string(r.DictatorId), std::string(21, ' ') + "jdoe");
    EXPECT_EQ(std::string(r.Field2), std::string(25, ' '));
    EXPECT_EQ(std::string(r.ProxyTranscriptionistId), std::string(24, ' ') + "x");
    _AudioFixedRecord padded = r;
    // The comparison gives 0 for equal and 1 for different fields, and it does not pad by itself:
    // once r is unpadded, the same ids count as different. Both records must be in the same form.
    EXPECT_EQ(ComparePaddedFields(&r, &padded), 0);
    UnpadJob(&r);
    EXPECT_STREQ(r.DictatorId, "jdoe");
    EXPECT_STREQ(r.Field1, "00042");
    EXPECT_STREQ(r.Field6, "A B");
    EXPECT_STREQ(r.Field3, "");
    EXPECT_EQ(ComparePaddedFields(&r, &padded), 1);

    // Only a field of exactly 25 blanks counts as a padded empty one. Field4 is therefore emptied,
    // and Field5 with 24 blanks stays as it is.
    std::memset(r.Field4, ' ', 25);
    r.Field4[25] = '\0';
    std::memset(r.Field5, ' ', 24);
    r.Field5[24] = '\0';
    CorrectPaddingForSQLServer(&r);
    EXPECT_STREQ(r.Field4, "");
    EXPECT_EQ(std::string(r.Field5), std::string(24, ' '));
}

TEST(JobPadding, leadingZerosAreCountedDroppedAndRestored)
{
    CString s;
    // Blanks in front are dropped before the zeros are added: "  42" with 3 zeros gives "00042". A
    // count of zero or below adds nothing.
    ConstructStringWithLeadingZeros(s, "  42", 3);
    EXPECT_STREQ(s, "00042");
    ConstructStringWithLeadingZeros(s, "42", 0);
    EXPECT_STREQ(s, "42");
    ConstructStringWithLeadingZeros(s, "42", -2);
    EXPECT_STREQ(s, "42");
    // Blanks ahead of the zeros are skipped and not counted, so a padded field gives the same
    // count as an unpadded one.
    EXPECT_EQ(CountLeadingZeros("  00042"), 3);
    EXPECT_EQ(CountLeadingZeros("42"), 0);
    EXPECT_EQ(CountLeadingZeros(""), 0);

    CString out;
    // A text of zeros alone ends up empty; no last zero is kept to stand for the number.
    DropLeadingZeros("000", out);
    EXPECT_STREQ(out, "");
    DropLeadingZeros("0070", out);
    EXPECT_STREQ(out, "70");
    CString inPlace = "007";
    DropLeadingZeros(inPlace);
    EXPECT_STREQ(inPlace, "7");
    // Only the zeros in front go; the one after the letter stays.
    char buffer[8] = "0a0";
    DropLeadingZeros(buffer);
    EXPECT_STREQ(buffer, "a0");

    _AudioFixedRecord r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.DictatorId, "0012");
    std::strcpy(r.Field1, "00042");
    std::strcpy(r.TranscriptionistId, "007");
    // Zeros are dropped from DictatorId and Field1, and the result is padded again: "0012" becomes
    // 23 blanks and "12". TranscriptionistId is padded too but keeps its zeros, so "007" follows
    // 22 blanks.
    DumpLeadingZeros(&r);
    EXPECT_EQ(std::string(r.DictatorId), std::string(23, ' ') + "12");
    EXPECT_EQ(std::string(r.Field1), std::string(23, ' ') + "42");
    EXPECT_EQ(std::string(r.TranscriptionistId), std::string(22, ' ') + "007");

    r.LZField1 = 3;
    r.LZField2 = 30;  // more zeros than fit: cut to 25 characters
    std::strcpy(r.Field2, "9");
    // Field1 holds the padded "42" here, and its count of 3 restores "00042". In Field2 the 30
    // zeros alone fill the 25 characters, so the "9" behind them is lost.
    ConstructRecordWithLeadingZeros(&r);
    EXPECT_STREQ(r.Field1, "00042");
    EXPECT_EQ(std::string(r.Field2), std::string(25, '0'));
}

TEST(JobEdit, theStateDecidesWhichChangesAreAllowed)
{
    // Each row gives a job state, the bits naming the changed columns, and the status expected: 0
    // for allowed, -122 for refused.
    struct Case {
        int state;
        uint32_t mask;
        int expected;
    };
    // The rows for states 0 and 1 refuse six bits between them: 0x400, 0x800, 0x2000, 0x4000,
    // 0x80000 and 0x100000. State 5 accepts all six at once, since together they make 0x186C00.
    // States 2, 3, 6 and 7 refuse 0x4000, which state 4 accepts. States 8 and 255 are refused
    // whatever the mask, even 0.
    const Case cases[] = {
        {0, 0x400, -122},    {1, 0x400, -122},     {0, 0x800, -122},   {0, 0x2000, -122},
        {1, 0x80000, -122},  {0, 0x100000, -122},  {0, 0x4000, -122},  {0, 0x1000, 0},
        {0, 0x1 | 0x4, 0},   {2, 0x4000, -122},    {3, 0x4000, -122},  {6, 0x4000, -122},
        {7, 0x4000, -122},   {2, 0x400 | 0x2000, 0}, {3, 0x80000, 0},  {4, 0x400, 0},
        {4, 0x4000, 0},      {5, 0x186C00, 0},     {5, 0xFFFFFFFF, 0}, {8, 0, -122},
        {255, 0x1, -122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " mask " + std::to_string(c.mask));
        EXPECT_EQ(CheckJobEditState(c.state, c.mask), c.expected);
        // For states above 7 the current record is given state 0 and only the edited one the bad
        // state. State 0 would allow mask 0x1, so the refusal for 255 comes from the edited
        // record.
        _AudioFixedRecord current = Job(c.state < 8 ? c.state : 0), edited = current;
        edited.CurrentAudioTableIndex = static_cast<uint8_t>(c.state);
        CAud_OnlineTable t;
        const int r = VerifyAndCreateEditUpdate(&t, &current, &edited, c.mask, 0);
        // An edit the state allows may still fail on its dates or for want of a change, so here
        // only -122 is ruled out.
        if (c.expected != 0) EXPECT_EQ(r, c.expected);
        else EXPECT_NE(r, -122);
    }
}

TEST(JobEdit, datesMustFollowOneAnotherAndGiveTheTurnaroundTimes)
{
    // UTC has no clock changes, so the seconds between two stamps are the plain difference of
    // their times.
    ScopedTimeZone tz("UTC");
    // Created after closed fails whatever the state.
    for (int state = 0; state <= 7; ++state) {
        _AudioFixedRecord current = Job(state), edited = current;
        // Creation at 11:00 lies after the close at 10:00. The bit 0x40000 is refused in no state
        // from 0 to 7, so the date rule answers each time.
        edited.DateDictCreated = Stamp(2026, 3, 3, 11, 0, 0);
        CAud_OnlineTable t;
        EXPECT_EQ(VerifyAndCreateEditUpdate(&t, &current, &edited, 0x40000, 0), -245) << state;
    }
    // Signed off: begun 10:30, completed 11:00.
    _AudioFixedRecord current = Job(3);
    current.DateTransBegin = Stamp(2026, 3, 3, 10, 30, 0);
    current.DateTransCompleted = Stamp(2026, 3, 3, 11, 0, 0);
    _AudioFixedRecord edited = current;
    EXPECT_EQ(CheckJobEditDates(&current, &edited, 0), 0);
    // Running time counts from begin to completion, 10:30 to 11:00 or 1800 seconds; total time
    // counts from the close, 10:00 to 11:00 or 3600. Both are written to the edited record.
    EXPECT_EQ(edited.RunningTAT, 1800);
    EXPECT_EQ(edited.TotalTAT, 3600);
    // A new begin before the close fails; one after completion fails.
    edited.DateTransBegin = Stamp(2026, 3, 3, 9, 59, 59);
    // The limits are tested to the second: 9:59:59 is one second before the close, and 11:00:01
    // below is one second after completion.
    EXPECT_EQ(CheckJobEditDates(&current, &edited, 0x80000), -245);
    edited.DateTransBegin = Stamp(2026, 3, 3, 11, 0, 1);
    EXPECT_EQ(CheckJobEditDates(&current, &edited, 0x80000), -245);
    // The same begin unchanged in the mask: the current one counts.
    EXPECT_EQ(CheckJobEditDates(&current, &edited, 0), 0);
    // Purged: the purge date may not precede completion.
    _AudioFixedRecord purged = current;
    purged.CurrentAudioTableIndex = 5;
    // 10:45 is later than the begin at 10:30 but earlier than completion at 11:00, so it is
    // completion that bounds the purge date.
    purged.DateAudioPurged = Stamp(2026, 3, 3, 10, 45, 0);
    EXPECT_EQ(CheckJobEditDates(&current, &purged, 0x4000), -245);
    purged.DateAudioPurged = Stamp(2026, 3, 4, 0, 0, 0);
    EXPECT_EQ(CheckJobEditDates(&current, &purged, 0x4000), 0);
    // A Ready job's total turnaround follows a completion date it carries.
    _AudioFixedRecord ready = Job(0), readyEdited = ready;
    // Set after readyEdited was copied, so only the current record has this date. The total of
    // 7200 seconds, 10:00 to 12:00, still lands in the edited record.
    ready.DateTransCompleted = Stamp(2026, 3, 3, 12, 0, 0);
    EXPECT_EQ(CheckJobEditDates(&ready, &readyEdited, 0), 0);
    EXPECT_EQ(readyEdited.TotalTAT, 7200);

    ComputeTotalTAT(&current);
    ComputeRunningTAT(&current);
    EXPECT_EQ(current.TotalTAT, 3600);
    EXPECT_EQ(current.RunningTAT, 1800);
}

TEST(JobEdit, anAcceptedEditCopiesTheColumnsAndBuildsTheUpdate)
{
    ScopedTimeZone tz("UTC");
    _AudioFixedRecord current = Job(4);
    current.DateTransBegin = Stamp(2026, 3, 3, 10, 30, 0);
    current.DateTransCompleted = Stamp(2026, 3, 3, 11, 0, 0);
    _AudioFixedRecord edited = current;
    // This id is not padded to 25 characters; it must reach the record and the SQL text just as it
    // stands, five blanks included.
    std::strcpy(edited.TranscriptionistId, "     tbrown");
    std::strcpy(edited.Field2, "42");
    edited.LZField2 = 2;
    edited.Priority = 300;
    edited.DateTransCompleted = Stamp(2026, 3, 3, 11, 30, 0);
    edited.Flags2 = 0x10;
    CAud_OnlineTable t;
    // The two masks hold five bits for six changed fields: LZField2 goes along with Field2. State
    // 4 allows the bits that a state 0 job would be refused.
    ASSERT_EQ(VerifyAndCreateEditUpdate(&t, &current, &edited, 0x400 | 0x8 | 0x100 | 0x2000, 0x800), 0);
    // Success also writes the changes into current, before any UPDATE has run. Completion at 11:30
    // gives 3600 seconds from the begin at 10:30 and 5400 from the close at 10:00.
    EXPECT_STREQ(current.TranscriptionistId, "     tbrown");
    EXPECT_STREQ(current.Field2, "42");
    EXPECT_EQ(current.LZField2, 2);
    EXPECT_EQ(current.Priority, 300);
    EXPECT_EQ(current.RunningTAT, 3600);
    EXPECT_EQ(current.TotalTAT, 5400);
    CString update;
    t.CreateUpdateSQLStatement(update);
    const std::string u = static_cast<const char*>(update);
    // Each assignment is searched for by itself, so the order of the SET list is left open. Flags2
    // is written in decimal: 0x10 appears as 16.
    for (const char* part : {"Field2 = '42'", "LZField2 = 2", "Priority = 300", "TranscriptionistId = '     tbrown'",
                             "DateTransCompleted = '03/03/2026 11:30:00'", "RunningTAT = 3600", "TotalTAT = 5400",
                             "Flags2 = 16", "WHERE  JobId = 9001"})
        EXPECT_NE(u.find(part), std::string::npos) << part << " in " << u;
    // A column neither named in the masks nor derived from a named one stays out of the SET list.
    EXPECT_EQ(u.find("DateDictClosed"), std::string::npos) << u;

    CAud_OnlineTable none;
    _AudioFixedRecord c2 = Job(0), e2 = c2;
    // With both masks zero there is nothing to write: the answer is -277, and the table object is
    // left without a WHERE clause.
    EXPECT_EQ(VerifyAndCreateEditUpdate(&none, &c2, &e2, 0, 0), -277);
    EXPECT_FALSE(none.HasAWhereClause());
}

TEST(JobTables, stateIndexAndSearchBlockTables)
{
    _AudioFixedRecord r;
    std::memset(&r, 0, sizeof r);
    UpdateTableChangeAudioRecord(&r, 6);
    EXPECT_EQ(RecordIsFromWhatTable(&r), 6);
    // Only the two lowest bits count as tables: 0xFC gives 0, and 0xFF gives 2 despite its eight
    // bits.
    for (uint32_t mask : {0u, 1u, 2u, 3u, 0xFCu, 0xFFu}) {
        _JobSearchBlock block{mask};
        EXPECT_EQ(CountInvolvedTables(&block), int(mask & 1) + int((mask >> 1) & 1)) << mask;
    }
}

TEST(LockMessage, namesTheTableTheRecordAndTheHolderWithoutReadingThemAsFormats)
{
    ScopedMessageBoxRecorder boxes;
    KVLockErrorBox(-241, 22, "MAIN", "jdoe on WS12");
    // The holder's name must come out as plain text. Read as a format, its %s and %n would use
    // arguments that were never passed, and %n would even write to memory.
    KVLockErrorBox(-241, 13, 17, "%s%n%d");
    // Table numbers without a name, too high or negative, leave the name empty, hence the two
    // blanks after "The" in the expected text.
    KVLockErrorBox(-241, 500, "rec", "x");
    KVLockErrorBox(-241, -3, "rec", "x");
    // Only -241 gives the lock message; another code brings its own text, without the record or
    // the holder.
    KVLockErrorBox(-143, 22, "MAIN", "jdoe");
    const auto calls = boxes.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_STREQ(calls[0].text, "The Site MAIN record is in use by jdoe on WS12 and cannot be modified.");
    EXPECT_STREQ(calls[0].caption, "Error");
    EXPECT_EQ(calls[0].style & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    EXPECT_EQ(calls[0].style & MB_TASKMODAL, MB_TASKMODAL);
    EXPECT_EQ(calls[0].style & MB_SETFOREGROUND, MB_SETFOREGROUND);
    EXPECT_STREQ(calls[1].text, "The Profile 17 record is in use by %s%n%d and cannot be modified.");
    EXPECT_STREQ(calls[2].text, "The  rec record is in use by x and cannot be modified.");
    EXPECT_STREQ(calls[3].text, "The  rec record is in use by x and cannot be modified.");
    EXPECT_NE(std::string(calls[4].text).find("Failed to find selected record in table"), std::string::npos)
        << calls[4].text;
}

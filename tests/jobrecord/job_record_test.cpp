// The record object: ids, user fields with their leading zeros, validation,
// bookmarks, copying and the choice of the file a record may be written to.
#include "audio/job_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Checks the record object on its own, mainly through its setters and the texts they leave behind.
// User fields and ids are cut to 25 characters and padded on the left; a field's leading zeros are
// taken off and kept as a count, from which GetField can rebuild them. Tests that need an unpadded
// or faulty value write to the struct behind GetRecord, past the setters. The rest covers
// validation messages, bookmark lists, assignment and ResolveWriteTarget.
TEST(JobRecordFields, userFieldsKeepTheirLeadingZerosApart)
{
    struct Case {
        const char* text;
        const char* stored; // trimmed
        int zeros;
        const char* restored;
    };
    // Blanks before the text go first, then the zeros are counted: the first row stores 123 with 3
    // zeros. A text of zeros alone is stored as blanks with its full count, and zeros after a
    // letter stay.
    const Case cases[] = {
        {"  000123", "123", 3, "000123"},
        {"0000", "", 4, "0000"},
        {"A0012", "A0012", 0, "A0012"},
        {"000", "", 3, "000"},
        {"12345678901234567890123456789", "1234567890123456789012345", 0, "1234567890123456789012345"},
    };
    for (const Case& c : cases) {
        CAudioFixedRecord record;
        record.SetField(1, c.text);
        CString stored(record.GetField(1, 0));
        EXPECT_EQ(stored.GetLength(), 25) << c.text;
        // Trim changes stored in place, so the padded length has to be checked first.
        EXPECT_EQ(stored.Trim(' '), c.stored) << c.text;
        EXPECT_EQ(record.GetLZField(1), c.zeros) << c.text;
        EXPECT_STREQ(record.GetField(1, 1), c.restored) << c.text;
        EXPECT_STREQ(record.GetField(1, 1), c.restored) << "second call " << c.text;
        EXPECT_EQ(CString(record.GetFieldRaw(1)).GetLength(), 25);
    }
}

TEST(JobRecordFields, idsArePaddedAndCheckedAgainstTheIdCharacters)
{
    CAudioFixedRecord record;
    record.SetDictatorId("AB");
    EXPECT_STREQ(record.GetDictatorId(), "                       AB");
    // Blanks in front pass as padding, but one inside or at the end is refused; an empty id is
    // valid.
    EXPECT_EQ(CAudioFixedRecord::ValidateIdString(record.GetDictatorId()), 1);
    EXPECT_EQ(CAudioFixedRecord::ValidateIdString("A B"), 0);
    EXPECT_EQ(CAudioFixedRecord::ValidateIdString("AB "), 0);
    EXPECT_EQ(CAudioFixedRecord::ValidateIdString(""), 1);
    record.SetTranscriptionistId("12345678901234567890123456789");
    EXPECT_STREQ(record.GetTranscriptionistId(), "1234567890123456789012345");
    record.SetDictatedMachine("MACHINE-NAME-LONGER-THAN-20");
    EXPECT_STREQ(record.GetDictatedMachine(), "MACHINE-NAME-LONGER-");
    record.UnpadJob();
    EXPECT_STREQ(record.GetDictatorId(), "AB");
    record.PadJob();
    EXPECT_STREQ(record.GetDictatorId(), "                       AB");
}

TEST(JobRecordFields, dropLeadingZerosCountsFieldsFromZeroAndLeavesPaddedFields)
{
    CAudioFixedRecord record;
    std::strcpy(record.GetRecord().Field2, "00042");
    // This call counts fields from 0 while GetFieldRaw and SetField count from 1, so 1 means
    // Field2.
    record.DropFieldLeadingZeros(1);
    EXPECT_STREQ(record.GetFieldRaw(2), "42");
    // SetField has already stripped and padded this text, so the call below must leave it alone.
    record.SetField(3, "0042");
    const CString before(record.GetFieldRaw(3));
    record.DropFieldLeadingZeros(2);
    EXPECT_EQ(CString(record.GetFieldRaw(3)), before);
}

TEST(JobRecordValidation, reportsEachFaultInOrder)
{
    CAudioFixedRecord record;
    record.SetCurrentAudioTableIndex(10);
    std::strcpy(record.GetRecord().DictatorId, "A B");
    CString errors;
    EXPECT_EQ(record.ValidateRecordStructure(errors), 0);
    // Messages are joined without a separator, in the order job id, dictator id, table index.
    EXPECT_EQ(errors, "Invalid JobId <0>Invalid DictatorId <A B>Invalid Current Audio Table Index <10>");

    CAudioFixedRecord zeroAllowed;
    zeroAllowed.SetFlags(JOB_FLAG_JOBID_ZERO_ALLOWED);
    CString none;
    EXPECT_EQ(zeroAllowed.ValidateRecordStructure(none), 1);
    EXPECT_EQ(none, "");
}

TEST(JobRecordBookmarks, textSkipsEmptyItemsAndKeepsTen)
{
    CAudioFixedRecord record;
    // The empty item takes no place, so 7 becomes Bookmark2.
    record.SetBookmarks("5,,7");
    EXPECT_EQ(record.GetBookmarks()->Bookmark1, 5u);
    EXPECT_EQ(record.GetBookmarks()->Bookmark2, 7u);
    EXPECT_EQ(record.GetBookmarks()->Bookmark3, 0u);
    record.SetBookmarks("1,2,3,4,5,6,7,8,9,10,11,12");
    EXPECT_EQ(record.GetBookmarks()->Bookmark10, 10u);
    CStringArray items;
    EXPECT_EQ(ParseCSFStringToArray(",a,,b,", items), 2);
    EXPECT_EQ(items.GetAt(1), "b");
}

TEST(JobRecordCopy, assignmentKeepsTheTargetsOwnFileNameAndOriginalText)
{
    CAudioFixedRecord source("JOBID=9\nFIELD1=1\n");
    CAudioFixedRecord target;
    target.SetOriginalVornString("mine");
    target = source;
    CString original;
    target.GetOriginalVornString(original);
    EXPECT_EQ(original, "mine");
    EXPECT_EQ(target.GetJobId(), 9u);
    // The state stays at -1 until ValidateChecksum runs, even though the job data has just been
    // copied.
    EXPECT_EQ(target.GetChecksumState(), -1);
    target = target;
    EXPECT_EQ(target.GetJobId(), 9u);
    EXPECT_EQ(CAudioFixedRecord().GetAccessionNumberCount(), 1);
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CAudioFixedRecord)->CreateObject());
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CMsgOut)));
}

TEST(JobRecordWriteTarget, thePathInsideTheRecordNeedsTheJobFolder)
{
    struct Case {
        const char* recordPath;
        const char* explicitPath;
        const char* jobFolder;
        int result;
        const char* target;
    };
    // An explicit path wins and needs no folder. Otherwise the record's own path must lie in the
    // job folder: 1.wav is joined to it, a full path inside it is taken as it is, and paths
    // outside it, with .. or without a folder given are refused with an empty target.
    const Case cases[] = {
        {"/etc/passwd", "/tmp/job/1.wav", nullptr, 1, "/tmp/job/1.wav"},
        {"/etc/passwd", nullptr, nullptr, 0, ""},
        {"/etc/passwd", nullptr, "/tmp/job", 0, ""},
        {"1.wav", nullptr, "/tmp/job", 1, "/tmp/job/1.wav"},
        {"/tmp/job/1.wav", nullptr, "/tmp/job/", 1, "/tmp/job/1.wav"},
        {"/tmp/job/../x.wav", nullptr, "/tmp/job", 0, ""},
        {"..", nullptr, "/tmp/job", 0, ""},
        {"\\\\server\\share\\1.wav", nullptr, "/tmp/job", 0, ""},
    };
    for (const Case& c : cases) {
        CAudioFixedRecord record;
        record.SetAudioFilePath(c.recordPath);
        CString target;
        EXPECT_EQ(record.ResolveWriteTarget(c.explicitPath, c.jobFolder, target), c.result) << c.recordPath;
        EXPECT_EQ(target, c.target) << c.recordPath;
    }
}

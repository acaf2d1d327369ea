// The job-data text: writing, parsing with its checks, the date conversions
// and the round trip of a record through its text.
#include "audio/job_record.h"
#include "audio/vorn_annotation.h"
#include "common/time_entry.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {
// Exercises the job-data text in both directions. CVORNData writes its values as KEY=value lines
// and parses such lines back with checks, rewriting some values and collecting complaints in one
// error string. CAudioFixedRecord builds on that text: a record can be made from it and converted
// to it, with local dates turned into GMT plus a bias in minutes on the way in and back on the way
// out. The random test compares the bytes of a record before and after, so a field lost or altered
// on either path shows up.
class JobDataText : public ::testing::Test {
protected:
    ScopedTimeZone zone_{"America/New_York"};
};

// Counts CRLF pairs, so a lone CR or LF is no line end. Stopping one character early keeps text[i
// + 1] in range and gives 0 for an empty text.
int CountLines(const CString& text)
{
    int lines = 0;
    for (int i = 0; i + 1 < text.GetLength(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            ++lines;
    return lines;
}
} // namespace

TEST_F(JobDataText, freshValuesWrite84EmptyLines)
{
    const CString text = CVORNData().CreateVORNChunkString();
    EXPECT_EQ(CountLines(text), 84);
    EXPECT_EQ(text.Left(8), "JOBID=\r\n");
    EXPECT_EQ(text.Right(20), "ISSPECIALASSIGNED=\r\n");
}

TEST_F(JobDataText, aLineBreakInAValueCannotBringInAnotherKey)
{
    CVORNData data;
    // Each CR and LF must become one blank, or the rest of the name would be parsed as FLAGS and
    // PRIORITY lines. The CRLF therefore leaves two blanks and the lone LF one.
    data.SetIndexData(VORN_DICTATORLASTNAME, "Smith\r\nFLAGS=-1\nPRIORITY=9");
    const CString text = data.CreateVORNChunkString();
    EXPECT_EQ(CountLines(text), 84);
    CString copy(text);
    CVORNData back;
    ASSERT_EQ(back.AssignTokensFromDataString(copy), 1);
    EXPECT_EQ(back.GetIndexData(VORN_FLAGS), "");
    EXPECT_EQ(back.GetIndexData(VORN_PRIORITY), "");
    EXPECT_EQ(back.GetIndexData(VORN_DICTATORLASTNAME), "Smith  FLAGS=-1 PRIORITY=9");
}

TEST_F(JobDataText, parsesKeysExactlyAndCollectsBadLines)
{
    struct Case {
        const char* text;
        int result;
        const char* jobId;
        const char* field1;
        const char* error;
    };
    // In these rows the result is 1 only where JOBID and FIELD1 both arrive under their exact
    // names. Key case counts and a blank before the equals sign spoils the key, but blanks around
    // the whole line are dropped. The value starts after the first equals sign, so FIELD1=A=B
    // gives A=B. Empty lines raise no error, and of two JOBID lines the later wins.
    const Case cases[] = {
        {"JOBID=12\nFIELD1=ABC", 1, "12", "ABC", ""},
        {"JOBID=12", 0, "12", "", ""},
        {"jobid=12\nFIELD1=A=B", 0, "", "A=B", "Bad Token:[jobid=12]"},
        {"JOBID =12\r\nFIELD1=X  \r\n\r\n", 0, "", "X", "Bad Token:[JOBID =12]"},
        {"  JOBID=7 \r\nFIELD1=Q\r\nJOBID=8\r\n", 1, "8", "Q", ""},
    };
    for (const Case& c : cases) {
        CVORNData data;
        CString text(c.text);
        EXPECT_EQ(data.AssignTokensFromDataString(text), c.result) << c.text;
        EXPECT_EQ(data.GetIndexData(VORN_JOBID), c.jobId) << c.text;
        EXPECT_EQ(data.GetIndexData(VORN_FIELD1), c.field1) << c.text;
        EXPECT_EQ(data.GetErrorString(), c.error) << c.text;
    }
}

TEST_F(JobDataText, checksRewriteOrFlagValues)
{
    CVORNData data;
    CString text("FIELD2=ABCDEFGHIJKLMNOPQRSTUVWXYZ\nPRIORITY=3\nLENGTH=12a\nRELATEDDOCUMENTTYPE=GENERIC_DOC\n"
                 "REPLACEORIGINALJOB=5\n");
    data.AssignTokensFromDataString(text);
    // The 26 letters are one too many for a field, and the value is replaced by nines instead of
    // being cut.
    EXPECT_EQ(data.GetIndexData(VORN_FIELD1 + 1), "9999999999999999999999999");
    EXPECT_EQ(data.GetIndexData(VORN_PRIORITY), "3");
    // A length that is not a number falls back to 0, while PRIORITY=3 keeps its value although it
    // is reported too.
    EXPECT_EQ(data.GetIndexData(VORN_LENGTH), "0");
    EXPECT_EQ(data.GetRelatedDocumentType(), 1);
    EXPECT_EQ(data.GetReplaceOriginalJob(), 1);
    EXPECT_EQ(data.GetIsBadMessage(), 1);
    EXPECT_EQ(data.GetIsFatalError(), 0);
    EXPECT_EQ(data.GetErrorString(),
              "Field 2 <ABCDEFGHIJKLMNOPQRSTUVWXYZ> too long (26) characters, PRIORITY=3, LENGTH=12a");

    CVORNData bad;
    CString other("RELATEDDOCUMENTTYPE=PDF\nLENGTH= 42 \n");
    bad.AssignTokensFromDataString(other);
    EXPECT_EQ(bad.GetIsFatalError(), 1);
    EXPECT_EQ(bad.GetErrorString(), "RELATEDDOCUMENTTYPE=PDF, (Unsupported Type)");
    EXPECT_EQ(bad.GetIndexData(VORN_LENGTH), "42");
}

TEST_F(JobDataText, convertsLocalDatesWithZoneToGmtAndBack)
{
    struct Case {
        const char* local;
        const char* gmt;
        short bias;
    };
    // The zone is a signed hhmm number and the bias is the minutes to add to local time to reach
    // GMT. So -130 means 1 hour 30 minutes behind, bias 90, and 23:30 on 12/31 becomes 01:00 on
    // 01/01. The minus sign must apply to the minutes as well as the hours.
    const Case cases[] = {
        {"01/15/2004 10:00:00 -500", "01/15/2004 15:00:00", 300},
        {"01/15/2004 23:30:00 -500", "01/16/2004 04:30:00", 300},
        {"01/15/2004 10:00:00 0530", "01/15/2004 04:30:00", -330},
        {"12/31/2004 23:30:00 -130", "01/01/2005 01:00:00", 90},
        {"03/01/2004 00:30:00 0100", "02/29/2004 23:30:00", -60},
    };
    CVORNData data;
    for (const Case& c : cases) {
        CString value(c.local);
        short bias = 0;
        EXPECT_EQ(data.ConvertToGMTTimeAndBias(value, &bias), 1) << c.local;
        EXPECT_EQ(value, c.gmt) << c.local;
        EXPECT_EQ(bias, c.bias) << c.local;
    }
    struct Back {
        const char* gmt;
        short bias;
        const char* local;
    };
    // Going back subtracts the bias: 15:00 with -330 gives 20:30 and zone 0530. Positive zones are
    // padded to four digits, negative ones are written without a leading zero, as in -500.
    const Back backs[] = {
        {"01/15/2004 15:00:00", 300, "01/15/2004 10:00:00 -500"},
        {"01/15/2004 15:00:00", -60, "01/15/2004 16:00:00 0100"},
        {"01/15/2004 15:00:00", 0, "01/15/2004 15:00:00 0000"},
        {"01/15/2004 15:00:00", -330, "01/15/2004 20:30:00 0530"},
    };
    for (const Back& b : backs) {
        CString value(b.gmt);
        EXPECT_EQ(data.ConvertFromGMTTimeAndBias(value, b.bias), 1);
        EXPECT_EQ(value, b.local);
    }
}

TEST_F(JobDataText, dateWithoutZoneIsTakenAsGmtWithTheLocalBias)
{
    CVORNData data;
    CString value("01/15/2004 10:00:00");
    short bias = 0;
    EXPECT_EQ(data.ConvertToGMTTimeAndBias(value, &bias), 1);
    EXPECT_EQ(value, "01/15/2004 10:00:00");
    EXPECT_EQ(bias, GetLocalTimeBias());
}

TEST_F(JobDataText, unreadableDatesAreReportedAsUnreadable)
{
    CVORNData data;
    for (const char* text : {"13/45/2004 10:00:00 0000", "garbage", "01/15/2004"}) {
        CString value(text);
        // Finding 77 again proves that a failed call leaves the caller's bias alone.
        short bias = 77;
        EXPECT_EQ(data.ConvertToGMTTimeAndBias(value, &bias), 0) << text;
        EXPECT_EQ(bias, 77) << text;
    }
    CString notADate("nothing");
    EXPECT_EQ(data.ConvertFromGMTTimeAndBias(notADate, 0), 0);
    // The text is rewritten even though the call fails, so a caller must test the result before
    // using the string.
    EXPECT_EQ(notADate.Right(2), " 0");
}

TEST_F(JobDataText, recordFromTextLeavesAnUnreadableDateUnsetAndSaysSo)
{
    const CAudioFixedRecord record("JOBID=5\nDATEDICTCLOSED=13/45/2004 10:00:00 0000\n"
                                   "DATEDICTCREATED=01/15/2004 10:00:00 -500\nDATETRANSBEGIN=soon\n");
    EXPECT_EQ(record.GetJobId(), 5u);
    EXPECT_EQ(record.GetRecord().DateDictClosed.year, 0);
    EXPECT_EQ(record.GetRecord().DateTransBegin.year, 0);
    EXPECT_EQ(record.GetRecord().DateDictCreated.hour, 15);
    // The bias comes from the readable created date; the closed date shares DateDictTZ, but its
    // failed conversion leaves no trace there.
    EXPECT_EQ(record.GetRecord().DateDictTZ, 300);
    // Each unreadable date sets the bit numbered by its own constant, which tells a bad date from
    // one that was never given.
    EXPECT_EQ(record.GetUnreadableDates(), (1u << DATETIME_DICT_CLOSED) | (1u << DATETIME_TRANS_BEGIN));
    CString original;
    record.GetOriginalVornString(original);
    EXPECT_EQ(original.Left(7), "JOBID=5");
}

TEST_F(JobDataText, defaultRecordWithAJobNumberGivesACompleteText)
{
    CAudioFixedRecord record;
    record.SetJobId(4000000000u);
    record.SetFlags(0x80000001u);
    CVORNData data;
    record.CreateVornData(data);
    EXPECT_EQ(data.GetIndexData(VORN_JOBID), "4000000000");
    // Flags are written as a signed number: 0x80000001 is 2147483649, less 4294967296 gives
    // -2147483647. The job number above is written unsigned.
    EXPECT_EQ(data.GetIndexData(VORN_FLAGS), "-2147483647");
    EXPECT_EQ(data.GetIndexData(VORN_LENGTH), "0");
    EXPECT_EQ(data.GetIndexData(VORN_VERSIONNUMBER), "4");
    EXPECT_EQ(data.GetIndexData(VORN_DATEDICTCLOSED), "");
    EXPECT_EQ(data.GetIndexData(VORN_DICTATORID), "");
    EXPECT_EQ(data.GetIndexData(VORN_ACCESSION1), "");
    EXPECT_EQ(CountLines(CString(record)), 84);
}

TEST_F(JobDataText, recordSurvivesItsTextOverRandomDatesAndBiases)
{
    std::mt19937 rng(20240310);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto randomDate = [&](bool allowUnset) {
        // Zeroed at the start, so an early return gives an unset date and nothing below the second
        // is filled, which the text could not carry.
        _qdTIMESTAMP_STRUCT t{};
        if (allowUnset && pick(0, 4) == 0)
            return t;
        t.year = static_cast<int16_t>(pick(1971, 2035));
        t.month = static_cast<uint16_t>(pick(1, 12));
        t.day = static_cast<uint16_t>(pick(1, DaysOfMonth(t.year, t.month)));
        t.hour = static_cast<uint16_t>(pick(0, 23));
        t.minute = static_cast<uint16_t>(pick(0, 59));
        t.second = static_cast<uint16_t>(pick(0, 59));
        return t;
    };
    for (int round = 0; round < 200; ++round) {
        CAudioFixedRecord source;
        // Doubling in unsigned arithmetic gives even numbers from 2 to 4294967294, so job numbers
        // above the signed range occur without overflow.
        source.SetJobId(static_cast<uint32_t>(pick(1, 0x7fffffff)) * 2u);
        source.SetDictatorId(("D" + std::to_string(pick(0, 99999))).c_str());
        // Up to three zeros go before each number, such as 00 and 7 giving 007, to test that the
        // leading zero counts survive.
        for (int n = 1; n <= 6; ++n)
            source.SetField(n, (std::string(static_cast<size_t>(pick(0, 3)), '0') + std::to_string(pick(0, 999))).c_str());
        _AudioFixedRecord& r = source.GetRecord();
        r.DateDictCreated = randomDate(true);
        r.DateDictClosed = randomDate(true);
        r.DateTransBegin = randomDate(true);
        r.DateTransCompleted = randomDate(true);
        r.DateAudioPurged = randomDate(true);
        r.DateAgeCriticalDue = randomDate(true);
        r.DateSourceClosed = randomDate(true);
        r.DateDictTZ = static_cast<int16_t>(pick(-840, 720));
        r.DateTransTZ = static_cast<int16_t>(pick(-840, 720));
        r.DatePurgedTZ = static_cast<int16_t>(pick(-840, 720));
        r.DateSourceClosedTZ = static_cast<int16_t>(pick(-840, 720));
        // A bias travels with its dates: a group without a date has none.
        auto noDate = [](const _qdTIMESTAMP_STRUCT& t) { return t.year == 0; };
        // With no date line to carry it, a bias would come back as 0 and break the byte
        // comparison. DateDictTZ serves three dates, so all three must be unset before it is
        // cleared.
        if (noDate(r.DateDictCreated) && noDate(r.DateDictClosed) && noDate(r.DateAgeCriticalDue))
            r.DateDictTZ = 0;
        if (noDate(r.DateTransBegin) && noDate(r.DateTransCompleted))
            r.DateTransTZ = 0;
        if (noDate(r.DateAudioPurged))
            r.DatePurgedTZ = 0;
        if (noDate(r.DateSourceClosed))
            r.DateSourceClosedTZ = 0;
        source.SetLength(pick(0, 100000));
        source.SetAudioFilePath("/var/jobs/1234.wav");
        source.SetTranscriptionistId("T42");
        source.SetDictatedMachine("DICTBOX");
        source.SetPriority(static_cast<uint16_t>(pick(0, 65535)));
        source.SetCurrentAudioTableIndex(static_cast<uint8_t>(pick(0, 9)));
        // pick stops at 0x7fffffff, so the top bit is added separately to reach flags that print
        // as negative numbers.
        source.SetFlags(static_cast<uint32_t>(pick(0, 0x7fffffff)) | (pick(0, 1) ? 0x80000000u : 0u));
        source.SetFlags2(static_cast<uint32_t>(pick(0, 0x7fffffff)));
        source.SetBackRefJobId(static_cast<int32_t>(static_cast<uint32_t>(pick(0, 0x7fffffff)) * 2u));
        source.SetDictatorSite(pick(0, 500));
        source.SetTotalTAT(pick(-5000, 5000));
        source.SetDictatorTrueTZ(static_cast<int16_t>(pick(-840, 720)));
        source.SetProxyDictatorId("PX");
        source.SetZASRecognitionMachine("ZAS1");
        source.SetInputType(static_cast<uint8_t>(pick(0, 255)));
        source.SetDictatorFirstName("Ann");
        source.SetDictatorLastName("Lee");
        CStringArray numbers;
        for (int i = pick(0, 18); i > 0; --i)
            numbers.Add(CString(std::to_string(pick(1, 1000000)).c_str()));
        source.SetAccessionNumbers(numbers);
        _BookmarksFixedRecord marks{};
        marks.Bookmark1 = static_cast<uint32_t>(pick(1, 1000));
        marks.Bookmark2 = static_cast<uint32_t>(pick(1, 1000));
        source.SetBookmarks(&marks);

        source.PadJob(); // ids come back through their setters, padded
        const CString text = source;
        const CAudioFixedRecord back(text.GetString());
        const auto* a = reinterpret_cast<const unsigned char*>(&back.GetRecord());
        const auto* b = reinterpret_cast<const unsigned char*>(&source.GetRecord());
        size_t differs = 0;
        // Finds the first differing byte, gaps included, so that a failure prints the offset to
        // look up.
        while (differs < sizeof(_AudioFixedRecord) && a[differs] == b[differs])
            ++differs;
        ASSERT_EQ(differs, sizeof(_AudioFixedRecord)) << "round " << round << "\n" << text.GetString();
        EXPECT_EQ(back.GetUnreadableDates(), 0u);
        EXPECT_EQ(back.GetAccessionNumberCount(), numbers.GetSize());
        for (int i = 1; i <= numbers.GetSize(); ++i)
            EXPECT_EQ(back.GetAccessionNumber(i), numbers.GetAt(i - 1));
        // Bookmarks lie outside the bytes compared above, so they are checked separately, here
        // through the copy constructor too.
        CAudioFixedRecord copy(back);
        EXPECT_EQ(copy.GetBookmarks()->Bookmark2, marks.Bookmark2);
        EXPECT_EQ(copy.GetBookmarks()->Bookmark3, 0u);
        EXPECT_EQ(back.GetDictatorLastName(), "Lee");
    }
}

TEST(VoiceAnnotation, findsTokensExactly)
{
    EXPECT_EQ(GetAnnoteTokenIndex("F3"), 4);
    EXPECT_EQ(GetAnnoteTokenIndex("ST"), 30);
    // Index 0 is a valid hit, so not found is -1; case matters and a prefix such as F does not
    // match.
    EXPECT_EQ(GetAnnoteTokenIndex("GI"), 0);
    EXPECT_EQ(GetAnnoteTokenIndex("f3"), -1);
    EXPECT_EQ(GetAnnoteTokenIndex("F"), -1);
    EXPECT_EQ(GetAnnoteTokenIndex("ZZ"), -1);
    EXPECT_EQ(VoiceAnnotationStruct[14].maxLength, 14);
    CString label;
    ASSERT_TRUE(label.LoadString(static_cast<UINT>(VoiceAnnotationStruct[24].label)));
    EXPECT_EQ(label, "Job Id (Last 4 Digits)");
}

// The job row operations against the testserver program: which job table
// holds a job, a job edit's UPDATE run and read back, the companion rows a
// job's deletion removes (with and without the flag that keeps accession
// rows), accession numbers, the field mapping and the speech-recognition
// criteria.
#include "audio/job_record.h"
#include "common/records.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/record_defaults.h"
#include "dbrecords/records_server_support.h"
#include "support/timestamp_fields.h"

#include <cstdlib>

namespace {

// Builds a job whose id fields already have the padded 25-character form, so a row read back can
// be compared with it directly. Its dates run from 9:00 to 11:00 in the order the edit rules
// demand, whatever the state.
_AudioFixedRecord Job(uint32_t id, int state, uint32_t flags = 0)
{
    _AudioFixedRecord r;
    std::memset(&r, 0, sizeof r);
    r.JobId = id;
    r.CurrentAudioTableIndex = static_cast<uint8_t>(state);
    std::snprintf(r.DictatorId, sizeof r.DictatorId, "%25s", "jdoe");
    std::snprintf(r.Field1, sizeof r.Field1, "%25s", "4711");
    r.DateDictCreated = Stamp(2026, 3, 3, 9, 0);
    r.DateDictClosed = Stamp(2026, 3, 3, 10, 0);
    r.DateTransBegin = Stamp(2026, 3, 3, 10, 30);
    r.DateTransCompleted = Stamp(2026, 3, 3, 11, 0);
    r.Priority = 100;
    r.Flags = flags;
    r.DictatorSite = 1;
    return r;
}

}  // namespace

// The tests share one server and its tables, so each works with job ids of its own, such as 9101
// and 9102 or 9111. A new test needs unused ids, or it will meet the rows of another.
class JobRows : public RecordsServerTest {
protected:
    static void SetUpTestSuite()
    {
        // The time zone is set before the server starts, so it is in place for all the dates these
        // tests write and read.
        SetSuiteTimeZone("UTC");
        ASSERT_TRUE(StartServer("zav-dbrecords-jobs-", true));
    }
};

TEST_F(JobRows, findTableIndexLooksOnLineThenPurged)
{
    _AudioFixedRecord online = Job(9101, 3);
    _AudioFixedRecord purged = Job(9102, 5);
    ASSERT_EQ(InsertRow<CAud_OnlineTable>(online), 1);
    ASSERT_EQ(InsertRow<CAud_PurgedTable>(purged), 1);
    // The index starts at 7, which is no possible answer, so each value checked below was written
    // by the call: 0 for on line, 1 for purged, and -1 together with -143 when neither table has
    // the job.
    int index = 7;
    EXPECT_EQ(FindTableIndex(pool(), nullptr, 9101, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FindTableIndex(pool(), nullptr, 9102, &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindTableIndex(pool(), nullptr, 9199, &index), -143);
    EXPECT_EQ(index, -1);

    CAud_OnlineTable t;
    _AudioFixedRecord read;
    EXPECT_EQ(GetAudioFixedRecord(&t, &read, 0, 9101, pool()), 0);
    EXPECT_STREQ(read.Field1, online.Field1);
    EXPECT_EQ(read.DateTransBegin.minute, 30);
    CAud_OnlineTable t2;
    // Reading through the on-line table does not go on to the purged one, so a purged job counts
    // as not found here.
    EXPECT_EQ(GetAudioFixedRecord(&t2, &read, 0, 9102, pool()), -143);
}

TEST_F(JobRows, anEditsUpdateRunsAndReadsBack)
{
    _AudioFixedRecord current = Job(9111, 4);
    ASSERT_EQ(InsertRow<CAud_OnlineTable>(current), 1);
    _AudioFixedRecord edited = current;
    // The apostrophe would end the SQL literal early if it were not escaped; the read back below
    // shows that it arrives whole.
    std::snprintf(edited.TranscriptionistId, sizeof edited.TranscriptionistId, "%25s", "tbr'own");
    std::snprintf(edited.Field2, sizeof edited.Field2, "%25s", "42");
    edited.LZField2 = 2;
    edited.Priority = 250;
    edited.DateTransCompleted = Stamp(2026, 3, 3, 11, 45);
    edited.Flags2 = 0x40;

    CAud_OnlineTable update;
    ASSERT_EQ(VerifyAndCreateEditUpdate(&update, &current, &edited, 0x400 | 0x8 | 0x100 | 0x2000, 0x800), 0);
    {
        // The inner block ends this connection's life before the read below turns to the pool.
        CDBConnection c(pool());
        // UpdateEx returns the number of rows changed: 1 here, and 0 further down for the refused
        // edit.
        ASSERT_EQ(update.UpdateEx(&c, __FILE__, __LINE__), 1);
    }
    CAud_OnlineTable t;
    _AudioFixedRecord read;
    ASSERT_EQ(GetAudioFixedRecord(&t, &read, 0, 9111, pool()), 0);
    EXPECT_STREQ(read.TranscriptionistId, edited.TranscriptionistId);
    EXPECT_STREQ(read.Field2, edited.Field2);
    EXPECT_EQ(read.LZField2, 2);
    EXPECT_EQ(read.Priority, 250);
    EXPECT_EQ(read.DateTransCompleted.hour, 11);
    EXPECT_EQ(read.DateTransCompleted.minute, 45);
    // From the begin at 10:30 to the new completion at 11:45 is 75 minutes, and from the close at
    // 10:00 it is 105. The edit computed both; they were not set by hand.
    EXPECT_EQ(read.RunningTAT, 75 * 60);
    EXPECT_EQ(read.TotalTAT, 105 * 60);
    EXPECT_EQ(read.Flags2, 0x40u);
    // What the edit did not name is as it was.
    EXPECT_STREQ(read.Field1, current.Field1);
    EXPECT_EQ(read.DateDictClosed.hour, 10);
    // The record the caller holds now matches the row.
    EXPECT_EQ(ComparePaddedFields(&read, &current), 0);

    // A refused edit leaves the table object without an update to run.
    _AudioFixedRecord ready = Job(9111, 0), readyEdit = ready;
    CAud_OnlineTable refused;
    // The stored row is in state 4, which would allow 0x400. The refusal comes from state 0 in the
    // records passed in, as the check does not read the row.
    EXPECT_EQ(VerifyAndCreateEditUpdate(&refused, &ready, &readyEdit, 0x400, 0), -122);
    CDBConnection c(pool());
    EXPECT_EQ(refused.UpdateEx(&c, __FILE__, __LINE__), 0);

    CAud_OnlineTable flags;
    _AudioFixedRecord onlyFlags;
    // Filled with 0xFF so that the JobId and the zero Flags below must have come from the row.
    std::memset(&onlyFlags, 0xFF, sizeof onlyFlags);
    // Success is 1 here, unlike GetAudioFixedRecord, which returns 0 when it finds the row.
    EXPECT_EQ(GetAudioFixedRecordFlags(&flags, &onlyFlags, 0, 9111, pool()), 1);
    EXPECT_EQ(onlyFlags.JobId, 9111u);
    EXPECT_EQ(onlyFlags.Flags, 0u);
}

TEST_F(JobRows, aWholeJobRowIsUpdatedByItsJobId)
{
    _AudioFixedRecord job = Job(9151, 1);
    // A second row in the same table, never changed here: its Length must still be 0 at the end,
    // which fails if the update reaches beyond its own JobId.
    _AudioFixedRecord other = Job(9152, 1);
    ASSERT_EQ(InsertRow<CAud_OnlineTable>(job), 1);
    ASSERT_EQ(InsertRow<CAud_OnlineTable>(other), 1);
    job.Length = 321;
    job.Flags = 0x200;
    std::snprintf(job.Field6, sizeof job.Field6, "%25s", "O'Brien");
    CAud_OnlineTable t;
    // Takes the whole record without a mask or state check, and returns the number of rows
    // changed.
    EXPECT_EQ(UpdateAudioFixedRecord(&t, &job, pool()), 1);
    CAud_OnlineTable r1, r2;
    _AudioFixedRecord read;
    ASSERT_EQ(GetAudioFixedRecord(&r1, &read, 0, 9151, pool()), 0);
    EXPECT_EQ(read.Length, 321);
    EXPECT_STREQ(read.Field6, job.Field6);
    CAud_OnlineTable flags;
    _AudioFixedRecord onlyFlags;
    EXPECT_EQ(GetAudioFixedRecordFlags(&flags, &onlyFlags, 0, 9151, pool()), 1);
    EXPECT_EQ(onlyFlags.Flags, 0x200u);
    ASSERT_EQ(GetAudioFixedRecord(&r2, &read, 0, 9152, pool()), 0);
    EXPECT_EQ(read.Length, 0);
}

TEST_F(JobRows, deletingCompanionRowsKeepsAccessionRowsWithoutTheFlag)
{
    for (uint32_t flags : {0u, 0x200u}) {
        SCOPED_TRACE(flags);
        // Each pass has its own job id, because the pass without the flag leaves rows behind that
        // the second would otherwise find.
        const uint32_t id = flags ? 9122 : 9121;
        _AccessionNumberList list;
        std::memset(&list, 0, sizeof list);
        std::strcpy(list.AccessionNumber[0], "ACC-1");
        std::strcpy(list.AccessionNumber[1], "ACC-'2'");
        list.Count = 2;
        ASSERT_EQ(InsertAccessionNumbers(pool(), nullptr, id, &list), 0);
        _VoiceUserProfileFixedRecord profile;
        // Without a pool the profile gets only its fixed defaults, which is enough: it serves here
        // as the source of the mapping. Two map fields are changed, and Field1 keeps its default
        // of 2.
        SetupKPXDefaultVoiceUserProfileRecord(nullptr, &profile, 1);
        profile.RISIField3Map = 4;
        profile.RISIWorkTypeMap = 6;
        ASSERT_EQ(InsertRISIFieldMapping(pool(), nullptr, id, &profile), 0);
        _BookmarksFixedRecord bookmark;
        std::memset(&bookmark, 0, sizeof bookmark);
        bookmark.JobId = id;
        ASSERT_EQ(InsertRow<CBookmarksTable>(bookmark), 1);

        CRISIFieldMappingTable mt;
        _RISIFieldMappingFixedRecord mapping;
        ASSERT_EQ(GetRISIFieldMappingRecord(&mt, &mapping, id, pool()), 0);
        EXPECT_EQ(mapping.Field3, 4);
        EXPECT_EQ(mapping.WorkType, 6);
        EXPECT_EQ(mapping.Field1, 2);

        _AudioFixedRecord job = Job(id, 3, flags);
        CString message = "untouched";
        EXPECT_EQ(DeleteAssociatedRecords(pool(), nullptr, &job, message), 0);
        // A deletion that succeeds leaves the caller's message alone.
        EXPECT_STREQ(message, "untouched");

        CAccessionNumberTable at;
        _AccessionNumberList after;
        EXPECT_EQ(GetAccessionNumbers(&at, &after, id, pool()), 0);
        CRISIFieldMappingTable mt2;
        const long mappingAfter = GetRISIFieldMappingRecord(&mt2, &mapping, id, pool());
        // The flag 0x200 decides over both the accession numbers and the field mapping: with it
        // they are deleted, without it they stay. An empty accession list still returns 0, so
        // Count has to be checked, while a missing mapping returns -143.
        if (flags) {
            EXPECT_EQ(after.Count, 0);
            EXPECT_EQ(mappingAfter, -143);
        } else {
            ASSERT_EQ(after.Count, 2);
            EXPECT_STREQ(after.AccessionNumber[0], "ACC-1");
            EXPECT_STREQ(after.AccessionNumber[1], "ACC-'2'");
            EXPECT_EQ(mappingAfter, 0);
        }
        CBookmarksTable bt;
        _BookmarksFixedRecord b;
        CDBConnection c(pool());
        const int32_t jobId = static_cast<int32_t>(id);
        // The bookmark is gone in both passes; the flag does not protect it.
        EXPECT_EQ(bt.GetRow(&c, BookmarksCol::JobId, &jobId, &b), -143);
    }
}

TEST_F(JobRows, accessionNumbersAreListedUpTo18)
{
    CAccessionNumberTable none;
    _AccessionNumberList list;
    // The filler makes sure the Count of 0 is written by the call and not left over.
    std::memset(&list, 0x55, sizeof list);
    EXPECT_EQ(GetAccessionNumbers(&none, &list, 9131, pool()), 0);
    EXPECT_EQ(list.Count, 0);

    _AccessionNumberList add;
    std::memset(&add, 0, sizeof add);
    add.Count = 18;
    for (int i = 0; i < 18; ++i) std::snprintf(add.AccessionNumber[i], 26, "N%02d", i);
    ASSERT_EQ(InsertAccessionNumbers(pool(), nullptr, 9131, &add), 0);
    add.Count = 3;
    // Three more rows, N00 to N02 once again, bring the job to 21. Repeated numbers are accepted,
    // and the read below stops at 18, the size of the list.
    ASSERT_EQ(InsertAccessionNumbers(pool(), nullptr, 9131, &add), 0);
    // A null list is no error: nothing is inserted and 0 is returned.
    EXPECT_EQ(InsertAccessionNumbers(pool(), nullptr, 9131, nullptr), 0);
    CAccessionNumberTable t;
    EXPECT_EQ(GetAccessionNumbers(&t, &list, 9131, pool()), 0);
    EXPECT_EQ(list.Count, 18);
    EXPECT_STREQ(list.AccessionNumber[17], "N17");
}

TEST_F(JobRows, speechRecognitionFollowsTheDictatorsLanguageModel)
{
    _ZASLM_UserFixedRecord model;
    std::memset(&model, 0, sizeof model);
    // The model is tied to the user by this key, which must equal user.UniqueId below, and to the
    // job by WT_ID, which the work type in the id field must match.
    model.fk_UserID = 1;
    model.WT_ID = 7;
    model.IsSelfEdit = 1;
    std::strcpy(model.LMName, "cardiology");
    ASSERT_EQ(InsertRow<CZASLM_UserTable>(model), 1);

    _VoiceUserBioFixedRecord user;
    InitializeVoiceUserBioFixedRecord(nullptr, &user, 1, 1);
    user.UniqueId = 1;
    // The setting counts from zero: 1 means Field2, and so 6 further down would mean a seventh
    // field.
    user.SRPerSeatSearchField = 1;  // the work type is id field 2
    _AudioFixedRecord job = Job(9141, 0);
    std::snprintf(job.Field2, sizeof job.Field2, "%25s", "7");
    // The count of dropped zeros does not prevent the match: "7" with two zeros still finds WT_ID
    // 7.
    job.LZField2 = 2;  // "007"

    CDBConnection c(pool());
    CAudioFixedRecord wrapped(&job);
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, wrapped), 3);
    // The two flag bits are set in the wrapper, which holds its own copy of the record: job.Flags
    // is still 0 below.
    EXPECT_EQ(wrapped.GetFlags() & 0x480000u, 0x480000u);
    // The plain record is left as it was.
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, &job), 3);
    EXPECT_EQ(job.Flags, 0u);

    std::snprintf(job.Field2, sizeof job.Field2, "%25s", "8");
    // Work type 8 has no model for this user, so the job does not qualify.
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, &job), 0);
    // Field2 is put back to the matching "7", so this flag alone is the reason for the 0.
    job.Flags = 0x20000;
    std::snprintf(job.Field2, sizeof job.Field2, "%25s", "7");
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, &job), 0);
    // A field number outside 1 to 6 names no work type.
    job.Flags = 0;
    user.SRPerSeatSearchField = 6;
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, &job), 0);
    user.SRPerSeatSearchField = 255;
    EXPECT_EQ(DoesJobMeetSpeechRecognitionCriteria(&c, &user, &job), 0);
}

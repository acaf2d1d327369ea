// The job edit dialog's decision, without a window: the texts, selections
// and boxes that the user left in the dialog become a change record (the
// job-record fields to overwrite, ids padded to 25 characters) and the two
// change masks that name them.  Every OK starts from a cleared record and
// cleared masks; the caller's record and masks are written only when every
// field passed, so a refused attempt leaves nothing behind.  Also the
// small checks that the external job dialog shares (user ids, id fields,
// dates typed as server time).
#pragma once

#include "common/records.h"
#include "joblist/job_columns.h"
#include "platform/cstring.h"
#include "ui/edit_control.h"

#include <array>
#include <cstdint>

// Bits of the first change mask: those of the columns the fields show.
constexpr uint32_t JEM_DICTATOR_ID = ChangeBit(JobColumn::DictatorId);
constexpr uint32_t JEM_DICTATOR_SITE = ChangeBit(JobColumn::DictatorSite);
constexpr uint32_t JEM_FIELD1 = ChangeBit(JobColumn::Field1);  // Field n: JEM_FIELD1 << (n - 1)
static_assert(JEM_FIELD1 << 5 == ChangeBit(JobColumn::Field6));
constexpr uint32_t JEM_PRIORITY = ChangeBit(JobColumn::Priority);
constexpr uint32_t JEM_LENGTH =
    ChangeBit(JobColumn::LengthSeconds) | ChangeBit(JobColumn::LengthMinutes) | ChangeBit(JobColumn::LengthLines);
constexpr uint32_t JEM_TRANS_ID = ChangeBit(JobColumn::TranscriptionistId);
constexpr uint32_t JEM_TRANS_SITE = ChangeBit(JobColumn::TranscriptionistSite);
constexpr uint32_t JEM_DATE_DICT_CLOSED = ChangeBit(JobColumn::DateDictClosed);
constexpr uint32_t JEM_DATE_TRANS_COMPLETED = ChangeBit(JobColumn::DateTransCompleted);
constexpr uint32_t JEM_DATE_PURGED = ChangeBit(JobColumn::DatePurged);
constexpr uint32_t JEM_TARGET_TIME = ChangeBit(JobColumn::TargetTime);
constexpr uint32_t JEM_DATE_DICT_CREATED = ChangeBit(JobColumn::DateDictCreated);
constexpr uint32_t JEM_DATE_TRANS_BEGIN = ChangeBit(JobColumn::DateTransBegan);
constexpr uint32_t JEM_DATE_SOURCE_CLOSED = ChangeBit(JobColumn::SourceDateDictClosed);
constexpr uint32_t JEM_FLAGS = ChangeBit(JobColumn::Flags);
// Bits of the second change mask (the dates' zone bits and Flags2 have no
// column of their own).
constexpr uint32_t JEM2_DICTATION_DATE = 0x1;
constexpr uint32_t JEM2_TRANSCRIPTION_DATE = 0x2;
constexpr uint32_t JEM2_SOURCE_CLOSED_DATE = 0x4;
constexpr uint32_t JEM2_PURGE_DATE = 0x8;
constexpr uint32_t JEM2_BACK_REF = Change2Bit(JobColumn::BackJobId);
constexpr uint32_t JEM2_FLAGS2 = 0x800;

// The longest values.
constexpr int JOB_EDIT_ID_CHARS = 25;
constexpr int JOB_EDIT_BACK_REF_CHARS = 10;
constexpr long JOB_EDIT_MAX_LINES = 432000;
constexpr long JOB_EDIT_MAX_SECONDS = 2592000;

// The unit combo's entries, in the combo's (sorted) order.
enum JobEditLengthUnit : int { JEU_LINES = 0, JEU_SECONDS = 1 };

// The dated fields, in the order the decision reads them.
enum JobEditDate : int {
    JED_DICT_CLOSED = 0,
    JED_DICT_CREATED,
    JED_PURGED,
    JED_TRANS_COMPLETED,
    JED_TRANS_BEGIN,
    JED_SOURCE_CLOSED,
    JED_TARGET_TIME,
    JED_COUNT
};

// What the dialog holds after its values were transferred.
struct JobEditInput {
    bool dictatorSiteSelected = false;
    int32_t dictatorSite = 0;
    CString dictatorUserId;
    bool transSiteSelected = false;
    int32_t transSite = 0;
    CString transUserId;
    std::array<CString, 6> fields;
    std::array<int, 6> clearField{};
    std::array<CString, JED_COUNT> dates;
    CString priority;
    CString length;
    int lengthUnit = JEU_LINES;
    CString flags;
    int clearFlags = 0;
    CString backRefJobId;
};

// The edit controls a refusal selects and focuses (null: none).
enum JobEditControl : int {
    JEC_DICTATOR_ID = 0,
    JEC_TRANS_ID,
    JEC_FIELD1,  // ... JEC_FIELD1 + 5
    JEC_PRIORITY = JEC_FIELD1 + 6,
    JEC_DATE1,  // ... JEC_DATE1 + JED_COUNT - 1, in JobEditDate order
    JEC_LENGTH = JEC_DATE1 + JED_COUNT,
    JEC_BACK_REF,
    JEC_COUNT
};
using JobEditControls = std::array<IEditControl*, JEC_COUNT>;

struct JobEditResult {
    _AudioFixedRecord change;
    uint32_t mask = 0;
    uint32_t mask2 = 0;
};

// The decision of OK: true with the result when every field passed; false
// after the refusing validator's message, the result then cleared (record
// zero, both masks 0).  The transcriptionist fields
// are never taken when `transLocked` is set.  `bias` is the server's
// time-zone bias in minutes (GMT = server time + bias).
bool DecideJobEdit(const JobEditInput& input, long bias, bool transLocked, const JobEditControls& edits,
                   JobEditResult& result);

// Shared checks; each answers 1 when the text passed (normalised in place)
// and 0 after its message and the focus on the edit.
// A user id: digits only, leading zeros dropped (nothing left: refused), at
// most 25 characters.
int ValidateJobUserId(CString& text, IEditControl* edit);
// An id field: its characters, its leading zeros counted and dropped; at
// most 25 characters.
int ValidateJobIdField(CString& text, IEditControl* edit, int8_t& leadingZeros);
// A date and time typed as server time: the start of the statement's range
// in GMT (the bias added), seconds as typed.
int ValidateServerDate(const CString& text, IEditControl* edit, long bias, _qdTIMESTAMP_STRUCT& gmt);
// Refuses a text longer than `limit` characters.
int ValidateTextLength(const CString& text, int limit, IEditControl* edit);

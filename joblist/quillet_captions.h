// The captions the job-list program fills at start-up: the display names of
// the job list's columns (with the user's id-field names), the date criteria
// captions of the run-time prompts and the sort captions of the report
// sheet; and the test for the run-time prompt marker of date criteria.
#pragma once

#include <cstddef>
#include <cstdint>

#include "joblist/job_column_names.h"
#include "platform/wintypes.h"

class SonvaleSecurity;

constexpr int QUILLET_CRITERIA_CAPTION_ROWS = 22;
constexpr int QUILLET_CRITERIA_CAPTION_SIZE = 120;
constexpr int QUILLET_SORT_CAPTION_ROWS = 3;
constexpr int QUILLET_SORT_CAPTION_SIZE = 40;

// The captions of the date criteria by criterion row (empty rows have none).
extern char CriteriaCaptionTable[QUILLET_CRITERIA_CAPTION_ROWS][QUILLET_CRITERIA_CAPTION_SIZE];
// The sort choices of a report: job id, dictation date, priority.
extern char SortCaptionTable[QUILLET_SORT_CAPTION_ROWS][QUILLET_SORT_CAPTION_SIZE];

// One row of quillet_captions.tsv.
struct QuilletCaptionRow {
    int32_t table;  // 0 criteria, 1 sort
    int32_t row;
    int32_t stringId;
};
extern const QuilletCaptionRow g_quilletCaptionRows[];
extern const std::size_t g_quilletCaptionRows_count;

// The column tokens of the id fields: the token of Field 1 plus i shows
// field i, the token of Field 1 (Text) plus i its text.
constexpr int QUILLET_ID_FIELD_TOKEN = Token(JobColumn::Field1);
constexpr int QUILLET_ID_FIELD_TEXT_TOKEN = Token(JobColumn::Field1Text);
// " (Text)", appended to an id field's name for its text column.
constexpr int IDS_ID_FIELD_TEXT_SUFFIX = 25479;

// Sets every QuilletAllList row's display name from its caption string id.
void FillColumnCaptions();
// Fills CriteriaCaptionTable.
void FillCriteriaCaptions();
// Fills SortCaptionTable.
void FillSortCaptions();
// Copies the six id-field names of the user's rights into the job list's
// column names (field i: token 6+i, and token 34+i with " (Text)"); an empty
// name, or no rights object, leaves the rows as they are.
void ApplyIdFieldCaptions(const SonvaleSecurity* rights);
// The display name of a job list column by token, or null.
const char* ColumnCaption(int token);

// Whether a criterion text holds the run-time prompt marker "?p", in any
// case.  The caller's text is left as it is.
BOOL ContainsPromptMarker(const char* text);

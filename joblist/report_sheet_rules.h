// The decisions of the report definition sheet and its four pages, without
// a window: the sheet's texts and title by mode, the default column list of
// a new report, the status check rules, the column list text, and the
// checks and writes of the users-and-dates and id-field criteria.  The
// windows (report_sheet.h, report_page_*.h) only move values between their
// controls and these functions.
#pragma once

#include "dbclient/tables.h"
#include "platform/cstring.h"
#include "ui/edit_control.h"

#include <cstdint>
#include <utility>
#include <vector>

// Text ids of the sheet.
constexpr unsigned IDS_NO_STATUS_CHECKED = 204;
constexpr unsigned IDS_NO_COLUMNS_SELECTED = 205;
constexpr unsigned IDS_SHEET_TITLE_NEW = 227;
constexpr unsigned IDS_SHEET_TITLE_MODIFY = 228;
constexpr unsigned IDS_SHEET_TITLE_VIEW = 229;
constexpr unsigned IDS_SHEET_TITLE_QUICK = 61450;
constexpr unsigned IDS_CRITERION_TOO_LONG = 61478;
constexpr unsigned IDS_REPORT_NOT_STORED = 61491;
constexpr unsigned IDS_PRIVILEGES_NOT_READ = 61492;
constexpr int IDS_SHEET_ERROR_CAPTION = 25198;  // "Error"

// Every criterion column holds at most 60 characters; the column list
// 1500; the name 50.
constexpr int REPORT_CRITERION_MAX = 60;
constexpr int REPORT_DISPLAY_MAX = 1500;
constexpr int REPORT_NAME_MAX = 50;

// The text of an id: the resource chain, then the sheet's built-in table,
// then the report list's.
CString ReportSheetText(unsigned id);

// The sheet's title in a mode (0 new, 1 modify, 2 view only, 5 quick).
CString ReportSheetTitle(int mode, const char* reportName);

// The default column list for a status mask ("token,width,..."); empty for
// a mask of 0.
CString BuildDefaultDisplayList(int32_t databaseMask);
// Writes the default list into an empty DisplayInformation (when it fits).
void ApplyDefaultDisplayList(_ReportFixedRecord* report);

// The status check boxes in their order: id, bit.
struct ReportStatusCheck {
    int controlId;
    const char* caption;
    int32_t bit;
};
extern const ReportStatusCheck g_reportStatusChecks[8];
constexpr int32_t REPORT_STATUS_PURGED = 0x20;
// The mask after a click on the box of `bit`: Purged toggles and clears the
// rest; any other toggles and clears Purged.
int32_t ToggleReportStatus(int32_t mask, int32_t bit);

// The column list text of (token, width) pairs; the length may pass 1500
// (the caller refuses it).
CString BuildDisplayListText(const std::vector<std::pair<int, int>>& columns);
// The selection after deleting entry `deleted` of a list that now has
// `count` entries: the same index, the one before when it was the last, -1
// when empty.
int SelectionAfterDelete(int count, int deleted);
// The width box's text as a number: leading blanks skipped, a sign, the
// digits up to the first other character; 0 without digits.
int ParseWidthText(const char* text);
struct UpDownState {
    bool up = false;
    bool down = false;
};
UpDownState ComputeUpDown(int mode, int count, int selection);

// Refuses a text longer than `max` after normalisation: box 61478 with its
// length and the maximum, the edit's text selected and focused.  1 when it
// fits.
int CheckCriterionLength(const CString& text, IEditControl* edit, int max = REPORT_CRITERION_MAX);
// A date criterion: one holding "?p" (any case) is taken lower-cased as it
// stands; any other is lower-cased and expanded.  1 with `out` set, 0 when
// refused (the expansion's message shown).  Expanding an expanded text
// gives it back, so the check may run twice.
int ValidateDateCriterion(const CString& text, IEditControl* edit, CString* out);

// The users-and-dates page's values: the four site selections (Dictator,
// Trans., Proxy Dictator, Proxy Transcriptionist), the four user texts in
// the same order, the seven dates (Dict. Created, Dict. Closed, Trans.
// Began, Trans. Completed, Purged, Source Closed, Target Time).
struct UsersAndDatesValues {
    CString sites[4];
    CString users[4];
    CString dates[7];
};
struct UsersAndDatesEdits {
    IEditControl* sites[4] = {};
    IEditControl* users[4] = {};
    IEditControl* dates[7] = {};
};
void ReadUsersAndDates(const _ReportFixedRecord& report, UsersAndDatesValues* values);
// The leaving check, stopping at the first refusal: site lengths, user
// search texts, dates; every accepted text is normalised and then checked
// for its column's length.  1 with `values` normalised; 0 refused (nothing
// should be written).
int CheckUsersAndDates(UsersAndDatesValues* values, const UsersAndDatesEdits& edits);
void WriteUsersAndDates(const UsersAndDatesValues& values, _ReportFixedRecord* report);

// The id-field page's values.
struct IdFieldValues {
    CString jobId, length, priority;
    CString fields[6];
    CString zasState, zasCorrectedLength, accession;
    CString flags;  // the flag codes
};
struct IdFieldEdits {
    IEditControl* jobId = nullptr;
    IEditControl* length = nullptr;
    IEditControl* priority = nullptr;
    IEditControl* fields[6] = {};
    IEditControl* zasState = nullptr;
    IEditControl* zasCorrectedLength = nullptr;
    IEditControl* accession = nullptr;
};
// The accession number is taken only when the lookup flag is set.
void ReadIdFields(const _ReportFixedRecord& report, bool accessionEnabled, IdFieldValues* values);
int CheckIdFields(IdFieldValues* values, const IdFieldEdits& edits);
// Writes the texts (an empty accession number without the lookup flag) and
// the flag words from the codes.
void WriteIdFields(const IdFieldValues& values, bool accessionEnabled, _ReportFixedRecord* report);

// The flag-code conversions the sheet and the flags dialog use: the job
// list's code table (without a conversion, the flags text is empty and
// leaving the page keeps the record's flag words).
struct JobFlagCodeFunctions {
    CString (*toCodes)(uint32_t flags, uint32_t flags2) = nullptr;
    void (*toFlags)(const char* text, uint32_t& flags, uint32_t& flags2) = nullptr;
};
const JobFlagCodeFunctions& GetJobFlagCodeFunctions();

// The cell texts of a job list row by column token: one text per column,
// made from the row record (the job and its looked-up sites, users and
// id-field names).  The list shows, sorts, prints and exports these texts.
// Numbers are written in the "C" form whatever the process's locale.
#pragma once

#include "joblist/job_list_manager.h"
#include "platform/cstring.h"

#include <cstdint>

// How the window shows job dates: the time-zone mode (0 GMT, 1 server time,
// 2 local time, 3 relative time, 4 other) and the display bias, the seconds
// subtracted from GMT times.
struct JobDateDisplay {
    int mode = 1;
    int64_t displayBias = 0;
};

// The text of column `token` for `row`; empty for a token without a column.
void FormatJobColumn(int token, CString& text, const ResultRow& row, const JobDateDisplay& display);
CString FormatJobColumn(int token, const ResultRow& row, const JobDateDisplay& display);

// The Status cell: the job's status abbreviation, or the lock's while the
// job is locked on the server (kind 1: locked for transcription).
void GetStatusText(const ResultRow& row, CString& text, int lockedFlag, int lockKind);
CString GetInputTypeText(int inputType);
CString GetZasStateText(int state);

// A job date (GMT) as the window shows it: empty without a date (for the
// target time: unless the year is positive) and for a date outside the
// displayable years 1970-3000; in relative mode minus the job's own zone
// bias (minutes), then minus the display bias.
CString FormatJobDate(const _qdTIMESTAMP_STRUCT& date, int zoneBias, const JobDateDisplay& display,
                      bool targetTime = false);
// Seconds as "%D %H:%M:%S" from one day on, else "%H:%M:%S".
CString FormatJobDuration(int64_t seconds);
// The Amount of Time cell: target time less completion time.
CString FormatAmountOfTime(const _qdTIMESTAMP_STRUCT& completed, const _qdTIMESTAMP_STRUCT& target);

// The seconds since 1970 of a date's fields read as GMT; false when the
// fields are no date.
bool JobDateToSeconds(const _qdTIMESTAMP_STRUCT& date, int64_t& seconds);

// The table of job move operations: for each op code the audio table index
// the job moves to and the further steps that StampAndMove takes.
#pragma once

#include "platform/export.h"

#include <cstddef>

enum class MoveSteps : int {
    None,
    SignOff,              // stamp begin if unset, stamp completed, store both turnaround times
    ClearTranscription,   // transcriptionist and proxy cleared, transcription dates unset
    ResetToReady,         // as above plus turnaround times, purge date and transcription bias
    ResetToReadyAndClose, // ResetToReady and a fresh dictation-closed stamp
    StampCompleted,       // stamp transcription completed
    ResetToValidate,      // ClearTranscription and a fresh dictation-closed stamp
    SourceClosed,         // source closed, original job id, dictation closed unless kept
    SourceAndDictClosed,  // dictation and source closed, original job id
    SourceClosedSignOff,  // source closed, original job id, sign-off unless the dates are kept
    Unsupported,
};

struct JobMoveOp {
    int op;
    int newIndex; // -1: unchanged
    MoveSteps steps;
};

constexpr int JOB_MOVE_OP_COUNT = 46;
extern "C++" ZAV_API const JobMoveOp g_jobMoveOps[JOB_MOVE_OP_COUNT];
extern ZAV_API const std::size_t g_jobMoveOps_count;

// The masks of an age-critical rule against a job's values: a mask of
// comma-separated terms ("5", ">=3", "<10", "2-8", "*"); 1 when a term
// matches.  Values and terms compare right-aligned in 25 characters, so
// numbers compare by magnitude.
int MatchJobMask(const char* value, const char* mask);
// A copy without blanks, tabs, "<", ">" and "=", and without the zeros in
// front of the first character kept.
void StripMaskText(char* destination, const char* source, size_t size);

// The job flag codes: the two flag words of a job (Flags, Flags2) as users
// see and type them, a text of three-letter codes.  The table of codes is
// data (job_flag_codes.tsv); its order is the order of every code text.
#pragma once

#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>

struct JobFlagCode {
    int32_t word;      // 0 Flags, 1 Flags2
    uint32_t mask;     // the flag's bit in its word
    const char* code;  // three letters
    int32_t offered;   // 1 when the flags dialog offers it
};
extern const JobFlagCode g_jobFlagCodes[];
extern const std::size_t g_jobFlagCodes_count;

// The codes of the set flags in table order, separated by one blank; the
// empty text when no flag with a code is set.
CString JobFlagsToCodes(uint32_t flags, uint32_t flags2);
// Both words cleared, then each flag set whose code occurs anywhere in the
// text (case-sensitive, separators and order free).
void CodesToJobFlags(const char* text, uint32_t& flags, uint32_t& flags2);

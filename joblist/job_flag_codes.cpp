// Conversions between the two job flag words and their code texts.
#include "joblist/job_flag_codes.h"

#include <cstring>

// Both directions walk the one code table, testing or setting a row's mask in the word the row
// names. Bits that no row covers are left out of the text and so cannot come back from it.
CString JobFlagsToCodes(uint32_t flags, uint32_t flags2)
{
    CString text;
    for (std::size_t i = 0; i < g_jobFlagCodes_count; ++i) {
        const JobFlagCode& row = g_jobFlagCodes[i];
        const uint32_t word = row.word == 0 ? flags : flags2;
        if ((word & row.mask) == 0) continue;
        if (!text.IsEmpty()) text += ' ';
        text += row.code;
    }
    return text;
}

void CodesToJobFlags(const char* text, uint32_t& flags, uint32_t& flags2)
{
    flags = 0;
    flags2 = 0;
    if (text == nullptr) return;
    for (std::size_t i = 0; i < g_jobFlagCodes_count; ++i) {
        const JobFlagCode& row = g_jobFlagCodes[i];
        // Table rows are searched for in the text, not the reverse, so unknown codes are passed
        // over silently and a repeated code has no further effect.
        if (std::strstr(text, row.code) == nullptr) continue;
        (row.word == 0 ? flags : flags2) |= row.mask;
    }
}

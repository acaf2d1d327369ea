// Fuzz target: a job list row as the second select fills it from the
// server (fields need not end inside their columns, dates need not be
// dates): the row's bytes become the row record, whose every column token
// is formatted under each time-zone mode; the same bytes as a flag-code
// text go through the flag conversions, whose words must turn back into
// codes that give the same words.
// fuzz-link: quillet_objs zavdbclient_objs portico_objs patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "joblist/job_column_format.h"
#include "joblist/job_flag_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResultRow row;
    std::memset(&row, 0, sizeof row);
    std::memcpy(&row, data, size < sizeof row ? size : sizeof row);
    for (int mode = 0; mode <= 4; ++mode) {
        JobDateDisplay display;
        display.mode = mode;
        display.displayBias = static_cast<int64_t>(static_cast<int16_t>(row.job.DateDictTZ)) * 60;
        for (int token = -1; token <= 55; ++token) {
            const CString text = FormatJobColumn(token, row, display);
            if (std::strlen(text.GetString()) != static_cast<size_t>(text.GetLength())) std::abort();
        }
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t flags = 0, flags2 = 0;
    CodesToJobFlags(text.c_str(), flags, flags2);
    uint32_t again = 0, again2 = 0;
    CodesToJobFlags(JobFlagsToCodes(flags, flags2), again, again2);
    if (again != flags || again2 != flags2) std::abort();
    return 0;
}

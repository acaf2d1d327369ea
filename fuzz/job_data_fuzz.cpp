// Fuzz target: the job-data text of a job's audio file, as read from a file
// that came from elsewhere.  The text is parsed; what the parsed values
// write must read back to the same values and the same text (the round
// trip), and the record built from them is checked as the client checks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/job_record.h"
#include "audio/vorn_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "America/New_York", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    CString text(reinterpret_cast<const char*>(data), int(size));
    CVORNData parsed;
    if (parsed.AssignTokensFromDataString(text) != 1) return 0;
    // Writing puts every value on one line: line breaks become blanks, a
    // value ends at a NUL byte, and the reader trims what that leaves at a
    // value's ends.  Once a text has been through that (written and read),
    // what is written must read back to the same values and the same text.
    auto pass = [](const CString& in, CVORNData* out) {
        CString copy(in);
        if (out->AssignTokensFromDataString(copy) != 1) std::abort();  // what we write must read
        return out->CreateVORNChunkString();
    };
    CVORNData first, second, third;
    const CString t1 = pass(parsed.CreateVORNChunkString(), &first);
    const CString t2 = pass(t1, &second);
    const CString t3 = pass(t2, &third);
    if (t3 != t2) std::abort();
    for (int i = 0; i < VORN_KEY_COUNT; ++i)
        if (third.GetIndexData(i) != second.GetIndexData(i)) std::abort();

    CAudioFixedRecord record(parsed);
    unsigned long checksum = 0;
    (void)record.ValidateChecksum(&checksum);
    CString errors;
    (void)record.ValidateRecordStructure(errors);
    return 0;
}

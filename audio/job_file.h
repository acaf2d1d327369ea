// The operations that tie a job record and its job-data text to the job's
// wave file: reading the record from the "VORN" chunk, writing it back,
// taking the record's length from the audio's playing time, and reading the
// job's attached note from the "NOTE" chunk.  The record and job-data
// classes reach these through their members of the same names; those
// members keep the record's own state: after a successful read the file kind
// state is 0, the file name the path, the record type 9496 and the checksum
// state 0.
#pragma once

#include "audio/job_record.h"
#include "audio/vorn_data.h"
#include "platform/cstring.h"
#include "platform/export.h"

class ZAV_API CJobWaveFile {
public:
    // Reads the first four bytes (fileKind: 0 for "RIFF", else 1), then the
    // "VORN" chunk.
    static long Read(CAudioFixedRecord& record, const char* path, CString* error,
                     int* fileKind);
    // Rebuilds the whole record from the file's "VORN" chunk (revision 4,
    // the chunk's text as the original job-data text).
    static long ReadFromWaveFile(CAudioFixedRecord& record, const char* path, CString& error);
    // 0, or -226 (as an unsigned value): the target is path, else the
    // record's AudioFilePath, which comes from the server or an imported
    // text and so is taken only when it names a plain file directly in the
    // caller's job folder; the target must begin with "RIFF".
    static unsigned int Write(const CAudioFixedRecord& record, CString& error,
                              const char* path = nullptr, const char* jobFolder = nullptr);
    // 1 when the record was valid and its job-data text replaced the file's
    // "VORN" chunk, else 0.
    static int WriteToWaveFile(const CAudioFixedRecord& record, const char* path, CString& error);
    // Length from the playing time of the file at AudioFilePath (seconds,
    // rounded up).
    static long VerifyAndUpdateLength(CAudioFixedRecord& record, CString& error);
    // The "NOTE" chunk of the file as a new zero-terminated buffer (the
    // caller frees it with delete[]) and its size; always 1.
    static int ImportRelatedDocumentChunk(CString path, int unused, char** buffer,
                                          unsigned long* length);
};

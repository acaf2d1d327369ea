// CZAVVORNFile: a wave file whose "VORN" chunk (the job-data text) can be
// changed one value at a time.  The read and the write of one change hold
// the file's advisory lock, so two writers do not lose each other's change.
#pragma once

#include "audio/wave_file.h"
#include "platform/cstring.h"
#include "platform/export.h"

class ZAV_API CZAVVORNFile : public CZAVWaveFile {
    DECLARE_DYNAMIC(CZAVVORNFile)
public:
    explicit CZAVVORNFile(const char* path);
    ~CZAVVORNFile() override = default;

    // Replaces the value at index (0 to 83) in the file's "VORN" chunk; the
    // whole text is written anew in key order.
    long SetValue(long index, const char* value);

private:
    CString m_strPath;
};

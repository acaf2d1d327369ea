// CZAVWaveConvert: the conversion base of the wave chunk object, as far as
// the chunk work needs it: the last-error text, the temporary folder and its
// "ZAVWave" files, the trace and chunk-copy hooks, and the creation of empty
// PCM wave files.  Codec conversion itself is not available in this build:
// ConvertWaveFile, and the creation of a file in a format other than PCM,
// answer -457 ("Could not find supported codec").
#pragma once

#include "audio/wave_chunk.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/riff_file.h"
#include "platform/wave_format.h"

#include <cstdint>

// A wanted audio format.
struct _ZAV_FORMATDETAILSSEARCH {
    uint16_t wFormatTag;
    uint32_t nAvgBytesPerSec;
    uint32_t nSamplesPerSec;
    uint16_t wBitsPerSample;
    uint16_t nChannels;
};

constexpr long ZAV_WAVE_NO_CODEC = -457;

class ZAV_API CZAVWaveConvert {
public:
    CZAVWaveConvert() = default;
    CZAVWaveConvert(const CZAVWaveConvert&) = default;
    CZAVWaveConvert& operator=(const CZAVWaveConvert&) = default;
    virtual ~CZAVWaveConvert() = default;

    CString GetLastErrorString() const { return m_strLastError; }

    long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                         const char* temporaryFolder, unsigned long bufferFactor);

protected:
    // Clears the text, then formats at most 400 characters into it.
    void SetLastErrorString(const char* format, ...) ZAV_PRINTF(2, 3);
    virtual void LogMsg(const char* format, ...) ZAV_PRINTF(2, 3) {}
    virtual long CopyMissingChunks(const char* source, const char* target, int) { return 0; }

    long CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    long CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search, MMCKINFO* dataChunk);
    // A new, empty file "ZAVWave..." (mode 0600) in the temporary folder;
    // "" when none can be made.
    CString CreateTemporaryFilename();

    CString m_strLastError;
    CString m_strTemporaryFolder;
    uint32_t m_dwConversionPause = 10;
};

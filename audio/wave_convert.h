// CZAVWaveConvert: conversion of wave files between audio formats through
// the codec layer (codec/acm.h), in at most three steps through
// temporary "ZAVWave" files (decode to 16-bit PCM, change the sample rate,
// encode); creation of empty wave files of a wanted format; the codec
// formats, format tags and drivers on offer.  Also the whole-file work of
// the wave chunk object that needs no chunk list: wrapping raw audio as a
// wave file and checking it, checking chunk headers and recovering a file
// from its sound chunks (wave_wrap.cpp, wave_recover.cpp).  It is the second
// base of CZAVWaveObject, which supplies the trace output and the copying
// of the other chunks at the end of a conversion.
#pragma once

#include "audio/wave_convert_details.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wave_format.h"
#include "codec/riff_file.h"

#include <cstdint>

// A wanted audio format.
struct _ZAV_FORMATDETAILSSEARCH {
    uint16_t wFormatTag;
    uint32_t nAvgBytesPerSec;
    uint32_t nSamplesPerSec;
    uint16_t wBitsPerSample;
    uint16_t nChannels;
};

// The step of a conversion.
enum ZAV_CONVERT_WHAT { ZAV_CONVERT_TO_PCM = 0, ZAV_CONVERT_PCM_RATE = 1, ZAV_CONVERT_FROM_PCM = 2 };

constexpr long ZAV_WAVE_NO_CODEC = -457;
constexpr DWORD ZAV_FORMAT_SEARCH_FLAGS = 0xF0000;

class ZAV_API CZAVWaveConvert {
public:
    CZAVWaveConvert() = default;
    CZAVWaveConvert(const CZAVWaveConvert&) = default;
    CZAVWaveConvert& operator=(const CZAVWaveConvert&) = default;
    virtual ~CZAVWaveConvert() = default;

    CString GetLastErrorString() const { return m_strLastError; }

    // Converts the file in place; it changes only when every step worked.
    long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                         const char* temporaryFolder, unsigned long bufferFactor);
    // Every codec format that matches the fields of format that flags name
    // (ACM_FORMATENUMF_*), as a new array (free with
    // CZAVACMFormatDetails::FreeArray) and its count; both stay as they are
    // when nothing matches.
    long GetFormatDetails(CZAVACMFormatDetails** array, int& count, WAVEFORMATEX* format,
                          DWORD flags);
    long GetFormatDetailsEx(CZAVACMFormatDetails** array, int& count, WAVEFORMATEX* format,
                            DWORD flags);
    // Every format tag of every driver (format is not used); delete[].
    long GetFormatTagDetails(CZAVACMFormatTagDetails** array, int& count, WAVEFORMATEX* format);
    // The whole "fmt " chunk of a file in a new buffer (delete[] as bytes:
    // CZAVACMFormatDetails::DeleteFormat), at least 18 bytes.
    long GetFormatEx(const char* path, WAVEFORMATEX** format);

    // Raw audio and chunk headers (wave_wrap.cpp, wave_recover.cpp).
    long WrapAudioFile(const char* audioPath, const char* wavePath, _ZAV_FORMATDETAILSSEARCH* search);
    long VerifyWrapedAudioFile(const char* audioPath, const char* wavePath);
    long VerifyFile(const char* path);
    long RecoverFile(const char* path);

    // For tests and benchmarks: a pause between conversion blocks that
    // every object uses in place of its own (negative: each its own).
    static void SetConversionPauseOverride(long milliseconds);

protected:
    // Clears the text, then formats at most 400 characters into it.
    void SetLastErrorString(const char* format, ...) ZAV_PRINTF(2, 3);
    virtual void LogMsg(const char* format, ...) ZAV_PRINTF(2, 3) {}
    virtual long CopyMissingChunks(const char* source, const char* target, int) { return 0; }
    // The file whose chunks a check or recovery works on (the chunk object
    // keeps it as its file name).
    virtual void NoteFileName(const char*) {}

    long ConvertStep(ZAV_CONVERT_WHAT what, const char* source, const char* target,
                     const WAVEFORMATEX* sourceFormat, const WAVEFORMATEX* targetFormat,
                     _ZAV_FORMATDETAILSSEARCH* search, unsigned long bufferFactor);
    long CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    long CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search, MMCKINFO* dataChunk);
    // A new, empty file "ZAVWave..." (mode 0600) in the temporary folder;
    // "" when none can be made.
    CString CreateTemporaryFilename();

    long RemoveFormatDetailsInfoMapEntry(DWORD thread);
    long RemoveFormatTagDetailsInfoMapEntry(DWORD thread);
    // The chunk object's driver list: every enabled driver as a new array
    // of CZAVACMDriverDetails (delete[]) and its count.
    long EnumerateDriverDetails(void** array, int& count);
    long RemoveDriverDetailsInfoMapEntry(DWORD thread);

    CString m_strLastError;
    CString m_strTemporaryFolder;
    uint32_t m_dwConversionPause = 10;
    // A step's file is synced once, whole, before it takes a file's place:
    // its new header is not synced on its own.
    bool m_bSyncNewHeader = true;

private:
    long SearchFormats(CZAVACMFormatDetails** array, int& count, WAVEFORMATEX* format, DWORD flags);
    long DoConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search, unsigned long factor);
    long StreamData(RiffFile& source, const MMCKINFO& sourceData, const WAVEFORMATEX* sourceFormat,
                    RiffFile& target, const WAVEFORMATEX* streamFormat, unsigned long factor);
    DWORD ConversionPause() const;
};

// CZAVWaveFile: the one entry point through which the system works on job
// wave files.  Each operation builds its own lower object (the chunk object
// or the in-place editor), does one job, closes the file and returns a
// status; a failure leaves its text in the object's last-error text (or, for
// the static forms, in the caller's string).
#pragma once

#include "audio/wave_chunk.h"
#include "audio/wave_convert.h"
#include "common/msg_out.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wave_format.h"

class ZAV_API CZAVWaveFile : public CMsgOut {
    DECLARE_DYNAMIC(CZAVWaveFile)
public:
    CZAVWaveFile() = default;
    ~CZAVWaveFile() override = default;

    long GetChunkFromFile(const char* path, const char* name, CZAVWaveChunk* chunk);
    long AddChunkToFile(const char* path, const char* name, const char* data, long size);
    long GetFormat(const char* path, WAVEFORMATEX* format);
    static long GetFormat(const char* path, WAVEFORMATEX* format, CString& error);
    long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                         MSGOUTFUNCTION callback);
    static long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                CString& error);
    static long ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                CString& error, MSGOUTFUNCTION callback);
    long CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    static long CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                               CString& error);
    static long CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                               CZAVChunkInformation* information, CString& error);
    long DeleteChunkFromFile(const char* path, const char* name);
    static long DeleteChunkFromFile(const char* path, const char* name, CString& error);
    long ConcatenateChunks(const char* name, int count, const char* file, ...);
    long CopyUserChunks(const char* target, const char* source);
    long CreateChunkFromFile(const char* path, const char* name, const char* source);
    long CreateFileFromChunk(const char* path, const char* name, const char* target);
    long CreateFileFromChunk(const char* path, const char* name, long offset, long length,
                             const char* target);
    long InsertIntoChunk(const char* source, const char* path, const char* name, long offset);
    long InsertBufferIntoChunk(const char* data, unsigned long size, const char* path,
                               const char* name, long offset);
    long RemoveFromChunk(const char* path, const char* name, long offset, long length,
                         const char* target);
    long VerifyFile(const char* path);
    long RecoverFile(const char* path, int& recovered);
    long FindOrvantaRecordingMethod(const char* path, long* method);
    static long FindOrvantaRecordingMethod(const char* path, long* method, CString& error,
                                           MSGOUTFUNCTION callback);
    static int IsValidOrvantaRecordingMethod(const char* path);

    CString GetLastErrorString() const { return m_strLastError; }
    // Clears the text, then formats at most 900 characters into it.
    void SetLastErrorString(const char* format, ...) ZAV_PRINTF(2, 3);

private:
    CString m_strLastError;
};

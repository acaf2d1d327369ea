// CZAVWaveObject: reads a wave file's chunk structure, keeps every chunk but
// the audio and its format descriptors in memory, lets the caller find, add,
// replace and delete chunks, and writes the changes back on Close: new chunks
// are appended where the file lies; a deletion or replacement rebuilds the
// file in a temporary "ZAVWave" file that then replaces the file (written
// beside it, synced, renamed).  Also whole-file queries (format, statistics,
// chunk names and headers), creation of empty wave files and copying of the
// chunks that another file lacks.  Chunk codes are compared exactly.
#pragma once

#include "audio/wave_chunk.h"
#include "audio/wave_convert.h"
#include "common/msg_out.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wave_format.h"
#include "codec/riff_file.h"

#include <memory>
#include <vector>

class RiffFileLock;

// One kept chunk.
struct _ZAV_WAVECHUNK {
    FOURCC id = 0;
    DWORD size = 0;
    char* data = nullptr;
    int32_t state = 0; // 0 read, 1 deleted, 2 added, 3 replaced
};

class ZAV_API CZAVWaveObject : public CMsgOut, public CZAVWaveConvert {
    DECLARE_DYNAMIC(CZAVWaveObject)
public:
    explicit CZAVWaveObject(const char* fileName);
    explicit CZAVWaveObject(MSGOUTFUNCTION callback = nullptr);
    ~CZAVWaveObject() override;
    CZAVWaveObject(const CZAVWaveObject&) = delete;
    CZAVWaveObject& operator=(const CZAVWaveObject&) = delete;

    using CZAVWaveConvert::GetLastErrorString;

    // Chunk editing.
    long Open(const char* path);
    long FindChunk(const char* name, CZAVWaveChunk* chunk);
    long AddChunk(const char* name, const char* data, DWORD size);
    long DeleteChunk(const char* name);
    long GetAllChunkNamesFromFile(CString& names);
    long GetChunkInformation(CZAVChunkInformation** array, int& count);
    long GetChunkInformation(const char* name, CZAVChunkInformation* information);
    long GetRIFFChunkInformation(CZAVChunkInformation* information);
    long ConcatenateFile(const char* name, const char* otherPath);
    long Close(int commit);

    // Whole-file operations.
    long GetFormat(const char* path, WAVEFORMATEX* format);
    long GetFormatAndChunkInformation(const char* path, WAVEFORMATEX* format, const char* name,
                                      CZAVChunkInformation* information);
    long GetFileStatistics(ZAV_WAVEFILESTATICTICS* statistics);
    long GetChunkNames(const char* path, CString& names);
    static long FOURCCTommioString(FOURCC code, CString& name);
    long CopyMissingChunks(const char* source, const char* target, int unused) override;
    long CreateFileA(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    long CreateFileA(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                     CZAVChunkInformation* information);
    long ConvertFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search);
    long ConvertFile(_ZAV_FORMATDETAILSSEARCH* search);
    // Codec drivers: none in this build (a null array and a count of 0).
    long GetDriverDetails(void** array, int& count);

    // The wave temporary folder (with its trailing '/').
    static CString GetTemporaryDirectory();

protected:
    void LogMsg(const char* format, ...) override ZAV_PRINTF(2, 3);

private:
    long ReadChunksFromFile();
    // Opens `path` with `mode` and reads its format chunk into *value;
    // failures are described for `routine` (-451 open, -450 format).
    long ReadFileFormat(RiffFile& file, const char* path, DWORD mode, const char* routine,
                        WAVEFORMATEX* value);
    long WriteChunksToFile();
    long DoWeNeedToCreateTemporaryFile(int& needed);
    long CreateTemporaryFile();
    long CopyChunk(RiffFile& source, RiffFile& target, FOURCC code, int create);
    long AppendChunk(const char* name, const char* otherPath);
    void FreeChunkList();
    long FindChunkByFCC(FOURCC code, _ZAV_WAVECHUNK*& record);
    long GetChunkInformation(RiffFile& file, FOURCC code, MMCKINFO* info);
    long GetChunkInformation(RiffFile& file, const char* name, CZAVChunkInformation* information);
    void SetFilename(const char* name) { m_strFileName = name; }
    void NoteFileName(const char* name) override { SetFilename(name); }
    CString GetFilename() const { return m_strFileName; }
    void SetTemporaryFilename(const char* name) { m_strTemporaryFileName = name; }
    CString GetTemporaryFilename() const { return m_strTemporaryFileName; }
    void RemoveTemporaryFile();

    CString m_strFileName;
    CString m_strTemporaryFileName;
    RiffFile m_file;
    RiffFile m_tempFile;
    std::vector<_ZAV_WAVECHUNK*> m_chunks;
    int m_nConcatenate = 0;
    // Held from Open to Close, so that two writers do not lose each other's
    // change.
    std::unique_ptr<RiffFileLock> m_lock;
    // Open found chunks it could not keep (past the RIFF end or the file's
    // end) or a RIFF size that disagrees with the file: a commit would lose
    // or misplace them, so it is refused.
    bool m_bIncomplete = false;
    CString m_strIncomplete;
    // End of the last chunk (pad byte included): where new chunks go.
    int64_t m_logicalEnd = 0;
};

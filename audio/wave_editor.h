// CZAVWaveObject2: edits a RIFF/WAVE file where it lies.  A chunk of
// unchanged size is overwritten in place, the file's last chunk is rewritten
// at the end, any other chunk is kept under a generated name ("EX" and a
// number) after its new version has been appended.  Also: writing a file or
// a buffer into a chunk, exporting and removing part of a chunk, and checking
// and repairing the RIFF size.  Chunk names are matched exactly (four
// characters, case kept), as the RIFF format and the chunk reader do.
#pragma once

#include "audio/wave_chunk.h"
#include "common/msg_out.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "codec/riff_file.h"

#include <cstdint>
#include <functional>
#include <vector>

class ZAV_API CZAVWaveObject2 : public CMsgOut {
    DECLARE_DYNAMIC(CZAVWaveObject2)
public:
    static constexpr int kMaxEntries = 50; // the RIFF chunk and 49 sub-chunks

    CZAVWaveObject2();
    ~CZAVWaveObject2() override;
    CZAVWaveObject2(const CZAVWaveObject2&) = delete;
    CZAVWaveObject2& operator=(const CZAVWaveObject2&) = delete;

    long AddChunkToFile(const char* path, const char* name, const char* data, long size);
    long DoesChunkExist(const char* path, const char* name);
    long FindChunk(const char* path, const char* name, CZAVWaveChunk* chunk);
    long CreateFileFromChunk(const char* path, const char* name, const char* target);
    long CreateFileFromChunk(const char* path, const char* name, long offset, long length,
                             const char* target);
    long InsertIntoChunk(const char* source, const char* path, const char* name, long offset);
    long InsertBufferIntoChunk(const char* data, unsigned long size, const char* path,
                               const char* name, long offset);
    long RemoveFromChunk(const char* path, const char* name, long offset, long length,
                         const char* target);
    long VerifyFile(const char* path);
    long RecoverFile(const char* path);
    // Works on the file that is open (inside AddChunkToFile).
    long RenameChunk(MMCKINFO* chunk, const char* newName);

    static CString GetChunkName(FOURCC code);
    int GetChunkCount() const { return m_nCount; }
    CString GetLastErrorString() const { return m_strLastError; }

private:
    void SetFilename(const char* name) { m_strFileName = name; }
    CString GetFilename() const { return m_strFileName; }
    void SetLastErrorString(const char* format, ...) ZAV_PRINTF(2, 3);
    // Sets the text followed by the routine context; answers code.
    long Fail(long code, const char* routine, int line, const char* format, ...)
        ZAV_PRINTF(5, 6);
    long GetChunkInformation(int index, MMCKINFO* info) const;

    long Open(const char* path, DWORD mode);
    long Close();
    void InitializeChunkInformation() { m_nCount = 0; }
    long AddChunkInformation(const MMCKINFO& info);
    long LoadChunkInformation();
    int FindChunkPosition(const char* name) const;
    int FindChunkPosition(FOURCC code) const;
    long AddChunk(const char* name, const char* data, long size);
    long AppendChunkToEOF(const char* name, const char* data, long size);
    long UpdateChunkAtEOF(int index, const char* data, long size);
    long UpdateChunkInPlace(int index, const char* data, long size);
    long ReplaceByAppending(int index, const char* name, const char* data, long size);
    long RenameChunkToUniqueName(int index, const char* root, CString* chosen);
    long FindChunk(const char* name, CZAVWaveChunk* chunk);
    void ResetEOFPointerOnClose(DWORD position);
    long ResetEOFPosition();
    long RecoverInvalidRIFFSize(const char* path);

    // The chunk list was loaded whole, so the file can be edited.
    long CheckConsistent(const char* routine);
    // Writes at a position of the open file (a short write: -485).
    long WriteOrFail(int64_t position, const void* data, long size, FOURCC code,
                     const char* routine);
    long PutDword(int64_t position, DWORD value, FOURCC code, const char* routine);
    long SyncOrFail(FOURCC code, const char* routine);
    // A chunk's data and its pad byte at a position.
    long WriteDataAt(int64_t position, FOURCC code, const char* data, long size, const char* routine);
    // A whole chunk (header, data, pad byte) at a position.
    long WriteChunkAt(int64_t position, FOURCC code, const char* data, long size,
                      const char* routine);
    // A whole chunk at `at`, behind the file's chunks, synced; the RIFF size
    // does not count it yet.  One that would take the RIFF chunk past 4 GiB
    // answers tooLarge ("Failed to <verb> chunk <name, code>...").  On any
    // failure the file is cut back to where it ended, the error text kept.
    long WriteChunkAtEnd(int64_t at, FOURCC code, const char* data, long size, long tooLarge, const char* verb,
                         const char* name, const char* routine);
    // Sets the RIFF size to end at `end`, syncs, and cuts the bytes behind.
    long EndFileAt(int64_t end, FOURCC code, const char* routine);
    // Writes the file anew beside itself and renames it over the file: every
    // sub-chunk in order except those in drop, chunk `index` (when >= 0)
    // with the bytes that produce writes, and a new chunk `appendCode` with
    // produce's bytes at the end when index is -1.
    // Free space ("JUNK") is left out as well.
    using Producer = std::function<long(RiffFile& out)>;
    long Rebuild(int index, FOURCC appendCode, const Producer& produce,
                 const std::vector<int>& drop);
    // The same over a list of the open file's chunks: chunks[index] (when
    // index >= 0) gets produce's bytes, and appendCode (when not 0) is
    // appended with them when index is -1.
    long WriteBeside(const std::vector<MMCKINFO>& chunks, int index, FOURCC appendCode,
                     const Producer& produce);
    // Takes back what an edit cut short left inside the RIFF chunk: an
    // earlier chunk of a code that a later one repeats (the older version)
    // becomes free space, and free space that follows free space joins it.
    // Each change is one 4-byte write, so the file reads whole at every
    // moment; the chunk list is loaded again when anything changed.
    long MergeLeftovers(const char* routine);
    // Recovery of a file of more sub-chunks than the list holds: the file is
    // written anew beside itself without free space, without the older of
    // two chunks of one code and, while it still has too many, without its
    // oldest generated-name versions.
    long CompactChunks(const char* path);
    // Copies size bytes from the open file at offset into out.
    long CopyBytes(RiffFile& out, int64_t offset, int64_t size, const char* routine);
    // Oldest generated-name chunks that must give way so that `needed` more
    // sub-chunks fit.
    std::vector<int> OldestGeneratedChunks(int needed) const;
    long WriteIntoChunk(const char* routine, const CString& name, long offset,
                        const std::function<long(RiffFile& out, int64_t* written)>& write);
    // Locks and opens path, writes into chunk name at offset through write
    // (WriteIntoChunk) and closes it again.
    long InsertLocked(const char* routine, const char* path, const char* name, long offset,
                      const std::function<long(RiffFile& out, int64_t* written)>& write);

    MMCKINFO m_chunks[kMaxEntries];
    int m_nCount = 0;
    CString m_strLastError;
    CString m_strFileName;
    RiffFile m_file;
    int m_bCutOnClose = 0;
    DWORD m_dwCutPosition = 0;
    bool m_bWritten = false;        // something was written since Open
    bool m_bBeyondFileEnd = false;  // Load found a chunk past the real end
    bool m_bLockTimedOut = false;   // the lock of the operation could not be had
    int64_t m_fileLength = 0;       // the file's length when the list was loaded
    int64_t m_logicalEnd = 0;       // end of the last chunk (pad byte included)
};

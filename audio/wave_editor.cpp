// The in-place chunk editor of wave files (see wave_editor.h): loading and
// checking the chunk list, and editing chunks where they lie.  Every chunk
// size is checked against the RIFF chunk and the file's real length when the
// chunk list is loaded, so later reads and writes stay inside the file.
// Changes that would move the chunks after the one edited write the file
// anew beside itself (wave_editor_rebuild.cpp); chunks to and from other
// files are in wave_editor_files.cpp, checking and recovery in
// wave_editor_recover.cpp.
#include "audio/wave_editor.h"

#include "audio/wave_editor_parts.h"
#include "audio/wave_guard.h"
#include "audio/wave_trace.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CZAVWaveObject2, CMsgOut)

using namespace wave_editor_parts;

CZAVWaveObject2::CZAVWaveObject2() { std::memset(m_chunks, 0, sizeof m_chunks); }

CZAVWaveObject2::~CZAVWaveObject2()
{
    try {
        Close();
    } catch (...) {
    }
}

void CZAVWaveObject2::SetLastErrorString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetWaveText(m_strLastError, 500, format, args);
    va_end(args);
}

long CZAVWaveObject2::Fail(long code, const char* routine, int line, const char* format, ...)
{
    m_strLastError.Empty();
    try {
        va_list args;
        va_start(args, format);
        CString text;
        text.FormatV(format, args);
        va_end(args);
        text.AppendFormat(" <%s, %s, %d>", routine, __FILE_NAME__, line);
        m_strLastError = text.Left(500);
    } catch (...) {
    }
    return code;
}

CString CZAVWaveObject2::GetChunkName(FOURCC code)
{
    char text[5];
    FourccToText(code, text);
    return CString(text);
}

long CZAVWaveObject2::GetChunkInformation(int index, MMCKINFO* info) const
{
    if (info && index >= 0 && index < m_nCount)
        *info = m_chunks[index];
    return 0;
}

// ---------------------------------------------------------------------------
// Opening, loading and closing

long CZAVWaveObject2::Open(const char* path, DWORD mode)
{
    static const char* const kRoutine = "CZAVWaveObject2::Open";
    if (!path || AccessNative(path, F_OK) != 0)
        return Fail(-239, kRoutine, __LINE__, "Error Opening file <%s>", path ? path : "");
    if (m_bLockTimedOut) {
        // Another edit holds the file longer than a lock is waited for.
        m_bLockTimedOut = false;
        return Fail(-443, kRoutine, __LINE__, "Error Opening file <%s> Flags: <%d>.  The file is "
                    "locked by another edit.", path, static_cast<int>(mode));
    }
    int err = m_file.Open(path, mode);
    if (err != 0) {
        SetLastErrorFromErrno(err);
        return Fail(-443, kRoutine, __LINE__, "Error Opening file <%s> Flags: <%d>", path,
                    static_cast<int>(mode));
    }
    m_bWritten = false;
    m_bBeyondFileEnd = false;
    SetFilename(path);
    return LoadChunkInformation();
}

long CZAVWaveObject2::AddChunkInformation(const MMCKINFO& info)
{
    if (m_nCount >= kMaxEntries)
        return Fail(-491, "CZAVWaveObject2::AddChunkInformation", __LINE__,
                    "Error adding Chunk to the Internal List (%d)", kMaxEntries);
    m_chunks[m_nCount++] = info;
    return 0;
}

long CZAVWaveObject2::LoadChunkInformation()
{
    static const char* const kRoutine = "CZAVWaveObject2::LoadChunkInformation";
    InitializeChunkInformation();
    m_fileLength = 0;
    m_logicalEnd = 0;
    if (!m_file.IsOpen())
        return Fail(-459, kRoutine, __LINE__, "Wave file not opened");
    RiffWalk walk;
    long status = 0;
    MMRESULT rc = RiffWalkChunks(m_file, RiffWalkOptions{}, &walk, [&](const MMCKINFO& ck) {
        if (m_nCount == 0)
            AddChunkInformation(walk.riff);
        status = AddChunkInformation(ck);
        return status == 0;
    });
    if (rc != 0)
        return Fail(-483, kRoutine, __LINE__,
                    "Failed to descend into RIFF chunk <%s, %d>.  Error <%d>.", "WAVE",
                    static_cast<int>(kWave), static_cast<int>(rc));
    if (m_nCount == 0)
        AddChunkInformation(walk.riff);
    m_fileLength = walk.fileLength;
    m_logicalEnd = walk.logicalEnd;
    if (status != 0)
        return status;
    if (walk.end == RiffWalkEnd::BeyondRiff || walk.end == RiffWalkEnd::BeyondFile) {
        const MMCKINFO& sub = walk.bad;
        if (walk.end == RiffWalkEnd::BeyondFile)
            m_bBeyondFileEnd = true;
        return Fail(-472, kRoutine, __LINE__,
                    "Chunk header structure is corrupt.  Chunk <%s, %d> ends at position "
                    "<%d>. Riff chunk ends at position <%d>.",
                    GetChunkName(sub.ckid).GetString(), static_cast<int>(sub.ckid),
                    static_cast<int>(ChunkEnd(sub)), static_cast<int>(ChunkEnd(walk.riff)));
    }
    return 0;
}

void CZAVWaveObject2::ResetEOFPointerOnClose(DWORD position)
{
    m_bCutOnClose = 1;
    m_dwCutPosition = position;
}

long CZAVWaveObject2::ResetEOFPosition()
{
    static const char* const kRoutine = "CZAVWaveObject2::ResetEOFPosition";
    long status = 0;
    int fd = OpenNative(m_strFileName.GetString(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) {
        status = Fail(-492, kRoutine, __LINE__,
                      "Failed to reset the EOF Position <%d>.  Error <%d> in file <%s>.",
                      static_cast<int>(m_dwCutPosition), static_cast<int>(WinErrorFromErrno(errno)),
                      m_strFileName.GetString());
    } else {
        if (::ftruncate(fd, static_cast<off_t>(m_dwCutPosition)) != 0)
            status = Fail(-492, kRoutine, __LINE__,
                          "Failed to SetEofFile Position <%d>.  Error <%d>.",
                          static_cast<int>(m_dwCutPosition),
                          static_cast<int>(WinErrorFromErrno(errno)));
        else if (::fsync(fd) != 0)
            status = Fail(-492, kRoutine, __LINE__,
                          "Failed to SetEofFile Position <%d>.  Error <%d>.",
                          static_cast<int>(m_dwCutPosition),
                          static_cast<int>(WinErrorFromErrno(errno)));
        ::close(fd);
    }
    m_bCutOnClose = 0;
    m_dwCutPosition = 0;
    return status;
}

long CZAVWaveObject2::Close()
{
    long status = 0;
    if (m_file.IsOpen()) {
        if (m_bWritten && m_file.Sync() != 0)
            status = Fail(-482, "CZAVWaveObject2::Close", __LINE__,
                          "Error <%d> closing file <%s>", static_cast<int>(WinErrorFromErrno(errno)),
                          m_strFileName.GetString());
        int err = m_file.Close();
        if (err != 0 && status == 0)
            status = Fail(-482, "CZAVWaveObject2::Close", __LINE__,
                          "Error <%d> closing file <%s>", static_cast<int>(WinErrorFromErrno(err)),
                          m_strFileName.GetString());
    }
    if (m_bCutOnClose) {
        if (status == 0)
            status = ResetEOFPosition();
        m_bCutOnClose = 0;
        m_dwCutPosition = 0;
    }
    m_bWritten = false;
    return status;
}

int CZAVWaveObject2::FindChunkPosition(FOURCC code) const
{
    for (int i = 1; i < m_nCount; ++i)
        if (m_chunks[i].ckid == code)
            return i;
    return -1;
}

int CZAVWaveObject2::FindChunkPosition(const char* name) const
{
    return FindChunkPosition(mmioStringToFOURCC(name, 0));
}

long CZAVWaveObject2::CheckConsistent(const char* routine)
{
    // Open succeeded, so every chunk lies inside both the RIFF chunk and the
    // file.  Bytes behind the last chunk (trailing bytes that some writers
    // leave, or a step of an earlier edit that was cut short) and a RIFF size
    // that disagrees with them do not stop an edit: the edit writes from the
    // last chunk's end on and corrects the size.
    if (m_nCount > 0)
        return 0;
    return Fail(-497, routine, __LINE__,
                "Invalid RIFF header (Invalid Size).  FileSize<%d>, RIFFSize<%d, (%d + %d)>",
                static_cast<int>(m_fileLength), 0, 0, 0);
}

long CZAVWaveObject2::WriteOrFail(int64_t position, const void* data, long size, FOURCC code,
                                  const char* routine)
{
    m_bWritten = true;
    m_file.Seek(position, SEEK_SET);
    if (size > 0 && m_file.Write(data, size) != size)
        return Fail(-485, routine, __LINE__, "Failed to write chunk <%s, %d>.  Error <%d>.",
                    GetChunkName(code).GetString(), static_cast<int>(code),
                    static_cast<int>(WinErrorFromErrno(errno)));
    return 0;
}

long CZAVWaveObject2::PutDword(int64_t position, DWORD value, FOURCC code, const char* routine)
{
    unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                           static_cast<unsigned char>(value >> 16),
                           static_cast<unsigned char>(value >> 24)};
    return WriteOrFail(position, le, 4, code, routine);
}

long CZAVWaveObject2::SyncOrFail(FOURCC code, const char* routine)
{
    if (m_file.Sync() != 0)
        return Fail(-485, routine, __LINE__, "Failed to write chunk <%s, %d>.  Error <%d>.",
                    GetChunkName(code).GetString(), static_cast<int>(code),
                    static_cast<int>(WinErrorFromErrno(errno)));
    m_bWritten = false; // on disk: Close need not sync again
    return 0;
}

long CZAVWaveObject2::WriteChunkAt(int64_t position, FOURCC code, const char* data, long size,
                                   const char* routine)
{
    unsigned char header[8];
    const DWORD s = static_cast<DWORD>(size);
    for (int k = 0; k < 4; ++k) {
        header[k] = static_cast<unsigned char>(code >> (8 * k));
        header[4 + k] = static_cast<unsigned char>(s >> (8 * k));
    }
    long status = WriteOrFail(position, header, 8, code, routine);
    if (status == 0)
        status = WriteDataAt(position + 8, code, data, size, routine);
    return status;
}

long CZAVWaveObject2::WriteDataAt(int64_t position, FOURCC code, const char* data, long size, const char* routine)
{
    long status = WriteOrFail(position, data, size, code, routine);
    if (status == 0 && (size & 1)) {
        const char pad = 0;
        status = WriteOrFail(position + size, &pad, 1, code, routine);
    }
    return status;
}

long CZAVWaveObject2::WriteChunkAtEnd(int64_t at, FOURCC code, const char* data, long size, long tooLarge,
                                      const char* verb, const char* name, const char* routine)
{
    long status = 0;
    const int64_t oldLength = m_file.Length();
    if (at + 8 + size + (size & 1) - 8 > 0xFFFFFFFFLL)
        status = Fail(tooLarge, routine, __LINE__, "Failed to %s chunk <%s, %d>.  Error <%d>.", verb, name,
                      static_cast<int>(code), MMIOERR_CANNOTWRITE);
    if (status == 0)
        status = WriteChunkAt(at, code, data, size, routine);
    if (status == 0)
        status = SyncOrFail(code, routine);
    if (status != 0) {
        // Nothing of the chunk stays: the file is as it was.
        CString keep = m_strLastError;
        m_file.Truncate(std::min(at, oldLength));
        m_strLastError = keep;
    }
    return status;
}

// The change is on disk before this is called: a crash before the size
// reaches the disk leaves bytes behind the RIFF end, which readers and
// edits pass over and recovery cuts.  Close syncs it.
long CZAVWaveObject2::EndFileAt(int64_t end, FOURCC code, const char* routine)
{
    long status = PutDword(4, static_cast<DWORD>(end - 8), code, routine);
    if (status == 0 && m_file.Length() > end && m_file.Truncate(end) != 0)
        status = Fail(-492, routine, __LINE__, "Failed to SetEofFile Position <%d>.  Error <%d>.",
                      static_cast<int>(end), static_cast<int>(WinErrorFromErrno(errno)));
    return status;
}

// ---------------------------------------------------------------------------
// Adding and replacing

long CZAVWaveObject2::AddChunkToFile(const char* path, const char* name, const char* data,
                                     long size)
{
    static const char* const kRoutine = "CZAVWaveObject2::AddChunkToFile";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
        long status;
        if (size < 0 || (size > 0 && !data)) {
            status = Fail(-485, kRoutine, __LINE__, "Failed to write chunk <%s, %d>.  Error <%d>.",
                          name ? name : "", static_cast<int>(mmioStringToFOURCC(name, 0)),
                          MMIOERR_CANNOTWRITE);
        } else {
            CString normal = GetChunkName(mmioStringToFOURCC(name, 0));
            RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
            status = Open(path, MMIO_READWRITE | MMIO_ALLOCBUF);
            if (status == 0)
                status = AddChunk(normal, data, size);
            long closed = Close();
            if (status == 0)
                status = closed;
        }
        return trace.Return(status);
    });
}

long CZAVWaveObject2::AddChunk(const char* name, const char* data, long size)
{
    long status = CheckConsistent("CZAVWaveObject2::AddChunk");
    if (status == 0)
        status = MergeLeftovers("CZAVWaveObject2::AddChunk");
    if (status != 0)
        return status;
    const int i = FindChunkPosition(name);
    const int n = m_nCount;
    const int subChunks = n - 1;
    if (i < 0) {
        if (subChunks + 1 > kMaxEntries - 1) {
            // Full: the oldest kept older versions give way to the new chunk.
            std::vector<int> drop = OldestGeneratedChunks(1);
            if (drop.empty())
                return Fail(-491, "CZAVWaveObject2::AddChunk", __LINE__,
                            "Error adding Chunk to the Internal List (%d)", kMaxEntries);
            return Rebuild(-1, mmioStringToFOURCC(name, 0),
                           [&](RiffFile& out) -> long {
                               return out.Write(data, size) == size ? 0 : -485;
                           },
                           drop);
        }
        return AppendChunkToEOF(name, data, size);
    }
    long result;
    if (static_cast<long>(m_chunks[i].cksize) == size)
        result = UpdateChunkInPlace(i, data, size);
    else if (i == n - 1)
        result = UpdateChunkAtEOF(i, data, size);
    else
        result = ReplaceByAppending(i, name, data, size);
    return result;
}

// The new chunk is written behind the last chunk first, where the RIFF size
// does not yet reach (so a reader still finds the file as it was), synced,
// and only then taken in by the RIFF size: one 4-byte write.
long CZAVWaveObject2::AppendChunkToEOF(const char* name, const char* data, long size)
{
    static const char* const kRoutine = "CZAVWaveObject2::AppendChunkToEOF";
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    const FOURCC code = mmioStringToFOURCC(name, 0);
    if (!m_file.IsOpen()) {
        status = Fail(-459, kRoutine, __LINE__, "Wave file not opened");
    } else {
        const int64_t at = m_logicalEnd;
        status = WriteChunkAtEnd(at, code, data, size, -461, "create", name, kRoutine);
        if (status == 0)
            status = EndFileAt(at + 8 + size + (size & 1), code, kRoutine);
        if (status == 0)
            status = LoadChunkInformation();
    }
    return trace.Return(status);
}

// Replaces the file's last chunk so that at every moment the file reads as
// the old or the new version, without touching the chunks before it (no
// copy of the audio).  The space of an earlier version is kept as a "JUNK"
// chunk directly before the last chunk and used again.  A new version that
// fits into it is written there, behind it a JUNK header that covers the
// rest and the old version, and switched on by one 8-byte write of its
// header: the file then holds as many sub-chunks as before, and the old
// version is cut off.  One that does not fit is appended behind the last
// chunk and taken in by the RIFF size; one 4-byte write then lets the free
// space swallow the old version.  Only between these two writes does the
// file hold one sub-chunk more (both versions, the old one found first), and
// the next edit or recovery takes such a left-over back; a file that has no
// room for it is written anew beside itself instead.
long CZAVWaveObject2::UpdateChunkAtEOF(int index, const char* data, long size)
{
    static const char* const kRoutine = "CZAVWaveObject2::UpdateChunkAtEOF";
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    if (!m_file.IsOpen() || index <= 0 || index >= m_nCount) {
        status = Fail(-459, kRoutine, __LINE__, "Wave file not opened");
    } else {
        const MMCKINFO cur = m_chunks[index];
        const FOURCC code = cur.ckid;
        const bool junkBefore = index >= 2 && m_chunks[index - 1].ckid == kJunkCode;
        int64_t freeStart = junkBefore ? static_cast<int64_t>(m_chunks[index - 1].dwDataOffset) - 8
                                       : -1;
        int64_t live = static_cast<int64_t>(cur.dwDataOffset) - 8;
        const int64_t need = 8 + size + (size & 1);
        const bool fits = freeStart >= 0 && need + 8 <= live - freeStart;
        if (!fits && m_nCount >= kMaxEntries) {
            // No room for a sub-chunk more, not even for a moment: the file
            // is written anew beside itself.
            status = Rebuild(index, 0,
                             [&](RiffFile& out) -> long {
                                 return out.Write(data, size) == size ? 0 : -485;
                             },
                             {});
            return trace.Return(status);
        }
        if (!fits) {
            const int64_t at = PaddedEnd(cur);
            const int64_t newEnd = at + need;
            status = WriteChunkAtEnd(at, code, data, size, -485, "write", GetChunkName(code).GetString(), kRoutine);
            // Both versions inside the RIFF chunk; the first (old) one is found.
            if (status == 0)
                status = PutDword(4, static_cast<DWORD>(newEnd - 8), code, kRoutine);
            if (status == 0)
                status = SyncOrFail(code, kRoutine);
            // The switch: the old version becomes free space, joined to the
            // free space before it when there is one.
            if (status == 0 && freeStart >= 0)
                status = PutDword(freeStart + 4, static_cast<DWORD>(at - freeStart - 8), code, kRoutine);
            else if (status == 0)
                status = PutDword(live, kJunkCode, code, kRoutine);
            if (status == 0)
                status = SyncOrFail(code, kRoutine);
            if (status == 0 && m_file.Length() > newEnd)
                m_file.Truncate(newEnd);
        } else {
            // Into the free space: the version and a JUNK header for the rest
            // and the old version are written where nothing is read, then
            // switched on by the one write of the version's header.
            const int64_t rest = freeStart + need;
            status = WriteDataAt(freeStart + 8, code, data, size, kRoutine);
            if (status == 0)
                status = PutDword(rest, kJunkCode, code, kRoutine);
            if (status == 0)
                status = PutDword(rest + 4, static_cast<DWORD>(PaddedEnd(cur) - rest - 8), code, kRoutine);
            if (status == 0)
                status = SyncOrFail(code, kRoutine);
            if (status == 0) {
                unsigned char header[8];
                const DWORD s32 = static_cast<DWORD>(size);
                for (int k = 0; k < 4; ++k) {
                    header[k] = static_cast<unsigned char>(code >> (8 * k));
                    header[4 + k] = static_cast<unsigned char>(s32 >> (8 * k));
                }
                status = WriteOrFail(freeStart, header, 8, code, kRoutine);
            }
            if (status == 0)
                status = SyncOrFail(code, kRoutine);
            // The rest and the old version go.
            if (status == 0)
                status = EndFileAt(rest, code, kRoutine);
        }
        if (status == 0)
            status = LoadChunkInformation();
    }
    return trace.Return(status);
}

// A chunk of unchanged size.  Overwriting the only copy would leave it torn
// by a full disk or a crash, so the last chunk is replaced through the free
// space behind it and any other through a new version at the end.
long CZAVWaveObject2::UpdateChunkInPlace(int index, const char* data, long size)
{
    static const char* const kRoutine = "CZAVWaveObject2::UpdateChunkInPlace";
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    const MMCKINFO ck = m_chunks[index];
    if (static_cast<long>(ck.cksize) != size) {
        status = Fail(-486, kRoutine, __LINE__,
                      "Error Updating Chunk <%s, %d>.  Existing size is <%d>.  Modified size is "
                      "<%d>.",
                      GetChunkName(ck.ckid).GetString(), static_cast<int>(ck.ckid),
                      static_cast<int>(ck.cksize), static_cast<int>(size));
    } else if (index == m_nCount - 1) {
        status = UpdateChunkAtEOF(index, data, size);
    } else {
        status = ReplaceByAppending(index, GetChunkName(ck.ckid), data, size);
    }
    return trace.Return(status);
}

// Keeps the old chunk under a generated name.  The new version is appended
// first and made durable, so the file always holds a complete chunk of the
// name; the old one is renamed only then (one 4-byte write), and when that
// fails the appended chunk is taken off again.  When no generated name is
// free, or the file has no room for another sub-chunk, the chunk is written
// anew in its place instead (the file is rebuilt beside itself), so older
// versions never lock a file out of later edits.
long CZAVWaveObject2::ReplaceByAppending(int index, const char* name, const char* data, long size)
{
    const int subChunks = m_nCount - 1;
    bool nameFree = false;
    {
        CString candidate;
        for (int k = 0; k < 100 && !nameFree; ++k) {
            CString text;
            text.Format("EX%d", k);
            if (FindChunkPosition(text.GetString()) < 0)
                nameFree = true;
        }
    }
    if (!nameFree || subChunks + 1 > kMaxEntries - 1) {
        return Rebuild(index, 0,
                       [&](RiffFile& out) -> long {
                           return out.Write(data, size) == size ? 0 : -485;
                       },
                       {});
    }
    const MMCKINFO old = m_chunks[index];
    const int64_t oldLength = m_file.Length();
    const DWORD oldRiffSize = m_chunks[0].cksize;
    long status = AppendChunkToEOF(name, data, size);
    if (status != 0)
        return status;
    if (m_file.Sync() != 0)
        return Fail(-485, "CZAVWaveObject2::ReplaceByAppending", __LINE__,
                    "Failed to write chunk <%s, %d>.  Error <%d>.", name,
                    static_cast<int>(old.ckid), MMIOERR_CANNOTWRITE);
    status = LoadChunkInformation();
    int oldIndex = -1;
    for (int i = 1; i < m_nCount; ++i)
        if (m_chunks[i].dwDataOffset == old.dwDataOffset)
            oldIndex = i;
    if (status == 0 && oldIndex > 0) {
        // Chunks of the name left between the old one and the new one by an
        // earlier attempt that was cut short are older versions too; they
        // are renamed first, the old chunk last, so the new chunk is the
        // only one of the name afterwards.
        for (int i = m_nCount - 2; status == 0 && i > oldIndex; --i) {
            if (m_chunks[i].ckid != old.ckid)
                continue;
            status = RenameChunkToUniqueName(i, "EX", nullptr);
            for (int k = 1; k < m_nCount; ++k)
                if (m_chunks[k].dwDataOffset == old.dwDataOffset)
                    oldIndex = k;
        }
        if (status == 0)
            status = RenameChunkToUniqueName(oldIndex, "EX", nullptr);
    } else if (status == 0)
        status = Fail(-450, "CZAVWaveObject2::ReplaceByAppending", __LINE__,
                      "Failed to find chunk <%s>", name);
    if (status != 0) {
        // Roll back: the old chunk keeps its name, the appended one goes.
        CString keep = m_strLastError;
        m_file.Truncate(oldLength);
        m_file.WriteDwordAt(4, oldRiffSize);
        m_file.WriteDwordAt(static_cast<int64_t>(old.dwDataOffset) - 8, old.ckid);
        m_strLastError = keep;
    }
    return status;
}

long CZAVWaveObject2::RenameChunkToUniqueName(int index, const char* root, CString* chosen)
{
    static const char* const kRoutine = "CZAVWaveObject2::RenameChunkToUniqueName";
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    const int rootLength = static_cast<int>(std::strlen(root));
    int candidates = 0;
    if (rootLength <= 4) {
        candidates = 1;
        for (int k = rootLength; k < 4; ++k)
            candidates *= 10;
    }
    CString found;
    for (int k = 0; k < candidates && found.IsEmpty(); ++k) {
        CString text;
        if (candidates == 1)
            text = root;
        else
            text.Format("%s%d", root, k);
        CString normal = GetChunkName(mmioStringToFOURCC(text, 0));
        if (FindChunkPosition(normal.GetString()) < 0)
            found = normal;
    }
    if (found.IsEmpty()) {
        status = Fail(-487, kRoutine, __LINE__,
                      "Failed to generate a Unique Chunk name.  Chunk root <%s>", root);
    } else if (index <= 0 || index >= m_nCount) {
        status = Fail(-450, kRoutine, __LINE__, "Failed to find chunk <%s>", root);
    } else {
        MMCKINFO ck = m_chunks[index];
        status = RenameChunk(&ck, found);
        if (status == 0 && chosen)
            *chosen = found;
    }
    return trace.Return(status);
}

long CZAVWaveObject2::RenameChunk(MMCKINFO* chunk, const char* newName)
{
    static const char* const kRoutine = "CZAVWaveObject2::RenameChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
        long status = 0;
        const FOURCC newCode = mmioStringToFOURCC(newName, 0);
        CString oldName = chunk ? GetChunkName(chunk->ckid) : CString();
        CString newText = GetChunkName(newCode);
        if (!m_file.IsOpen() || !chunk) {
            status = Fail(-459, kRoutine, __LINE__, "Wave file not opened");
        } else {
            MsgOut("Rename <%s> to <%s>", oldName.GetString(), newText.GetString());
            const int64_t header = static_cast<int64_t>(chunk->dwDataOffset) - 8;
            unsigned char code[4];
            if (m_file.Seek(header, SEEK_SET) != header) {
                status = Fail(-489, kRoutine, __LINE__,
                              "Failed to seek to update Chunk structure for chunk <%s, %d>.  "
                              "Current position <%d> Needed position <%d>",
                              oldName.GetString(), static_cast<int>(chunk->ckid),
                              static_cast<int>(m_file.Tell()), static_cast<int>(header));
            } else if (long got = m_file.Read(code, 4); got != 4) {
                status = Fail(-58, kRoutine, __LINE__,
                              "Failed to read Chunk <%s, %d> header.  Read <%d>.  Size of "
                              "structure <%d>",
                              oldName.GetString(), static_cast<int>(chunk->ckid),
                              static_cast<int>(got), static_cast<int>(sizeof(MMCKINFO)));
            } else if (m_file.Seek(header, SEEK_SET) != header) {
                status = Fail(-489, kRoutine, __LINE__,
                              "Failed to seek to update Chunk structure for chunk <%s, %d>.  "
                              "Current position <%d> Needed position <%d>",
                              oldName.GetString(), static_cast<int>(chunk->ckid),
                              static_cast<int>(m_file.Tell()), static_cast<int>(header));
            } else {
                unsigned char le[4] = {static_cast<unsigned char>(newCode),
                                       static_cast<unsigned char>(newCode >> 8),
                                       static_cast<unsigned char>(newCode >> 16),
                                       static_cast<unsigned char>(newCode >> 24)};
                m_bWritten = true;
                long wrote = m_file.Write(le, 4);
                if (wrote != 4) {
                    status = Fail(-110, kRoutine, __LINE__,
                                  "Failed to write updated Chunk structure for chunk <%s, %d>.  "
                                  "Wrote <%d>.  Size of structure <%d>",
                                  oldName.GetString(), static_cast<int>(chunk->ckid),
                                  static_cast<int>(wrote), static_cast<int>(sizeof(MMCKINFO)));
                }
            }
            if (status == 0) {
                // Check the chunk at that place now carries the new code.
                status = LoadChunkInformation();
                int at = -1;
                for (int i = 1; i < m_nCount; ++i)
                    if (m_chunks[i].dwDataOffset == chunk->dwDataOffset)
                        at = i;
                if (status == 0 && at > 0 && m_chunks[at].ckid == chunk->ckid)
                    status = Fail(-488, kRoutine, __LINE__,
                                  "Failed to rename Chunk <%s> to <%s>.  <%s> still exists in the "
                                  "file.",
                                  oldName.GetString(), newText.GetString(), oldName.GetString());
                else if (status == 0 && (at < 0 || m_chunks[at].ckid != newCode))
                    status = Fail(-488, kRoutine, __LINE__,
                                  "Failed to rename Chunk <%s> to <%s>.  <%s> does not exists in "
                                  "the file.",
                                  oldName.GetString(), newText.GetString(), newText.GetString());
                if (status == 0) {
                    chunk->ckid = newCode;
                    MsgOut("Chunk <%s> renamed to <%s>", oldName.GetString(), newText.GetString());
                }
            }
        }
        return trace.Return(status);
    });
}

std::vector<int> CZAVWaveObject2::OldestGeneratedChunks(int needed) const
{
    std::vector<int> drop;
    for (int i = 1; i < m_nCount && static_cast<int>(drop.size()) < needed; ++i)
        if (IsGeneratedName(m_chunks[i].ckid))
            drop.push_back(i);
    if (static_cast<int>(drop.size()) < needed)
        drop.clear();
    return drop;
}

// ---------------------------------------------------------------------------
// Simple queries

long CZAVWaveObject2::DoesChunkExist(const char* path, const char* name)
{
    return ZAV_WAVE_GUARD("CZAVWaveObject2::DoesChunkExist",
                          [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        RiffFileLock lock(path, false);
        m_bLockTimedOut = lock.TimedOut();
        long status = Open(path, MMIO_READ);
        if (status == 0 && !m_file.IsOpen())
            status = Fail(-459, "CZAVWaveObject2::DoesChunkExist", __LINE__,
                          "Wave file not opened");
        else if (status == 0 && FindChunkPosition(name) < 0)
            status = -458;
        long closed = Close();
        return status != 0 ? status : closed;
    });
}

long CZAVWaveObject2::FindChunk(const char* name, CZAVWaveChunk*)
{
    if (!m_file.IsOpen())
        return Fail(-459, "CZAVWaveObject2::FindChunk", __LINE__, "Wave file not opened");
    (void)name;
    return 0;
}

long CZAVWaveObject2::FindChunk(const char* path, const char* name, CZAVWaveChunk* chunk)
{
    return ZAV_WAVE_GUARD("CZAVWaveObject2::FindChunk",
                          [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        RiffFileLock lock(path, false);
        m_bLockTimedOut = lock.TimedOut();
        long status = Open(path, MMIO_READ);
        if (status == 0)
            status = FindChunk(name, chunk);
        long closed = Close();
        return status != 0 ? status : closed;
    });
}

// The in-place chunk editor of wave files (see wave_editor.h).  Every chunk
// size is checked against the RIFF chunk and the file's real length when the
// chunk list is loaded, so later reads and writes stay inside the file.
// Changes that would move the chunks after the one edited (inserting into or
// removing from a chunk that is not the last) write the file anew beside
// itself and rename it over the file, so no following chunk is overwritten,
// cut or hidden.
#include "audio/wave_editor.h"

#include "audio/wave_guard.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/riff_chunks.h"
#include "platform/riff_lock.h"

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

namespace {

constexpr long kBlock = 32768;
constexpr long kExportBlock = 32764;
const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);
const FOURCC kRiffCode = mmioStringToFOURCC("RIFF", 0);
// Free space left by an earlier version of the last chunk.
const FOURCC kJunkCode = mmioStringToFOURCC("JUNK", 0);

int64_t ChunkEnd(const MMCKINFO& ck) { return static_cast<int64_t>(ck.dwDataOffset) + ck.cksize; }

int64_t PaddedEnd(const MMCKINFO& ck) { return ChunkEnd(ck) + (ck.cksize & 1); }

int64_t PathLength(const char* path)
{
    struct stat st {};
    if (!path || StatNative(path, &st) != 0)
        return 0;
    return st.st_size;
}

bool IsGeneratedName(FOURCC code)
{
    char t[5];
    FourccToText(code, t);
    if (t[0] != 'E' || t[1] != 'X' || t[2] < '0' || t[2] > '9')
        return false;
    return t[3] == ' ' || (t[3] >= '0' && t[3] <= '9');
}

} // namespace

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
        MsgOut("%s+", kRoutine);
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
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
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
    MsgOut("%s+", kRoutine);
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
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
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
    MsgOut("%s+", kRoutine);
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
            MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
            return status;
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
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
}

// A chunk of unchanged size.  Overwriting the only copy would leave it torn
// by a full disk or a crash, so the last chunk is replaced through the free
// space behind it and any other through a new version at the end.
long CZAVWaveObject2::UpdateChunkInPlace(int index, const char* data, long size)
{
    static const char* const kRoutine = "CZAVWaveObject2::UpdateChunkInPlace";
    MsgOut("%s+", kRoutine);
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
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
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
        unsigned char le[4] = {static_cast<unsigned char>(oldRiffSize),
                               static_cast<unsigned char>(oldRiffSize >> 8),
                               static_cast<unsigned char>(oldRiffSize >> 16),
                               static_cast<unsigned char>(oldRiffSize >> 24)};
        m_file.Seek(4, SEEK_SET);
        m_file.Write(le, 4);
        unsigned char code[4] = {static_cast<unsigned char>(old.ckid),
                                 static_cast<unsigned char>(old.ckid >> 8),
                                 static_cast<unsigned char>(old.ckid >> 16),
                                 static_cast<unsigned char>(old.ckid >> 24)};
        m_file.Seek(old.dwDataOffset - 8, SEEK_SET);
        m_file.Write(code, 4);
        m_strLastError = keep;
    }
    return status;
}

long CZAVWaveObject2::RenameChunkToUniqueName(int index, const char* root, CString* chosen)
{
    static const char* const kRoutine = "CZAVWaveObject2::RenameChunkToUniqueName";
    MsgOut("%s+", kRoutine);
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
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
}

long CZAVWaveObject2::RenameChunk(MMCKINFO* chunk, const char* newName)
{
    static const char* const kRoutine = "CZAVWaveObject2::RenameChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        MsgOut("%s+", kRoutine);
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
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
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

// The chunks whose older versions an interrupted edit may leave behind: not
// the audio and its format, whose repeats are the recording's own.
static bool IsEditedChunk(FOURCC code)
{
    static const FOURCC kKept[] = {mmioStringToFOURCC("data", 0), mmioStringToFOURCC("fmt ", 0),
                                   mmioStringToFOURCC("fact", 0), mmioStringToFOURCC("LIST", 0),
                                   kJunkCode};
    for (FOURCC k : kKept)
        if (code == k)
            return false;
    return true;
}

long CZAVWaveObject2::MergeLeftovers(const char* routine)
{
    bool changed = false;
    long status = 0;
    // The version appended last is the newest whole one: an edit makes its
    // new version durable before the RIFF size takes it in.
    for (int i = 1; status == 0 && i < m_nCount; ++i) {
        if (!IsEditedChunk(m_chunks[i].ckid))
            continue;
        bool later = false;
        for (int j = i + 1; j < m_nCount && !later; ++j)
            later = m_chunks[j].ckid == m_chunks[i].ckid;
        if (!later)
            continue;
        status = PutDword(static_cast<int64_t>(m_chunks[i].dwDataOffset) - 8, kJunkCode, m_chunks[i].ckid,
                          routine);
        m_chunks[i].ckid = kJunkCode;
        changed = true;
    }
    if (status == 0 && changed)
        status = SyncOrFail(kJunkCode, routine);
    for (int i = 1; status == 0 && i + 1 < m_nCount; ++i) {
        if (m_chunks[i].ckid != kJunkCode || m_chunks[i + 1].ckid != kJunkCode)
            continue;
        int last = i + 1;
        while (last + 1 < m_nCount && m_chunks[last + 1].ckid == kJunkCode)
            ++last;
        const int64_t size = PaddedEnd(m_chunks[last]) - m_chunks[i].dwDataOffset;
        if (size & 1)
            continue;
        status = PutDword(static_cast<int64_t>(m_chunks[i].dwDataOffset) - 4, static_cast<DWORD>(size),
                          kJunkCode, routine);
        changed = true;
        i = last;
    }
    if (status == 0 && changed)
        status = SyncOrFail(kJunkCode, routine);
    // Free space at the end (a replacement cut short after its switch) is
    // cut off, so that the chunk edited last is the last one again.
    int last = m_nCount - 1;
    while (last > 1 && m_chunks[last].ckid == kJunkCode)
        --last;
    if (status == 0 && last < m_nCount - 1) {
        status = EndFileAt(PaddedEnd(m_chunks[last]), kJunkCode, routine);
        if (status == 0)
            status = SyncOrFail(kJunkCode, routine);
        changed = true;
    }
    if (status == 0 && changed)
        status = LoadChunkInformation();
    return status;
}

long CZAVWaveObject2::CompactChunks(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::CompactChunks";
    MsgOut("%s+", kRoutine);
    long status = 0;
    int err = m_file.Open(path, MMIO_READWRITE);
    if (err != 0) {
        SetLastErrorFromErrno(err);
        status = Fail(-443, kRoutine, __LINE__, "Error Opening file <%s> Flags: <%d>", path,
                      static_cast<int>(MMIO_READWRITE));
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    }
    SetFilename(path);
    std::vector<MMCKINFO> all;
    RiffWalk walk;
    MMRESULT rc = RiffWalkChunks(m_file, RiffWalkOptions{}, &walk, [&](const MMCKINFO& ck) {
        all.push_back(ck);
        return true;
    });
    if (rc != 0)
        status = Fail(-483, kRoutine, __LINE__,
                      "Failed to descend into RIFF chunk <%s, %d>.  Error <%d>.", "WAVE",
                      static_cast<int>(kWave), static_cast<int>(rc));
    std::vector<MMCKINFO> keep;
    for (size_t i = 0; status == 0 && i < all.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < all.size() && !later; ++j)
            later = all[j].ckid == all[i].ckid;
        if (all[i].ckid == kJunkCode || (later && IsEditedChunk(all[i].ckid)))
            continue;
        keep.push_back(all[i]);
    }
    // Still too many: the oldest older versions give way.
    for (size_t i = 0; status == 0 && i < keep.size() && static_cast<int>(keep.size()) > kMaxEntries - 1;) {
        if (IsGeneratedName(keep[i].ckid))
            keep.erase(keep.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (status == 0 && static_cast<int>(keep.size()) > kMaxEntries - 1)
        status = Fail(-491, kRoutine, __LINE__, "Error adding Chunk to the Internal List (%d)", kMaxEntries);
    MsgOut("Chunks kept <%d> of <%d>", static_cast<int>(keep.size()), static_cast<int>(all.size()));
    if (status == 0)
        status = WriteBeside(keep, -1, 0, {});
    m_file.Close();
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
}

long CZAVWaveObject2::CopyBytes(RiffFile& out, int64_t offset, int64_t size, const char* routine)
{
    std::unique_ptr<char[]> block(new char[kBlock]);
    m_file.Seek(offset, SEEK_SET);
    while (size > 0) {
        long want = size > kBlock ? kBlock : static_cast<long>(size);
        if (!m_file.ReadExact(block.get(), want))
            return Fail(-58, routine, __LINE__, "Failed to Read file <%s, %s, %d>.  Error <%d>.",
                        m_strFileName.GetString(), __FILE_NAME__, __LINE__,
                        MMIOERR_CANNOTREAD);
        if (out.Write(block.get(), want) != want)
            return Fail(-110, routine, __LINE__, "Failed to Write file <%s, %d>.  Error <%d>.",
                        m_strFileName.GetString(), __LINE__, MMIOERR_CANNOTWRITE);
        size -= want;
    }
    return 0;
}

long CZAVWaveObject2::Rebuild(int index, FOURCC appendCode, const Producer& produce,
                              const std::vector<int>& drop)
{
    std::vector<MMCKINFO> chunks;
    int at = -1;
    for (int i = 1; i < m_nCount; ++i) {
        bool dropped = m_chunks[i].ckid == kJunkCode && i != index; // free space goes
        for (int d : drop)
            dropped = dropped || d == i;
        if (dropped)
            continue;
        if (i == index)
            at = static_cast<int>(chunks.size());
        chunks.push_back(m_chunks[i]);
    }
    return WriteBeside(chunks, at, appendCode, produce);
}

long CZAVWaveObject2::WriteBeside(const std::vector<MMCKINFO>& chunks, int index, FOURCC appendCode,
                                  const Producer& produce)
{
    static const char* const kRoutine = "CZAVWaveObject2::Rebuild";
    std::string folder = BesideFolderOf(m_strFileName.GetString());
    char beside[4096];
    int fd = MakeTemporaryFile(folder.c_str(), ".ZAVWave", beside, sizeof beside);
    if (fd < 0)
        return Fail(-460, kRoutine, __LINE__, "Failed to created Temporary file <%s>",
                    folder.c_str());
    RiffFile out;
    out.Attach(fd);
    long status = 0;
    MMCKINFO riff{};
    riff.fccType = kWave;
    auto writeOne = [&](FOURCC code, const std::function<long()>& body) -> long {
        MMCKINFO ck{};
        ck.ckid = code;
        if (out.CreateChunk(&ck, 0) != 0)
            return Fail(-461, kRoutine, __LINE__, "Failed to create chunk <%s, %d>.  Error <%d>.",
                        GetChunkName(code).GetString(), static_cast<int>(code),
                        MMIOERR_CANNOTWRITE);
        long s = body();
        if (s == 0 && out.Ascend(&ck) != 0)
            s = Fail(-484, kRoutine, __LINE__,
                     "Failed to ascend from created chunk <%s, %d>.  Error <%d>.",
                     GetChunkName(code).GetString(), static_cast<int>(code), MMIOERR_CANNOTWRITE);
        return s;
    };
    if (out.CreateChunk(&riff, MMIO_CREATERIFF) != 0)
        status = Fail(-461, kRoutine, __LINE__, "Failed to create chunk <%s, %d>.  Error <%d>.",
                      "RIFF", static_cast<int>(kRiffCode), MMIOERR_CANNOTWRITE);
    for (size_t i = 0; status == 0 && i < chunks.size(); ++i) {
        const MMCKINFO ck = chunks[i];
        if (static_cast<int>(i) == index)
            status = writeOne(ck.ckid, [&]() { return produce(out); });
        else
            status = writeOne(ck.ckid, [&]() {
                return CopyBytes(out, ck.dwDataOffset, ck.cksize, kRoutine);
            });
    }
    if (status == 0 && index < 0 && appendCode != 0)
        status = writeOne(appendCode, [&]() { return produce(out); });
    if (status == 0 && out.Ascend(&riff) != 0)
        status = Fail(-484, kRoutine, __LINE__,
                      "Failed to ascend from RIFF chunk <%s, %d>.  Error <%d>.", "WAVE",
                      static_cast<int>(kWave), MMIOERR_CANNOTWRITE);
    // In the file's place with its owner, group and mode (through a link:
    // the file it names; a file of several hard links is written where it
    // lies).
    if (status == 0) {
        int err = InstallBesideFile(out.Fd(), beside, m_strFileName.GetString());
        if (err != 0)
            status = Fail(-110, kRoutine, __LINE__, "Failed to Write file <%s>.  Error <%d>.",
                          m_strFileName.GetString(), static_cast<int>(WinErrorFromErrno(err)));
    }
    if (out.Close() != 0 && status == 0)
        status = Fail(-110, kRoutine, __LINE__, "Failed to Write file <%s>.  Error <%d>.", beside,
                      static_cast<int>(WinErrorFromErrno(errno)));
    if (status != 0) {
        UnlinkNative(beside);
        if (status == -485)
            Fail(-485, kRoutine, __LINE__, "Failed to write chunk <%s, %d>.  Error <%d>.",
                 GetChunkName(appendCode).GetString(), static_cast<int>(appendCode),
                 MMIOERR_CANNOTWRITE);
        return status;
    }
    SyncParentFolder(m_strFileName.GetString());
    // The open handle now refers to the old file; nothing more is written
    // through it and no cut applies to the new one.
    m_bCutOnClose = 0;
    m_bWritten = false;
    return 0;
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

// ---------------------------------------------------------------------------
// Exporting part of a chunk

long CZAVWaveObject2::CreateFileFromChunk(const char* path, const char* name, const char* target)
{
    return CreateFileFromChunk(path, name, 0, -1, target);
}

long CZAVWaveObject2::CreateFileFromChunk(const char* path, const char* name, long offset,
                                          long length, const char* target)
{
    static const char* const kRoutine = "CZAVWaveObject2::CreateFileFromChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        long status = 0;
        // Creating the target would empty the wave file itself.
        if (IsSameFile(path, target))
            return Fail(-239, kRoutine, __LINE__,
                        "Can not access file <%s>.  The target is the wave file <%s> itself.",
                        target, path);
        int out = OpenNative(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) {
            SetLastErrorString("Can not access file <%s>.  Error <%d>", target ? target : "",
                               static_cast<int>(WinErrorFromErrno(errno)));
            MsgOut("%s- (%d)", kRoutine, -239);
            return -239L;
        }
        RiffFile targetFile;
        targetFile.Attach(out);
        bool found = false;
        bool keepTarget = false;
        {
            RiffFileLock lock(path, false);
        m_bLockTimedOut = lock.TimedOut();
            status = Open(path, MMIO_READ);
            const FOURCC code = mmioStringToFOURCC(name, 0);
            const int i = status == 0 ? FindChunkPosition(code) : -1;
            if (i > 0) {
                found = true;
                const MMCKINFO ck = m_chunks[i];
                if (static_cast<unsigned long>(offset) > ck.cksize) {
                    status = Fail(-473, kRoutine, __LINE__,
                                  "Invalid Offset.  Offset <%d>, Chunk Length <%d>.",
                                  static_cast<int>(offset), static_cast<int>(ck.cksize));
                } else {
                    keepTarget = true;
                    int64_t rest = static_cast<int64_t>(ck.cksize) - offset;
                    if (length >= 0 && length < rest)
                        rest = length;
                    std::unique_ptr<char[]> block(new char[kExportBlock]);
                    m_file.Seek(static_cast<int64_t>(ck.dwDataOffset) + offset, SEEK_SET);
                    while (rest > 0 && status == 0) {
                        long want = rest > kExportBlock ? kExportBlock : static_cast<long>(rest);
                        long got = m_file.Read(block.get(), want);
                        if (got != want) {
                            status = Fail(-110, kRoutine, __LINE__,
                                          "Failed to Read file <%s, %s, %d>.  Error <%d>.", path,
                                          __FILE_NAME__, __LINE__, MMIOERR_CANNOTREAD);
                            break;
                        }
                        long wrote = targetFile.Write(block.get(), got);
                        if (wrote < 0)
                            status = Fail(-110, kRoutine, __LINE__,
                                          "Failed to Write file <%s>.  Error <%d>.", target,
                                          static_cast<int>(WinErrorFromErrno(errno)));
                        else if (wrote != got)
                            status = Fail(-110, kRoutine, __LINE__,
                                          "Failed to Write file <%s>  read <%d> bytes, wrote "
                                          "<%d>.  Error <%d>.",
                                          target, static_cast<int>(got), static_cast<int>(wrote),
                                          static_cast<int>(WinErrorFromErrno(errno)));
                        rest -= got;
                    }
                }
            }
            long closed = Close();
            if (status == 0)
                status = closed;
        }
        if (targetFile.Sync() != 0 && status == 0 && keepTarget)
            status = Fail(-110, kRoutine, __LINE__, "Failed to Write file <%s>.  Error <%d>.",
                          target, static_cast<int>(WinErrorFromErrno(errno)));
        targetFile.Close();
        if (!found || !keepTarget)
            UnlinkNative(target);
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    });
}

// ---------------------------------------------------------------------------
// Writing into a chunk

long CZAVWaveObject2::WriteIntoChunk(const char* routine, const CString& name, long offset,
                                     const std::function<long(RiffFile&, int64_t*)>& write)
{
    const FOURCC code = mmioStringToFOURCC(name, 0);
    const int i = FindChunkPosition(code);
    if (i < 0)
        return Fail(-458, routine, __LINE__, "Failed to find chunk <%s, %d>.  Error <%d>.",
                    name.GetString(), static_cast<int>(code), MMIOERR_CHUNKNOTFOUND);
    const MMCKINFO old = m_chunks[i];
    if (offset < 0 || static_cast<unsigned long>(offset) > old.cksize)
        return Fail(-473, routine, __LINE__, "Invalid Offset.  Offset <%d>, Chunk Length <%d>.",
                    static_cast<int>(offset), static_cast<int>(old.cksize));
    long status = CheckConsistent(routine);
    if (status != 0)
        return status;
    if (i != m_nCount - 1) {
        // Not the last chunk: the file is written anew so the chunks after
        // it move instead of being overwritten.
        return Rebuild(i, 0,
                       [&](RiffFile& out) -> long {
                           long s = CopyBytes(out, old.dwDataOffset, offset, routine);
                           int64_t written = 0;
                           return s != 0 ? s : write(out, &written);
                       },
                       {});
    }
    MMCKINFO ck = old;
    MMCKINFO riff = m_chunks[0];
    m_bWritten = true;
    m_file.Seek(static_cast<int64_t>(ck.dwDataOffset) + offset, SEEK_SET);
    int64_t written = 0;
    status = write(m_file, &written);
    if (status == 0) {
        ck.dwFlags |= MMIO_DIRTY;
        if (m_file.Ascend(&ck) != 0)
            status = Fail(-484, routine, __LINE__,
                          "Failed to ascend from chunk <%s, %d>.  Error <%d>.", name.GetString(),
                          static_cast<int>(code), MMIOERR_CANNOTWRITE);
    }
    if (status == 0) {
        riff.dwFlags |= MMIO_DIRTY;
        if (m_file.Ascend(&riff) != 0)
            status = Fail(-484, routine, __LINE__,
                          "Failed to ascend from RIFF chunk <%s, %d>.  Error <%d>.", "WAVE",
                          static_cast<int>(kWave), MMIOERR_CANNOTWRITE);
        // A shorter chunk: the old bytes behind it go at once (not on Close),
        // so that the file ends where the RIFF size says.
        if (status == 0 && m_file.Length() > PaddedEnd(ck))
            m_file.Truncate(PaddedEnd(ck));
    }
    return status;
}

long CZAVWaveObject2::InsertIntoChunk(const char* source, const char* path, const char* name,
                                      long offset)
{
    static const char* const kRoutine = "CZAVWaveObject2::InsertIntoChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        // Reading the file while it grows would never end.
        if (IsSameFile(source, path))
            return Fail(-91, kRoutine, __LINE__,
                        "Failed to open file <%s>.  Error <%d>.  The source is the wave file <%s> "
                        "itself.",
                        source, static_cast<int>(ERROR_INVALID_PARAMETER), path);
        RiffFile src;
        int err = src.Open(source, MMIO_READ);
        if (err != 0)
            return Fail(-91, kRoutine, __LINE__, "Failed to open file <%s>.  Error <%d>.",
                        source ? source : "", static_cast<int>(WinErrorFromErrno(err)));
        RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
        long status = Open(path, MMIO_READWRITE);
        CString normal = GetChunkName(mmioStringToFOURCC(name, 0));
        if (status == 0)
            status = WriteIntoChunk(kRoutine, normal, offset,
                                    [&](RiffFile& out, int64_t* written) -> long {
                std::unique_ptr<char[]> block(new char[kBlock]);
                src.Seek(0, SEEK_SET);
                for (;;) {
                    long got = src.Read(block.get(), kBlock);
                    if (got < 0)
                        return Fail(-58, kRoutine, __LINE__, "Failed to read file <%s>.  Error <%d>.",
                                    source, static_cast<int>(WinErrorFromErrno(errno)));
                    if (got == 0)
                        return 0;
                    long wrote = out.Write(block.get(), got);
                    if (wrote != got)
                        return Fail(-110, kRoutine, __LINE__,
                                    "Failed to Write file <%s, %s, %d>.  Bytes Read <%d>, Bytes "
                                    "Written <%d>.  Error <%d>.",
                                    path, __FILE_NAME__, __LINE__, static_cast<int>(got),
                                    static_cast<int>(wrote), MMIOERR_CANNOTWRITE);
                    *written += got;
                }
            });
        long closed = Close();
        return status != 0 ? status : closed;
    });
}

long CZAVWaveObject2::InsertBufferIntoChunk(const char* data, unsigned long size, const char* path,
                                            const char* name, long offset)
{
    static const char* const kRoutine = "CZAVWaveObject2::InsertBufferIntoChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
        long status = Open(path, MMIO_READWRITE);
        CString normal = GetChunkName(mmioStringToFOURCC(name, 0));
        if (status == 0)
            status = WriteIntoChunk(kRoutine, normal, offset,
                                    [&](RiffFile& out, int64_t* written) -> long {
                long want = static_cast<long>(size);
                long wrote = size ? out.Write(data, want) : 0;
                if (wrote != want)
                    return Fail(-110, kRoutine, __LINE__,
                                "Failed to Write file <%s, %s, %d>.  Bytes Read <%d>, Bytes "
                                "Written <%d>.  Error <%d>.",
                                path, __FILE_NAME__, __LINE__, static_cast<int>(want),
                                static_cast<int>(wrote), MMIOERR_CANNOTWRITE);
                *written = wrote;
                return 0;
            });
        long closed = Close();
        return status != 0 ? status : closed;
    });
}

// ---------------------------------------------------------------------------
// Removing a range

long CZAVWaveObject2::RemoveFromChunk(const char* path, const char* name, long offset, long length,
                                      const char* target)
{
    static const char* const kRoutine = "CZAVWaveObject2::RemoveFromChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        if (IsSameFile(path, target))
            return Fail(-239, kRoutine, __LINE__,
                        "Can not access file <%s>.  The target is the wave file <%s> itself.",
                        target, path);
        int outFd = OpenNative(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0)
            return Fail(-110, kRoutine, __LINE__, "Failed to Write file <%s>.  Error <%d>.",
                        target ? target : "", static_cast<int>(WinErrorFromErrno(errno)));
        RiffFile out;
        out.Attach(outFd);
        bool removedBytesSaved = false;
        long status;
        {
            RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
            status = Open(path, MMIO_READWRITE);
            const FOURCC code = mmioStringToFOURCC(name, 0);
            const int i = status == 0 ? FindChunkPosition(code) : -1;
            if (status == 0 && i < 0)
                status = Fail(-458, kRoutine, __LINE__,
                              "Failed to descend into <%s> chunk <%d>.  Error <%d>.",
                              name ? name : "", static_cast<int>(code), MMIOERR_CHUNKNOTFOUND);
            MMCKINFO old{};
            if (status == 0) {
                old = m_chunks[i];
                if (offset < 0 || length < 0 ||
                    static_cast<int64_t>(offset) + length > static_cast<int64_t>(old.cksize))
                    status = Fail(-473, kRoutine, __LINE__,
                                  "Invalid Offset.  Offset <%d>, Chunk Length <%d>.",
                                  static_cast<int>(offset), static_cast<int>(old.cksize));
            }
            if (status == 0)
                status = CheckConsistent(kRoutine);
            if (status == 0) {
                // The removed bytes are saved first; the wave file changes
                // only once they are safely in the target.
                status = CopyBytes(out, static_cast<int64_t>(old.dwDataOffset) + offset, length,
                                   kRoutine);
                if (status == 0 && out.Sync() != 0)
                    status = Fail(-110, kRoutine, __LINE__,
                                  "Failed to Write file <%s, %s, %d>.  Error <%d>.", target,
                                  __FILE_NAME__, __LINE__,
                                  static_cast<int>(WinErrorFromErrno(errno)));
                removedBytesSaved = status == 0;
            }
            if (status == 0 && i != m_nCount - 1) {
                status = Rebuild(i, 0,
                                 [&](RiffFile& o) -> long {
                                     long s = CopyBytes(o, old.dwDataOffset, offset, kRoutine);
                                     if (s == 0)
                                         s = CopyBytes(o,
                                                       static_cast<int64_t>(old.dwDataOffset) +
                                                           offset + length,
                                                       old.cksize - offset - length, kRoutine);
                                     return s;
                                 },
                                 {});
            } else if (status == 0) {
                std::unique_ptr<char[]> block(new char[kBlock]);
                int64_t from = static_cast<int64_t>(old.dwDataOffset) + offset + length;
                int64_t to = static_cast<int64_t>(old.dwDataOffset) + offset;
                int64_t rest = static_cast<int64_t>(old.cksize) - offset - length;
                m_bWritten = true;
                while (rest > 0 && status == 0) {
                    long want = rest > kBlock ? kBlock : static_cast<long>(rest);
                    m_file.Seek(from, SEEK_SET);
                    if (!m_file.ReadExact(block.get(), want)) {
                        status = Fail(-58, kRoutine, __LINE__,
                                      "Failed to Read file <%s, %s, %d>.  Error <%d>.", path,
                                      __FILE_NAME__, __LINE__, MMIOERR_CANNOTREAD);
                        break;
                    }
                    m_file.Seek(to, SEEK_SET);
                    if (m_file.Write(block.get(), want) != want)
                        status = Fail(-110, kRoutine, __LINE__,
                                      "Failed to Write file <%s, %d>.  Error <%d>.", path, __LINE__,
                                      MMIOERR_CANNOTWRITE);
                    from += want;
                    to += want;
                    rest -= want;
                }
                if (status == 0) {
                    MMCKINFO ck = old;
                    MMCKINFO riff = m_chunks[0];
                    m_file.Seek(to, SEEK_SET);
                    ck.dwFlags |= MMIO_DIRTY;
                    if (m_file.Ascend(&ck) != 0)
                        status = Fail(-484, kRoutine, __LINE__,
                                      "Failed to ascend from chunk <%s, %d>.  Error <%d>.",
                                      GetChunkName(code).GetString(), static_cast<int>(code),
                                      MMIOERR_CANNOTWRITE);
                    if (status == 0) {
                        riff.dwFlags |= MMIO_DIRTY;
                        if (m_file.Ascend(&riff) != 0)
                            status = Fail(-484, kRoutine, __LINE__,
                                          "Failed to ascend from RIFF chunk <%s, %d>.  Error <%d>.",
                                          "WAVE", static_cast<int>(kWave), MMIOERR_CANNOTWRITE);
                        else if (m_file.Length() > PaddedEnd(ck))
                            m_file.Truncate(PaddedEnd(ck));
                    }
                }
            }
            long closed = Close();
            if (status == 0)
                status = closed;
        }
        out.Close();
        // A failed removal keeps the removed bytes once they were saved.
        if (status != 0 && !removedBytesSaved)
            UnlinkNative(target);
        return status;
    });
}

// ---------------------------------------------------------------------------
// Verifying and recovering

long CZAVWaveObject2::VerifyFile(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::VerifyFile";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        MsgOut("%s+", kRoutine);
        RiffFileLock lock(path, false);
        m_bLockTimedOut = lock.TimedOut();
        const int64_t length = PathLength(path);
        long status = Open(path, MMIO_READ);
        if (status == -472 && m_bBeyondFileEnd)
            status = 0; // a chunk runs past the real end: the size check below says so
        if (status == 0 && m_file.IsOpen()) {
            const MMCKINFO& riff = m_chunks[0];
            if (ChunkEnd(riff) != length || m_bBeyondFileEnd) {
                SetLastErrorString(
                    "Invalid RIFF header (Invalid Size).  FileSize<%d>, RIFFSize<%d, (%d + %d)>",
                    static_cast<int>(length), static_cast<int>(ChunkEnd(riff)),
                    static_cast<int>(riff.dwDataOffset), static_cast<int>(riff.cksize));
                status = -497;
            }
        }
        Close();
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    });
}

long CZAVWaveObject2::RecoverFile(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::RecoverFile";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        MsgOut("%s+", kRoutine);
        RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
        long status = m_bLockTimedOut ? Open(path, MMIO_READWRITE) : VerifyFile(path);
        Close();
        // More sub-chunks than the list holds (what edits cut short used to
        // leave): the file is compacted first, then checked again.
        if (status == -491 && !m_bLockTimedOut) {
            status = CompactChunks(path);
            if (status == 0)
                status = VerifyFile(path);
            Close();
        }
        if (status == -497)
            status = RecoverInvalidRIFFSize(path);
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    });
}

// Makes the sizes agree with the file.  The walk goes to the file's real end
// and takes a header only where it is plausible (a known or registered code),
// so stale bytes never become a chunk.  Then:
// - a chunk cut by the end of the file keeps the bytes that are there;
// - bytes behind the last chunk that start no chunk belong to it when it is
//   the audio (a recording whose sizes were never written), and are cut
//   otherwise (what an interrupted edit leaves behind the RIFF end);
// - a chunk behind the RIFF end that repeats a code already seen, or is free
//   space, is the left-over of an interrupted replacement: cut from there.
// A file in which no audio chunk can be found is left as it is.
long CZAVWaveObject2::RecoverInvalidRIFFSize(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::RecoverInvalidRIFFSize";
    MsgOut("%s+", kRoutine);
    long status = 0;
    RiffFile file;
    int err = file.Open(path, MMIO_READWRITE);
    if (err != 0) {
        SetLastErrorString("Error Opening file <%s> Flags: <%d> Error <%d>", path,
                           static_cast<int>(MMIO_READWRITE),
                           static_cast<int>(WinErrorFromErrno(err)));
        MsgOut("%s- (%d)", kRoutine, -443);
        return -443;
    }
    const FOURCC kData = mmioStringToFOURCC("data", 0);
    std::vector<MMCKINFO> taken;
    RiffWalkOptions options;
    options.toFileEnd = true;
    options.plausibleOnly = true;
    RiffWalk walk;
    bool stale = false;
    auto leftOver = [&](const MMCKINFO& ck) {
        const int64_t header = static_cast<int64_t>(ck.dwDataOffset) - 8;
        if (header < walk.RiffEnd())
            return false;
        bool seen = ck.ckid == kJunkCode;
        for (const MMCKINFO& t : taken)
            seen = seen || t.ckid == ck.ckid;
        return seen;
    };
    MMRESULT rc = RiffWalkChunks(file, options, &walk, [&](const MMCKINFO& ck) {
        if (leftOver(ck)) {
            stale = true;
            return false;
        }
        taken.push_back(ck);
        return true;
    });
    const int64_t length = walk.fileLength;
    MsgOut("FileSize is <%d>.  RIFF header size <%d, (%d + %d)>", static_cast<int>(length),
           static_cast<int>(ChunkEnd(walk.riff)), static_cast<int>(walk.riff.dwDataOffset),
           static_cast<int>(walk.riff.cksize));
    if (rc != 0) {
        status = Fail(-483, kRoutine, __LINE__,
                      "Failed to descend into RIFF chunk <%s, %d>.  Error <%d>.", "WAVE",
                      static_cast<int>(kWave), MMIOERR_CHUNKNOTFOUND);
        file.Close();
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    }
    // A chunk behind the RIFF end that the file's end cuts is an append that
    // was interrupted; only audio recorded without its sizes is kept.
    const bool cutAppend = walk.end == RiffWalkEnd::BeyondFile &&
                           static_cast<int64_t>(walk.bad.dwDataOffset) - 8 >= walk.RiffEnd() &&
                           walk.bad.ckid != kData;
    if (walk.end == RiffWalkEnd::BeyondFile && (leftOver(walk.bad) || cutAppend)) {
        stale = true;
    } else if (walk.end == RiffWalkEnd::BeyondFile) {
        // Cut by the end of the file: the bytes present are kept.
        MMCKINFO cut = walk.bad;
        cut.cksize = static_cast<DWORD>(length - cut.dwDataOffset);
        taken.push_back(cut);
    }
    bool haveAudio = false;
    for (const MMCKINFO& t : taken)
        haveAudio = haveAudio || t.ckid == kData;
    MMCKINFO last = taken.empty() ? walk.riff : taken.back();
    MsgOut("Last valid chunk is: <%d (%s), %d, %d>", static_cast<int>(last.ckid),
           GetChunkName(last.ckid).GetString(), static_cast<int>(last.dwDataOffset),
           static_cast<int>(last.cksize));
    if (taken.empty() || !haveAudio) {
        const MMCKINFO& at = walk.end == RiffWalkEnd::Implausible ? walk.bad : last;
        status = Fail(-483, kRoutine, __LINE__,
                      "Failed to descend into chunk <%s, %d>.  Error <%d>.  No audio chunk "
                      "found; damaged chunk header at <%d>.",
                      GetChunkName(at.ckid).GetString(), static_cast<int>(at.ckid),
                      MMIOERR_CHUNKNOTFOUND, static_cast<int>(at.dwDataOffset) - 8);
        file.Close();
        MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
        return status;
    }
    int64_t end = ChunkEnd(last);
    if (!stale && last.ckid == kData && end < length) {
        // The audio goes on to the end of the file.
        last.cksize = static_cast<DWORD>(length - last.dwDataOffset);
        end = length;
    }
    const int64_t padded = end + (last.cksize & 1);
    status = 0;
    auto put = [&](int64_t at, DWORD value) {
        unsigned char le[4] = {static_cast<unsigned char>(value),
                               static_cast<unsigned char>(value >> 8),
                               static_cast<unsigned char>(value >> 16),
                               static_cast<unsigned char>(value >> 24)};
        file.Seek(at, SEEK_SET);
        return file.Write(le, 4) == 4;
    };
    bool ok = put(static_cast<int64_t>(last.dwDataOffset) - 4, last.cksize);
    if (ok && (last.cksize & 1)) {
        const char pad = 0;
        file.Seek(end, SEEK_SET);
        ok = file.Write(&pad, 1) == 1;
    }
    if (ok)
        MsgOut("chunk <%d (%s)> reset to <%d, %d>", static_cast<int>(last.ckid),
               GetChunkName(last.ckid).GetString(), static_cast<int>(last.dwDataOffset),
               static_cast<int>(last.cksize));
    ok = ok && file.Sync() == 0 && put(4, static_cast<DWORD>(padded - 8));
    if (ok)
        MsgOut("chunk <%d (%s)> reset to <%d, %d>", static_cast<int>(walk.riff.ckid),
               GetChunkName(walk.riff.ckid).GetString(), static_cast<int>(walk.riff.dwDataOffset),
               static_cast<int>(padded - 8));
    if (ok && file.Length() > padded)
        ok = file.Truncate(padded) == 0;
    if (!ok)
        status = Fail(-484, kRoutine, __LINE__, "Failed to ascend from chunk <%s, %d>.  Error <%d>.",
                      GetChunkName(last.ckid).GetString(), static_cast<int>(last.ckid),
                      MMIOERR_CANNOTWRITE);
    if (status == 0 && file.Sync() != 0)
        status = Fail(-482, kRoutine, __LINE__, "Error <%d> closing file <%s>",
                      static_cast<int>(WinErrorFromErrno(errno)), path);
    file.Close();
    MsgOut("%s- (%d)", kRoutine, static_cast<int>(status));
    return status;
}

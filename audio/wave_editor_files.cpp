// The wave editor's chunks to and from other files (see wave_editor.h):
// exporting part of a chunk to a file, writing a file or a buffer into a
// chunk, and removing a range of a chunk into a file.  The wave file changes
// only once what it gives away is safely in the target.
#include "audio/wave_editor.h"

#include "audio/wave_editor_parts.h"
#include "audio/wave_guard.h"
#include "audio/wave_trace.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

using namespace wave_editor_parts;

// ---------------------------------------------------------------------------
// Exporting part of a chunk

long CZAVWaveObject2::CreateFileFromChunk(const char* path, const char* name, const char* target)
{
    // Offset 0 with length -1 stands for the whole chunk: the other overload shortens the copy
    // only when length is zero or more.
    return CreateFileFromChunk(path, name, 0, -1, target);
}

// Copies a range of a chunk to a new file, reading the wave file under its lock in blocks. A
// negative length, or one that runs past the chunk, ends the copy at the chunk's last byte. When
// the name is not in the list the status stays as Open and Close left it and the target is
// removed, so a result of 0 does not by itself prove that the target exists.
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
        // O_TRUNC empties an existing target at once, before the wave file has been opened. Mode
        // 0600 lets only the owner read and write a newly created one.
        int out = OpenNative(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) {
            // The text is set directly and not through Fail, so it carries no routine context; the
            // trace line with the code is written separately. A null target prints as an empty
            // string.
            SetLastErrorString("Can not access file <%s>.  Error <%d>", target ? target : "",
                               static_cast<int>(WinErrorFromErrno(errno)));
            MsgOut("%s- (%d)", kRoutine, -239);
            return -239L;
        }
        RiffFile targetFile;
        targetFile.Attach(out);
        // These two decide the target's fate at the end. It is kept once the chunk was found and
        // the offset accepted, even if the copy then breaks off, so on -110 the target may hold
        // only the first part of the range.
        bool found = false;
        bool keepTarget = false;
        {
            // The inner block bounds the lock: the wave file is opened and closed within it, while
            // the slower sync of the target happens after the lock has been released.
            RiffFileLock lock(path, false);
        m_bLockTimedOut = lock.TimedOut();
            status = Open(path, MMIO_READ);
            const FOURCC code = mmioStringToFOURCC(name, 0);
            const int i = status == 0 ? FindChunkPosition(code) : -1;
            // Entry 0 is the RIFF chunk itself, so only sub-chunks, from 1 on, can be exported.
            if (i > 0) {
                found = true;
                const MMCKINFO ck = m_chunks[i];
                // The cast turns a negative offset into a huge value, so one comparison rejects
                // both ends. An offset equal to the size passes and gives an empty target: for a
                // chunk of 100 bytes, 100 is accepted and 101 answers -473.
                if (static_cast<unsigned long>(offset) > ck.cksize) {
                    status = Fail(-473, kRoutine, __LINE__,
                                  "Invalid Offset.  Offset <%d>, Chunk Length <%d>.",
                                  static_cast<int>(offset), static_cast<int>(ck.cksize));
                } else {
                    keepTarget = true;
                    // The sum is done in 64 bits because a chunk size can exceed a signed 32-bit
                    // value. With a chunk of 1000 bytes and offset 200, rest starts at 800; length
                    // 300 lowers it to 300, while 900 and -1 both leave 800.
                    int64_t rest = static_cast<int64_t>(ck.cksize) - offset;
                    if (length >= 0 && length < rest)
                        rest = length;
                    std::unique_ptr<char[]> block(new char[kExportBlock]);
                    m_file.Seek(static_cast<int64_t>(ck.dwDataOffset) + offset, SEEK_SET);
                    while (rest > 0 && status == 0) {
                        long want = rest > kExportBlock ? kExportBlock : static_cast<long>(rest);
                        long got = m_file.Read(block.get(), want);
                        // The chunk header promised these bytes, so a short read counts as an
                        // error and not as the end of the data.
                        if (got != want) {
                            status = Fail(-110, kRoutine, __LINE__,
                                          "Failed to Read file <%s, %s, %d>.  Error <%d>.", path,
                                          __FILE_NAME__, __LINE__, MMIOERR_CANNOTREAD);
                            break;
                        }
                        long wrote = targetFile.Write(block.get(), got);
                        // A negative result means the write failed outright; a smaller count than
                        // asked means a partial write. Both answer -110, but the second text also
                        // gives the two counts.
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
            // Close runs on failure too, and before the lock goes. Its result is taken only if
            // nothing failed earlier, so the first error is the one reported.
            long closed = Close();
            if (status == 0)
                status = closed;
        }
        // A failed sync matters only for a target that stays and only when no earlier error is
        // already being reported.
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
    // Replaces the chunk's content from offset to its end with what write produces; bytes behind
    // the new data are not kept. A chunk of 1000 bytes, written at offset 400 with 50 bytes, ends
    // up 450 bytes long. The file must already be open with its chunk list loaded, as InsertLocked
    // arranges. The two branches below reach the same content in different ways.
    const FOURCC code = mmioStringToFOURCC(name, 0);
    const int i = FindChunkPosition(code);
    if (i < 0)
        return Fail(-458, routine, __LINE__, "Failed to find chunk <%s, %d>.  Error <%d>.",
                    name.GetString(), static_cast<int>(code), MMIOERR_CHUNKNOTFOUND);
    const MMCKINFO old = m_chunks[i];
    // An offset equal to the chunk size is allowed and appends to the chunk without losing
    // anything.
    if (offset < 0 || static_cast<unsigned long>(offset) > old.cksize)
        return Fail(-473, routine, __LINE__, "Invalid Offset.  Offset <%d>, Chunk Length <%d>.",
                    static_cast<int>(offset), static_cast<int>(old.cksize));
    // This check comes before the first change, so a file whose chunk list was not loaded whole is
    // refused untouched.
    long status = CheckConsistent(routine);
    if (status != 0)
        return status;
    if (i != m_nCount - 1) {
        // Not the last chunk: the file is written anew so the chunks after
        // it move instead of being overwritten.
        return Rebuild(i, 0,
                       [&](RiffFile& out) -> long {
                           // The new chunk is the old one's first offset bytes followed by the new
                           // data. If that copy fails, write is not called and the error goes back
                           // through Rebuild.
                           long s = CopyBytes(out, old.dwDataOffset, offset, routine);
                           int64_t written = 0;
                           return s != 0 ? s : write(out, &written);
                       },
                       {});
    }
    // The last chunk has nothing behind it to protect, so it is overwritten in the file itself.
    // The headers are worked on as copies, leaving the list entries as they were loaded.
    MMCKINFO ck = old;
    MMCKINFO riff = m_chunks[0];
    // Set before the write, so that even a write that breaks off halfway counts as a change to the
    // file.
    m_bWritten = true;
    m_file.Seek(static_cast<int64_t>(ck.dwDataOffset) + offset, SEEK_SET);
    int64_t written = 0;
    status = write(m_file, &written);
    if (status == 0) {
        // With the dirty flag set, ascending corrects the size in the chunk header from the
        // current file position. The position must therefore still be directly behind the last
        // byte written; a seek in between would store a wrong size.
        ck.dwFlags |= MMIO_DIRTY;
        if (m_file.Ascend(&ck) != 0)
            status = Fail(-484, routine, __LINE__,
                          "Failed to ascend from chunk <%s, %d>.  Error <%d>.", name.GetString(),
                          static_cast<int>(code), MMIOERR_CANNOTWRITE);
    }
    // The RIFF chunk comes second because its size reaches to the end of the sub-chunk, pad byte
    // included, and that is where the first ascend leaves the position.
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

// Common frame of both insert methods: lock, open, write, close. The caller supplies only the
// source of the bytes through write, which may be handed either the wave file or the new file that
// Rebuild fills, and so must write at the current position without seeking.
long CZAVWaveObject2::InsertLocked(const char* routine, const char* path, const char* name, long offset,
                                   const std::function<long(RiffFile& out, int64_t* written)>& write)
{
    // Edits pass true here, while the export, which only reads, passes false. The lock lives until
    // the method returns and so outlasts Close.
    RiffFileLock lock(path, true);
    m_bLockTimedOut = lock.TimedOut();
    long status = Open(path, MMIO_READWRITE);
    // Going through the code brings the name to exactly four characters, so "fmt" becomes "fmt "
    // with a blank, as it stands in the file. Flag 0 keeps the case.
    CString normal = GetChunkName(mmioStringToFOURCC(name, 0));
    if (status == 0)
        status = WriteIntoChunk(routine, normal, offset, write);
    // The file is closed whether or not the write worked; an error from the write takes precedence
    // over one from Close.
    long closed = Close();
    return status != 0 ? status : closed;
}

// Puts the whole content of the source file into the chunk from offset on, with the replacing
// effect of WriteIntoChunk. An empty source therefore cuts the chunk off at offset.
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
        // The source is opened before the wave file is locked, so a missing or unreadable source
        // fails without touching the wave file.
        int err = src.Open(source, MMIO_READ);
        if (err != 0)
            return Fail(-91, kRoutine, __LINE__, "Failed to open file <%s>.  Error <%d>.",
                        source ? source : "", static_cast<int>(WinErrorFromErrno(err)));
        return InsertLocked(kRoutine, path, name, offset, [&](RiffFile& out, int64_t* written) -> long {
            std::unique_ptr<char[]> block(new char[kBlock]);
            src.Seek(0, SEEK_SET);
            for (;;) {
                // A short read is normal here, since the source's length is not known beforehand:
                // whatever arrived is written, and only a count of 0 ends the loop.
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
    });
}

// Works like InsertIntoChunk, but with a buffer written in a single call.
long CZAVWaveObject2::InsertBufferIntoChunk(const char* data, unsigned long size, const char* path,
                                            const char* name, long offset)
{
    static const char* const kRoutine = "CZAVWaveObject2::InsertBufferIntoChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        return InsertLocked(kRoutine, path, name, offset, [&](RiffFile& out, int64_t* written) -> long {
            long want = static_cast<long>(size);
            // With size 0 the buffer is not touched, so data may then be null; the chunk simply
            // ends at offset.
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
    });
}

// ---------------------------------------------------------------------------
// Removing a range

long CZAVWaveObject2::RemoveFromChunk(const char* path, const char* name, long offset, long length,
                                      const char* target)
{
    // Moves a range out of a chunk into the target and closes the gap. For a chunk of 1000 bytes
    // with offset 200 and length 300, the target receives bytes 200 to 499 and the chunk keeps 0
    // to 199 and 500 to 999, 700 bytes in all. The order is fixed: check, save the range, then
    // change the wave file.
    static const char* const kRoutine = "CZAVWaveObject2::RemoveFromChunk";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        if (IsSameFile(path, target))
            return Fail(-239, kRoutine, __LINE__,
                        "Can not access file <%s>.  The target is the wave file <%s> itself.",
                        target, path);
        // An existing target is emptied here, before the arguments are checked against the chunk,
        // and is deleted at the end if the range could not be saved.
        int outFd = OpenNative(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0)
            return Fail(-110, kRoutine, __LINE__, "Failed to Write file <%s>.  Error <%d>.",
                        target ? target : "", static_cast<int>(WinErrorFromErrno(errno)));
        RiffFile out;
        out.Attach(outFd);
        // Marks the point after which the target may hold the sole copy of the removed bytes and
        // must no longer be deleted.
        bool removedBytesSaved = false;
        long status;
        {
            RiffFileLock lock(path, true);
        m_bLockTimedOut = lock.TimedOut();
            status = Open(path, MMIO_READWRITE);
            const FOURCC code = mmioStringToFOURCC(name, 0);
            const int i = status == 0 ? FindChunkPosition(code) : -1;
            // Unlike in the export, a chunk that is not found is an error here.
            if (status == 0 && i < 0)
                status = Fail(-458, kRoutine, __LINE__,
                              "Failed to descend into <%s> chunk <%d>.  Error <%d>.",
                              name ? name : "", static_cast<int>(code), MMIOERR_CHUNKNOTFOUND);
            MMCKINFO old{};
            if (status == 0) {
                old = m_chunks[i];
                // Length must be given exactly: -1 does not mean the rest, and a range past the
                // end is refused, not shortened. The 64-bit sum cannot wrap, and a range ending
                // exactly at the chunk's end is valid.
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
                // The sync must succeed before the wave file is altered; otherwise a crash could
                // lose bytes that are already gone from the chunk.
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
                                     // The kept parts are written one after the other: the bytes
                                     // before the range, then those behind it. With the numbers
                                     // above that is 200 and then 500 bytes.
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
                // In the last chunk the tail is moved down within the file. Blocks go from front
                // to back, and since to never lies behind from, a write cannot reach tail bytes
                // that are still unread, even where the two areas overlap.
                std::unique_ptr<char[]> block(new char[kBlock]);
                int64_t from = static_cast<int64_t>(old.dwDataOffset) + offset + length;
                int64_t to = static_cast<int64_t>(old.dwDataOffset) + offset;
                int64_t rest = static_cast<int64_t>(old.cksize) - offset - length;
                // Set before the first move, so that a move that fails partway still counts as a
                // change.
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
                    // Ascend takes the new size from this position: to minus the data offset, 700
                    // in the example. The seek is needed above all when the range reached the
                    // chunk's end, because the loop then never ran and the position was left by
                    // the earlier copy.
                    m_file.Seek(to, SEEK_SET);
                    ck.dwFlags |= MMIO_DIRTY;
                    if (m_file.Ascend(&ck) != 0)
                        status = Fail(-484, kRoutine, __LINE__,
                                      "Failed to ascend from chunk <%s, %d>.  Error <%d>.",
                                      GetChunkName(code).GetString(), static_cast<int>(code),
                                      MMIOERR_CANNOTWRITE);
                    // The RIFF size follows once the chunk's own size is right, and the file is
                    // cut only after both headers have been written, so that a failed header
                    // update does not also lose the bytes at the end.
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
            // Close comes before the lock is released and runs after failures too; the earlier
            // error is kept.
            long closed = Close();
            if (status == 0)
                status = closed;
        }
        // The target is closed before it may be deleted.
        out.Close();
        // A failed removal keeps the removed bytes once they were saved.
        if (status != 0 && !removedBytesSaved)
            UnlinkNative(target);
        return status;
    });
}

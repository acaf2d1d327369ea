// The wave editor's checking and recovery (see wave_editor.h): whether the
// RIFF size agrees with the file, and making the sizes agree again after an
// interrupted recording or edit.  The converter's own check and rebuild of
// a file's chunk headers is beside it, in wave_recover.cpp.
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
#include <vector>

using namespace wave_editor_parts;

// ---------------------------------------------------------------------------
// Verifying and recovering

long CZAVWaveObject2::VerifyFile(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::VerifyFile";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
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
        return trace.Return(status);
    });
}

long CZAVWaveObject2::RecoverFile(const char* path)
{
    static const char* const kRoutine = "CZAVWaveObject2::RecoverFile";
    return ZAV_WAVE_GUARD(kRoutine, [this](const CString& t) { m_strLastError = t; }, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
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
        return trace.Return(status);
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
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    RiffFile file;
    int err = file.Open(path, MMIO_READWRITE);
    if (err != 0) {
        SetLastErrorString("Error Opening file <%s> Flags: <%d> Error <%d>", path,
                           static_cast<int>(MMIO_READWRITE),
                           static_cast<int>(WinErrorFromErrno(err)));
        return trace.Return(-443);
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
        return trace.Return(status);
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
        return trace.Return(status);
    }
    int64_t end = ChunkEnd(last);
    if (!stale && last.ckid == kData && end < length) {
        // The audio goes on to the end of the file.
        last.cksize = static_cast<DWORD>(length - last.dwDataOffset);
        end = length;
    }
    const int64_t padded = end + (last.cksize & 1);
    status = 0;
    bool ok = file.WriteDwordAt(static_cast<int64_t>(last.dwDataOffset) - 4, last.cksize);
    if (ok && (last.cksize & 1)) {
        const char pad = 0;
        file.Seek(end, SEEK_SET);
        ok = file.Write(&pad, 1) == 1;
    }
    if (ok)
        MsgOut("chunk <%d (%s)> reset to <%d, %d>", static_cast<int>(last.ckid),
               GetChunkName(last.ckid).GetString(), static_cast<int>(last.dwDataOffset),
               static_cast<int>(last.cksize));
    ok = ok && file.Sync() == 0 && file.WriteDwordAt(4, static_cast<DWORD>(padded - 8));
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
    return trace.Return(status);
}

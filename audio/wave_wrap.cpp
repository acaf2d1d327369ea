// Raw audio and wave files: wrapping a file of bare audio bytes as a wave
// file of a given format, and checking byte for byte that a wave file's
// audio is exactly such a raw file.  Raw files are opened without sharing
// (an exclusive advisory lock); they are read in blocks of 32768 bytes.
#include "audio/wave_convert.h"

#include "audio/wave_guard.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Moves bare audio bytes into the data chunk of a newly created wave file, or compares them with
// the audio that a wave file already holds. Both jobs follow one path: RawFile opens and locks the
// raw side, FindRiffAndData brings the wave side to its data chunk, and a block loop then runs
// over the size the raw file had at the start. A wrap ends by closing the data chunk and then the
// RIFF chunk around it. Failures are answered as negative codes and described through
// SetLastErrorString.
constexpr long kBlock = 32768;
constexpr DWORD kSharingViolation = 32;

const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);
const FOURCC kData = mmioStringToFOURCC("data", 0);

// A raw file open for reading, held exclusively.
class RawFile {
public:
    RawFile() = default;
    // A copy would hold the same descriptor, and the second destructor would close it again.
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() { Close(); }

    // 0, else the Windows code of the failure.
    DWORD Open(const char* path)
    {
        // Open expects a closed object: m_fd is overwritten without closing what it held.
        m_fd = OpenNative(path, O_RDONLY);
        if (m_fd < 0)
            return WinErrorFromErrno(errno);
        // LOCK_NB makes a held lock fail at once instead of waiting. Whatever the reason flock
        // fails for, the caller gets 32, and the descriptor is closed first so that the object is
        // left closed.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            Close();
            return kSharingViolation;
        }
        return 0;
    }
    // The low 32 bits of the size.
    DWORD Size() const
    {
        struct stat st {};
        // A failing fstat answers 0, which the caller cannot tell from an empty file. The cast
        // keeps the size comparable with a chunk's 32-bit cksize.
        return ::fstat(m_fd, &st) == 0 ? static_cast<DWORD>(st.st_size) : 0;
    }
    // Answers the bytes read, which may be fewer than asked, 0 at the end of the file, or -1 with
    // errno still set for the caller's message. Only a read interrupted by a signal is repeated.
    long Read(void* buffer, long size)
    {
        for (;;) {
            ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(size));
            if (got < 0 && errno == EINTR)
                continue;
            return static_cast<long>(got);
        }
    }
    // Closing also gives up the lock. Setting m_fd to -1 lets the destructor run after an explicit
    // Close without closing a descriptor number that may by then belong to another file.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// True only when both chunks are found. On false, *riffFound tells which search failed, so that
// callers can word their message; *data is left untouched when the RIFF chunk is missing.
bool FindRiffAndData(RiffFile& file, MMCKINFO* riff, MMCKINFO* data, bool* riffFound)
{
    *riff = MMCKINFO{};
    // With MMIO_FINDRIFF the type set here is the one searched for, so a RIFF file of another form
    // type does not match.
    riff->fccType = kWave;
    *riffFound = file.Descend(riff, nullptr, MMIO_FINDRIFF) == 0;
    if (!*riffFound)
        return false;
    *data = MMCKINFO{};
    data->ckid = kData;
    // The callers read or write right after this without a seek, so they depend on the file
    // standing at the first byte of the audio.
    return RiffFindChunk(file, kData, data) == 0;
}

} // namespace

// The lambda captures this, so the macro works only inside member functions. The variadic part
// lets a routine's body contain commas outside parentheses, which would otherwise split it into
// several macro arguments.
#define WR_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)

// Creates the wave file first, then opens it again to fill its data chunk from the raw file.
// Answers 0, the status of CreateFile2, -443 for a lock or open failure, -450 for a missing chunk,
// -58 for a read error or -110 for a write error.
long CZAVWaveConvert::WrapAudioFile(const char* audioPath, const char* wavePath,
                                    _ZAV_FORMATDETAILSSEARCH* search)
{
    return WR_GUARD("CZAVWaveObject::WrapAudioFile", [&]() -> long {
        // A wave file that is there is replaced: under the lock that edits take.
        RiffFileLock lock(wavePath ? wavePath : "", true);
        if (lock.TimedOut()) {
            SetLastErrorString("File <%s> is locked by another edit.  <CZAVWaveObject::WrapAudioFile, %s, %d>",
                               wavePath ? wavePath : "", __FILE_NAME__, __LINE__);
            return -443L;
        }
        long status = CreateFile2(wavePath, search);
        if (status != 0)
            return status;
        RawFile raw;
        if (DWORD err = raw.Open(audioPath); err != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine "
                               "<CZAVWaveObject::WrapAudioFile, %s, %d>",
                               audioPath ? audioPath : "", static_cast<int>(err), __FILE_NAME__, __LINE__);
            return -443;
        }
        // Writing alone would not do: the chunk headers are read to find the audio's place, and
        // their sizes are rewritten at the end.
        RiffFile wave;
        if (wave.Open(wavePath, MMIO_READWRITE) != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine "
                               "<CZAVWaveObject::WrapAudioFile, %s, %d>",
                               wavePath, 0, __FILE_NAME__, __LINE__);
            return -443;
        }
        MMCKINFO riff{};
        MMCKINFO data{};
        bool riffFound = false;
        bool found = FindRiffAndData(wave, &riff, &data, &riffFound);
        if (!found) {
            if (!riffFound)
                SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for source file <%s> in "
                                   "routine <CZAVWaveObject::WrapAudioFile, %s, %d>",
                                   static_cast<int>(MMIOERR_CHUNKNOTFOUND), wavePath, __FILE_NAME__,
                                   __LINE__);
            else
                SetLastErrorString("mmioDescend (data) failed (mmio Error %d) for source file <%s> in "
                                   "routine <CZAVWaveObject::WrapAudioFile, %s, %d>",
                                   static_cast<int>(MMIOERR_CHUNKNOTFOUND), wavePath, __FILE_NAME__,
                                   __LINE__);
            // One code serves both missing chunks; only the text tells them apart.
            status = -450;
        }
        if (found) {
            std::unique_ptr<char[]> block(new char[kBlock]);
            // The size is taken once, so bytes added to the raw file during the copy are left out.
            // A file of 70000 bytes goes over in blocks of 32768, 32768 and 4464.
            DWORD left = raw.Size();
            while (left > 0) {
                long want = left > static_cast<DWORD>(kBlock) ? kBlock : static_cast<long>(left);
                long got = raw.Read(block.get(), want);
                if (got < 0) {
                    SetLastErrorString("Error <%d> reading file <%s> in routine "
                                       "<CZAVWaveObject::WrapAudioFile, %s, %d>",
                                       static_cast<int>(WinErrorFromErrno(errno)), audioPath,
                                       __FILE_NAME__, __LINE__);
                    status = -58;
                    break;
                }
                // At the end of the file left would no longer shrink, and the loop would never
                // finish without this exit.
                if (got == 0)
                    break;
                // Writes got and not want, since a read may deliver less than a full block; the
                // rest of the buffer then holds old bytes.
                long wrote = wave.Write(block.get(), got);
                if (wrote != got) {
                    SetLastErrorString("Failed to write to file <%s>.  Bytes Read <%d>, Bytes Written "
                                       "<%d> in routine <CZAVWaveObject::WrapAudioFile, %s, %d>",
                                       wavePath, static_cast<int>(got), static_cast<int>(wrote < 0 ? 0 : wrote),
                                       __FILE_NAME__, __LINE__);
                    status = -110;
                    break;
                }
                wave.Sync();
                left -= static_cast<DWORD>(got);
            }
            // The sizes cover what was written, also after a failure.
            data.dwFlags |= MMIO_DIRTY;
            // The data chunk has to be closed before the RIFF chunk that contains it, because the
            // outer size also covers the inner chunk and its pad byte.
            riff.dwFlags |= MMIO_DIRTY;
            wave.Ascend(&data);
            wave.Ascend(&riff);
        }
        // A failure to close counts only when nothing failed earlier, so the first error keeps its
        // code and text.
        if (wave.Close() != 0 && status == 0) {
            SetLastErrorString("Failed to write to file <%s>.  Bytes Read <%d>, Bytes Written <%d> in "
                               "routine <CZAVWaveObject::WrapAudioFile, %s, %d>",
                               wavePath, 0, 0, __FILE_NAME__, __LINE__);
            status = -110;
        }
        raw.Close();
        return status;
    });
}

// Compares the sizes before any audio is read, then the bytes block by block, stopping at the
// first block that differs. Answers 0 for a match and -490 for a difference in either size or
// content; -443, -450 and -58 mean that the comparison could not be made. Neither file is changed,
// but the raw file must be free of other locks.
long CZAVWaveConvert::VerifyWrapedAudioFile(const char* audioPath, const char* wavePath)
{
    return WR_GUARD("CZAVWaveObject::VerifyWrapedAudioFile", [&]() -> long {
        RawFile raw;
        if (DWORD err = raw.Open(audioPath); err != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine "
                               "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                               audioPath ? audioPath : "", static_cast<int>(err), __FILE_NAME__, __LINE__);
            return -443;
        }
        RiffFile wave;
        if (int err = wave.Open(wavePath ? wavePath : "", MMIO_READ); err != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine "
                               "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                               wavePath ? wavePath : "", static_cast<int>(WinErrorFromErrno(err)),
                               __FILE_NAME__, __LINE__);
            return -443;
        }
        MMCKINFO riff{};
        MMCKINFO data{};
        bool riffFound = false;
        if (!FindRiffAndData(wave, &riff, &data, &riffFound)) {
            // Both format strings must take the same arguments in the same order, since one
            // argument list serves them.
            SetLastErrorString(riffFound ? "mmioDescend (data) failed (mmio Error %d) for source file <%s> "
                                           "in routine <CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>"
                                         : "mmioDescend (riff) failed (mmio Error %d) for source file <%s> "
                                           "in routine <CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                               static_cast<int>(MMIOERR_CHUNKNOTFOUND), wavePath, __FILE_NAME__, __LINE__);
            return -450;
        }
        DWORD rawSize = raw.Size();
        // cksize leaves out the pad byte, so a raw file of 5 bytes matches a chunk of size 5 even
        // though the chunk fills 6 bytes in the file. Two empty sides are equal too: the loop
        // below does not run and the answer is 0.
        if (rawSize != data.cksize) {
            SetLastErrorString("Size mismatch.  AudioFile <%s> is <%d> bytes.  Wave File <%s> data is <%d>.  "
                               "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                               audioPath, static_cast<int>(rawSize), wavePath, static_cast<int>(data.cksize),
                               __FILE_NAME__, __LINE__);
            return -490;
        }
        std::unique_ptr<char[]> a(new char[kBlock]);
        std::unique_ptr<char[]> b(new char[kBlock]);
        DWORD left = rawSize;
        while (left > 0) {
            long want = left > static_cast<DWORD>(kBlock) ? kBlock : static_cast<long>(left);
            long got = raw.Read(a.get(), want);
            if (got < 0) {
                SetLastErrorString("Error <%d> reading file <%s> in routine "
                                   "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                                   static_cast<int>(WinErrorFromErrno(errno)), audioPath, __FILE_NAME__,
                                   __LINE__);
                return -58;
            }
            if (got == 0)
                break;
            // The wave side is asked for exactly what the raw side delivered, which keeps the two
            // positions in step after a short read. Getting less is a read failure (-58), not a
            // difference.
            if (wave.Read(b.get(), got) != got) {
                SetLastErrorString("Failed to read file <%s> in routine "
                                   "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                                   wavePath, __FILE_NAME__, __LINE__);
                return -58;
            }
            if (std::memcmp(a.get(), b.get(), static_cast<size_t>(got)) != 0) {
                SetLastErrorString("Comparison of file <%s> and <%s> failed.  "
                                   "<CZAVWaveObject::VerifyWrapedAudioFile, %s, %d>",
                                   audioPath, wavePath, __FILE_NAME__, __LINE__);
                return -490;
            }
            left -= static_cast<DWORD>(got);
        }
        return 0;
    });
}

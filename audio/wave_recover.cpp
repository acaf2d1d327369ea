// Checking and recovering a wave file's chunk headers: a chunk directly in
// the RIFF chunk must not claim to extend past the RIFF chunk's end; a file
// whose headers are damaged is rebuilt from the chunks before the first bad
// one, each with its own bytes, in their order.
#include "audio/wave_convert.h"

#include "audio/wave_guard.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

constexpr long kBlock = 32768;
const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);

CString CodeText(FOURCC code)
{
    char text[5];
    FourccToText(code, text);
    return CString(text);
}

// The folder part of a path ("." for a bare name).
CString FolderOf(const char* path)
{
    // The system's text separates path elements by a backslash as well as '/'.
    CString p(path ? path : "");
    int slash = std::max(p.ReverseFind('/'), p.ReverseFind('\\'));
    if (slash < 0)
        return CString(".");
    return slash == 0 ? CString("/") : p.Left(slash);
}

// Copies one chunk (header, bytes, pad byte) found in source to the end of
// target; false when its bytes cannot all be read or written.
bool CopyOneChunk(RiffFile& source, const MMCKINFO& ck, RiffFile& target)
{
    MMCKINFO out{};
    out.ckid = ck.ckid;
    out.fccType = ck.fccType;
    UINT flags = 0;
    int64_t from = ck.dwDataOffset;
    DWORD size = ck.cksize;
    // A RIFF or LIST chunk keeps its type in front of its sub-chunks.
    if (ck.ckid == mmioStringToFOURCC("RIFF", 0) || ck.ckid == mmioStringToFOURCC("LIST", 0)) {
        flags = ck.ckid == mmioStringToFOURCC("RIFF", 0) ? MMIO_CREATERIFF : MMIO_CREATELIST;
        from += 4;
        size = size >= 4 ? size - 4 : 0;
    }
    target.Seek(0, SEEK_END);
    if (target.CreateChunk(&out, flags) != 0)
        return false;
    // A chunk cut by the end of the file keeps the bytes that are there.
    const int64_t present = source.Length() - from;
    if (present < static_cast<int64_t>(size))
        size = present > 0 ? static_cast<DWORD>(present) : 0;
    std::unique_ptr<char[]> block(new char[kBlock]);
    source.Seek(from, SEEK_SET);
    DWORD left = size;
    while (left > 0) {
        long want = left > static_cast<DWORD>(kBlock) ? kBlock : static_cast<long>(left);
        if (!source.ReadExact(block.get(), want) || target.Write(block.get(), want) != want)
            return false;
        left -= static_cast<DWORD>(want);
    }
    return target.Ascend(&out) == 0;
}

} // namespace

#define WV_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)

long CZAVWaveConvert::VerifyFile(const char* path)
{
    return WV_GUARD("CZAVWaveObject::VerifyFile", [&]() -> long {
        NoteFileName(path ? path : "");
        RiffFile file;
        if (int err = file.Open(path ? path : "", MMIO_READ); err != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine <CZAVWaveObject::VerifyFile, %s, %d>",
                               path ? path : "", static_cast<int>(WinErrorFromErrno(err)), __FILE_NAME__,
                               __LINE__);
            return -443;
        }
        MMCKINFO riff{};
        riff.fccType = kWave;
        if (MMRESULT r = file.Descend(&riff, nullptr, MMIO_FINDRIFF); r != 0) {
            SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for file <%s> in routine "
                               "<CZAVWaveObject::VerifyFile, %s, %d>",
                               static_cast<int>(r), path, __FILE_NAME__, __LINE__);
            return -458;
        }
        long status = 0;
        RiffWalk walk;
        RiffWalkChunks(file, RiffWalkOptions{}, &walk);
        if (walk.end == RiffWalkEnd::BeyondRiff) {
            const MMCKINFO& ck = walk.bad;
            SetLastErrorString("Invalid Chunk Header <%s, %d> <%d, %d>  <%d>", CodeText(ck.ckid).GetString(),
                               static_cast<int>(ck.ckid), static_cast<int>(ck.dwDataOffset),
                               static_cast<int>(ck.cksize), static_cast<int>(walk.RiffEnd()));
            status = -472;
        }
        file.Close();
        return status;
    });
}

long CZAVWaveConvert::RecoverFile(const char* path)
{
    return WV_GUARD("CZAVWaveObject::RecoverFile", [&]() -> long {
        const char* name = path ? path : "";
        // A replacement of the file takes the lock that edits take.
        RiffFileLock lock(name, true);
        if (lock.TimedOut()) {
            SetLastErrorString("File <%s> is locked by another edit.  <CZAVWaveObject::RecoverFile, %s, %d>",
                               name, __FILE_NAME__, __LINE__);
            return -443;
        }
        VerifyFile(path);
        // Without a temporary folder of its own the object works beside the file.
        CString keepFolder = m_strTemporaryFolder;
        if (m_strTemporaryFolder.IsEmpty())
            m_strTemporaryFolder = FolderOf(name);
        CString temporary = CreateTemporaryFilename();
        m_strTemporaryFolder = keepFolder;
        RiffFile temp;
        if (temporary.IsEmpty() || temp.Open(temporary, MMIO_READWRITE) != 0) {
            if (!temporary.IsEmpty())
                UnlinkNative(temporary);
            SetLastErrorString("Failed to create temporary file <%s> in routine "
                               "<CZAVWaveObject::RecoverFile, %s, %d>",
                               temporary.GetString(), __FILE_NAME__, __LINE__);
            return -460;
        }
        long status = 0;
        MMCKINFO tempRiff{};
        tempRiff.fccType = kWave;
        if (temp.CreateChunk(&tempRiff, MMIO_CREATERIFF) != 0) {
            SetLastErrorString("Failed to create chunk (riff) for file <%s> in routine "
                               "<CZAVWaveObject::RecoverFile, %s, %d>",
                               temporary.GetString(), __FILE_NAME__, __LINE__);
            status = -461;
        }
        RiffFile file;
        if (status == 0) {
            if (int err = file.Open(name, MMIO_READ); err != 0) {
                SetLastErrorString("Failed to open file <%s>.  Error <%d> in routine "
                                   "<CZAVWaveObject::RecoverFile, %s, %d>",
                                   name, static_cast<int>(WinErrorFromErrno(err)), __FILE_NAME__, __LINE__);
                status = -443;
            }
        }
        MMCKINFO riff{};
        riff.fccType = kWave;
        if (status == 0) {
            if (MMRESULT r = file.Descend(&riff, nullptr, MMIO_FINDRIFF); r != 0) {
                SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for file <%s> in routine "
                                   "<CZAVWaveObject::RecoverFile, %s, %d>",
                                   static_cast<int>(r), name, __FILE_NAME__, __LINE__);
                status = -458;
            }
        }
        if (status == 0) {
            // Only plausible headers are taken (a damaged code ends the walk
            // like a damaged size), each chunk from where it lies, so several
            // chunks of one name keep their own bytes; a chunk cut by the end
            // of the file keeps the bytes present, with its size corrected.
            RiffWalkOptions options;
            options.plausibleOnly = true;
            RiffWalk walk;
            std::vector<MMCKINFO> taken;
            RiffWalkChunks(file, options, &walk, [&](const MMCKINFO& ck) {
                taken.push_back(ck);
                return true;
            });
            if (walk.end == RiffWalkEnd::BeyondFile)
                taken.push_back(walk.bad);
            bool haveAudio = false;
            for (const MMCKINFO& ck : taken) {
                if (!CopyOneChunk(file, ck, temp))
                    break;
                haveAudio = haveAudio || ck.ckid == mmioStringToFOURCC("data", 0);
            }
            // A damaged code in front of the audio: the audio cannot be found,
            // and a rebuild would drop it.
            if (!haveAudio && walk.end == RiffWalkEnd::Implausible) {
                const MMCKINFO& bad = walk.bad;
                SetLastErrorString("No audio chunk found in file <%s>; chunk header <%s, %d> at <%d> "
                                   "is damaged.  <CZAVWaveObject::RecoverFile, %s, %d>",
                                   name, CodeText(bad.ckid).GetString(), static_cast<int>(bad.ckid),
                                   static_cast<int>(bad.dwDataOffset) - 8, __FILE_NAME__, __LINE__);
                status = -458;
            }
        }
        if (status == 0) {
            temp.Seek(0, SEEK_END);
            tempRiff.dwFlags |= MMIO_DIRTY;
            if (temp.Ascend(&tempRiff) != 0 || temp.Sync() != 0) {
                SetLastErrorString("Failed to create chunk (riff) for file <%s> in routine "
                                   "<CZAVWaveObject::RecoverFile, %s, %d>",
                                   temporary.GetString(), __FILE_NAME__, __LINE__);
                status = -461;
            }
        }
        file.Close();
        if (status != 0) {
            temp.Close();
            UnlinkNative(temporary);
            return status;
        }
        int err = ReplaceFileFromDescriptor(temp.Fd(), name);
        temp.Close();
        if (err != 0 || AccessNative(name, F_OK) != 0) {
            // The rebuilt file stays where it is, for whoever looks after it.
            SetLastErrorString("Could not copy file <%s> to <%s>.  Error <%d>.  "
                               "<CZAVWaveObject::RecoverFile, %s, %d>",
                               temporary.GetString(), name, static_cast<int>(WinErrorFromErrno(err ? err : ENOENT)),
                               __FILE_NAME__, __LINE__);
            return -249;
        }
        UnlinkNative(temporary);
        return 0;
    });
}

// Checking and recovering a wave file's chunk headers: a chunk directly in
// the RIFF chunk must not claim to extend past the RIFF chunk's end; a file
// whose headers are damaged is rebuilt from the chunks before the first bad
// one, each with its own bytes, in their order.
#include "audio/wave_convert.h"

#include "audio/wave_guard.h"
#include "platform/last_error.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr long kBlock = 32768;
const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);

int64_t EndOf(const MMCKINFO& ck) { return static_cast<int64_t>(ck.dwDataOffset) + ck.cksize; }

CString CodeText(FOURCC code)
{
    char text[5];
    FourccToText(code, text);
    return CString(text);
}

// The folder part of a path ("." for a bare name).
CString FolderOf(const char* path)
{
    CString p(path ? path : "");
    int slash = p.ReverseFind('/');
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
        const int64_t riffEnd = EndOf(riff);
        long status = 0;
        file.Seek(static_cast<int64_t>(riff.dwDataOffset) + 4, SEEK_SET);
        for (;;) {
            MMCKINFO ck{};
            if (file.Descend(&ck, &riff, 0) != 0)
                break;
            if (EndOf(ck) > riffEnd) {
                SetLastErrorString("Invalid Chunk Header <%s, %d> <%d, %d>  <%d>", CodeText(ck.ckid).GetString(),
                                   static_cast<int>(ck.ckid), static_cast<int>(ck.dwDataOffset),
                                   static_cast<int>(ck.cksize), static_cast<int>(riffEnd));
                status = -472;
                break;
            }
            if (file.Ascend(&ck) != 0)
                break;
        }
        file.Close();
        return status;
    });
}

long CZAVWaveConvert::RecoverFile(const char* path)
{
    return WV_GUARD("CZAVWaveObject::RecoverFile", [&]() -> long {
        VerifyFile(path);
        const char* name = path ? path : "";
        // Without a temporary folder of its own the object works beside the file.
        CString keepFolder = m_strTemporaryFolder;
        if (m_strTemporaryFolder.IsEmpty())
            m_strTemporaryFolder = FolderOf(name);
        CString temporary = CreateTemporaryFilename();
        m_strTemporaryFolder = keepFolder;
        RiffFile temp;
        if (temporary.IsEmpty() || temp.Open(temporary, MMIO_READWRITE) != 0) {
            if (!temporary.IsEmpty())
                ::unlink(temporary);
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
            const int64_t riffEnd = EndOf(riff);
            int64_t at = static_cast<int64_t>(riff.dwDataOffset) + 4;
            for (;;) {
                file.Seek(at, SEEK_SET);
                MMCKINFO ck{};
                if (file.Descend(&ck, &riff, 0) != 0 || EndOf(ck) > riffEnd)
                    break;
                // Each chunk is copied from where it lies, so several chunks of
                // one name keep their own bytes; one whose bytes are not all
                // in the file is where the damage begins.
                if (!CopyOneChunk(file, ck, temp))
                    break;
                at = EndOf(ck) + (ck.cksize & 1);
            }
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
            ::unlink(temporary);
            return status;
        }
        int err = ReplaceFileFromDescriptor(temp.Fd(), name);
        temp.Close();
        if (err != 0 || ::access(name, F_OK) != 0) {
            // The rebuilt file stays where it is, for whoever looks after it.
            SetLastErrorString("Could not copy file <%s> to <%s>.  Error <%d>.  "
                               "<CZAVWaveObject::RecoverFile, %s, %d>",
                               temporary.GetString(), name, static_cast<int>(WinErrorFromErrno(err ? err : ENOENT)),
                               __FILE_NAME__, __LINE__);
            return -249;
        }
        ::unlink(temporary);
        return 0;
    });
}

// The wave editor's rebuilding (see wave_editor.h): taking back the older
// versions that an interrupted edit left behind, compacting a file whose
// sub-chunks outgrew the chunk list, and writing the file anew beside itself
// when a change would move the chunks after the one edited, so no following
// chunk is overwritten, cut or hidden.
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
    const WaveTrace trace(*this, kRoutine);
    long status = 0;
    int err = m_file.Open(path, MMIO_READWRITE);
    if (err != 0) {
        SetLastErrorFromErrno(err);
        status = Fail(-443, kRoutine, __LINE__, "Error Opening file <%s> Flags: <%d>", path,
                      static_cast<int>(MMIO_READWRITE));
        return trace.Return(status);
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
    return trace.Return(status);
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

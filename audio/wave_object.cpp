// The wave chunk object (see wave_object.h): reading the kept chunks,
// committing changes by appending in place or by rebuilding through a
// temporary file, and the whole-file queries.
#include "audio/wave_object.h"

#include "audio/wave_convert_details.h"
#include "audio/wave_editor.h"
#include "audio/wave_guard.h"
#include "common/directories.h"
#include "common/registry.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Holds the chunks of one open wave file as records in memory and writes them back when the file
// is closed. Open takes a lock and reads the chunks, but leaves out the first format, fact and
// data chunks; AddChunk and DeleteChunk only set a record's state, and Close decides by those
// states. New chunks alone are appended in place, while a removal, a replacement or a
// concatenation goes through a temporary file that then takes the original's place. The queries
// that are given a path open a file of their own and need no Open before them.
IMPLEMENT_DYNAMIC(CZAVWaveObject, CMsgOut)

namespace {

constexpr long kBlock = 32768;
const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);
const FOURCC kFmt = mmioStringToFOURCC("fmt ", 0);
const FOURCC kFact = mmioStringToFOURCC("fact", 0);
const FOURCC kData = mmioStringToFOURCC("data", 0);

// The sum is made in 64 bits because a damaged size could wrap a 32-bit one: an offset of 44 and a
// size of 4294967290 give 4294967334, where 32 bits would give 38 and pass the bounds checks. The
// padding byte of an odd size is not counted.
int64_t ChunkEnd(const MMCKINFO& ck) { return static_cast<int64_t>(ck.dwDataOffset) + ck.cksize; }

// Rewinds first, so the result does not depend on where an earlier read or write left the file.
// The filled riff is needed later by the callers that correct the RIFF size with Ascend.
bool FindRiff(RiffFile& file, MMCKINFO* riff)
{
    file.Seek(0, SEEK_SET);
    *riff = MMCKINFO{};
    riff->fccType = kWave;
    return file.Descend(riff, nullptr, MMIO_FINDRIFF) == 0;
}

// Finds the first chunk with this code; later ones of the same code can not be reached through it.
bool FindIn(RiffFile& file, const MMCKINFO&, FOURCC code, MMCKINFO* ck)
{
    *ck = MMCKINFO{};
    return RiffFindChunk(file, code, ck) == 0;
}

CString FourccText(FOURCC code)
{
    // Four characters and the closing zero.
    char t[5];
    FourccToText(code, t);
    return CString(t);
}

} // namespace

// Keeps the name only and opens nothing. GetFileStatistics works on an object made this way.
CZAVWaveObject::CZAVWaveObject(const char* fileName) : m_strFileName(fileName) {}

CZAVWaveObject::CZAVWaveObject(MSGOUTFUNCTION callback) { SetMsgOutFunction(callback); }

CZAVWaveObject::~CZAVWaveObject()
{
    // Users close before destroying; what is still open goes without commit.
    try {
        // An exception that left a destructor would end the process, so the whole clean-up stands
        // in the try block.
        FreeChunkList();
        RemoveTemporaryFile();
        // The conversion detail maps keep one entry per thread that used them.
        RemoveFormatDetailsInfoMapEntry(ZavCurrentThreadId());
        // Both maps are keyed by thread and not by object, so destroying one wave object also
        // drops the entries that another on the same thread has used.
        RemoveDriverDetailsInfoMapEntry(ZavCurrentThreadId());
    } catch (...) {
    }
}

void CZAVWaveObject::LogMsg(const char* format, ...)
{
    try {
        va_list args;
        va_start(args, format);
        CString text;
        text.FormatV(format, args);
        va_end(args);
        // The finished text goes in as an argument of "%s", so a percent sign from a path or chunk
        // name is not read as a format again.
        MsgOut("%s", text.Left(900).GetString());
    } catch (...) {
    }
}

// Guarded methods call each other. The inner guard then turns an exception into -314, and the
// outer method sees an ordinary failed status.
#define WO_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)

// ---------------------------------------------------------------------------
// Chunk editing

long CZAVWaveObject::Open(const char* path)
{
    // The name is stored because Close needs it as the destination when a temporary file replaces
    // the original.
    return WO_GUARD("CZAVWaveObject::Open", [&]() -> long {
        SetFilename(path);
        // Taken before the file is opened and held until Close, so the records read here still
        // match the file when they are written back.
        m_lock = std::make_unique<RiffFileLock>(path, true);
        if (m_lock->TimedOut()) {
            SetLastErrorString("File <%s> is locked by another edit, <CZAVWaveObject::Open, %s, %d>",
                               path ? path : "", __FILE_NAME__, __LINE__);
            m_lock.reset();
            return -443L;
        }
        int err = m_file.Open(path, MMIO_READWRITE | MMIO_ALLOCBUF);
        if (err != 0) {
            SetLastErrorString("MMIO Error %d opening file <%s>, <CZAVWaveObject::Open, %s, %d>",
                               static_cast<int>(WinErrorFromErrno(err)), path ? path : "",
                               __FILE_NAME__, __LINE__);
            SetLastErrorFromErrno(err);
            m_lock.reset();
            return -443L;
        }
        // A failure in here returns with the file open and the lock held. The caller still has to
        // call Close(0), or destroy the object, to release them.
        return ReadChunksFromFile();
    });
}

void CZAVWaveObject::FreeChunkList()
{
    // The records own their data, so both are freed here. Pointers taken from a record are invalid
    // afterwards.
    for (_ZAV_WAVECHUNK* record : m_chunks) {
        delete[] record->data;
        delete record;
    }
    m_chunks.clear();
}

long CZAVWaveObject::ReadChunksFromFile()
{
    // Records and marks of an earlier read are dropped first. The logical end stays 0 if this read
    // fails.
    FreeChunkList();
    m_bIncomplete = false;
    m_strIncomplete.Empty();
    m_logicalEnd = 0;
    if (!m_file.IsOpen()) {
        SetLastErrorString("Wave file not opened<CZAVWaveObject::ReadChunksFromFile, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return -459;
    }
    bool seenFmt = false, seenFact = false, seenData = false;
    long status = 0;
    RiffWalk walk;
    // The callback returns true to go on and false to end the walk. For a file with format, data,
    // LIST and a second format chunk, the records are LIST and the second format chunk, in file
    // order.
    MMRESULT rc = RiffWalkChunks(m_file, RiffWalkOptions{}, &walk, [&](const MMCKINFO& ck) {
        bool skip = false;
        // The first "fmt ", "fact" and "data" are the audio and its format;
        // any further one is kept like other chunks, so a rewrite keeps it.
        if (ck.ckid == kFmt && !seenFmt)
            skip = seenFmt = true;
        else if (ck.ckid == kFact && !seenFact)
            skip = seenFact = true;
        else if (ck.ckid == kData && !seenData)
            skip = seenData = true;
        if (skip)
            return true;
        auto* record = new _ZAV_WAVECHUNK;
        record->id = ck.ckid;
        record->size = ck.cksize;
        record->state = 0;
        // Listed before its data is read, so FreeChunkList also frees it when the allocation
        // throws or the read comes up short.
        m_chunks.push_back(record);
        m_file.Seek(ck.dwDataOffset, SEEK_SET); // a LIST keeps its list type
        if (ck.cksize > 0) {
            record->data = new char[ck.cksize];
            if (!m_file.ReadExact(record->data, static_cast<long>(ck.cksize))) {
                SetLastErrorString("mmioRead failed for chunk <%s> "
                                   "<CZAVWaveObject::ReadChunksFromFile, %s, %d>",
                                   FourccText(ck.ckid).GetString(), __FILE_NAME__, __LINE__);
                // Set through the captured variable, since the callback itself can only end the
                // walk; it is examined after the walk returns.
                status = -458;
                return false;
            }
        }
        return true;
    });
    if (rc != 0) {
        SetLastErrorString("mmioDescend <riff> failed, error <%d> "
                           "<CZAVWaveObject::ReadChunksFromFile, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
        return -458;
    }
    if (status != 0)
        return status;
    // The place behind the last chunk found, where WriteChunksToFile starts to append.
    m_logicalEnd = walk.logicalEnd;
    // The read still succeeds, so the chunks found so far can be used. Close(1) answers -472 if
    // there is anything to change.
    if (walk.end == RiffWalkEnd::BeyondRiff || walk.end == RiffWalkEnd::BeyondFile) {
        // Not kept, and the chunks behind it cannot be found: a commit of
        // this file would lose them.  (Bytes behind the last chunk do not
        // count: a commit writes from the last chunk's end on and corrects
        // the RIFF size.)
        m_bIncomplete = true;
        m_strIncomplete.Format("Chunk header structure is corrupt.  Chunk <%s, %d> ends at "
                               "position <%d>. Riff chunk ends at position <%d>.",
                               FourccText(walk.bad.ckid).GetString(),
                               static_cast<int>(walk.bad.ckid),
                               static_cast<int>(ChunkEnd(walk.bad)),
                               static_cast<int>(ChunkEnd(walk.riff)));
    }
    return 0;
}

// Answers 0 in any case; a missing chunk shows only as a null record. Of several records with the
// same code the first is returned, and a record marked as deleted is found too.
long CZAVWaveObject::FindChunkByFCC(FOURCC code, _ZAV_WAVECHUNK*& record)
{
    record = nullptr;
    for (_ZAV_WAVECHUNK* r : m_chunks)
        if (r->id == code) {
            record = r;
            break;
        }
    return 0;
}

// Searches the records in memory, so it needs a successful Open and also sees chunks added since.
// A null chunk gives -458, the same as a missing name.
long CZAVWaveObject::FindChunk(const char* name, CZAVWaveChunk* chunk)
{
    return WO_GUARD("CZAVWaveObject::FindChunk", [&]() -> long {
        _ZAV_WAVECHUNK* record = nullptr;
        FindChunkByFCC(mmioStringToFOURCC(name, 0), record);
        if (!record || !chunk)
            return -458L;
        chunk->SetChunkData(record->data, static_cast<int32_t>(record->size));
        chunk->SetChunkName(name);
        return 0L;
    });
}

// Nothing reaches the file before Close(1). The record states are 0 for unchanged, 1 for deleted,
// 2 for new and 3 for replaced, and they decide how Close writes.
long CZAVWaveObject::AddChunk(const char* name, const char* data, DWORD size)
{
    return WO_GUARD("CZAVWaveObject::AddChunk", [&]() -> long {
        _ZAV_WAVECHUNK* record = nullptr;
        FindChunkByFCC(mmioStringToFOURCC(name, 0), record);
        char* copy = nullptr;
        if (size > 0) {
            // Copied before the old data is freed. The data may therefore point into the record
            // being replaced, and a failed allocation leaves the record as it was.
            copy = new char[size];
            std::memcpy(copy, data, size);
        }
        if (record) {
            delete[] record->data;
            record->data = copy;
            record->size = size;
            // A new record stays new, since the file holds no older copy of it and an append is
            // enough. Any other record becomes 3, even one marked as deleted: deleting a chunk and
            // adding it again replaces it.
            if (record->state != 2)
                record->state = 3;
        } else {
            record = new _ZAV_WAVECHUNK;
            record->id = mmioStringToFOURCC(name, 0);
            record->size = size;
            record->data = copy;
            record->state = 2;
            m_chunks.push_back(record);
        }
        return 0L;
    });
}

long CZAVWaveObject::DeleteChunk(const char* name)
{
    return WO_GUARD("CZAVWaveObject::DeleteChunk", [&]() -> long {
        _ZAV_WAVECHUNK* record = nullptr;
        FindChunkByFCC(mmioStringToFOURCC(name, 0), record);
        if (!record)
            return -458L;
        // The record stays in the list, because its state is what tells Close to rebuild the file.
        // A rewrite copies states 0, 2 and 3 and so leaves this one out.
        record->state = 1;
        return 0L;
    });
}

// Lists the records in memory and does not read the file. Added chunks appear and deleted ones are
// still named, while the first format, fact and data chunks are absent.
long CZAVWaveObject::GetAllChunkNamesFromFile(CString& names)
{
    return WO_GUARD("CZAVWaveObject::GetAllChunkNamesFromFile", [&]() -> long {
        names.Empty();
        for (size_t i = 0; i < m_chunks.size(); ++i) {
            if (i)
                names += ",";
            names += FourccText(m_chunks[i]->id);
        }
        return 0L;
    });
}

// An append can not take a chunk out or change its size in the middle of the file, so a state of 1
// or 3 calls for a rebuild. States 0 and 2 alone do not.
long CZAVWaveObject::DoWeNeedToCreateTemporaryFile(int& needed)
{
    needed = 0;
    for (const _ZAV_WAVECHUNK* r : m_chunks)
        if (r->state == 1 || r->state == 3)
            needed = 1;
    return 0;
}

void CZAVWaveObject::RemoveTemporaryFile()
{
    if (m_tempFile.IsOpen())
        m_tempFile.Close();
    // Runs even when the file is not open: the name is set before the open is tried, so it can be
    // there after a failed attempt.
    if (!m_strTemporaryFileName.IsEmpty())
        UnlinkNative(m_strTemporaryFileName.GetString());
}

// Writes an empty RIFF frame and then the format, fact and data chunks of the open file. The data
// chunk goes last because AppendChunk can only grow a chunk at the end; the kept chunks follow
// later, from WriteChunksToFile.
long CZAVWaveObject::CreateTemporaryFile()
{
    if (m_strTemporaryFolder.IsEmpty())
        m_strTemporaryFolder = GetTemporaryDirectory();
    SetTemporaryFilename(CreateTemporaryFilename());
    if (m_strTemporaryFileName.IsEmpty() ||
        m_tempFile.Open(m_strTemporaryFileName, MMIO_READWRITE | MMIO_EXCLUSIVE) != 0) {
        SetLastErrorString("Failed to created Temporary file <%s> in routine "
                           "<CZAVWaveObject::CreateTemporaryFile, %s, %d>",
                           m_strTemporaryFileName.GetString(), __FILE_NAME__, __LINE__);
        return -460;
    }
    MMCKINFO riff{};
    riff.fccType = kWave;
    if (m_tempFile.CreateChunk(&riff, MMIO_CREATERIFF) != 0) {
        SetLastErrorString("Failed to create chunk (riff) for file <%s> in routine "
                           "<CZAVWaveObject::CreateTemporaryFile, %s, %d>",
                           m_strTemporaryFileName.GetString(), __FILE_NAME__, __LINE__);
        return -461;
    }
    // The empty frame is completed first because CopyChunk looks for a RIFF header in its target
    // each time.
    if (m_tempFile.Ascend(&riff) != 0) {
        SetLastErrorString("mmioAscend (RIFF) failed (mmio Error %d) for file <%s> in routine "
                           "<CZAVWaveObject::CreateTemporaryFile, %s, %d>",
                           MMIOERR_CANNOTWRITE, m_strTemporaryFileName.GetString(),
                           __FILE_NAME__, __LINE__);
        return -450;
    }
    long status = CopyChunk(m_file, m_tempFile, kFmt, 0);
    if (status == 0)
        status = CopyChunk(m_file, m_tempFile, kFact, 0);
    // A -458, which is what a file without a fact chunk gives, does not stop the copy of the
    // audio. With create set to 1, a source without a data chunk yields an empty one.
    if (status == 0 || status == -458)
        status = CopyChunk(m_file, m_tempFile, kData, 1);
    return status;
}

// Appends a copy of the first chunk with this code to the end of target and then enlarges the RIFF
// size of target. The create flag decides about a chunk that source lacks: 0 gives -458, anything
// else writes an empty chunk.
long CZAVWaveObject::CopyChunk(RiffFile& source, RiffFile& target, FOURCC code, int create)
{
    MMCKINFO srcRiff{};
    MMCKINFO dstRiff{};
    if (!FindRiff(source, &srcRiff)) {
        SetLastErrorString("mmioDescend <riff> failed for source, error <%d> "
                           "<CZAVWaveObject::CopyChunk, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
        return -458;
    }
    if (!FindRiff(target, &dstRiff)) {
        SetLastErrorString("mmioDescend <riff> failed for dest, error <%d> "
                           "<CZAVWaveObject::CopyChunk, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
        return -458;
    }
    long status = 0;
    MMCKINFO src{};
    bool found = FindIn(source, srcRiff, code, &src);
    // Checked before anything is written, so a chunk cut off by the end of the file leaves the
    // target without a partial copy.
    if (found && ChunkEnd(src) > source.Length()) {
        SetLastErrorString("Chunk <%s> ends at <%d> beyond the end of the file <%d> "
                           "<CZAVWaveObject::CopyChunk, %s, %d>",
                           FourccText(code).GetString(), static_cast<int>(ChunkEnd(src)),
                           static_cast<int>(source.Length()), __FILE_NAME__, __LINE__);
        return -458;
    }
    if (!found && !create) {
        SetLastErrorString("mmioDescend <%d> failed, error <%d> <CZAVWaveObject::CopyChunk, %s, %d>",
                           static_cast<int>(code), MMIOERR_CHUNKNOTFOUND, __FILE_NAME__,
                           __LINE__);
        return -458;
    }
    target.Seek(0, SEEK_END);
    MMCKINFO dst{};
    dst.ckid = code;
    if (target.CreateChunk(&dst, 0) != 0) {
        SetLastErrorString("mmioCreateChunk <%d> failed, error <%d> "
                           "<CZAVWaveObject::CopyChunk, %s, %d>",
                           static_cast<int>(code), MMIOERR_CANNOTWRITE, __FILE_NAME__, __LINE__);
        return -461;
    }
    if (found && src.cksize > 0) {
        std::unique_ptr<char[]> block(new char[kBlock]);
        source.Seek(src.dwDataOffset, SEEK_SET);
        int64_t rest = src.cksize;
        while (rest > 0) {
            long want = rest > kBlock ? kBlock : static_cast<long>(rest);
            long got = source.Read(block.get(), want);
            // The size was checked against the file's length above, so a short read here counts as
            // an error and not as the end of the data.
            if (got != want) {
                SetLastErrorString("mmioRead failed (%d, %d).  <CZAVWaveObject::CopyChunk, %s, %d>",
                                   static_cast<int>(want), static_cast<int>(got), __FILE_NAME__,
                                   __LINE__);
                status = -110;
                break;
            }
            long wrote = target.Write(block.get(), got);
            if (wrote != got) {
                SetLastErrorString("mmioWrite failed (%d, %d).  <CZAVWaveObject::CopyChunk, %s, %d>",
                                   static_cast<int>(got), static_cast<int>(wrote), __FILE_NAME__,
                                   __LINE__);
                status = -110;
                break;
            }
            rest -= got;
        }
    }
    // The chunk is closed after a failed copy too, but an earlier -110 is kept as the status.
    if (target.Ascend(&dst) != 0 && status == 0)
        status = -461;
    if (status == 0) {
        // The RIFF size is taken from the current position, so the file must stand at its end.
        // After a failed copy this step is skipped and the RIFF size does not take in the broken
        // chunk.
        target.Seek(0, SEEK_END);
        dstRiff.dwFlags |= MMIO_DIRTY;
        if (target.Ascend(&dstRiff) != 0)
            status = -461;
    }
    return status;
}

// Writes to the temporary file if one is open and otherwise appends to the original. The order is
// fixed: chunk data, sync, RIFF size, cut, second sync.
long CZAVWaveObject::WriteChunksToFile()
{
    const bool rewrite = m_tempFile.IsOpen();
    RiffFile& file = rewrite ? m_tempFile : m_file;
    MMCKINFO riff{};
    if (!FindRiff(file, &riff)) {
        SetLastErrorString("mmioDescend <riff> failed, error <%d> "
                           "<CZAVWaveObject::WriteChunksToFile, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
        return -458;
    }
    // Length and RIFF size are noted before the first write, so that a failed append can be undone
    // below.
    const int64_t oldLength = file.Length();
    const DWORD oldRiffSize = riff.cksize;
    long status = 0;
    int written = 0;
    // New chunks go behind the last chunk, over any bytes that lie behind it.
    int64_t at = rewrite ? oldLength : (m_logicalEnd > 0 ? m_logicalEnd : oldLength);
    for (const _ZAV_WAVECHUNK* r : m_chunks) {
        // The temporary file has none of the kept chunks yet and needs all that are not deleted.
        // The original already holds the unchanged ones, so writing them again would double them.
        bool wanted = rewrite ? (r->state == 0 || r->state == 2 || r->state == 3) : r->state == 2;
        if (!wanted)
            continue;
        file.Seek(at, SEEK_SET);
        MMCKINFO ck{};
        ck.ckid = r->id;
        ck.cksize = r->size;
        if (file.CreateChunk(&ck, 0) != 0) {
            SetLastErrorString("mmioCreateChunk <%d> failed <CZAVWaveObject::WriteChunksToFile, "
                               "%s, %d>",
                               static_cast<int>(r->id), __FILE_NAME__, __LINE__);
            status = -461;
            // The position has not moved, so the next chunk is tried at the same place. The status
            // is already set and the result will not be kept.
            continue;
        }
        if (r->size > 0 && file.Write(r->data, static_cast<long>(r->size)) !=
                               static_cast<long>(r->size)) {
            SetLastErrorString("mmioWrite failed for chunk <%s> "
                               "<CZAVWaveObject::WriteChunksToFile, %s, %d>",
                               FourccText(r->id).GetString(), __FILE_NAME__, __LINE__);
            status = -110;
        }
        if (file.Ascend(&ck) != 0 && status == 0)
            status = -461;
        // The next chunk starts where this one ended. From 1044, a chunk of 10 bytes takes 8 for
        // its header and 10 for its data, so the next starts at 1062.
        at = file.Tell();
        ++written;
    }
    // The new chunks are on disk before the RIFF size takes them in.
    if (written > 0 && status == 0 && file.Sync() != 0)
        status = -110;
    if (written > 0) {
        // Ascend takes the RIFF size from the current position, so the file must stand right
        // behind the last chunk written. Without the flag, when nothing was written, the size
        // stays as it is.
        file.Seek(at, SEEK_SET);
        riff.dwFlags |= MMIO_DIRTY;
    }
    if (file.Ascend(&riff) != 0 && status == 0)
        status = -461;
    // Bytes of the old file can reach past the new last chunk. They are cut off only now, when the
    // chunks and the RIFF size have been written.
    if (status == 0 && written > 0 && file.Length() > at)
        file.Truncate(at);
    if (status == 0 && written > 0 && file.Sync() != 0) {
        SetLastErrorString("fsync failed for <%s> <CZAVWaveObject::WriteChunksToFile, %s, %d>",
                           rewrite ? m_strTemporaryFileName.GetString() : m_strFileName.GetString(),
                           __FILE_NAME__, __LINE__);
        status = -110;
    }
    if (status != 0 && !rewrite) {
        // An append that failed is taken back: the file is as it was.
        file.Truncate(oldLength);
        // The size field stands at byte 4, right behind the four-byte RIFF code. A temporary file
        // needs no such repair, since Close throws it away.
        file.WriteDwordAt(4, oldRiffSize);
        file.Sync();
    }
    return status;
}

// Ends the edit that Open began. A commit with neither file open writes nothing and answers 0;
// without a commit the changes are dropped. Records, files and the lock are released after a
// failed write as well.
long CZAVWaveObject::Close(int commit)
{
    return WO_GUARD("CZAVWaveObject::Close", [&]() -> long {
        long status = 0;
        if (commit && (m_file.IsOpen() || m_tempFile.IsOpen())) {
            int needed = 0;
            bool anyChange = m_nConcatenate != 0;
            // Any state other than 0 counts as a change. A commit without changes is allowed on a
            // file with a broken chunk structure, because it has nothing to lose.
            for (const _ZAV_WAVECHUNK* r : m_chunks)
                anyChange = anyChange || r->state != 0;
            if (m_nConcatenate == 0) {
                DoWeNeedToCreateTemporaryFile(needed);
                if (anyChange && m_bIncomplete) {
                    SetLastErrorString("%s <CZAVWaveObject::Close, %s, %d>",
                                       m_strIncomplete.GetString(), __FILE_NAME__, __LINE__);
                    status = -472;
                } else if (needed) {
                    // A concatenation does not come through here, because ConcatenateFile has
                    // already made the temporary file.
                    status = CreateTemporaryFile();
                }
            } else if (m_bIncomplete) {
                SetLastErrorString("%s <CZAVWaveObject::Close, %s, %d>",
                                   m_strIncomplete.GetString(), __FILE_NAME__, __LINE__);
                status = -472;
            }
            // A refused commit or a failed temporary copy skips the writing, and the test below
            // then keeps the original from being replaced.
            if (status == 0)
                status = WriteChunksToFile();
        }
        FreeChunkList();
        m_file.Close();
        if (m_tempFile.IsOpen()) {
            if (commit && status == 0) {
                // The original changes only at this point of a rebuild, after the temporary file
                // has been completely written and synced. A failure before it costs nothing but
                // the temporary file.
                int err = ReplaceFileFromDescriptor(m_tempFile.Fd(), m_strFileName.GetString());
                if (err != 0) {
                    SetLastErrorString("Could not copy file <%s> to <%s>.  Error <%d>.  "
                                       "<CZAVWaveObject::Close, %s, %d>",
                                       m_strTemporaryFileName.GetString(),
                                       m_strFileName.GetString(),
                                       static_cast<int>(WinErrorFromErrno(err)), __FILE_NAME__,
                                       __LINE__);
                    status = -249;
                }
            }
            m_tempFile.Close();
            UnlinkNative(m_strTemporaryFileName.GetString());
        }
        // Released last, so that another edit can not open the file between the writing and the
        // replacement.
        m_lock.reset();
        return status;
    });
}

// Call it once for each further file, after Open and before Close(1). The first call makes the
// temporary copy of the open file, and later calls add to the same copy.
long CZAVWaveObject::ConcatenateFile(const char* name, const char* otherPath)
{
    return WO_GUARD("CZAVWaveObject::ConcatenateFile", [&]() -> long {
        long status = 0;
        if (m_nConcatenate == 0)
            status = CreateTemporaryFile();
        if (status == 0)
            status = AppendChunk(name, otherPath);
        // Set after a failure as well, so that a later call does not start a second temporary
        // file. The caller is expected to end a failed series with Close(0).
        m_nConcatenate = 1;
        return status;
    });
}

// Adds the contents of the chunk in the other file to the same chunk in the temporary file,
// without a second header, so that both parts become one chunk. The other file is only read.
long CZAVWaveObject::AppendChunk(const char* name, const char* otherPath)
{
    const FOURCC code = mmioStringToFOURCC(name, 0);
    MMCKINFO tmpRiff{};
    if (!m_tempFile.IsOpen() || !FindRiff(m_tempFile, &tmpRiff)) {
        SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for file <%s> in routine "
                           "<CZAVWaveObject::AppendChunk, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, otherPath ? otherPath : "", __FILE_NAME__,
                           __LINE__);
        return -450;
    }
    RiffFile other;
    if (other.Open(otherPath, MMIO_READ) != 0) {
        SetLastErrorString("Failed to open file <%s> in routine <CZAVWaveObject::AppendChunk, %s, %d>",
                           otherPath ? otherPath : "", __FILE_NAME__, __LINE__);
        return -451;
    }
    MMCKINFO otherRiff{};
    if (!FindRiff(other, &otherRiff)) {
        SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for file <%s> in routine "
                           "<CZAVWaveObject::AppendChunk, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, otherPath, __FILE_NAME__, __LINE__);
        return -450;
    }
    MMCKINFO tmp{};
    if (!FindIn(m_tempFile, tmpRiff, code, &tmp))
        return 0;
    // The chunk must end exactly at the end of the file, with its padding byte counted. For data
    // at 44 with a size of 1001 the chunk ends at 1045 and the file must be 1046 bytes long.
    if (ChunkEnd(tmp) + (tmp.cksize & 1) != m_tempFile.Length()) {
        // Growing a chunk that others follow would overwrite them.
        SetLastErrorString("Chunk <%s> is not the last chunk of the file and can not grow.  "
                           "<CZAVWaveObject::AppendChunk, %s, %d>",
                           FourccText(code).GetString(), __FILE_NAME__, __LINE__);
        return -450;
    }
    MMCKINFO src{};
    // A chunk that claims more bytes than the other file has is refused before anything is written
    // to the temporary file.
    if (!FindIn(other, otherRiff, code, &src) || ChunkEnd(src) > other.Length()) {
        SetLastErrorString("mmioDescend (%s) failed (mmio Error %d) for file <%s> in routine "
                           "<CZAVWaveObject::AppendChunk, %s, %d>",
                           FourccText(code).GetString(), MMIOERR_CHUNKNOTFOUND, otherPath,
                           __FILE_NAME__, __LINE__);
        return -450;
    }
    long status = 0;
    std::unique_ptr<char[]> block(new char[kBlock]);
    int64_t rest = src.cksize;
    int64_t from = src.dwDataOffset;
    // Starts at the end of the data and not of the file, so the padding byte of an odd size is
    // overwritten and leaves no stray byte between the two parts.
    m_tempFile.Seek(ChunkEnd(tmp), SEEK_SET);
    while (rest > 0) {
        long want = rest > kBlock ? kBlock : static_cast<long>(rest);
        // The read position is kept in from and set anew for each block, so it does not depend on
        // where the last read stopped.
        other.Seek(from, SEEK_SET);
        long got = other.Read(block.get(), want);
        if (got != want) {
            SetLastErrorString("mmioRead failed for chunk <%s>.  <CZAVWaveObject::AppendChunk, %s, %d>",
                               name, __FILE_NAME__, __LINE__);
            status = -110;
            break;
        }
        long wrote = m_tempFile.Write(block.get(), got);
        if (wrote != got) {
            SetLastErrorString("mmioWrite failed (%d, %d) for chunk <%s>.  "
                               "<CZAVWaveObject::AppendChunk, %s, %d>",
                               static_cast<int>(got), static_cast<int>(wrote), name,
                               __FILE_NAME__, __LINE__);
            status = -110;
            break;
        }
        from += got;
        rest -= got;
    }
    // The dirty flag makes Ascend write the grown size into the chunk header. This happens after a
    // failed copy too, whereas the RIFF size is changed only on success.
    tmp.dwFlags |= MMIO_DIRTY;
    m_tempFile.Ascend(&tmp);
    if (status == 0) {
        // Must come after the chunk has been closed, so that the RIFF size covers the whole chunk
        // with its padding.
        m_tempFile.Seek(0, SEEK_END);
        tmpRiff.dwFlags |= MMIO_DIRTY;
    }
    m_tempFile.Ascend(&tmpRiff);
    return status;
}

// ---------------------------------------------------------------------------
// Chunk information

long CZAVWaveObject::GetChunkInformation(RiffFile& file, FOURCC code, MMCKINFO* info)
{
    MMCKINFO riff{};
    if (!FindRiff(file, &riff)) {
        SetLastErrorString("mmioDescend <riff> failed, error <%d> "
                           "<CZAVWaveObject::GetChunkInformation, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
        return -458;
    }
    if (!FindIn(file, riff, code, info)) {
        SetLastErrorString("mmioDescend <%d> failed, error <%d> "
                           "<CZAVWaveObject::GetChunkInformation, %s, %d>",
                           static_cast<int>(code), MMIOERR_CHUNKNOTFOUND, __FILE_NAME__,
                           __LINE__);
        return -458;
    }
    return 0;
}

long CZAVWaveObject::GetChunkInformation(RiffFile& file, const char* name,
                                         CZAVChunkInformation* information)
{
    if (!file.IsOpen()) {
        SetLastErrorString("File not open (CZAVWaveObject::Open) "
                           "<CZAVWaveObject::GetChunkInformation, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return -459;
    }
    MMCKINFO info{};
    long status = GetChunkInformation(file, mmioStringToFOURCC(name, 0), &info);
    // Filled only on success, and a null information turns the call into a test for the chunk's
    // presence.
    if (status == 0 && information)
        *information = CZAVChunkInformation(info);
    return status;
}

long CZAVWaveObject::GetChunkInformation(const char* name, CZAVChunkInformation* information)
{
    return WO_GUARD("CZAVWaveObject::GetChunkInformation",
                    [&]() -> long { return GetChunkInformation(m_file, name, information); });
}

// Describes the outer RIFF chunk, which the lookup by name does not reach because that searches
// the chunks inside it.
long CZAVWaveObject::GetRIFFChunkInformation(CZAVChunkInformation* information)
{
    return WO_GUARD("CZAVWaveObject::GetRIFFChunkInformation", [&]() -> long {
        if (!m_file.IsOpen()) {
            SetLastErrorString("File not open (CZAVWaveObject::Open) "
                               "<CZAVWaveObject::GetRIFFChunkInformation, %s, %d>",
                               __FILE_NAME__, __LINE__);
            return -459L;
        }
        MMCKINFO riff{};
        if (!FindRiff(m_file, &riff)) {
            SetLastErrorString("mmioDescend <riff> failed, error <%d> "
                               "<CZAVWaveObject::GetRIFFChunkInformation, %s, %d>",
                               MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
            return -458L;
        }
        if (information)
            *information = CZAVChunkInformation(riff);
        return 0L;
    });
}

// Gives the caller an array made with new[], which the caller has to free with delete[]. It is
// handed over even when no file is open, with count at 0.
long CZAVWaveObject::GetChunkInformation(CZAVChunkInformation** array, int& count)
{
    return WO_GUARD("CZAVWaveObject::GetChunkInformation", [&]() -> long {
        count = 0;
        // Room for one entry per record and four more, for the RIFF, format, fact and data chunks.
        // Two kept chunks make six places, which is the largest count the code below can reach.
        auto* out = new CZAVChunkInformation[m_chunks.size() + 4];
        *array = out;
        if (!m_file.IsOpen())
            return 0L;
        MMCKINFO riff{};
        if (FindRiff(m_file, &riff))
            out[count] = CZAVChunkInformation(riff);
        // Counted even when no RIFF chunk was found, so the first place belongs to it and the
        // other chunks start at index 1.
        ++count;
        std::vector<FOURCC> codes = {kFmt, kFact, kData};
        for (const _ZAV_WAVECHUNK* r : m_chunks)
            codes.push_back(r->id);
        for (FOURCC code : codes) {
            MMCKINFO info{};
            // A chunk that is not in the file is left out, so count can be smaller than the array
            // and the caller must go by count. An added chunk that is not yet committed is one
            // such case.
            if (GetChunkInformation(m_file, code, &info) == 0)
                out[count++] = CZAVChunkInformation(info);
        }
        return 0L;
    });
}

// ---------------------------------------------------------------------------
// Whole-file operations

long CZAVWaveObject::ReadFileFormat(RiffFile& file, const char* path, DWORD mode, const char* routine,
                                    WAVEFORMATEX* value)
{
    // The file belongs to the caller and stays open after success, so that
    // GetFormatAndChunkInformation can search it again. The routine name is used only in the error
    // texts.
    if (file.Open(path, mode) != 0) {
        SetLastErrorString("Failed to open file <%s> in routine <%s, %s, %d>", path ? path : "", routine,
                           __FILE_NAME__, __LINE__);
        return -451L;
    }
    MMCKINFO riff{};
    MMCKINFO fmt{};
    if (!FindRiff(file, &riff)) {
        SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for source file <%s> in "
                           "routine <%s, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, path, routine, __FILE_NAME__, __LINE__);
        return -450L;
    }
    // The fields up to the block alignment take 14 bytes, so a shorter chunk can not hold a usable
    // format.
    if (!FindIn(file, riff, kFmt, &fmt) || fmt.cksize < 14 || ChunkEnd(fmt) > file.Length()) {
        SetLastErrorString("mmioDescend (fmt) failed (mmio Error %d) for source file <%s> in "
                           "routine <%s, %s, %d>",
                           MMIOERR_CHUNKNOTFOUND, path, routine, __FILE_NAME__, __LINE__);
        return -450L;
    }
    *value = WAVEFORMATEX{};
    // Reads no more than the structure holds and no more than the chunk has. A chunk of 16 bytes
    // leaves the rest of the structure zero from the reset above, and a longer one is cut.
    long want = fmt.cksize < sizeof *value ? static_cast<long>(fmt.cksize) : static_cast<long>(sizeof *value);
    file.Seek(fmt.dwDataOffset, SEEK_SET);
    if (!file.ReadExact(value, want)) {
        SetLastErrorString("mmioRead (fmt) failed for source file <%s> in routine <%s, %s, %d>", path, routine,
                           __FILE_NAME__, __LINE__);
        return -450L;
    }
    return 0L;
}

long CZAVWaveObject::GetFormat(const char* path, WAVEFORMATEX* format)
{
    return WO_GUARD("CZAVWaveObject::GetFormat", [&]() -> long {
        RiffFile file;
        // Read into a local value first, so the caller's structure is not left half filled by a
        // failure.
        WAVEFORMATEX value{};
        long result = ReadFileFormat(file, path, MMIO_READ | MMIO_DENYNONE, "CZAVWaveObject::GetFormat", &value);
        if (result == 0 && format)
            *format = value;
        return result;
    });
}

long CZAVWaveObject::GetFormatAndChunkInformation(const char* path, WAVEFORMATEX* format,
                                                  const char* name,
                                                  CZAVChunkInformation* information)
{
    return WO_GUARD("CZAVWaveObject::GetFormatAndChunkInformation", [&]() -> long {
        RiffFile file;
        WAVEFORMATEX value{};
        long result = ReadFileFormat(file, path, MMIO_READWRITE, "CZAVWaveObject::GetFormatAndChunkInformation",
                                     &value);
        if (result != 0)
            return result;
        if (format)
            *format = value;
        // Searches the file that ReadFileFormat has just opened. The format has already been
        // handed out here, so the caller can have it even when the status reports a missing chunk.
        return GetChunkInformation(file, name, information);
    });
}

// Uses the stored file name and not the open file, so Open is not needed. The statistics are
// written only after the format and the data chunk have been found.
long CZAVWaveObject::GetFileStatistics(ZAV_WAVEFILESTATICTICS* statistics)
{
    return WO_GUARD("CZAVWaveObject::GetFileStatistics", [&]() -> long {
        if (m_strFileName.IsEmpty()) {
            SetLastErrorString("Can not compute File Statistics (No file name specified). "
                               "<CZAVWaveObject::GetFileStatistics, %s, %d>",
                               __FILE_NAME__, __LINE__);
            return -480L;
        }
        WAVEFORMATEX format{};
        CZAVChunkInformation info;
        long status = GetFormatAndChunkInformation(m_strFileName, &format, "data", &info);
        if (status != 0)
            return status;
        if (statistics) {
            // The playing time counts the audio that is in the file: a data
            // size claimed beyond the file's end (a cut recording) does not
            // play.
            struct stat st {};
            uint64_t present = info.GetChunkSize();
            // If the file's size can not be read, the size claimed in the header is used for the
            // time as well.
            if (StatNative(m_strFileName.GetString(), &st) == 0) {
                // Negative or zero when the data would start at or behind the end of the file,
                // which counts as no audio.
                const int64_t inFile = static_cast<int64_t>(st.st_size) - info.GetDataOffset();
                present = std::min<uint64_t>(present, inFile > 0 ? static_cast<uint64_t>(inFile) : 0);
            }
            // This is the size from the header, while the time uses the bytes present. If 32000
            // bytes are claimed at offset 44 in a file of 16044 bytes, with 16000 bytes per
            // second, the size is 32000 and the time 1000 ms.
            statistics->dwDataSize = info.GetChunkSize();
            double ms = format.nAvgBytesPerSec == 0
                            ? 0.0
                            // Multiplied first, so that an exact number of
                            // milliseconds is not lost to rounding (16016
                            // bytes at 16000 per second are 1001 ms).
                            : static_cast<double>(present) * 1000.0 / format.nAvgBytesPerSec;
            // A time that a 32-bit count cannot hold is given as its largest value.
            statistics->dwMilliseconds =
                ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
        }
        return 0L;
    });
}

// Unlike GetAllChunkNamesFromFile, this reads the file at path and also names the format, fact and
// data chunks. The result is in file order, with a comma between names.
long CZAVWaveObject::GetChunkNames(const char* path, CString& names)
{
    return WO_GUARD("CZAVWaveObject::GetChunkNames", [&]() -> long {
        names.Empty();
        RiffFile file;
        int err = file.Open(path, MMIO_READ);
        if (err != 0) {
            SetLastErrorString("Failed to open file <%s>.  Error <%d>.  "
                               "<CZAVWaveObject::GetChunkNames, %s, %d>",
                               path ? path : "", static_cast<int>(WinErrorFromErrno(err)),
                               __FILE_NAME__, __LINE__);
            return -443L;
        }
        MMCKINFO riff{};
        if (!FindRiff(file, &riff)) {
            SetLastErrorString("mmioDescend <riff> failed, error <%d> "
                               "<CZAVWaveObject::GetChunkNames, %s, %d>",
                               MMIOERR_CHUNKNOTFOUND, __FILE_NAME__, __LINE__);
            return -458L;
        }
        RiffWalkChunks(file, RiffWalkOptions{}, nullptr, [&](const MMCKINFO& ck) {
            if (!names.IsEmpty())
                names += ",";
            names += FourccText(ck.ckid);
            return true;
        });
        return 0L;
    });
}

long CZAVWaveObject::FOURCCTommioString(FOURCC code, CString& name)
{
    name = FourccText(code);
    return 0;
}

// Goes through the chunk names of the source and appends each one that the target lacks. A failure
// does not stop the loop; the first failed status is the answer, and chunks copied before or after
// it stay in the target.
long CZAVWaveObject::CopyMissingChunks(const char* source, const char* target, int)
{
    return WO_GUARD("CZAVWaveObject::CopyMissingChunks", [&]() -> long {
        CString names;
        long status = GetChunkNames(source, names);
        if (status != 0)
            return status;
        int start = 0;
        CString list = names;
        // Split at each "," (names may contain blanks).
        while (start <= list.GetLength() && !list.IsEmpty()) {
            int comma = list.Find(',', start);
            CString name = comma < 0 ? list.Mid(start) : list.Mid(start, comma - start);
            start = comma < 0 ? list.GetLength() + 1 : comma + 1;
            if (name.IsEmpty())
                continue;
            CZAVWaveObject2 editor;
            long exists = editor.DoesChunkExist(target, name);
            if (exists == 0)
                continue;
            long s;
            // Only -458 means that the chunk is missing. Any other status says that the target
            // could not be examined, and then nothing is written to it.
            if (exists != -458) {
                SetLastErrorString("%s", editor.GetLastErrorString().GetString());
                s = exists;
            } else {
                RiffFile src;
                RiffFile dst;
                // Declared inside the loop, so the lock is given up after each chunk, before the
                // next round looks into the target with a new editor.
                RiffFileLock lock(target, true);
                if (src.Open(source, MMIO_READ) != 0 || dst.Open(target, MMIO_READWRITE) != 0) {
                    SetLastErrorString("Failed to open file <%s> in routine "
                                       "<CZAVWaveObject::CopyMissingChunks, %s, %d>",
                                       target, __FILE_NAME__, __LINE__);
                    s = -451;
                } else {
                    s = CopyChunk(src, dst, mmioStringToFOURCC(name, 0), 1);
                    if (s == 0 && dst.Sync() != 0)
                        s = -110;
                }
            }
            // A chunk that did not arrive is reported, never passed over.
            if (s != 0 && status == 0)
                status = s;
        }
        return status;
    });
}

long CZAVWaveObject::CreateFileA(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return WO_GUARD("CZAVWaveObject::CreateFileA",
                    [&]() -> long { return CreateFile2(path, search); });
}

long CZAVWaveObject::CreateFileA(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                 CZAVChunkInformation* information)
{
    return WO_GUARD("CZAVWaveObject::CreateFileA", [&]() -> long {
        MMCKINFO data{};
        long status = CreateFile2(path, search, &data);
        // The chunk description comes from CreateFile2 and is passed on only when the file was
        // created.
        if (status == 0 && information)
            *information = CZAVChunkInformation(data);
        return status;
    });
}

// Finds a folder for temporary files and returns it with a closing slash, so that a file name can
// be added directly. APPDATA is tried first, then XDG_DATA_HOME, then HOME, then the current
// directory.
CString CZAVWaveObject::GetTemporaryDirectory()
{
    // The environment's values are native names; they become the system's
    // text once, here, as every path the wave classes hold is.
    CString base;
    const std::string appdata = SystemTextFromEnvironment("APPDATA");
    if (!appdata.empty()) {
        base.Format("%s/Orvanta/Brisa/", CString(appdata.c_str()).Left(1024).GetString());
    } else {
        const std::string xdg = SystemTextFromEnvironment("XDG_DATA_HOME");
        const std::string home = SystemTextFromEnvironment("HOME");
        if (!xdg.empty())
            base.Format("%s/Orvanta/Brisa/", xdg.c_str());
        else if (!home.empty())
            base.Format("%s/.local/share/Orvanta/Brisa/", home.c_str());
        else
            base = "./";
    }
    CString folder;
    folder.Format("%sWaveTemp", base.GetString());
    struct stat st {};
    // An existing folder is accepted without creating it. Something else under that name, such as
    // a plain file, falls through to the attempt to create the folder.
    if (StatNative(folder, &st) == 0 && S_ISDIR(st.st_mode))
        return folder + "/";
    long error = 0;
    if (CreateTheDirectory(folder, &error))
        return folder + "/";
    // Reached only when the folder neither exists nor can be made; the system's temporary
    // directory then serves instead.
    const std::string tmp = SystemTextFromEnvironment("TMPDIR");
    CString system = !tmp.empty() ? CString(tmp.c_str()) : CString("/tmp");
    // TMPDIR may come with or without a closing slash. The index is valid because an empty TMPDIR
    // has already been replaced by "/tmp".
    if (system[system.GetLength() - 1] != '/')
        system += "/";
    return system;
}

// Collects the temporary folder and the buffer multiplier and leaves the work to ConvertWaveFile.
// The path goes straight to it, so this object needs no Open.
long CZAVWaveObject::ConvertFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return WO_GUARD("CZAVWaveObject::ConvertFile", [&]() -> long {
        MsgOut("%s", "CZAVWaveObject::ConvertFile+");
        CString folder = GetTemporaryDirectory();
        unsigned long factor = 1;
        {
            // The inner block ends the life of the registry object before the conversion starts.
            CString key;
            key.Format("%s\\ZAVCommon", ZAV_REGISTRY_ROOT);
            CRegistry registry(key, HKEY_LOCAL_MACHINE, 1, 0);
            unsigned long stored = 0;
            // A stored 0 is used as 1, so the factor handed on is at least 1. If the value is
            // missing, 1 is written to the registry and used.
            if (registry.GetValue("ConversionBufferMultiplier", &stored))
                factor = stored == 0 ? 1 : stored;
            else
                registry.SetValue("ConversionBufferMultiplier", 1UL);
        }
        long status = ConvertWaveFile(path, search, folder, factor);
        MsgOut("CZAVWaveObject::ConvertFile- (%d)", static_cast<int>(status));
        return status;
    });
}

long CZAVWaveObject::ConvertFile(_ZAV_FORMATDETAILSSEARCH* search) { return ConvertFile("", search); }

// Both results are cleared first, so the caller finds a null array and a count of 0 if the
// enumeration fills in nothing. This method has no guard of its own, so an exception passes on to
// the caller.
long CZAVWaveObject::GetDriverDetails(void** array, int& count)
{
    if (array)
        *array = nullptr;
    count = 0;
    return EnumerateDriverDetails(array, count);
}

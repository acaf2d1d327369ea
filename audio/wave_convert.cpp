// Conversion of a wave file in place: the choice of the target format, the
// up-to-three steps through temporary files, each step streaming the audio
// block by block through the codec layer, the creation of an empty wave
// file of a wanted format, and reading a file's format.
#include "audio/wave_convert.h"

#include "audio/wave_guard.h"
#include "codec/acm.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "codec/riff_chunks.h"
#include "codec/riff_lock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Shared by every converter object in the process, so it is atomic: a test may set it while
// another thread converts. -1, like any negative value, means no override.
std::atomic<long> g_pauseOverride{-1};

// Chunk ids are four characters long, so "fmt " needs its trailing blank to match the id in a
// file.
const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);
const FOURCC kFmt = mmioStringToFOURCC("fmt ", 0);
const FOURCC kFact = mmioStringToFOURCC("fact", 0);
const FOURCC kData = mmioStringToFOURCC("data", 0);

// The largest "fmt " chunk accepted: the format record with the most extra
// bytes it can announce.
constexpr DWORD kMaxFormatChunk = sizeof(WAVEFORMATEX) + 0xFFFF;
// The largest conversion block, whatever the buffer factor.
constexpr DWORD kMaxBlock = 16u << 20;

// The last two values both end in ZAV_WAVE_NO_CODEC but with different messages: None means that
// no candidate came back, NoneWithRate that several did and none has the wanted byte rate, which
// the text then names.
enum class Choice { Chosen, None, NoneWithRate };

// Picks one codec format out of a search result. The pointer handed back points into the array and
// owns nothing, so it is valid only as long as the Candidates object that holds the array.
Choice ChooseCandidate(CZAVACMFormatDetails* array, int count, DWORD avgBytes,
                       CZAVACMFormatDetails** chosen)
{
    *chosen = nullptr;
    if (!array || count <= 0)
        return Choice::None;
    // A single candidate is taken whatever its byte rate. The rate decides only between several,
    // so a caller may leave nAvgBytesPerSec at 0 when the other fields already narrow the search
    // to one format.
    if (count == 1) {
        *chosen = &array[0];
        return Choice::Chosen;
    }
    // The first match wins, so the order of the search result matters when two drivers offer the
    // same byte rate.
    for (int i = 0; i < count; ++i)
        if (array[i].GetFormat() && array[i].GetFormat()->nAvgBytesPerSec == avgBytes) {
            *chosen = &array[i];
            return Choice::Chosen;
        }
    return Choice::NoneWithRate;
}

// Turns the search record into the structure that SearchFormats takes. Block alignment and extra
// size stay 0, so the result serves as a search pattern and not as a format to open a stream with;
// that one comes from the candidate found.
WAVEFORMATEX WantedOf(const _ZAV_FORMATDETAILSSEARCH& search)
{
    WAVEFORMATEX f{};
    f.wFormatTag = search.wFormatTag;
    f.nChannels = search.nChannels;
    f.nSamplesPerSec = search.nSamplesPerSec;
    f.nAvgBytesPerSec = search.nAvgBytesPerSec;
    f.wBitsPerSample = search.wBitsPerSample;
    return f;
}

// Frees a candidate array and a format when the operation ends, however
// it ends.
struct Candidates {
    // Both members are passed straight to SearchFormats, which fills them together. They must keep
    // matching, since the destructor hands the count to FreeArray along with the pointer.
    CZAVACMFormatDetails* array = nullptr;
    int count = 0;
    Candidates() = default;
    // A copy would make two destructors free the same array. The two structs below forbid copies
    // for the same kind of reason: a format freed twice, or files removed while another owner
    // still uses them.
    Candidates(const Candidates&) = delete;
    Candidates& operator=(const Candidates&) = delete;
    ~Candidates() { CZAVACMFormatDetails::FreeArray(array, count); }
};

struct OwnedFormat {
    WAVEFORMATEX* format = nullptr;
    OwnedFormat() = default;
    OwnedFormat(const OwnedFormat&) = delete;
    OwnedFormat& operator=(const OwnedFormat&) = delete;
    ~OwnedFormat() { CZAVACMFormatDetails::DeleteFormat(format); }
};

struct TemporaryFiles {
    // Each name is the output of one step and the input of the next, so the files stay until the
    // whole operation ends and are removed together.
    std::vector<CString> names;
    TemporaryFiles() = default;
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    ~TemporaryFiles()
    {
        // An empty name stands for a temporary file that could not be made. The result of the
        // removal is ignored, because the last file may already have been moved into the place of
        // the converted one.
        for (const CString& name : names)
            if (!name.IsEmpty())
                UnlinkNative(name);
    }
};

// Reads a "fmt " chunk found at the current position into a new buffer of
// at least 18 bytes whose extra size never claims more than was read.
WAVEFORMATEX* ReadFormatChunk(RiffFile& file, const MMCKINFO& fmt)
{
    // 16 bytes is the format record without its extra-size field, the shortest form in use. The
    // upper limit is 18 + 65535 = 65553 bytes. Comparing the end of the chunk with the file length
    // before allocating keeps a false size in the header from being believed.
    if (fmt.cksize < 16 || fmt.cksize > kMaxFormatChunk ||
        static_cast<int64_t>(fmt.dwDataOffset) + fmt.cksize > file.Length())
        return nullptr;
    // A 16-byte chunk still gets a zeroed 18-byte buffer, so that cbSize exists and can be read by
    // code that expects a full WAVEFORMATEX.
    size_t size = std::max<size_t>(fmt.cksize, sizeof(WAVEFORMATEX));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]());
    if (!file.ReadExact(buffer.get(), static_cast<long>(fmt.cksize)))
        return nullptr;
    auto* format = reinterpret_cast<WAVEFORMATEX*>(buffer.get());
    // Later code reads or writes 18 + cbSize bytes from this buffer, so cbSize must not exceed
    // what was allocated. For example, a 20-byte chunk that announces 50 extra bytes is cut to 20
    // - 18 = 2.
    if (fmt.cksize < sizeof(WAVEFORMATEX))
        format->cbSize = 0;
    else if (format->cbSize > fmt.cksize - sizeof(WAVEFORMATEX))
        format->cbSize = static_cast<WORD>(fmt.cksize - sizeof(WAVEFORMATEX));
    // Ownership passes to the caller, who frees the buffer with DeleteFormat, usually through an
    // OwnedFormat.
    return reinterpret_cast<WAVEFORMATEX*>(buffer.release());
}

} // namespace

// Runs a routine's body inside the shared guard and gives it a way to store its text in
// m_strLastError. The lambda captures this, so the macro works only inside member functions.
#define WC_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)

void CZAVWaveConvert::SetConversionPauseOverride(long milliseconds)
{
    g_pauseOverride = milliseconds;
}

DWORD CZAVWaveConvert::ConversionPause() const
{
    // Loaded once, so that the value tested is also the value returned even if another thread
    // changes the override in between. An override of 0 counts as set and turns the pause off.
    long forced = g_pauseOverride.load();
    return forced >= 0 ? static_cast<DWORD>(forced) : m_dwConversionPause;
}

void CZAVWaveConvert::SetLastErrorString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetWaveText(m_strLastError, 400, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// Converting a file in place

long CZAVWaveConvert::ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                      const char* temporaryFolder, unsigned long bufferFactor)
{
    return WC_GUARD("CZAVWaveConvert::ConvertWaveFile", [&]() -> long {
        LogMsg("%s", "CZAVWaveConvert::ConvertWaveFile+");
        // CreateTemporaryFilename reads the folder from this member, so it must be set before the
        // steps start. The folder, the error text and the sync flag are all state of the object:
        // one object should run one conversion at a time.
        m_strTemporaryFolder = temporaryFolder ? temporaryFolder : "";
        // The file is replaced at the end: the lock that edits take is held
        // from the reading of it to its replacement.
        RiffFileLock lock(path ? path : "", true);
        long status;
        // A lock that cannot be had in time gives -451, the same code as a file that cannot be
        // opened; only the message tells them apart. The file has not been touched at this point.
        if (lock.TimedOut()) {
            SetLastErrorString("File <%s> is locked by another edit.  <CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                               path ? path : "", __FILE_NAME__, __LINE__);
            status = -451;
        } else {
            status = DoConvertWaveFile(path ? path : "", search, bufferFactor);
        }
        LogMsg("CZAVWaveConvert::ConvertWaveFile- (%d)", static_cast<int>(status));
        return status;
    });
}

long CZAVWaveConvert::DoConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                        unsigned long factor)
{
    // Runs the steps with the lock already held by ConvertWaveFile. The status is carried through:
    // after a failure the remaining steps just write their trace lines, and the original file is
    // left alone because the replacement below needs status 0.
    if (!search) {
        SetLastErrorString("Could not find supported codec <CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return ZAV_WAVE_NO_CODEC;
    }
    WAVEFORMATEX wanted = WantedOf(*search);
    LogMsg("%s", "GetFormatDetails+");
    Candidates candidates;
    // The result code goes only to the trace. Whether a codec was found is decided further down
    // from the array and its count.
    long searched = SearchFormats(&candidates.array, candidates.count, &wanted, ZAV_FORMAT_SEARCH_FLAGS);
    LogMsg("GetFormatDetails- (%d)", static_cast<int>(searched));

    OwnedFormat own;
    // This is the format of the original file and is not read again between steps. The tests in
    // the loop therefore compare the original with the target, not the latest temporary file.
    long status = GetFormatEx(path, &own.format);
    CZAVACMFormatDetails* target = nullptr;
    if (status == 0) {
        // While status is still 0 after this switch, target points at a candidate. The loop relies
        // on that when it calls target->GetFormat() without a test, so every new way to fail here
        // must also set status.
        switch (ChooseCandidate(candidates.array, candidates.count, search->nAvgBytesPerSec, &target)) {
        case Choice::Chosen:
            break;
        case Choice::None:
            SetLastErrorString("Could not find supported codec <CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                               __FILE_NAME__, __LINE__);
            status = ZAV_WAVE_NO_CODEC;
            break;
        case Choice::NoneWithRate:
            SetLastErrorString("Could not find supported codec (using FormatIndex <%d>) "
                               "<CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                               static_cast<int>(search->nAvgBytesPerSec), __FILE_NAME__, __LINE__);
            status = ZAV_WAVE_NO_CODEC;
            break;
        }
    }

    TemporaryFiles temporaries;
    CString current = path;
    for (int step = 0; step < 3; ++step) {
        LogMsg("Conversion %d +", step + 1);
        if (status == 0) {
            const WAVEFORMATEX* to = target->GetFormat();
            bool needed = false;
            // Step 0 decodes, step 1 changes rate or sample size, step 2 encodes. 16-bit PCM at
            // 8000 to mu-law at 8000 needs step 2 alone. Mu-law at 8000 with 8 bits to 16-bit PCM
            // at 8000 runs steps 0 and 1, since the original's 8 bits fail the test of step 1, and
            // skips step 2.
            if (step == 0)
                needed = own.format->wFormatTag != WAVE_FORMAT_PCM;
            else if (step == 1)
                needed = !(own.format->nSamplesPerSec == to->nSamplesPerSec &&
                           own.format->wBitsPerSample == 16);
            else
                needed = !(to->wFormatTag == WAVE_FORMAT_PCM && to->wBitsPerSample == 16);
            if (needed) {
                // The name is recorded before the step runs, so the file is also removed when the
                // step fails halfway.
                CString next = CreateTemporaryFilename();
                temporaries.names.push_back(next);
                // The loop index is cast to the step, so the values 0, 1 and 2 of ZAV_CONVERT_WHAT
                // must stay in the order in which the steps run.
                status = ConvertStep(static_cast<ZAV_CONVERT_WHAT>(step), current, next, own.format, to,
                                     search, factor);
                current = next;
            }
        }
        LogMsg("Conversion %d - (%d)", step + 1, static_cast<int>(status));
    }

    // With no step the file already has the wanted format: it stays as it
    // is (copying it onto itself would empty it).
    if (status == 0 && !temporaries.names.empty()) {
        // The other chunks must be copied while the original still exists, hence before the
        // replacement. In this class CopyMissingChunks does nothing and returns 0; a derived class
        // supplies the copying.
        status = CopyMissingChunks(path, current, 0);
        if (status == 0) {
            // The converted file takes the place of the file (moved when it
            // lies on the same file system, else copied beside it first).
            int err = ReplaceFileWithFile(current, path);
            if (err != 0) {
                SetLastErrorString("Could not copy file <%s> to <%s>.  Error <%d>.  "
                                   "<CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                                   current.GetString(), path, static_cast<int>(WinErrorFromErrno(err)),
                                   __FILE_NAME__, __LINE__);
                status = -249;
            }
        }
    }
    return status;
}

// ---------------------------------------------------------------------------
// One step

long CZAVWaveConvert::ConvertStep(ZAV_CONVERT_WHAT what, const char* source, const char* target,
                                  const WAVEFORMATEX* sourceFormat, const WAVEFORMATEX* targetFormat,
                                  _ZAV_FORMATDETAILSSEARCH* search, unsigned long bufferFactor)
{
    // Performs one step from file to file: choose the codec format, let CreateFile2 write a header
    // with an empty "data" chunk, place both files at their audio, let StreamData append the
    // converted blocks, then correct the chunk sizes in the target.
    Candidates candidates;
    CZAVACMFormatDetails* chosen = nullptr;
    _ZAV_FORMATDETAILSSEARCH description{};
    const WAVEFORMATEX* streamFormat = nullptr;
    WAVEFORMATEX wanted{};
    // Both PCM steps ask for mono 16-bit and differ in the rate: decoding keeps the source's, the
    // second step takes the wanted one. A source at 11025 with a target of 8000 asks for 11025 in
    // step 0 and for 8000 in step 1.
    if (what == ZAV_CONVERT_TO_PCM || what == ZAV_CONVERT_PCM_RATE) {
        wanted.wFormatTag = WAVE_FORMAT_PCM;
        wanted.nChannels = 1;
        wanted.wBitsPerSample = 16;
        wanted.nSamplesPerSec = what == ZAV_CONVERT_TO_PCM ? (sourceFormat ? sourceFormat->nSamplesPerSec : 0)
                                                           : (search ? search->nSamplesPerSec : 0);
    } else if (search) {
        wanted = WantedOf(*search);
    }
    SearchFormats(&candidates.array, candidates.count, &wanted, ZAV_FORMAT_SEARCH_FLAGS);
    if (candidates.count <= 0 || !candidates.array) {
        SetLastErrorString("Could not find conversion codec in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return -456;
    }
    // The encoding step reads search directly, so it must not be null here; DoConvertWaveFile has
    // already turned null away.
    if (what == ZAV_CONVERT_FROM_PCM) {
        if (ChooseCandidate(candidates.array, candidates.count, search->nAvgBytesPerSec, &chosen) !=
            Choice::Chosen) {
            SetLastErrorString("Could not find supported codec (using FormatIndex <%d>) "
                               "<CZAVWaveConvert::ConvertStep, %s, %d>",
                               static_cast<int>(search->nAvgBytesPerSec), __FILE_NAME__, __LINE__);
            return ZAV_WAVE_NO_CODEC;
        }
        // A copy, because CreateFile2 changes the record it is given while it searches.
        description = *search;
        streamFormat = targetFormat ? targetFormat : chosen->GetFormat();
    } else {
        // Any candidate will do for plain PCM, so the first is used. Its own values, byte rate
        // included, go into the description, so that the second search inside CreateFile2 can
        // settle on the same rate, 16000 bytes per second for mono 16-bit at 8000.
        chosen = &candidates.array[0];
        const WAVEFORMATEX* f = chosen->GetFormat();
        description.wFormatTag = f->wFormatTag;
        description.nAvgBytesPerSec = f->nAvgBytesPerSec;
        description.nSamplesPerSec = f->nSamplesPerSec;
        description.wBitsPerSample = f->wBitsPerSample;
        description.nChannels = f->nChannels;
        streamFormat = f;
    }
    LogMsg("Using <%s <%d> [%s] to convert", chosen->GetDriverShortName().GetString(),
           static_cast<int>(chosen->GetFormatIndex()), chosen->GetFormatName());

    // Switched off just for this call and back on before the status is looked at, so a failed
    // creation does not leave the object creating files without a sync.
    m_bSyncNewHeader = false;
    long status = CreateFile2(target, &description);
    m_bSyncNewHeader = true;
    if (status != 0)
        return status;

    RiffFile src;
    if (src.Open(source, MMIO_READ) != 0) {
        SetLastErrorString("Failed to Open source file <%s> in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           source, __FILE_NAME__, __LINE__);
        return -451;
    }
    MMCKINFO srcRiff{};
    srcRiff.fccType = kWave;
    MMRESULT r = src.Descend(&srcRiff, nullptr, MMIO_FINDRIFF);
    if (r != 0) {
        SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for source file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), source, __FILE_NAME__, __LINE__);
        return -450;
    }
    MMCKINFO srcFmt{};
    srcFmt.ckid = kFmt;
    r = RiffFindChunk(src, kFmt, &srcFmt);
    OwnedFormat fileFormat;
    if (r == 0) {
        // The format is read from the source file itself. From the second temporary file on,
        // source is no longer the original, while the sourceFormat parameter still describes the
        // original and serves only for the rate in the decoding step.
        fileFormat.format = ReadFormatChunk(src, srcFmt);
        if (!fileFormat.format)
            r = MMIOERR_INVALIDFILE;
    }
    if (r != 0) {
        SetLastErrorString("mmioDescend (fmt) failed (mmio Error %d) for source file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), source, __FILE_NAME__, __LINE__);
        return -450;
    }
    // Leaves the "fmt " chunk before looking for "data", so the search continues at the next chunk
    // boundary and not inside the format bytes.
    r = src.Ascend(&srcFmt);
    if (r != 0) {
        SetLastErrorString("mmioAscend (fmt) failed (mmio Error %d) for source file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), source, __FILE_NAME__, __LINE__);
        return -450;
    }
    MMCKINFO srcData{};
    srcData.ckid = kData;
    r = RiffFindChunk(src, kData, &srcData);
    if (r != 0) {
        SetLastErrorString("mmioDescend (data) failed (mmio Error %d) for source file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), source, __FILE_NAME__, __LINE__);
        return -450;
    }

    RiffFile dst;
    if (dst.Open(target, MMIO_READWRITE) != 0) {
        SetLastErrorString("Failed to Open dest file <%s> in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           target, __FILE_NAME__, __LINE__);
        return -451;
    }
    MMCKINFO dstRiff{};
    dstRiff.fccType = kWave;
    r = dst.Descend(&dstRiff, nullptr, MMIO_FINDRIFF);
    if (r != 0) {
        SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for dest file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), target, __FILE_NAME__, __LINE__);
        return -450;
    }
    // This leaves the position of the target at the start of its empty "data" chunk. As that is
    // the last chunk in the file, StreamData can simply write on and the chunk grows with the
    // file.
    MMCKINFO dstData{};
    dstData.ckid = kData;
    r = RiffFindChunk(dst, kData, &dstData);
    if (r != 0) {
        SetLastErrorString("mmioDescend (data) failed (mmio Error %d) for dest file <%s> in routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), target, __FILE_NAME__, __LINE__);
        return -450;
    }

    // A failure does not return at once: the sizes are still written and both files closed below.
    // The first error is the one reported, since the test after it replaces the status only when
    // it is 0.
    status = StreamData(src, srcData, fileFormat.format, dst, streamFormat, bufferFactor);

    // The sizes of "data" and RIFF cover what was written.
    dst.Seek(0, SEEK_END);
    // CreateFile2 left the "data" size at 0. The dirty flag makes Ascend rewrite a chunk's size
    // from the current position, which is why the seek to the end comes first and "data" is closed
    // before the RIFF chunk around it.
    dstData.dwFlags |= MMIO_DIRTY;
    dstRiff.dwFlags |= MMIO_DIRTY;
    // No sync here: a step's file is a temporary one, and the file that
    // replaces the converted one is synced when it is put in place.
    if ((dst.Ascend(&dstData) != 0 || dst.Ascend(&dstRiff) != 0) && status == 0) {
        SetLastErrorString("Failed to write to file <%s> in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           target, __FILE_NAME__, __LINE__);
        status = -110;
    }
    dst.Close();
    src.Close();
    return status;
}

// Pumps the audio through one codec stream: read a block, convert it, write the output, step back
// over input the codec left, and flush at the end. Both files must already be positioned at the
// start of their audio.
long CZAVWaveConvert::StreamData(RiffFile& source, const MMCKINFO& sourceData,
                                 const WAVEFORMATEX* sourceFormat, RiffFile& target,
                                 const WAVEFORMATEX* streamFormat, unsigned long factor)
{
    // A format whose block alignment, channels or rate is 0 describes no
    // audio: its block sizes cannot be computed, so no stream is opened.
    auto impossible = [](const WAVEFORMATEX* f) {
        return !f || f->nBlockAlign == 0 || f->nChannels == 0 || f->nSamplesPerSec == 0;
    };
    if (impossible(sourceFormat) || impossible(streamFormat)) {
        const WAVEFORMATEX* bad = impossible(sourceFormat) ? sourceFormat : streamFormat;
        SetLastErrorString("acmStreamOpen failed (Error %d) in routine <CZAVWaveConvert::ConvertStep, %s, %d>.  "
                           "Impossible format: tag %d, channels %d, rate %d, block alignment %d",
                           static_cast<int>(ACMERR_NOTPOSSIBLE), __FILE_NAME__, __LINE__,
                           bad ? bad->wFormatTag : 0, bad ? bad->nChannels : 0,
                           bad ? static_cast<int>(bad->nSamplesPerSec) : 0, bad ? bad->nBlockAlign : 0);
        return -452;
    }
    HACMSTREAM stream = nullptr;
    MMRESULT r = acmStreamOpen(&stream, nullptr, sourceFormat, streamFormat, nullptr, 0, 0,
                               ACM_STREAMOPENF_NONREALTIME);
    if (r != 0) {
        SetLastErrorString("acmStreamOpen failed (Error %d) in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), __FILE_NAME__, __LINE__);
        return -452;
    }
    // Closes the stream on each return from here on. It is declared before the buffers, so these
    // are released first and the header must be unprepared by hand before the function ends.
    std::unique_ptr<AcmStreamHandle, void (*)(AcmStreamHandle*)> closer(
        stream, [](AcmStreamHandle* s) { acmStreamClose(s, 0); });

    // One second of the source, in whole blocks, times the factor; never
    // more than the audio that the file holds (a header's claim of millions
    // of bytes per second in a small file asks for no large buffer).
    const DWORD align = sourceFormat->nBlockAlign;
    int64_t inFile = source.Length() - static_cast<int64_t>(sourceData.dwDataOffset);
    const uint64_t held = std::min<uint64_t>(sourceData.cksize, inFile > 0 ? static_cast<uint64_t>(inFile) : 0);
    // With 8000 bytes per second and blocks of 256, this gives 8000 - 64 = 7936, or 31 blocks.
    // Factor 2 makes 15872. If the file holds just 3000 bytes of audio, that is 12 blocks rounded
    // up, so the buffer shrinks to 3072.
    uint64_t block = sourceFormat->nAvgBytesPerSec - sourceFormat->nAvgBytesPerSec % align;
    // Reached when a second of audio is shorter than one block. The size becomes about 4096 bytes
    // in whole blocks, or one block if a block is larger than that: alignment 5000 gives 5000.
    if (block == 0)
        block = std::max<uint64_t>(align, 4096 - 4096 % align);
    block *= factor ? factor : 1;
    if (block > kMaxBlock)
        block = std::max<uint64_t>(align, kMaxBlock - kMaxBlock % align);
    // At least one block even when there is no audio, so the codec is never asked about a size of
    // 0.
    const uint64_t heldBlocks = std::max<uint64_t>(1, (held + align - 1) / align);
    block = std::min<uint64_t>(block, heldBlocks * align);
    const DWORD sourceBlock = static_cast<DWORD>(block);
    DWORD targetBlock = 0;
    r = acmStreamSize(stream, sourceBlock, &targetBlock, ACM_STREAMSIZEF_SOURCE);
    if (r != 0) {
        SetLastErrorString("acmStreamSize failed (Error %d) routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), __FILE_NAME__, __LINE__);
        return -453;
    }
    std::unique_ptr<BYTE[]> in(new BYTE[sourceBlock]);
    std::unique_ptr<BYTE[]> out(new BYTE[targetBlock ? targetBlock : 1]);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = in.get();
    header.cbSrcLength = sourceBlock;
    // The user fields keep the full buffer lengths, because cbSrcLength is overwritten for each
    // block and the full values are needed again to unprepare the header.
    header.dwSrcUser = sourceBlock;
    header.pbDst = out.get();
    header.cbDstLength = targetBlock;
    header.dwDstUser = targetBlock;
    r = acmStreamPrepareHeader(stream, &header, 0);
    if (r != 0) {
        SetLastErrorString("acmStreamPrepareHeader failed (Error %d) routine "
                           "<CZAVWaveConvert::ConvertStep, %s, %d>",
                           static_cast<int>(r), __FILE_NAME__, __LINE__);
        return -454;
    }

    // The audio that is really there, whatever the chunk header claims.
    int64_t present = source.Length() - static_cast<int64_t>(sourceData.dwDataOffset);
    const uint64_t total = std::min<uint64_t>(sourceData.cksize, present > 0 ? present : 0);
    uint64_t consumed = 0;
    long status = 0;
    bool ended = false;
    bool first = true;
    const DWORD pause = ConversionPause();

    // Writeback is started each time 4 MiB have gathered since the last start, counted from where
    // the audio begins in the target.
    constexpr int64_t kWritebackStep = 4 << 20;
    int64_t writtenBack = target.Tell();
    // Converts what lies in the input buffer and writes the result. On failure it sets status and
    // the error text and returns false; on success the callers read from the header how much was
    // consumed and produced.
    auto convert = [&](DWORD length, DWORD flags) -> bool {
        header.cbSrcLength = length;
        header.cbSrcLengthUsed = 0;
        header.cbDstLengthUsed = 0;
        MMRESULT c = acmStreamConvert(stream, &header, flags);
        if (c != 0) {
            SetLastErrorString("acmStreamConvert failed (Error %d) routine "
                               "<CZAVWaveConvert::ConvertStep, %s, %d>",
                               static_cast<int>(c), __FILE_NAME__, __LINE__);
            status = -455;
            return false;
        }
        // The output length and buffer are valid only once the codec has marked the header as
        // done.
        while (!(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE))
            std::this_thread::yield();
        if (header.cbDstLengthUsed > 0 &&
            target.Write(out.get(), header.cbDstLengthUsed) != static_cast<long>(header.cbDstLengthUsed)) {
            SetLastErrorString("Failed to write to file in routine <CZAVWaveConvert::ConvertStep, %s, %d>",
                               __FILE_NAME__, __LINE__);
            status = -110;
            return false;
        }
        // The written audio goes to the disk (in steps of some megabytes)
        // while the next blocks convert, so the sync before the file is put
        // in place waits for little.
        if (target.Tell() - writtenBack >= kWritebackStep) {
            target.StartWriteback(writtenBack, target.Tell() - writtenBack);
            writtenBack = target.Tell();
        }
        return true;
    };

    while (consumed < total) {
        long want = static_cast<long>(std::min<uint64_t>(sourceBlock, total - consumed));
        long got = source.Read(in.get(), want);
        if (got <= 0)
            break;
        const bool last = consumed + static_cast<uint64_t>(got) >= total;
        // START goes with the first block and END with the last, so a file that fits in one block
        // gets both. BLOCKALIGN makes the codec take whole blocks and leave a remainder, which is
        // handled below.
        DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (first ? ACM_STREAMCONVERTF_START : 0) |
                      (last ? ACM_STREAMCONVERTF_END : 0);
        first = false;
        if (!convert(static_cast<DWORD>(got), flags))
            break;
        if (pause >= 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // Limited to what was read, so the step back cannot become a step forward. If 7936 bytes
        // were read and 7680 used, the source goes back 256 bytes and these are read again at the
        // front of the next block.
        DWORD used = std::min<DWORD>(header.cbSrcLengthUsed, static_cast<DWORD>(got));
        if (used < static_cast<DWORD>(got))
            source.Seek(-(static_cast<int64_t>(got) - used), SEEK_CUR);
        consumed += used;
        if (last) {
            ended = true;
            break;
        }
        if (used == 0)
            break; // less than one block is left: the end flushes it
    }
    // Reached when the audio ended early, when the codec took nothing, or when there was no audio
    // at all. In the last case first is still true, so a single empty call both starts and ends
    // the stream. BLOCKALIGN is left out so that a partial block is accepted.
    if (status == 0 && !ended) {
        // The rest (less than a block, or nothing) ends the stream.
        long want = static_cast<long>(std::min<uint64_t>(sourceBlock, total - consumed));
        long got = want > 0 ? source.Read(in.get(), want) : 0;
        convert(static_cast<DWORD>(got > 0 ? got : 0),
                ACM_STREAMCONVERTF_END | (first ? ACM_STREAMCONVERTF_START : 0));
    }
    // Output the stream still holds.
    while (status == 0) {
        // A codec may hold back more than one buffer of output, so empty END calls repeat until
        // one yields nothing or fails.
        if (!convert(0, ACM_STREAMCONVERTF_END) || header.cbDstLengthUsed == 0)
            break;
    }

    // The header must be unprepared with the lengths it was prepared with, and before the stream
    // is closed and the buffers are freed.
    header.cbSrcLength = static_cast<DWORD>(header.dwSrcUser);
    header.cbDstLength = static_cast<DWORD>(header.dwDstUser);
    acmStreamUnprepareHeader(stream, &header, 0);
    return status;
}

// ---------------------------------------------------------------------------
// Creating a file, reading a format, temporary names

long CZAVWaveConvert::CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return CreateFile2(path, search, nullptr);
}

// Writes a wave file without audio in the format found for search: RIFF with "fmt ", a "fact"
// chunk of four zero bytes and an empty "data" chunk. The search record may change during the
// call, so it has to be writable.
long CZAVWaveConvert::CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                  MMCKINFO* dataChunk)
{
    if (!search) {
        SetLastErrorString("Could not find supported codec <CZAVWaveConvert::CreateFile, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return ZAV_WAVE_NO_CODEC;
    }
    // 6000 samples per second is served by the formats of 8000.
    DWORD sixAvg = 0;
    // The search runs with the values of 8000, and sixAvg keeps the byte rate scaled by 6000/8000:
    // 4096 becomes 3072 for OKI ADPCM, 8000 becomes 6000 for mu-law. 0 means that no substitution
    // took place.
    if (search->nSamplesPerSec == 6000 && search->wFormatTag == WAVE_FORMAT_OKI_ADPCM) {
        search->nSamplesPerSec = 8000;
        search->nAvgBytesPerSec = 4096;
        sixAvg = 3072;
    } else if (search->nSamplesPerSec == 6000 && search->wFormatTag == WAVE_FORMAT_MULAW) {
        search->nSamplesPerSec = 8000;
        search->nAvgBytesPerSec = 8000;
        sixAvg = 6000;
    }
    WAVEFORMATEX wanted = WantedOf(*search);
    Candidates candidates;
    SearchFormats(&candidates.array, candidates.count, &wanted, ZAV_FORMAT_SEARCH_FLAGS);
    CZAVACMFormatDetails* chosen = nullptr;
    long status = 0;
    switch (ChooseCandidate(candidates.array, candidates.count, search->nAvgBytesPerSec, &chosen)) {
    case Choice::Chosen:
        break;
    case Choice::None:
        SetLastErrorString("Could not find supported codec <CZAVWaveConvert::CreateFile, %s, %d>",
                           __FILE_NAME__, __LINE__);
        status = ZAV_WAVE_NO_CODEC;
        break;
    case Choice::NoneWithRate:
        SetLastErrorString("Could not find supported codec (using FormatIndex <%d>) "
                           "<CZAVWaveConvert::CreateFile, %s, %d>",
                           static_cast<int>(search->nAvgBytesPerSec), __FILE_NAME__, __LINE__);
        status = ZAV_WAVE_NO_CODEC;
        break;
    }
    // Done before the return for a missing codec, so the caller gets 6000 back in either case. The
    // byte rate comes back as sixAvg whatever it was before. The chosen candidate is changed too,
    // because its format is what goes into the header.
    if (sixAvg != 0) {
        search->nSamplesPerSec = 6000;
        search->nAvgBytesPerSec = sixAvg;
        if (chosen) {
            chosen->GetFormat()->nSamplesPerSec = 6000;
            chosen->GetFormat()->nAvgBytesPerSec = sixAvg;
        }
    }
    if (!chosen)
        return status;

    const WAVEFORMATEX* format = chosen->GetFormat();
    RiffFile file;
    if (file.Open(path ? path : "", MMIO_CREATE | MMIO_READWRITE) != 0) {
        SetLastErrorString("Failed to open file <%s> in routine <CZAVWaveConvert::CreateFile, %s, %d>",
                           path ? path : "", __FILE_NAME__, __LINE__);
        return -451;
    }
    MMCKINFO riff{};
    riff.fccType = kWave;
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    MMCKINFO fact{};
    fact.ckid = kFact;
    MMCKINFO data{};
    data.ckid = kData;
    const unsigned char zero[4] = {0, 0, 0, 0};
    // The extra bytes that follow the record belong to the chunk: with cbSize 32 the chunk holds
    // 50 bytes.
    const long formatSize = static_cast<long>(sizeof(WAVEFORMATEX) + format->cbSize);
    // The order of the calls is the order of the chunks on disk, and the chain stops at the first
    // failure. Each inner chunk is closed before the next is created, otherwise the next would lie
    // inside it. "data" must stay last so that audio can be appended.
    bool ok = file.CreateChunk(&riff, MMIO_CREATERIFF) == 0 && file.CreateChunk(&fmt, 0) == 0 &&
              file.Write(format, formatSize) == formatSize && file.Ascend(&fmt) == 0 &&
              file.CreateChunk(&fact, 0) == 0 && file.Write(zero, 4) == 4 && file.Ascend(&fact) == 0 &&
              file.CreateChunk(&data, 0) == 0 && file.Ascend(&data) == 0 && file.Ascend(&riff) == 0 &&
              (!m_bSyncNewHeader || file.Sync() == 0);
    // Closed before the test, so that a half-written file is no longer open when it is removed.
    file.Close();
    if (!ok) {
        UnlinkNative(path);
        SetLastErrorString("Failed to create chunk for file <%s> in routine "
                           "<CZAVWaveConvert::CreateFile, %s, %d>",
                           path, __FILE_NAME__, __LINE__);
        return -461;
    }
    // Filled on success alone; it tells the caller where the empty "data" chunk lies.
    if (dataChunk)
        *dataChunk = data;
    return 0;
}

// Hands the caller a buffer to free. On failure *format is not written, so a pointer that was null
// stays null and can be freed the same way.
long CZAVWaveConvert::GetFormatEx(const char* path, WAVEFORMATEX** format)
{
    return WC_GUARD("CZAVWaveConvert::GetFormatEx", [&]() -> long {
        RiffFile file;
        if (!format || file.Open(path ? path : "", MMIO_READ) != 0) {
            SetLastErrorString("Failed to open file <%s> in routine <CZAVWaveConvert::GetFormatEx, %s, %d>",
                               path ? path : "", __FILE_NAME__, __LINE__);
            return -451;
        }
        MMCKINFO riff{};
        riff.fccType = kWave;
        MMRESULT r = file.Descend(&riff, nullptr, MMIO_FINDRIFF);
        if (r != 0) {
            SetLastErrorString("mmioDescend (riff) failed (mmio Error %d) for source file <%s> in routine "
                               "<CZAVWaveConvert::GetFormatEx, %s, %d>",
                               static_cast<int>(r), path, __FILE_NAME__, __LINE__);
            return -450;
        }
        MMCKINFO fmt{};
        fmt.ckid = kFmt;
        r = RiffFindChunk(file, kFmt, &fmt);
        WAVEFORMATEX* read = nullptr;
        // A chunk that was found but has an impossible size, or cannot be read whole, is reported
        // like a missing one, with -450.
        if (r == 0 && !(read = ReadFormatChunk(file, fmt)))
            r = MMIOERR_INVALIDFILE;
        if (r != 0) {
            SetLastErrorString("mmioDescend (fmt) failed (mmio Error %d) for source file <%s> in routine "
                               "<CZAVWaveConvert::GetFormatEx, %s, %d>",
                               static_cast<int>(r), path, __FILE_NAME__, __LINE__);
            return -450;
        }
        *format = read;
        return 0;
    });
}

CString CZAVWaveConvert::CreateTemporaryFilename()
{
    char path[4096];
    int fd = MakeTemporaryFile(m_strTemporaryFolder.GetString(), "ZAVWave", path, sizeof path);
    if (fd < 0)
        return CString();
    ::close(fd);
    return CString(path);
}

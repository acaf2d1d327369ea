// The shared chunk-list walk of RIFF/WAVE files (see riff_chunks.h).
#include "codec/riff_chunks.h"

#include <algorithm>
#include <cstdio>

namespace {

const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);

// Codes of the wave format, of common RIFF writers and of the system.
const char* const kKnownCodes[] = {
    "fmt ", "fact", "data", "LIST", "JUNK", "junk", "PAD ", "cue ", "plst", "smpl", "inst",
    "bext", "iXML", "id3 ", "ID3 ", "DISP", "wavl", "slnt", "ltxt", "note", "labl", "PEAK",
    "cart", "levl", "ds64", "VORN", "NOTE", "IGNR", "FLLR", "elm1", "regn", "umid", "acid",
};

// Takes "EX" with one digit and a space or with two digits, as in "EX1 " or "EX12"; longer numbers
// do not fit a four-character code.
bool IsGeneratedName(FOURCC code)
{
    char t[5];
    FourccToText(code, t);
    if (t[0] != 'E' || t[1] != 'X' || t[2] < '0' || t[2] > '9')
        return false;
    return t[3] == ' ' || (t[3] >= '0' && t[3] <= '9');
}

// Added in 64 bits, because a damaged size near 4 GB would wrap a 32-bit sum and pass the end
// checks.
int64_t End(const MMCKINFO& ck) { return static_cast<int64_t>(ck.dwDataOffset) + ck.cksize; }

} // namespace

// The comparison is exact in case, which is why some codes stand in the list in both forms.
bool RiffIsKnownChunkCode(FOURCC code)
{
    for (const char* name : kKnownCodes)
        if (mmioStringToFOURCC(name, 0) == code)
            return true;
    return IsGeneratedName(code);
}

MMRESULT RiffWalkChunks(RiffFile& file, const RiffWalkOptions& options, RiffWalk* walk,
                        const RiffChunkVisitor& visit)
{
    RiffWalk local;
    RiffWalk& w = walk ? *walk : local;
    // Clears what an earlier walk left in the caller's record.
    w = RiffWalk{};
    w.fileLength = file.Length();
    if (w.fileLength < 0)
        return MMIOERR_CANNOTREAD;
    file.Seek(0, SEEK_SET);
    w.riff.fccType = kWave;
    // The search may find a RIFF form further into the file; data offset 8 proves that its header
    // is at byte 0.
    if (file.Descend(&w.riff, nullptr, MMIO_FINDRIFF) != 0 || w.riff.dwDataOffset != 8)
        return MMIOERR_CHUNKNOTFOUND;
    const int64_t riffEnd = w.RiffEnd();
    w.walkEnd = options.toFileEnd ? w.fileLength : std::min(riffEnd, w.fileLength);
    // The first sub-chunk header is at byte 12, after the RIFF header and the four-byte form type.
    int64_t at = static_cast<int64_t>(w.riff.dwDataOffset) + 4;
    w.logicalEnd = at;
    for (;;) {
        // Fewer than 8 bytes cannot hold a header, so a short tail ends the walk quietly.
        if (at + 8 > w.walkEnd)
            break;
        file.Seek(at, SEEK_SET);
        unsigned char header[8];
        if (!file.ReadExact(header, 8))
            break;
        MMCKINFO ck{};
        ck.ckid = static_cast<FOURCC>(header[0]) | (static_cast<FOURCC>(header[1]) << 8) |
                  (static_cast<FOURCC>(header[2]) << 16) | (static_cast<FOURCC>(header[3]) << 24);
        ck.cksize = static_cast<DWORD>(header[4]) | (static_cast<DWORD>(header[5]) << 8) |
                    (static_cast<DWORD>(header[6]) << 16) | (static_cast<DWORD>(header[7]) << 24);
        ck.dwDataOffset = static_cast<DWORD>(at + 8);
        // A list's type is the first four bytes of its data. Reading them moves the file position,
        // which does no harm as each round seeks first.
        if (ck.ckid == mmioStringToFOURCC("LIST", 0) && ck.cksize >= 4 && at + 12 <= w.fileLength) {
            unsigned char type[4];
            if (file.ReadExact(type, 4))
                ck.fccType = static_cast<FOURCC>(type[0]) | (static_cast<FOURCC>(type[1]) << 8) |
                             (static_cast<FOURCC>(type[2]) << 16) |
                             (static_cast<FOURCC>(type[3]) << 24);
        }
        // Tested before the sizes, so that stray bytes count as no chunk instead of as a chunk
        // that is too long.
        if (options.plausibleOnly && !RiffIsKnownChunkCode(ck.ckid)) {
            w.end = RiffWalkEnd::Implausible;
            w.bad = ck;
            break;
        }
        // Comes before the file check: a chunk past both ends is reported as BeyondRiff.
        if (!options.toFileEnd && End(ck) > riffEnd) {
            w.end = RiffWalkEnd::BeyondRiff;
            w.bad = ck;
            break;
        }
        if (End(ck) > w.fileLength) {
            w.end = RiffWalkEnd::BeyondFile;
            w.bad = ck;
            break;
        }
        ++w.count;
        // Chunks start at even distances, so an odd size is followed by a pad byte: data at 20
        // with size 5 ends at 25 and the next header is at 26. If a file lacks its last pad byte,
        // this lies one past its length.
        w.logicalEnd = End(ck) + (ck.cksize & 1);
        // The chunk is counted before the visitor sees it, so one that stops the walk is included
        // in count and logicalEnd.
        if (visit && !visit(ck)) {
            w.end = RiffWalkEnd::Stopped;
            break;
        }
        at = w.logicalEnd;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT RiffFindChunk(RiffFile& file, FOURCC code, MMCKINFO* found)
{
    RiffWalk walk;
    MMCKINFO hit{};
    bool have = false;
    if (RiffWalkChunks(file, RiffWalkOptions{}, &walk, [&](const MMCKINFO& ck) {
            if (ck.ckid != code)
                return true;
            hit = ck;
            have = true;
            return false;
        }) != 0)
        return MMIOERR_CHUNKNOTFOUND;
    // The walk breaks off before it shows a chunk with a bad size to the visitor, so the wanted
    // chunk may be sitting in walk.bad.
    if (!have && (walk.end == RiffWalkEnd::BeyondFile || walk.end == RiffWalkEnd::BeyondRiff) &&
        walk.bad.ckid == code) {
        hit = walk.bad;
        have = true;
    }
    if (!have)
        return MMIOERR_CHUNKNOTFOUND;
    if (found)
        *found = hit;
    // The walk leaves the position just behind some header, so the data offset is sought
    // explicitly.
    file.Seek(hit.dwDataOffset, SEEK_SET);
    return MMSYSERR_NOERROR;
}

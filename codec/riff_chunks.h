// One reader of a RIFF/WAVE file's chunk list, shared by the chunk editor,
// the chunk object, the recovery and the converter, so that the checks of a
// walk (every size against the RIFF end and the file's real length, chunk
// headers that are plausible) are written once.  The walk reads only chunk
// headers; it never reads chunk data.
#pragma once

#include "platform/export.h"
#include "codec/riff_file.h"

#include <cstdint>
#include <functional>

// How a walk ended.
enum class RiffWalkEnd {
    Complete,    // every header up to the walk's end was read
    BeyondRiff,  // a chunk claims to end past the RIFF chunk's end
    BeyondFile,  // a chunk claims to end past the file's real end (a cut file)
    Implausible, // a header that is no chunk (unknown code, in a plausible-only walk)
    Stopped,     // the visitor asked to stop
};

struct RiffWalkOptions {
    // Walk up to the file's real end whatever the RIFF size says (recovery);
    // otherwise up to the smaller of the RIFF end and the file's length.
    bool toFileEnd = false;
    // Take a header only when its code is a known or registered chunk code
    // (recovery: stale bytes must not become a bogus chunk).
    bool plausibleOnly = false;
};

struct RiffWalk {
    MMCKINFO riff{};          // the RIFF chunk of form "WAVE"
    int64_t fileLength = 0;   // the file's real length
    int64_t walkEnd = 0;      // where the walk looked for headers
    int64_t logicalEnd = 0;   // end of the last chunk taken, pad byte included
    int count = 0;            // sub-chunks visited
    RiffWalkEnd end = RiffWalkEnd::Complete;
    MMCKINFO bad{};           // the chunk that ended the walk (BeyondRiff/BeyondFile/Implausible)

    int64_t RiffEnd() const { return static_cast<int64_t>(riff.dwDataOffset) + riff.cksize; }
};

// Visits a sub-chunk (in file order); false stops the walk (end = Stopped).
using RiffChunkVisitor = std::function<bool(const MMCKINFO& chunk)>;

// Finds the RIFF "WAVE" form at the start of the file and walks its
// sub-chunks.  Answers 0, or MMIOERR_CHUNKNOTFOUND when the file has no RIFF
// "WAVE" form (nothing is visited then).  The file position afterwards is
// unspecified.
ZAV_API MMRESULT RiffWalkChunks(RiffFile& file, const RiffWalkOptions& options, RiffWalk* walk,
                                const RiffChunkVisitor& visit = {});

// The first sub-chunk of the code (also one that a cut file or a damaged
// size leaves extending past the end: callers check its size against the
// file); the file is positioned at its data.  0, or MMIOERR_CHUNKNOTFOUND.
ZAV_API MMRESULT RiffFindChunk(RiffFile& file, FOURCC code, MMCKINFO* found);

// Chunk codes that the plausible-only walk takes: the wave format's own and
// the system's, and the generated names of older versions ("EX" and a
// number).
ZAV_API bool RiffIsKnownChunkCode(FOURCC code);

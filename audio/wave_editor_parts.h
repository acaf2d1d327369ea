// What the in-place chunk editor's files share (wave_editor.cpp,
// wave_editor_rebuild.cpp, wave_editor_files.cpp, wave_editor_recover.cpp):
// block sizes, chunk codes, the ends of a chunk and the generated names of
// kept older versions.  Private to the editor; no other file includes it.
#pragma once

#include "platform/file_api.h"
#include "codec/riff_file.h"

#include <cstdint>
#include <sys/stat.h>

namespace wave_editor_parts {

constexpr long kBlock = 32768;
constexpr long kExportBlock = 32764;
inline const FOURCC kWave = mmioStringToFOURCC("WAVE", 0);
inline const FOURCC kRiffCode = mmioStringToFOURCC("RIFF", 0);
// Free space left by an earlier version of the last chunk.
inline const FOURCC kJunkCode = mmioStringToFOURCC("JUNK", 0);

inline int64_t ChunkEnd(const MMCKINFO& ck) { return static_cast<int64_t>(ck.dwDataOffset) + ck.cksize; }

inline int64_t PaddedEnd(const MMCKINFO& ck) { return ChunkEnd(ck) + (ck.cksize & 1); }

// The file's real length, 0 when it cannot be read.
inline int64_t PathLength(const char* path)
{
    struct stat st {};
    if (!path || StatNative(path, &st) != 0)
        return 0;
    return st.st_size;
}

// "EX" and one or two digits: the name an older version is kept under.
inline bool IsGeneratedName(FOURCC code)
{
    char t[5];
    FourccToText(code, t);
    if (t[0] != 'E' || t[1] != 'X' || t[2] < '0' || t[2] > '9')
        return false;
    return t[3] == ' ' || (t[3] >= '0' && t[3] <= '9');
}

} // namespace wave_editor_parts

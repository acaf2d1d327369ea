// The chunk value types: a chunk's own copy of its bytes, and a chunk
// header's five values.
#include "audio/wave_chunk.h"

#include <cstring>

// Holds chunk data for the wave-file classes: one type owns a heap copy of a chunk's bytes, the
// other copies a header's values.
IMPLEMENT_DYNAMIC(CZAVWaveChunk, CObject)

CZAVWaveChunk::~CZAVWaveChunk() { delete[] m_pData; }

void CZAVWaveChunk::SetChunkData(const char* data, int32_t size)
{
    // The old buffer goes first, so data must not point into it. Clearing both members before the
    // allocation leaves an empty chunk if new throws.
    delete[] m_pData;
    m_pData = nullptr;
    m_nDataSize = 0;
    if (size <= 0)
        return;
    m_pData = new char[static_cast<size_t>(size)];
    // Null data with a positive size gives that many zero bytes.
    if (data)
        std::memcpy(m_pData, data, static_cast<size_t>(size));
    else
        std::memset(m_pData, 0, static_cast<size_t>(size));
    m_nDataSize = size;
}

CZAVChunkInformation::CZAVChunkInformation()
    : m_dwChunkId(mmioStringToFOURCC("    ", 0)), m_dwChunkSize(0),
      m_dwChunkType(mmioStringToFOURCC("    ", 0)), m_dwDataOffset(0), m_dwFlags(0)
{
}

CZAVChunkInformation::CZAVChunkInformation(const MMCKINFO& info)
    : m_dwChunkId(info.ckid), m_dwChunkSize(info.cksize), m_dwChunkType(info.fccType),
      m_dwDataOffset(info.dwDataOffset), m_dwFlags(info.dwFlags)
{
}

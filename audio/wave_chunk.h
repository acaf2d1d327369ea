// The small values that carry chunks and file facts between the wave-file
// classes and their callers: one chunk's name and bytes (CZAVWaveChunk), one
// chunk header's values (CZAVChunkInformation) and the size and playing time
// of a file's audio (ZAV_WAVEFILESTATICTICS).
#pragma once

#include "platform/cobject.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "codec/riff_file.h"

#include <cstdint>

class ZAV_API CZAVWaveChunk : public CObject {
    DECLARE_DYNAMIC(CZAVWaveChunk)
public:
    CZAVWaveChunk() = default;
    ~CZAVWaveChunk() override;
    CZAVWaveChunk(const CZAVWaveChunk&) = delete;
    CZAVWaveChunk& operator=(const CZAVWaveChunk&) = delete;

    // Replaces the bytes by a copy of exactly size bytes (none for size 0).
    void SetChunkData(const char* data, int32_t size);
    const char* GetChunkData() const { return m_pData; }
    int32_t GetChunkDataSize() const { return m_nDataSize; }
    void SetChunkName(const char* name) { m_strName = name; }
    CString GetChunkName() const { return m_strName; }

private:
    char* m_pData = nullptr;
    int32_t m_nDataSize = 0;
    CString m_strName;
};

class ZAV_API CZAVChunkInformation {
public:
    CZAVChunkInformation();
    explicit CZAVChunkInformation(const MMCKINFO& info);
    CZAVChunkInformation(const CZAVChunkInformation&) = default;
    CZAVChunkInformation& operator=(const CZAVChunkInformation&) = default;
    ~CZAVChunkInformation() = default;

    DWORD GetChunkId() const { return m_dwChunkId; }
    void SetChunkId(DWORD v) { m_dwChunkId = v; }
    DWORD GetChunkSize() const { return m_dwChunkSize; }
    void SetChunkSize(DWORD v) { m_dwChunkSize = v; }
    DWORD GetChunkType() const { return m_dwChunkType; }
    void SetChunkType(DWORD v) { m_dwChunkType = v; }
    DWORD GetDataOffset() const { return m_dwDataOffset; }
    void SetDataOffset(DWORD v) { m_dwDataOffset = v; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD v) { m_dwFlags = v; }

private:
    DWORD m_dwChunkId;
    DWORD m_dwChunkSize;
    DWORD m_dwChunkType;
    DWORD m_dwDataOffset;
    DWORD m_dwFlags;
};
static_assert(sizeof(CZAVChunkInformation) == sizeof(MMCKINFO));

struct ZAV_API ZAV_WAVEFILESTATICTICS {
    ZAV_WAVEFILESTATICTICS() = default;
    ZAV_WAVEFILESTATICTICS(const ZAV_WAVEFILESTATICTICS&) = default;
    ZAV_WAVEFILESTATICTICS& operator=(const ZAV_WAVEFILESTATICTICS&) = default;

    DWORD dwDataSize = 0;      // bytes of the "data" chunk
    DWORD dwMilliseconds = 0;  // playing time
};
static_assert(sizeof(ZAV_WAVEFILESTATICTICS) == 8);

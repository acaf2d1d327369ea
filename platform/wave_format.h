// The audio format record of a wave file's "fmt " chunk, laid out as Windows
// keeps it (18 bytes, packed), and the format tags the system knows.  A
// record of the system's, no code: the codecs read and write it, and the
// recording-method table (common/) looks methods up by it.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_ALAW = 6;
constexpr WORD WAVE_FORMAT_MULAW = 7;
constexpr WORD WAVE_FORMAT_OKI_ADPCM = 0x17;
constexpr WORD WAVE_FORMAT_DSPGROUP_TRUESPEECH = 0x22;
constexpr WORD WAVE_FORMAT_GSM610 = 0x31;

// Records that the vocabulary functions read or fill: the recording-method
// row, the server's job-transfer row and the voice-path statistics.  The
// layouts are those of the server and its wire format (32-bit, naturally
// aligned, little-endian).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include "common/records.h"

#include <cstddef>

// One recording method and the wave format it records in.
struct _AlgData {
    int32_t method;          // equal to the row's index
    int32_t nameId;          // string id of the display name
    uint16_t formatTag;      // WAVEFORMATEX format tag
    uint16_t channels;
    uint32_t samplesPerSec;
    uint16_t bitsPerSample;
    uint16_t reserved;       // no meaning; kept for the layout
    uint32_t avgBytesPerSec;
    uint32_t flag;           // 0 or 1; carried for other programs
};
static_assert(sizeof(_AlgData) == 28);
static_assert(offsetof(_AlgData, formatTag) == 8);
static_assert(offsetof(_AlgData, channels) == 10);
static_assert(offsetof(_AlgData, samplesPerSec) == 12);
static_assert(offsetof(_AlgData, bitsPerSample) == 16);
static_assert(offsetof(_AlgData, avgBytesPerSec) == 20);
static_assert(offsetof(_AlgData, flag) == 24);

// Voice-path statistics as the server computes them.
struct _VoicePathStats {
    double first;
    double second;
    double third;
    double fourth;
    int32_t flag;
    int32_t gap;
};
static_assert(sizeof(_VoicePathStats) == 40);
static_assert(alignof(_VoicePathStats) == 8);
static_assert(offsetof(_VoicePathStats, fourth) == 24);
static_assert(offsetof(_VoicePathStats, flag) == 32);

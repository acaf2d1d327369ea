// The job values that a voice annotation can name: a label (string id), a
// two-letter token and the longest text shown for it.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <cstdint>

struct _VoiceAnnotationNode {
    int32_t label;  // string id
    char token[8];  // two letters and zero bytes
    int32_t maxLength;
};
static_assert(sizeof(_VoiceAnnotationNode) == 16);

constexpr int VOICE_ANNOTATION_COUNT = 31;
extern "C++" ZAV_API const _VoiceAnnotationNode VoiceAnnotationStruct[VOICE_ANNOTATION_COUNT];
extern ZAV_API const std::size_t VoiceAnnotationStruct_count;

// The index of the first row whose token equals `token` exactly, else -1.
ZAV_API int GetAnnoteTokenIndex(const char* token);

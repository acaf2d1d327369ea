// Look-up of a voice-annotation token.
#include "audio/vorn_annotation.h"

#include <cstring>

// Finds the table row of a voice-annotation token by an exact, case-sensitive comparison; null or
// an unknown token gives -1.
int GetAnnoteTokenIndex(const char* token)
{
    if (!token)
        return -1;
    // The length test turns down tokens of eight or more characters, which strncmp compares only
    // in part.
    for (int i = 0; i < VOICE_ANNOTATION_COUNT; ++i)
        if (std::strncmp(VoiceAnnotationStruct[i].token, token, sizeof VoiceAnnotationStruct[i].token) == 0 &&
            std::strlen(token) < sizeof VoiceAnnotationStruct[i].token)
            return i;
    return -1;
}

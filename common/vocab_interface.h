// The vocabularies of the interface screens: field-substitution captions,
// radiology-interface field names, link status codes, audio file types and
// the client programs' display names by registration code.  The getters
// that return const char* keep one text each, valid until their next call.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <cstddef>

constexpr int ZAV_FIELD_SUBSTITUTIONS = 19;
constexpr int ZAV_FIELD_SUBSTITUTION_LENGTH = 60;

// The captions' string ids, and the captions once
// InitializeFieldSubstitutionStrings has filled them.
extern "C++" ZAV_API const int FieldSubstitutionDefaults[ZAV_FIELD_SUBSTITUTIONS];
extern ZAV_API const std::size_t FieldSubstitutionDefaults_count;
extern "C++" ZAV_API char FieldSubstitution[ZAV_FIELD_SUBSTITUTIONS][ZAV_FIELD_SUBSTITUTION_LENGTH];

ZAV_API void InitializeFieldSubstitutionStrings();

ZAV_API const char* GetRISIIdFieldMappingString(int index);
ZAV_API const char* GetRISIWorkTypeMappingString(int index);
ZAV_API const char* GetRISIDepartmentMappingString(int index);
ZAV_API const char* GetMISLinkStatus(int index);

// "WAV" and 1 for the wave-file methods 4 to 14, else "AUD" and 0.
ZAV_API const char* GetAudioFileExtension(int method);
ZAV_API int GetAudioFileType(int method);
// 1 with the display name of a recording method 0 to 21, else 0 and the
// name unchanged.
ZAV_API int ConvertZAVEncodingToWaveEncoding(long method, CString& name);

// The display name of a client program by its registration code, or
// "Unknown (code)".
ZAV_API const char* GetClientNameString(int code);

// Building the voice library file of a prompt library: the recorded prompts
// of its book packed into one file for the voice-response service, an index
// of 12-byte entries (reserved 0, data offset, data length) followed by the
// prompts' bytes.
#pragma once

#include "common/records.h"
#include "platform/cstring.h"
#include "platform/export.h"

// Entries and data start of the two library kinds.
constexpr int kVoiceLibraryEntriesType1 = 2048;
constexpr int kVoiceLibraryDataStartType1 = 24576;
constexpr int kVoiceLibraryEntriesOther = 500;
constexpr int kVoiceLibraryDataStartOther = 6000;
constexpr int kVoiceLibraryEntrySize = 12;

// Writes "<root>/LIBRARY/<VoiceLibraryPath>" from the prompts in
// "<root>/BOOKS/<BooksPath>/".  The library's two names must be plain file
// names.  1 when the file was written; 0 (after a message box) when it could
// not be.  An existing library is replaced only by a complete new one.
ZAV_API int QuietBuildVoiceLibrary(const char* root, _PromptLibraryFixedRecord* library);

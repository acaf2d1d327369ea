// Wiping secrets from memory: passwords, logon data and the user-rights
// record are overwritten with zeros once they are no longer needed, in a way
// the compiler does not drop.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <cstddef>

ZAV_API void WipeMemory(void* data, std::size_t size);
// Zeroes the text's bytes, then empties it.
ZAV_API void WipeString(CString& text);
// Replaces a secret text, wiping the old one first.
ZAV_API void ReplaceSecret(CString& text, const char* value);
// Wipes what handling a secret leaves outside its own buffers: the calling
// thread's stack below the caller (the frames of a call that returned it)
// and the processor's vector registers, which keep the last blocks a copy
// moved and which a thread started next inherits and may spill onto its
// stack.
ZAV_API void WipeSecretTraces();

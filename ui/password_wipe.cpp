// Wiping secrets from memory with explicit_bzero.
#include "ui/password_wipe.h"

#include <cstring>
#include <string.h>

void WipeMemory(void* data, std::size_t size)
{
    if (data && size)
        explicit_bzero(data, size);
}

void WipeString(CString& text)
{
    const int length = text.GetLength();
    if (length > 0) {
        char* bytes = text.GetBuffer(length);
        explicit_bzero(bytes, static_cast<std::size_t>(length));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

void ReplaceSecret(CString& text, const char* value)
{
    WipeString(text);
    text = value ? value : "";
}

// Padding, unpadding and the terminated copy of fixed-width texts.
#include "common/fixed_width_text.h"

#include <cstring>

void PadString(char* text, long width)
{
    if (text == nullptr || width < 0)
        return;
    const size_t field = static_cast<size_t>(width);
    size_t length = std::strlen(text);
    if (length > field) {
        // The field cannot hold it: keep what fits rather than writing past
        // the caller's buffer.
        text[field] = '\0';
        return;
    }
    const size_t blanks = field - length;
    std::memmove(text + blanks, text, length + 1);
    std::memset(text, ' ', blanks);
}

void UnpadString(char* text, long width)
{
    if (text == nullptr || width < 1)
        return;
    CString trimmed(text);
    trimmed.Trim();
    Safestrncpy(text, trimmed, static_cast<int>(width > 0x7fffffffL ? 0x7fffffffL : width));
}

void UnpadString(CString& text)
{
    text.Trim();
}

char* Safestrncpy(char* target, const char* source, int count)
{
    if (target == nullptr || count <= 0)
        return target;
    const size_t n = static_cast<size_t>(count);
    const size_t length = source ? strnlen(source, n) : 0;
    // The source may lie inside the target (UnpadString copies a text back
    // into its own buffer), so the bytes move rather than copy.
    if (length)
        std::memmove(target, source, length);
    std::memset(target + length, 0, n - length + 1);
    return target;
}

char* Safestrncpy(char* target, const CString& source, int count)
{
    return Safestrncpy(target, source.GetString(), count);
}

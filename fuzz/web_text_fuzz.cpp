// Fuzz target: the text conversion that the web layer applies to every
// Java string (the virtual machine's modified UTF-8), that every toolkit
// text and every file name goes through.  Whatever the bytes, every ASCII
// character but '?' comes out as often as it went in (no byte of a bad
// sequence becomes one, none is swallowed by one), no zero comes out, and
// the result is no longer than the input; Windows-1252 text goes through
// UTF-8 and back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = Cp1252FromUtf8(in);
    if (out.size() > in.size()) std::abort();
    size_t counts[128] = {};
    for (unsigned char c : in)
        if (c < 0x80) ++counts[c];
    for (unsigned char c : out)
        if (c < 0x80) --counts[c];
    for (int c = 1; c < 128; ++c)
        if (c != '?' && counts[c] != 0) std::abort();
    if (out.find('\0') != std::string::npos) std::abort();
    // The bytes as Windows-1252 text (its zero is no character of a text).
    std::string text = in;
    for (char& c : text)
        if (c == '\0') c = ' ';
    if (Cp1252FromUtf8(Utf8From1252(text)) != text) std::abort();
    return 0;
}

// Windows-1252, the 8-bit text of the system: case mapping and conversion to
// and from UTF-8, which the window toolkit and file names use.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>
#include <string_view>

ZAV_API char ToUpper1252(char c);
ZAV_API char ToLower1252(char c);

// Every byte has a UTF-8 form; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// number, as Windows itself converts them.
ZAV_API std::string Utf8From1252(std::string_view text);
// Strict: reads standard UTF-8 and the Java virtual machine's modified form
// (U+0000 as C0 80, a supplementary character as two three-byte halves).
// A character without a Windows-1252 form (U+0000 among them), an overlong
// form, a surrogate out of its pair and a sequence cut short each become one
// `replacement`; ASCII bytes are never taken into or made from a sequence.
ZAV_API std::string Cp1252FromUtf8(std::string_view text, char replacement = '?');
// The first character of UTF-8 `text` that Windows-1252 cannot hold, as its
// code point; 0 when every character has a form (or the text is empty).  A
// sequence that is not UTF-8 counts as U+FFFD.
ZAV_API uint32_t FirstCodePointWithout1252Form(std::string_view text);

// Windows-1252 case mapping and UTF-8 conversion.
#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>

namespace {
// Code points of the bytes 0x80-0x9F; 0 marks the undefined ones.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char32_t CodePoint(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

int ByteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return 0x80 + i;
    // The undefined bytes round-trip through the C1 controls.
    if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D)
        return static_cast<int>(cp);
    return -1;
}
} // namespace

char ToUpper1252(char c)
{
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
    }
}

char ToLower1252(char c)
{
    auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return static_cast<char>(b + 32);
    switch (b) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
    }
}

std::string Utf8From1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        char32_t cp = CodePoint(static_cast<unsigned char>(ch));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Strict decoding of UTF-8 and of the Java virtual machine's modified
// UTF-8: a sequence counts only in its shortest form (the one exception is
// the modified form C0 80 of U+0000), a surrogate only as the first half of
// a pair in two three-byte forms followed by the second half, and nothing
// above U+10FFFF.  A sequence that breaks a rule becomes one replacement and
// decoding goes on at the first byte that cannot belong to it, so no ASCII
// byte is ever taken into a bad sequence and none is made from one.
namespace {
// The continuation bytes at text[i + 1 ...] of a sequence of `len` bytes
// (at most 4) that starts at i: how many are there.
size_t Continuations(std::string_view text, size_t i, size_t len)
{
    size_t k = 1;
    while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
        ++k;
    return k - 1;
}

// The second half of a surrogate pair in its three-byte form at j: its
// value, or 0xFFFFFFFF; *taken the bytes it takes when it is one.
char32_t DecodeLowHalf(std::string_view text, size_t j, size_t* taken)
{
    if (j + 3 > text.size() || static_cast<unsigned char>(text[j]) != 0xED)
        return 0xFFFFFFFF;
    const auto b1 = static_cast<unsigned char>(text[j + 1]);
    const auto b2 = static_cast<unsigned char>(text[j + 2]);
    if (b1 < 0xB0 || b1 > 0xBF || (b2 & 0xC0) != 0x80)
        return 0xFFFFFFFF;
    *taken = 3;
    return 0xD000 | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
}

// Decodes one sequence at i: its code point (0xFFFFFFFF when malformed) and
// the bytes it takes.
char32_t DecodeOne(std::string_view text, size_t i, size_t* taken)
{
    constexpr char32_t kBad = 0xFFFFFFFF;
    const auto b = static_cast<unsigned char>(text[i]);
    *taken = 1;
    if (b < 0x80)
        return b;
    size_t len;
    char32_t cp;
    char32_t least;
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, least = 0x10000;
    } else {
        return kBad; // a continuation byte without a lead, or F8-FF
    }
    const size_t have = Continuations(text, i, len);
    *taken = 1 + have;
    if (have + 1 < len)
        return kBad; // cut short
    for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (len == 2 && cp == 0)
        return 0; // the modified form of U+0000
    if (cp < least || cp > 0x10FFFF)
        return kBad; // overlong, or beyond Unicode
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return kBad; // a second half without a first
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A first half: only with its second half directly behind it.
        size_t next = 0;
        const char32_t low = DecodeLowHalf(text, i + 3, &next);
        if (low == kBad)
            return kBad;
        *taken = 3 + next;
        return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    return cp;
}
} // namespace

std::string Cp1252FromUtf8(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t taken = 1;
        const char32_t cp = DecodeOne(text, i, &taken);
        // U+0000 (a zero byte or its modified form) would end the text
        // where the system reads it, and has no Windows-1252 form here.
        const int byte = cp == 0 || cp == 0xFFFFFFFF ? -1 : ByteOf(cp);
        out += byte < 0 ? replacement : static_cast<char>(byte);
        i += taken;
    }
    return out;
}

namespace {

// The length of the UTF-8 sequence that `lead` opens (1 for a byte that
// opens none, so that a stray byte is looked at alone).
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 1;
}

uint32_t CodePoint(std::string_view seq)
{
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(seq[i])); };
    switch (seq.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: return byte(0) < 0x80 ? byte(0) : 0xFFFD;
    }
}

}  // namespace

uint32_t FirstCodePointWithout1252Form(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t whole = SequenceLength(static_cast<unsigned char>(text[i]));
        size_t n = 1;  // the lead and the continuation bytes that follow it
        while (n < whole && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        const std::string_view seq = text.substr(i, n);
        // One character at a time: a replacement where the character was
        // not a question mark means the code page has no form for it.
        if (seq != "?" && Cp1252FromUtf8(seq, '?') == "?") return n > 1 && n == whole ? CodePoint(seq) : 0xFFFD;
        i += n;
    }
    return 0;
}

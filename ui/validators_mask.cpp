// Mask matching: whether a job's field value matches one of the terms of a
// search mask of the user's administrative group.  Values and term values
// are right-justified in 25 characters and compared as bytes, so that
// numbers without leading zeros compare by magnitude.
#include "ui/validators.h"

#include <cstring>
#include <string>

namespace {
// Tests a value against a comma-separated mask and answers 1 at the first term that matches. Each
// term is classified from its raw text, then stripped of blanks, operators and leading zeros, and
// both sides are padded on the left before they are compared. The value is padded but not
// stripped, so it has to come without leading zeros to equal a stripped term.
constexpr int kMaskCopyLimit = 200;
constexpr size_t kFieldWidth = 25;

std::string Strip(const char* source)
{
    std::string out;
    for (const char* p = source; p && *p; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '=')
            continue;
        // Zeros go while nothing has been kept yet: "<007" gives "7" and "100" stays whole.
        if (c == '0' && out.empty())
            continue;
        out += c;
    }
    return out;
}

std::string Justified(const std::string& text)
{
    // The padding makes byte order follow length first: "9" gets 24 blanks and "10" gets 23, so at
    // the 24th place a blank meets '1' and 9 sorts below 10.
    return text.size() >= kFieldWidth ? text : std::string(kFieldWidth - text.size(), ' ') + text;
}
} // namespace

void strip_strcpy(char* destination, const char* source)
{
    // The result is no longer than the source, and a null source gives an empty text; the added 1
    // copies the terminator.
    const std::string stripped = Strip(source);
    std::memcpy(destination, stripped.c_str(), stripped.size() + 1);
}

int IdentifyTokenType(const char* term)
{
    const std::string t(term ? term : "");
    // The two-character operators are looked for first, because ">=5" also contains '>' and '='.
    if (t.find(">=") != std::string::npos)
        return 1;
    if (t.find("<=") != std::string::npos)
        return 3;
    if (t.find('>') != std::string::npos)
        return 0;
    if (t.find('<') != std::string::npos)
        return 2;
    if (t.find('=') != std::string::npos)
        return 4;
    if (t.find('-') != std::string::npos)
        return 5;
    if (t.find('*') != std::string::npos)
        return 6;
    return 4;
}

int ValidateSingleMask(const char* value, const char* mask)
{
    if (!mask || !*mask)
        return 0;
    const std::string copy = std::string(mask).substr(0, kMaskCopyLimit);
    const std::string v = Justified(value ? value : "");
    size_t start = 0;
    while (start <= copy.size()) {
        size_t comma = copy.find(',', start);
        if (comma == std::string::npos)
            comma = copy.size();
        const std::string term = copy.substr(start, comma - start);
        start = comma + 1;
        const int type = IdentifyTokenType(term.c_str());
        const std::string stripped = Strip(term.c_str());
        bool match = false;
        switch (type) {
        case 0: match = v > Justified(stripped); break;
        case 1: match = v >= Justified(stripped); break;
        case 2: match = v < Justified(stripped); break;
        case 3: match = v <= Justified(stripped); break;
        case 5: {
            const size_t dash = stripped.find('-');
            const std::string low = Justified(stripped.substr(0, dash));
            const std::string high = Justified(dash == std::string::npos ? std::string() : stripped.substr(dash + 1));
            // Both ends belong to the range: "3-12" matches 3, 9 and 12.
            match = v >= low && v <= high;
            break;
        }
        case 6: match = true; break;
        default: match = v == Justified(stripped); break;
        }
        if (match)
            return 1;
        if (comma == copy.size())
            break;
    }
    return 0;
}

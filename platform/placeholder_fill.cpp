// The placeholder filler of texts kept away from printf.
#include "platform/placeholder_fill.h"

// Builds the result in one left-to-right pass over the pattern. Values go straight to the output
// and are not scanned again, so a "%s" inside one stays literal; "%d of %s" with the single value
// "3" gives "3 of ".
std::string FillPlaceholders(std::string_view pattern, std::span<const std::string_view> values)
{
    std::string out;
    out.reserve(pattern.size());
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char k = pattern[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                if (next < values.size())
                    out += values[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Splitting a delimited line into fields.
#include "common/line_parse.h"

#include <string_view>

// Peels fields off the front of a left-trimmed copy of the line, one separator at a time.
long CZAVParser::ParseLine(CStringArray& fields, const char* line, const char* separators)
{
    CString copy(line);
    copy.TrimLeft();
    std::string_view rest = copy.view();
    const std::string_view seps = separators ? separators : "";
    long count = 0;
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of(seps);
        if (cut == std::string_view::npos) {
            fields.Add(CString(rest));
            ++count;
            break;
        }
        fields.Add(CString(rest.substr(0, cut)));
        ++count;
        // With "," the line "a,,b" adds "a", "" and "b"; "a," leaves nothing here, so the loop
        // ends after one field.
        rest.remove_prefix(cut + 1);
    }
    return count;
}

// String table texts for the job list's messages (joblist/table_texts.h).
#include "joblist/table_texts.h"

#include "platform/resources.h"

#include <string>

namespace table_texts {

// Looks up message texts by id and fills placeholders by plain text replacement, never handing the
// pattern to a printf function.
CString StringOf(int id)
{
    const char* text = FindResourceString(UINT(id));
    return text ? text : "";
}

CString Filled(const CString& pattern, std::initializer_list<long> numbers, std::initializer_list<const char*> texts)
{
    std::string out;
    auto number = numbers.begin();
    auto text = texts.begin();
    const std::string p = static_cast<const char*>(pattern);
    for (size_t i = 0; i < p.size(); ++i) {
        // Numbers and texts advance separately. "%d of %d" with the single number 3 gives "3 of
        // %d", because the second placeholder finds no value and is copied.
        if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 'd' && number != numbers.end()) {
            out += std::to_string(*number++);
            ++i;
        } else if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 's' && text != texts.end()) {
            out += *text++;
            ++i;
        } else {
            out += p[i];
        }
    }
    return out.c_str();
}

}  // namespace table_texts

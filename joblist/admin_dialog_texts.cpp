// Look-up of the administration dialogs' texts: the resource chain, then
// the built-in table (sorted by id by the table generator).
#include "joblist/admin_dialog_texts.h"

#include "platform/resources.h"

#include <algorithm>
#include <cstddef>
#include <string>

extern const ResourceString g_quilletAdminStrings[];
extern const std::size_t g_quilletAdminStrings_count;

CString AdminDialogText(unsigned id)
{
    if (const char* text = FindResourceString(id))
        return CString(text);
    const ResourceString* end = g_quilletAdminStrings + g_quilletAdminStrings_count;
    const ResourceString* it = std::lower_bound(g_quilletAdminStrings, end, id,
                                                [](const ResourceString& r, unsigned v) { return r.id < v; });
    if (it != end && it->id == id)
        return CString(it->text);
    return CString();
}

CString AdminDialogTextWithNumber(unsigned id, int value)
{
    const CString text = AdminDialogText(id);
    const std::string& t = text.str();
    // Filled by hand, never as a format: "%d" takes the number, "%%" gives
    // "%"; a text with any other conversion, or with more or fewer than one
    // "%d", stays as it is.
    std::string out;
    int numbers = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        if (next == '%') {
            out += '%';
        } else if (next == 'd') {
            out += std::to_string(value);
            ++numbers;
        } else {
            return text;
        }
        ++i;
    }
    return numbers == 1 ? CString(out.c_str()) : text;
}

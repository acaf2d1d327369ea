// Wrapping a message box's text at word boundaries.
#include "ui/message_wrap.h"

#include <string>
#include <string_view>

namespace {

// Appends one line of the text (no line end inside), broken into pieces of
// at most `width` characters.
void WrapLine(std::string_view line, size_t width, std::string& out)
{
    while (line.size() > width) {
        size_t cut = line.rfind(' ', width);
        size_t next = cut;
        if (cut == std::string_view::npos || cut == 0) {
            cut = width;  // no blank to break at: break inside the run
            next = width;
        } else {
            ++next;  // the blank ends the line
        }
        std::string_view head = line.substr(0, cut);
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        out.append(head);
        out += '\n';
        line.remove_prefix(next);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    out.append(line);
}

}  // namespace

CString WrapMessageText(const CString& text, int width)
{
    const size_t limit = width > 0 ? size_t(width) : size_t(kMessageLineLength);
    std::string_view rest = text.view();
    std::string out;
    out.reserve(rest.size() + rest.size() / limit + 1);
    while (true) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        WrapLine(line, limit, out);
        if (end == std::string_view::npos) break;
        out += '\n';
        rest.remove_prefix(end + 1);
    }
    return CString(out.c_str(), int(out.size()));
}

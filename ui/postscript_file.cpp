// Whether a printed PostScript file is whole.
#include "ui/postscript_file.h"

#include <fstream>
#include <iterator>

// Compares the number of page comments with the expected pages and looks for the closing showpage
// line; the file version reads all bytes unchanged in binary mode and applies the same test.
bool PostScriptIsWhole(const std::string& text, size_t pages)
{
    size_t comments = 0;
    // Counts only at a line start, so the mark inside a line is ignored; "%%Pages:" does not
    // match, having an "s" before the colon.
    for (size_t at = text.find("%%Page:"); at != std::string::npos; at = text.find("%%Page:", at + 1))
        if (at == 0 || text[at - 1] == '\n')
            ++comments;
    if (comments != pages)
        return false;
    static const std::string kEnd = "\nshowpage\n";
    return pages == 0 || (text.size() >= kEnd.size() && text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) == 0);
}

bool PostScriptFileIsWhole(const std::string& path, size_t pages)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !in.bad() && PostScriptIsWhole(text, pages);
}

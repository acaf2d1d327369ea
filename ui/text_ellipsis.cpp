// Ellipsis of cell texts.  The room is computed unsigned on purpose: a cell
// narrower than 4 pixels counts as room for any text, as the list has always
// drawn such cells (the clipping cuts them).
#include "ui/text_ellipsis.h"

int CalcStringEllipsis(CString& text, int bufferSize, int width,
                       const std::function<int(const CString&)>& measure)
{
    const unsigned room = static_cast<unsigned>(width) - 4u;
    auto fits = [&](const CString& t) { return static_cast<unsigned>(measure(t)) <= room; };
    if (fits(text))
        return 1;
    int length = text.GetLength();
    while (length > 1) {
        --length;
        const CString candidate = text.Left(length) + "...";
        if (fits(candidate) && length + 3 + 1 <= bufferSize) {
            text = candidate;
            return 1;
        }
    }
    return 0;
}

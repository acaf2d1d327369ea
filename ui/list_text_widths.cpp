// Column widths of a saved text file (see the header).
#include "ui/list_text_widths.h"

#include <algorithm>

// Raises its own copy of the widths through one lambda, run over the headers and then over each
// row, so a width can grow but never shrink.
std::vector<int> WidenToLongestTexts(std::vector<int> charWidths, const std::vector<CString>& headers,
                                     const std::vector<std::vector<CString>>& rows)
{
    auto widen = [&charWidths](const std::vector<CString>& texts) {
        // Bounded by both sizes: a short row leaves the later widths alone, and texts beyond the
        // last width are ignored.
        for (size_t col = 0; col < charWidths.size() && col < texts.size(); ++col)
            charWidths[col] = std::max(charWidths[col], texts[col].GetLength());
    };
    widen(headers);
    for (const std::vector<CString>& row : rows)
        widen(row);
    return charWidths;
}

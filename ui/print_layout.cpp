// Pagination of the printer object.
#include "ui/print_layout.h"

// Moves lines from the front of the queue onto pages, each begun with the header if there is one,
// until the queue is empty.
std::vector<PrintedPage> PaginateLines(const CString& header, std::deque<CString>& lines,
                                       int lineHeight, int pageHeight)
{
    std::vector<PrintedPage> pages;
    do {
        PrintedPage page;
        int n = 0, used = 0;
        if (!header.IsEmpty()) {
            page.push_back({n * lineHeight, header});
            used += lineHeight;
            ++n;
        }
        while (!lines.empty()) {
            page.push_back({n * lineHeight, lines.front()});
            lines.pop_front();
            used += lineHeight;
            // Tested after a line is placed, so each page takes one. With line height 10, page
            // height 50 and no header, the third line gives 30 + 20 >= 50 and closes the page.
            if (used + 2 * lineHeight >= pageHeight)
                break;
            ++n;
        }
        pages.push_back(std::move(page));
    } while (!lines.empty());
    return pages;
}

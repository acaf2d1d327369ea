// Pagination of printed lines: which lines go on which page and at which
// height, the header line repeated at the top of every page.
#pragma once

#include "platform/cstring.h"

#include <deque>
#include <vector>

struct PrintedLine {
    int y;          // base line, from the top of the printing area
    CString text;
};
using PrintedPage = std::vector<PrintedLine>;

// A page is full once the used height plus two line heights reaches the page
// height; every page takes at least one queued line, and an empty queue
// still gives one page (with the header, if any).  The lines are consumed.
std::vector<PrintedPage> PaginateLines(const CString& header, std::deque<CString>& lines,
                                       int lineHeight, int pageHeight);

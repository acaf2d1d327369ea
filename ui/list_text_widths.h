// The column widths of a saved text file: the fixed-width form with each
// column widened to the longest text it holds, so that no value is cut
// ("STATION10" is never written as "STATION1").  Printing keeps the widths
// of the columns on screen.
#pragma once

#include "platform/cstring.h"

#include <vector>

// Each width raised to the longest of the column's header and row texts.
std::vector<int> WidenToLongestTexts(std::vector<int> charWidths, const std::vector<CString>& headers,
                                     const std::vector<std::vector<CString>>& rows);

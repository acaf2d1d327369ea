// The list control's exports as lines: the fixed-width text form (also what
// is printed) and the comma-separated form, and the writing of an export
// file that either holds every line or is not left behind at all.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <functional>
#include <vector>

using ListRowTexts = std::vector<CString>;
using MeasureTextWidth = std::function<int(const CString& text)>;

// The width in characters of each column of `pixelWidths`: the largest of
// width / average character width and, over the header and the rows, the
// number of leading characters whose measured width fits the column.
std::vector<int> ColumnCharacterWidths(const std::vector<int>& pixelWidths, int averageCharWidth,
                                       const ListRowTexts& headers,
                                       const std::vector<ListRowTexts>& rows,
                                       const MeasureTextWidth& measure);
// One cell: a blank, the text cut or padded to `width`, a blank.
CString FixedWidthCell(const CString& text, int width);
// The header line, then one line per row; every line has the same length.
std::vector<CString> FixedWidthLines(const ListRowTexts& headers,
                                     const std::vector<ListRowTexts>& rows,
                                     const std::vector<int>& charWidths);
// The header texts joined by ",", then the rows' cells, each with its
// commas replaced by blanks.
std::vector<CString> CsvLines(const ListRowTexts& headers, const std::vector<ListRowTexts>& rows);

// Writes the lines, each ended by CR LF as the exports have always been
// stored, into a new file beside `path` and puts it in place of `path` only
// when every line reached the disk.  0, or the Windows code of the failure
// (nothing is left at `path` that was not there before).
ZAV_API DWORD WriteExportFile(const CString& path, const std::vector<CString>& lines);

// Export lines of the list control and the export file writer.
#include "ui/list_export.h"

#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/replace_file.h"

#include <string>

namespace {
// A row may hold fewer texts than there are columns; the cells it lacks read as empty.
CString CellAt(const ListRowTexts& row, size_t column)
{
    return column < row.size() ? row[column] : CString();
}

// Shortens from the full text until the measured prefix fits, so the result is the longest fitting
// prefix, or 0 when not even one character fits.
int FittingLength(const CString& text, int pixelWidth, const MeasureTextWidth& measure)
{
    int length = text.GetLength();
    while (length > 0 && measure(text.Left(length)) > pixelWidth)
        --length;
    return length;
}
}

// The average width alone would cut narrow letters. A 70 pixel column at an average of 8 gives 8
// characters, but a 12 character text measuring 60 pixels raises that to 12. Each cell can cost
// several calls of the measuring function.
std::vector<int> ColumnCharacterWidths(const std::vector<int>& pixelWidths, int averageCharWidth,
                                       const ListRowTexts& headers,
                                       const std::vector<ListRowTexts>& rows,
                                       const MeasureTextWidth& measure)
{
    std::vector<int> widths;
    for (size_t col = 0; col < pixelWidths.size(); ++col) {
        const int pixels = pixelWidths[col];
        // An average of 0 or less is not divided by; the fitting texts alone then decide the
        // width.
        int n = averageCharWidth > 0 ? pixels / averageCharWidth : 0;
        n = std::max(n, FittingLength(CellAt(headers, col), pixels, measure));
        for (const ListRowTexts& row : rows)
            n = std::max(n, FittingLength(CellAt(row, col), pixels, measure));
        widths.push_back(std::max(n, 0));
    }
    return widths;
}

// The result is width + 2 characters long: "abc" at width 5 becomes a blank, "abc", two padding
// blanks and the closing blank.
CString FixedWidthCell(const CString& text, int width)
{
    CString cell(text.GetLength() > width ? text.Left(width) : text);
    if (cell.GetLength() < width)
        cell += CString(' ', width - cell.GetLength());
    return " " + cell + " ";
}

std::vector<CString> FixedWidthLines(const ListRowTexts& headers,
                                     const std::vector<ListRowTexts>& rows,
                                     const std::vector<int>& charWidths)
{
    std::vector<CString> lines;
    // The widths decide the number of columns, so surplus texts in a row are dropped and missing
    // ones become blanks, which keeps the columns aligned.
    auto lineOf = [&](const ListRowTexts& texts) {
        CString line;
        for (size_t col = 0; col < charWidths.size(); ++col)
            line += FixedWidthCell(CellAt(texts, col), charWidths[col]);
        return line;
    };
    lines.push_back(lineOf(headers));
    for (const ListRowTexts& row : rows)
        lines.push_back(lineOf(row));
    return lines;
}

std::vector<CString> CsvLines(const ListRowTexts& headers, const std::vector<ListRowTexts>& rows)
{
    std::vector<CString> lines;
    CString head;
    for (size_t col = 0; col < headers.size(); ++col) {
        if (col)
            head += ",";
        head += headers[col];
    }
    lines.push_back(head);
    for (const ListRowTexts& row : rows) {
        CString line;
        // The header count sets the fields of every row: surplus cells are left out and missing
        // ones stay as empty fields, so later cells keep their column.
        for (size_t col = 0; col < headers.size(); ++col) {
            CString cell = CellAt(row, col);
            // A cell stays on its line: commas and line breaks become blanks.
            cell.Replace(',', ' ');
            // CR and LF are replaced one by one, so a CR LF pair leaves two blanks.
            cell.Replace('\r', ' ');
            cell.Replace('\n', ' ');
            if (col)
                line += ",";
            line += cell;
        }
        lines.push_back(line);
    }
    return lines;
}

DWORD WriteExportFile(const CString& path, const std::vector<CString>& lines)
{
    if (path.IsEmpty())
        return ERROR_INVALID_PARAMETER;
    // The whole text is gathered in memory first, so the replacement gets the complete contents in
    // one call. No lines at all give an empty file.
    std::string bytes;
    for (const CString& line : lines)
        bytes.append(line.str()).append("\r\n");
    // An export is a user's file, not a private temporary one: a replaced
    // file keeps its mode and owner, a new one gets what the umask gives.
    if (const int err = ReplaceFileContents(NativeFileName(path), bytes))
        return WinErrorFromErrno(err);
    return 0;
}

// Test equipment: a printed PDF file read back as its reader would, through
// poppler's tools (pdfinfo, pdftotext).
#pragma once

#include <string>
#include <utility>
#include <vector>

// What a shell command writes (empty when it could not run).
std::string CommandOutput(const std::string& command);

std::string PdfInfo(const std::string& path);
// The file's page count (-1 when the reader cannot read it).
int PdfPages(const std::string& path);
// The first page's width and height as a reader shows it (its rotation
// included), in points.
std::pair<double, double> PdfPageSize(const std::string& path);
bool PdfLandscape(const std::string& path);
// The text of one page (from 1) or of every page, laid out as printed.
std::string PdfPageText(const std::string& path, int page);
std::vector<std::string> PdfPageTexts(const std::string& path);
// A page's lines that hold more than blanks (form feeds removed).
std::vector<std::string> NonBlankLines(const std::string& text);

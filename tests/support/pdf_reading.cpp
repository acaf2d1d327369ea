/*
 * Runs poppler's command-line tools through a shell pipe and picks page count, page size and text
 * out of what they print. Errors go to /dev/null, so a failed run shows up only as output lacking
 * the expected label. Each query starts a new process; nothing is cached.
 */
#include "support/pdf_reading.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    ::pclose(p);
    return out;
}

std::string PdfInfo(const std::string& path)
{
    return CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
}

int PdfPages(const std::string& path)
{
    const std::string info = PdfInfo(path);
    const size_t at = info.find("Pages:");
    // Skips the six characters of the label; atoi then passes over the padding blanks.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::pair<double, double> PdfPageSize(const std::string& path)
{
    const std::string info = PdfInfo(path);
    double w = 0, h = 0;
    int rotation = 0;
    if (size_t at = info.find("Page size:"); at != std::string::npos)
        std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    if (size_t at = info.find("Page rot:"); at != std::string::npos)
        std::sscanf(info.c_str() + at, "Page rot: %d", &rotation);
    // A quarter turn swaps the sides: 612 x 792 with rotation 90 gives 792 x 612, so PdfLandscape
    // answers true.
    return rotation % 180 == 0 ? std::make_pair(w, h) : std::make_pair(h, w);
}

bool PdfLandscape(const std::string& path)
{
    const auto [w, h] = PdfPageSize(path);
    return w > h;
}

std::string PdfPageText(const std::string& path, int page)
{
    const std::string n = std::to_string(page);
    return CommandOutput("pdftotext -layout -f " + n + " -l " + n + " '" + path + "' - 2>/dev/null");
}

std::vector<std::string> PdfPageTexts(const std::string& path)
{
    std::vector<std::string> pages;
    // An unreadable file counts -1 pages, so the loop never runs and the list stays empty.
    for (int p = 1, n = PdfPages(path); p <= n; ++p)
        pages.push_back(PdfPageText(path, p));
    return pages;
}

std::vector<std::string> NonBlankLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Removed before the blank test, or a line holding just a form feed would be kept.
        std::erase(line, '\f');
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

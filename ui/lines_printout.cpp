// The printer object's pages on the toolkit's drawing context.
#include "ui/lines_printout.h"

#include "ui/wx_text.h"

#include <wx/dc.h>
#include <wx/font.h>

CLinesPrintout::CLinesPrintout(const CString& title, const CString& header, std::deque<CString> lines)
    : wxPrintout(WxText(title)), m_strHeader(header), m_lines(std::move(lines))
{
}

void CLinesPrintout::SetUpContext(wxDC& dc)
{
    // One logical unit is one pixel of the screen, whatever the printer's
    // resolution, so the font has the size on paper that it has on screen.
    MapScreenSizeToPage();
    dc.SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
}

void CLinesPrintout::OnPreparePrinting()
{
    wxDC* dc = GetDC();
    if (!dc)
        return;
    SetUpContext(*dc);
    m_nPageHeight = GetLogicalPageRect().GetHeight();
    wxCoord w = 0, h = 0, descent = 0;
    dc->GetTextExtent("HELLO", &w, &h, &descent);
    m_nLineHeight = h;
    m_nAscent = h - descent;
    // The lines are printed below the top offset, so only the rest of the
    // page holds lines: none is printed past the bottom edge.
    m_pages = PaginateLines(m_strHeader, m_lines, m_nLineHeight, m_nPageHeight - kOriginY);
    m_bLaidOut = true;
}

void CLinesPrintout::OnBeginPrinting()
{
    wxPrintout::OnBeginPrinting();
    if (m_beforePrinting)
        m_beforePrinting();
}

bool CLinesPrintout::HasPage(int page)
{
    return page >= 1 && size_t(page) <= m_pages.size();
}

void CLinesPrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage)
{
    const int last = m_bLaidOut ? int(m_pages.size()) : 1;
    *minPage = 1;
    *maxPage = last;
    *fromPage = 1;
    *toPage = last;
}

bool CLinesPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page))
        return false;
    SetUpContext(*dc);
    for (const PrintedLine& line : m_pages[size_t(page) - 1])
        // The line's y is its base line.
        dc->DrawText(WxText(line.text), kOriginX, kOriginY + line.y - m_nAscent);
    return true;
}

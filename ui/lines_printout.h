// The pages of the printer object as the toolkit's print framework asks for
// them: plain lines in a fixed-pitch font, in units of screen pixels,
// shifted 5 right and 60 down, the header line repeated at the top of every
// page.  The pages are laid out by PaginateLines once the printer's drawing
// context is known.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/print_layout.h"

#include <wx/print.h>

#include <deque>
#include <functional>
#include <vector>

class ZAV_API CLinesPrintout : public wxPrintout {
public:
    CLinesPrintout(const CString& title, const CString& header, std::deque<CString> lines);

    void OnPreparePrinting() override;
    // Runs the step given to SetBeforePrinting once the pages are laid out,
    // before the first one is printed.
    void OnBeginPrinting() override;
    void SetBeforePrinting(std::function<void()> step) { m_beforePrinting = std::move(step); }
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    // Before the layout: pages 1 to 1 (the print dialog's preset range);
    // after it: every page.
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;

    size_t GetPageCount() const { return m_pages.size(); }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetPageHeight() const { return m_nPageHeight; }

    static constexpr int kOriginX = 5;
    static constexpr int kOriginY = 60;

private:
    // The scale and the print font on the drawing context.
    void SetUpContext(wxDC& dc);

    CString m_strHeader;
    std::deque<CString> m_lines;
    std::vector<PrintedPage> m_pages;
    bool m_bLaidOut = false;
    int m_nPageHeight = 0;
    int m_nLineHeight = 0;
    int m_nAscent = 0;
    std::function<void()> m_beforePrinting;
};

// CPrinterObject: prints queued plain lines in a fixed-pitch font, with an
// optional header line at the top of every page.  Creating it chooses the
// printer (the print dialog, or the chooser that a program or a test
// installs, such as PostScript into a file).  Pagination is decided by
// PaginateLines; this class draws what it decided.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

class wxDC;
class CKPXListCtrl;

// The printer that a chooser picked.  `finish` runs after the document
// (true when every page was printed, and how many pages it has) and
// returns 0 or a failure code.
struct PrinterChoice {
    std::unique_ptr<wxDC> dc;
    bool selectionOnly = false;
    std::function<DWORD(bool printed, size_t pages)> finish;
};

class ZAV_API CPrinterObject {
public:
    CPrinterObject();
    ~CPrinterObject();
    CPrinterObject(const CPrinterObject&) = delete;
    CPrinterObject& operator=(const CPrinterObject&) = delete;

    int GetConnected() const { return m_bReady; }
    int GetPrintSelectionOnly() const { return m_bSelectionOnly; }
    void SetHeaderLine(const char* text) { m_strHeader = text ? text : ""; }
    CString& GetHeaderLine() { return m_strHeader; }

    // Queues a copy of the text, ready or not.
    void AddLine(const CString& text, int unused = 0);
    // Queues the text only when a printer was chosen.
    void AddLine(const char* text, int unused = 0);
    void AddBlankLine(int count);
    // The list's fixed-width lines: its header line, then all rows, or the
    // selected rows when the user chose to print the selection.
    void OutputListControl(CKPXListCtrl* list);
    // Prints and consumes the queued lines.  0 when printed (or nothing to do
    // without a printer); a failure is shown to the user and returned.
    DWORD ExecutePrint(const char* documentName);

    int GetLineHeight() const { return m_nLineHeight; }
    int GetPageHeight() const { return m_nPageHeight; }
    int GetQueuedCount() const { return static_cast<int>(m_lines.size()); }

    // Picks the printer: false when the user cancelled.
    using PrinterChooser = std::function<bool(PrinterChoice& choice)>;
    static PrinterChooser SetPrinterChooser(PrinterChooser chooser);
    // PostScript into a file, put in place only when the document is whole.
    static PrinterChooser PostScriptFileChooser(const CString& path, bool selectionOnly = false);

private:
    void SetPrinterAlignment();

    int m_bReady = 0;
    PrinterChoice m_choice;
    std::deque<CString> m_lines;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    int m_nLineHeight = 0;
    int m_nCharWidth = 0;
    int m_nAscent = 0;
    int m_bSelectionOnly = 0;
    CString m_strHeader;
};

// CPrinterObject: prints queued plain lines in a fixed-pitch font, with an
// optional header line at the top of every page, through the toolkit's
// print framework: ExecutePrint shows the print dialog (the printer,
// printing into a file), starting from the application's print setup
// (CPrintSetup), and prints every page that CLinesPrintout lays out.  The dialog comes with the print because the platform's print
// dialog chooses the printer as part of one print job; the object is
// therefore ready from its construction.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <deque>

class CKPXListCtrl;
class wxWindow;

class ZAV_API CPrinterObject {
public:
    CPrinterObject() = default;
    ~CPrinterObject() = default;
    CPrinterObject(const CPrinterObject&) = delete;
    CPrinterObject& operator=(const CPrinterObject&) = delete;

    int GetConnected() const { return m_bReady; }
    int GetPrintSelectionOnly() const { return m_bSelectionOnly; }
    void SetHeaderLine(const char* text) { m_strHeader = text ? text : ""; }
    CString& GetHeaderLine() { return m_strHeader; }

    // Queues a copy of the text, ready or not.
    void AddLine(const CString& text, int unused = 0);
    // Queues the text only when the object is ready.
    void AddLine(const char* text, int unused = 0);
    void AddBlankLine(int count);
    // The list's fixed-width lines: its header line, then all rows, or the
    // selected rows when printing the selection only.
    void OutputListControl(CKPXListCtrl* list);
    // Shows the print dialog (owned by `parent`, else by the program's top
    // window) and prints and consumes the queued lines.  0 when printed or
    // when the user cancelled (silently); a failure is shown to the user
    // and returned.
    DWORD ExecutePrint(const char* documentName, wxWindow* parent = nullptr);

    int GetQueuedCount() const { return static_cast<int>(m_lines.size()); }
    // Of the last print: its pages and its line height on the printer.
    size_t GetPrintedPages() const { return m_nPrintedPages; }
    int GetPrintedLineHeight() const { return m_nPrintedLineHeight; }

private:
    int m_bReady = 1;
    int m_bSelectionOnly = 0;
    std::deque<CString> m_lines;
    CString m_strHeader;
    size_t m_nPrintedPages = 0;
    int m_nPrintedLineHeight = 0;
};

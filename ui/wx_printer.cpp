// Printing of plain lines.
#include "ui/wx_printer.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/replace_file.h"
#include "ui/postscript_file.h"
#include "ui/print_layout.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

#include <wx/dc.h>
#include <wx/dcprint.h>
#include <wx/dcps.h>
#include <wx/log.h>
#include <wx/printdlg.h>

#include <cerrno>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {
constexpr int IDS_PRINT_FAILED = 29601;
constexpr int kOriginX = 5;
constexpr int kOriginY = 60;
constexpr DWORD ERROR_GEN_FAILURE = 31;

std::mutex g_chooserLock;
CPrinterObject::PrinterChooser g_chooser;

bool ToolkitPrinter(PrinterChoice& choice)
{
    wxPrintDialogData data;
    data.SetMinPage(1);
    data.SetMaxPage(1);
    data.SetFromPage(1);
    data.SetToPage(1);
    data.EnableSelection(true);
    wxPrintDialog dialog(nullptr, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxDC* dc = dialog.GetPrintDC();
    if (!dc)
        return false;
    choice.dc.reset(dc);
    choice.selectionOnly = dialog.GetPrintDialogData().GetSelection();
    return true;
}
}

CPrinterObject::PrinterChooser CPrinterObject::SetPrinterChooser(PrinterChooser chooser)
{
    std::lock_guard<std::mutex> guard(g_chooserLock);
    PrinterChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

CPrinterObject::PrinterChooser CPrinterObject::PostScriptFileChooser(const CString& path,
                                                                    bool selectionOnly)
{
    return [path, selectionOnly](PrinterChoice& choice) {
        // The toolkit writes the document by name into the part file that
        // is made beside the target, which is put in place once printed.
        auto part = std::make_shared<ReplacementFile>(NativeFileName(path));
        if (part->Open() != 0)
            return false;
        wxPrintData data;
        data.SetPrintMode(wxPRINT_MODE_FILE);
        data.SetFilename(wxString::FromUTF8(part->PartPath()));
        data.SetPaperId(wxPAPER_A4);
        choice.dc = std::make_unique<wxPostScriptDC>(data);
        choice.selectionOnly = selectionOnly;
        choice.finish = [part](bool printed, size_t pages) -> DWORD {
            if (!printed) {
                part->Abandon();
                return ERROR_GEN_FAILURE;
            }
            // A file that lost its end to a failed write is not put in place.
            if (!PostScriptFileIsWhole(part->PartPath(), pages)) {
                part->Abandon();
                return ERROR_WRITE_FAULT;
            }
            const int err = part->Commit();
            return err ? WinErrorFromErrno(err) : 0;
        };
        return choice.dc->IsOk();
    };
}

CPrinterObject::CPrinterObject()
{
    PrinterChooser chooser;
    {
        std::lock_guard<std::mutex> guard(g_chooserLock);
        chooser = g_chooser;
    }
    PrinterChoice choice;
    const bool chosen = chooser ? chooser(choice) : ToolkitPrinter(choice);
    if (!chosen || !choice.dc || !choice.dc->IsOk())
        return;
    m_choice = std::move(choice);
    m_bSelectionOnly = m_choice.selectionOnly ? 1 : 0;
    m_bReady = 1;
    SetPrinterAlignment();
}

CPrinterObject::~CPrinterObject() = default;

void CPrinterObject::SetPrinterAlignment()
{
    if (!m_bReady)
        return;
    wxDC& dc = *m_choice.dc;
    dc.SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    const wxSize size = dc.GetSize();
    m_nPageWidth = size.GetWidth();
    m_nPageHeight = size.GetHeight();
    dc.SetMapMode(wxMM_TEXT);
    dc.SetDeviceOrigin(kOriginX, kOriginY);
    wxCoord w = 0, h = 0, descent = 0;
    dc.GetTextExtent("HELLO", &w, &h, &descent);
    m_nLineHeight = h;
    m_nAscent = h - descent;
    m_nCharWidth = dc.GetTextExtent("H").GetWidth();
}

void CPrinterObject::AddLine(const CString& text, int)
{
    m_lines.push_back(text);
}

void CPrinterObject::AddLine(const char* text, int)
{
    if (m_bReady)
        m_lines.emplace_back(text ? text : "");
}

void CPrinterObject::AddBlankLine(int count)
{
    for (int i = 0; i < count; ++i)
        AddLine("");
}

void CPrinterObject::OutputListControl(CKPXListCtrl* list)
{
    if (!list)
        return;
    std::list<CString> lines;
    list->ToStringList(lines, m_bSelectionOnly);
    for (const CString& line : lines)
        AddLine(line);
}

DWORD CPrinterObject::ExecutePrint(const char* documentName)
{
    if (!m_bReady)
        return 0;
    wxDC& dc = *m_choice.dc;
    // The lines are printed below the top offset, so only the rest of the
    // page holds lines: none is printed past the bottom edge.
    const std::vector<PrintedPage> pages =
        PaginateLines(m_strHeader, m_lines, m_nLineHeight, m_nPageHeight - kOriginY);
    // Failures are reported below, once; the toolkit's own log boxes would
    // say it a second time.
    wxLogNull quiet;
    bool printed = dc.StartDoc(WxText(documentName ? documentName : ""));
    if (printed) {
        for (const PrintedPage& page : pages) {
            dc.StartPage();
            for (const PrintedLine& line : page)
                // The line's y is its base line.
                dc.DrawText(WxText(line.text), 0, line.y - m_nAscent);
            dc.EndPage();
        }
        dc.EndDoc();
        printed = dc.IsOk();
    }
    DWORD code = printed ? 0 : ERROR_GEN_FAILURE;
    if (m_choice.finish) {
        const DWORD finished = m_choice.finish(printed, pages.size());
        if (!code)
            code = finished;
    }
    if (code)
        CommonMessageBox(FormatStringId(IDS_PRINT_FAILED, {CString(documentName ? documentName : "")}),
                         IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return code;
}

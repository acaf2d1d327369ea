// Printing of plain lines through the toolkit's print framework.
#include "ui/wx_printer.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "ui/lines_printout.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/log.h>
#include <wx/print.h>

#include <list>

namespace {
constexpr int IDS_PRINT_FAILED = 29601;
constexpr DWORD ERROR_GEN_FAILURE = 31;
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

DWORD CPrinterObject::ExecutePrint(const char* documentName, wxWindow* parent)
{
    if (!m_bReady)
        return 0;
    const CString name(documentName ? documentName : "");
    std::deque<CString> lines;
    lines.swap(m_lines);
    CLinesPrintout printout(name, m_strHeader, std::move(lines));
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    // The dialog opens on pages 1 to 1 (the printout's range before its
    // layout), all pages chosen.
    wxPrintDialogData data;
    wxPrinter printer(&data);
    bool printed = false;
    {
        // A failure is reported below, once; the toolkit's own log boxes
        // would say it a second time.
        wxLogNull quiet;
        printed = printer.Print(parent, &printout, true);
    }
    m_nPrintedPages = printed ? printout.GetPageCount() : 0;
    m_nPrintedLineHeight = printout.GetLineHeight();
    if (printed || wxPrinter::GetLastError() == wxPRINTER_CANCELLED)
        return 0;
    CommonMessageBox(FormatStringId(IDS_PRINT_FAILED, {name}), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return ERROR_GEN_FAILURE;
}

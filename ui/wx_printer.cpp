// Printing of plain lines through the toolkit's print framework.
#include "ui/wx_printer.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "ui/gtk_print_watch.h"
#include "ui/lines_printout.h"
#include "ui/print_choice.h"
#include "ui/print_setup.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/thread.h>

#include <list>

namespace {

constexpr DWORD ERROR_GEN_FAILURE = 31;

// Keeps the toolkit's error messages while it lives instead of showing
// them: the printer object says a failure once, with the toolkit's reason.
class ReasonLog : public wxLog {
public:
    ReasonLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ReasonLog() override { wxLog::SetActiveTarget(m_previous); }
    ReasonLog(const ReasonLog&) = delete;
    ReasonLog& operator=(const ReasonLog&) = delete;

    // The last error, without the toolkit's own "Error while printing: ",
    // which the printer object's message says already.
    CString Reason() const
    {
        wxString reason = m_reason;
        reason.StartsWith(wxGetTranslation("Error while printing: "), &reason);
        return TextFromWx(reason);
    }

protected:
    // Only the print's own thread speaks for the print.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override
    {
        if (level <= wxLOG_Error && info.threadId == wxThread::GetMainId())
            m_reason = text;
    }

private:
    wxLog* m_previous;
    wxString m_reason;
};

}  // namespace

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
    // layout), all pages chosen, on the printer, paper and orientation of
    // the application's print setup.  Pages are not offered where the
    // toolkit's dialog can leave them out; where it offers them anyway, the
    // watch turns a choice of some pages back into the whole list, which is
    // said before the pages are printed.
    wxPrintDialogData data;
    if (const CPrintSetup* setup = CPrintSetup::Application())
        data.SetPrintData(setup->GetPrintData());
    data.EnablePageNumbers(false);
    data.EnableSelection(false);
    wxPrinter printer(&data);
    CPrintOperationWatch watch;
    printout.SetBeforePrinting([&watch] {
        const CString notice = WholeListNotice(watch.Asked());
        if (!notice.IsEmpty())
            CommonMessageBox(notice, IDS_INFORMATION_CAPTION, MB_OK | MB_ICONINFORMATION);
    });
    bool printed = false;
    CString reason;
    {
        ReasonLog log;
        printed = printer.Print(parent, &printout, true);
        // GTK's own reason is the more precise one.
        reason = watch.FailureReason().IsEmpty() ? log.Reason() : watch.FailureReason();
    }
    m_nPrintedPages = printed ? printout.GetPageCount() : 0;
    m_nPrintedLineHeight = printout.GetLineHeight();
    if (printed || wxPrinter::GetLastError() == wxPRINTER_CANCELLED)
        return 0;
    CommonMessageBox(PrintFailedText(name, reason), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return ERROR_GEN_FAILURE;
}

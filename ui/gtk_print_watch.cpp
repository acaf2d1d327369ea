// The watch of the toolkit's GTK print operation.
#include "ui/gtk_print_watch.h"

#include "ui/wx_text.h"

#include <wx/dialog.h>
#include <wx/gtk/print.h>

#include <gtk/gtk.h>

#include <cstdio>

namespace {

// "2-3,5" as the dialog shows ranges (GTK counts pages from 0).
CString RangesText(GtkPrintSettings* settings)
{
    gint count = 0;
    GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
    CString text;
    for (gint i = 0; i < count; ++i) {
        if (i)
            text += ",";
        char one[48];
        if (ranges[i].end > ranges[i].start)
            std::snprintf(one, sizeof one, "%d-%d", ranges[i].start + 1, ranges[i].end + 1);
        else
            std::snprintf(one, sizeof one, "%d", ranges[i].start + 1);
        text += one;
    }
    g_free(ranges);
    return text;
}

extern "C" void OnCustomWidgetApply(GtkPrintOperation* operation, GtkWidget*, gpointer watch)
{
    static_cast<CPrintOperationWatch*>(watch)->OnApply(operation);
}

}  // namespace

CPrintOperationWatch::CPrintOperationWatch()
{
    Register();
}

CPrintOperationWatch::~CPrintOperationWatch()
{
    if (m_operation && m_applyHandler)
        g_signal_handler_disconnect(m_operation, m_applyHandler);
    Unregister();
}

int CPrintOperationWatch::Enter(wxDialog* dialog)
{
    auto* print = dynamic_cast<wxGtkPrintDialog*>(dialog);
    if (!print || m_operation)
        return wxID_NONE;
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(print->GetPrintDialogData().GetPrintData().GetNativeData());
    GtkPrintOperation* operation = native ? native->GetPrintJob() : nullptr;
    if (!operation)
        return wxID_NONE;
    m_operation = operation;
    m_asked = PrintPagesChoice();
    m_applied = false;
    m_reason.Empty();
    // Emitted once the user pressed Print, with the settings that the job
    // is about to be made from.
    m_applyHandler = g_signal_connect(operation, "custom-widget-apply", G_CALLBACK(OnCustomWidgetApply), this);
    return wxID_NONE;
}

void CPrintOperationWatch::Exit(wxDialog* dialog)
{
    if (!m_operation || !dynamic_cast<wxGtkPrintDialog*>(dialog))
        return;
    auto* operation = static_cast<GtkPrintOperation*>(m_operation);
    // A print that the user started and that did not finish failed; GTK
    // keeps its reason (a file that could not be opened, a printer that
    // refused the job) on the operation.  A cancelled dialog ends the
    // same way without one, and asking for it then is an error.
    if (m_applied && gtk_print_operation_get_status(operation) == GTK_PRINT_STATUS_FINISHED_ABORTED) {
        GError* error = nullptr;
        gtk_print_operation_get_error(operation, &error);
        if (error) {
            m_reason = TextFromWx(wxString::FromUTF8(error->message));
            g_error_free(error);
        }
    }
    g_signal_handler_disconnect(operation, m_applyHandler);
    m_applyHandler = 0;
    m_operation = nullptr;
}

void CPrintOperationWatch::OnApply(void* op)
{
    auto* operation = static_cast<GtkPrintOperation*>(op);
    m_applied = true;
    GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
    if (!settings)
        return;
    switch (gtk_print_settings_get_print_pages(settings)) {
    case GTK_PRINT_PAGES_RANGES:
        m_asked.ranges = RangesText(settings);
        if (m_asked.ranges.IsEmpty())
            m_asked.ranges = "?";
        break;
    case GTK_PRINT_PAGES_CURRENT:
    case GTK_PRINT_PAGES_SELECTION:
        m_asked.currentOrSelection = true;
        break;
    default:
        break;
    }
    if (gtk_print_settings_get_page_set(settings) != GTK_PAGE_SET_ALL)
        m_asked.someSheetsOnly = true;
    // The same settings object becomes the job's: all pages, all sheets.
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_page_set(settings, GTK_PAGE_SET_ALL);
}

// The job list document and the entry that opens a job list window for a
// report.
#include "joblist/quillet_doc.h"

#include "joblist/doc_template.h"
#include "common/tmv_string.h"
#include "joblist/quillet_app.h"
#include "joblist/quillet_ids.h"
#include "ui/wx_text.h"
#include "joblist/quillet_view.h"

#include <cstring>

// Ties a job list window to one report record. OpenJobListDocument creates the document and its
// views from the template, starts it untitled, then attaches the report and refreshes title and
// views. On closing, the display list is saved through the first view, but only for a report that
// was attached and not opened one time.
wxIMPLEMENT_DYNAMIC_CLASS(CQuilletDoc, wxDocument);

CQuilletDoc::CQuilletDoc() { std::memset(&m_report, 0, sizeof m_report); }

CQuilletDoc::~CQuilletDoc() = default;

bool CQuilletDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument()) return false;
    // Untitled until a report is attached.
    SetTitle(WxText(CTMVString(IDS_QUILLET_JOBLIST_TITLE, 1)));
    return true;
}

bool CQuilletDoc::OnCloseDocument()
{
    if (!m_oneTime && m_hasReport)
        if (auto* view = dynamic_cast<CQuilletView*>(GetFirstView())) view->SaveReportDisplayList();
    return wxDocument::OnCloseDocument();
}

void CQuilletDoc::SetReport(const _ReportFixedRecord& report, int oneTime)
{
    std::memcpy(&m_report, &report, sizeof m_report);
    // The last byte is forced to zero so that the field can be read as a C string.
    m_report.Name[sizeof m_report.Name - 1] = 0;
    m_report.DisplayInformation[sizeof m_report.DisplayInformation - 1] = 0;
    m_oneTime = oneTime;
    m_hasReport = true;
}

CQuilletDoc* OpenJobListDocument(const _ReportFixedRecord& report, int oneTime)
{
    CQuilletApp* app = GetQuilletApp();
    return OpenJobListDocument(app ? app->GetJobListTemplate() : nullptr, report, oneTime);
}

CQuilletDoc* OpenJobListDocument(wxDocTemplate* tmpl, const _ReportFixedRecord& report, int oneTime)
{
    if (!tmpl) return nullptr;
    wxDocument* made = tmpl->CreateDocument(wxString(), wxDOC_NEW);
    auto* doc = dynamic_cast<CQuilletDoc*>(made);
    if (!doc) {
        // In wxWidgets this also deletes the document, so no delete may follow.
        if (made) made->DeleteAllViews();
        return nullptr;
    }
    if (!doc->OnNewDocument()) {
        doc->DeleteAllViews();
        return nullptr;
    }
    // The report is attached first, because the title and the view updates below draw on it.
    doc->SetReport(report, oneTime);
    doc->SetTitle(wxString::FromUTF8(doc->GetReport().Name));
    for (wxView* view : doc->GetViewsVector()) view->OnChangeFilename();
    doc->UpdateAllViews();
    return doc;
}

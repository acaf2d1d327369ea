// CQuilletDoc: the document of one job list window.  It holds a copy of one
// report definition (the report list window fills it) and whether that is a
// one-time report that has no row of its own; closing a saved report's
// window saves its column layout first.
#pragma once

#include "common/records.h"
#include "dbclient/tables.h"

#include <wx/docview.h>

class CQuilletDoc : public wxDocument {
public:
    CQuilletDoc();
    ~CQuilletDoc() override;

    bool OnNewDocument() override;
    bool OnCloseDocument() override;

    // Takes the report the window lists (a copy) before its views are updated.
    void SetReport(const _ReportFixedRecord& report, int oneTime);
    const _ReportFixedRecord& GetReport() const { return m_report; }
    int IsOneTime() const { return m_oneTime; }
    bool HasReport() const { return m_hasReport; }

private:
    _ReportFixedRecord m_report;
    int m_oneTime = 0;
    bool m_hasReport = false;
    wxDECLARE_DYNAMIC_CLASS(CQuilletDoc);
};

// Opens a job list window for the report on the job list template (129)
// and starts its run: the document, or null when none could be made.
CQuilletDoc* OpenJobListDocument(const _ReportFixedRecord& report, int oneTime);
// The same on a given template.
CQuilletDoc* OpenJobListDocument(wxDocTemplate* tmpl, const _ReportFixedRecord& report, int oneTime);

// CReportListDocument: the document of the report list window.  It holds no
// data: the reports live on the server and in the view's tree; saving and
// loading do nothing.
#pragma once

#include <wx/docview.h>

class CReportListDocument : public wxDocument {
public:
    CReportListDocument() = default;

    bool IsModified() const override { return false; }
    // A new report list is titled "Report List".
    bool OnNewDocument() override;

protected:
    bool DoSaveDocument(const wxString&) override { return true; }
    bool DoOpenDocument(const wxString&) override { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CReportListDocument);
};

// The report list template and the empty window that stands in for the
// report list until the program holds its classes.
#include "joblist/report_list_doc_template.h"

#include <wx/panel.h>

#include "common/tmv_string.h"
#include "joblist/quillet_ids.h"
#include "ui/wx_text.h"

// An untitled report list: titled "Report List".
class CEmptyReportListDoc : public wxDocument {
public:
    bool OnNewDocument() override
    {
        if (!wxDocument::OnNewDocument()) return false;
        SetTitle(WxText(CTMVString(IDS_QUILLET_REPORTLIST_TITLE, 1)));
        return true;
    }
    wxDECLARE_DYNAMIC_CLASS(CEmptyReportListDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(CEmptyReportListDoc, wxDocument);

class CEmptyReportListView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override
    {
        if (!wxView::OnCreate(doc, flags)) return false;
        wxDocMDIChildFrame* frame = CreateQuilletChildFrame(doc, this);
        if (!frame) return false;
        new wxPanel(frame);
        frame->Show();
        return true;
    }
    void OnDraw(wxDC*) override {}
    wxDECLARE_DYNAMIC_CLASS(CEmptyReportListView);
};
wxIMPLEMENT_DYNAMIC_CLASS(CEmptyReportListView, wxView);

CMultiDocTemplate* CreateReportListTemplate(wxDocManager* manager)
{
    return new CMultiDocTemplate(IDR_REPORTLIST_TEMPLATE, manager, WxText(CTMVString(IDR_REPORTLIST_TEMPLATE, 1)),
                                 "CReportListDocument", "CReportListView", CLASSINFO(CEmptyReportListDoc),
                                 CLASSINFO(CEmptyReportListView));
}

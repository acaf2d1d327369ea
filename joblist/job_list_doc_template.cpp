// The job list template and the empty window that stands in for the
// job list until the program holds its classes.
#include "joblist/job_list_doc_template.h"

#include <wx/panel.h>

#include "common/tmv_string.h"
#include "joblist/quillet_ids.h"
#include "ui/wx_text.h"

// An untitled job list: titled "Job List".
class CEmptyJobListDoc : public wxDocument {
public:
    bool OnNewDocument() override
    {
        if (!wxDocument::OnNewDocument()) return false;
        SetTitle(WxText(CTMVString(IDS_QUILLET_JOBLIST_TITLE, 1)));
        return true;
    }
    wxDECLARE_DYNAMIC_CLASS(CEmptyJobListDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(CEmptyJobListDoc, wxDocument);

class CEmptyJobListView : public wxView {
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
    wxDECLARE_DYNAMIC_CLASS(CEmptyJobListView);
};
wxIMPLEMENT_DYNAMIC_CLASS(CEmptyJobListView, wxView);

CMultiDocTemplate* CreateJobListTemplate(wxDocManager* manager)
{
    return new CMultiDocTemplate(IDR_JOBLIST_TEMPLATE, manager, WxText(CTMVString(IDR_JOBLIST_TEMPLATE, 1)),
                                 "CQuilletDoc", "CQuilletView", CLASSINFO(CEmptyJobListDoc),
                                 CLASSINFO(CEmptyJobListView));
}

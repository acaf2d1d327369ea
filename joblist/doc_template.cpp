// Document templates and their documents.
#include "joblist/doc_template.h"

#include <wx/app.h>

// Makes documents without files and finds their views. The template is invisible and has no
// filter, directory or extension, so documents are opened through OpenNewDocument rather than
// chosen by file type. CreateQuilletChildFrame supplies the frame for a view.
CMultiDocTemplate::CMultiDocTemplate(int resourceId, wxDocManager* manager, const wxString& title,
                                     wxClassInfo* docClass, wxClassInfo* viewClass)
    : wxDocTemplate(manager, title, wxString(), wxString(), wxString(), title, title, docClass, viewClass,
                    wxTEMPLATE_INVISIBLE),
      m_nResourceId(resourceId)
{
}

wxDocument* OpenNewDocument(wxDocTemplate* tmpl)
{
    if (!tmpl) return nullptr;
    wxDocument* doc = tmpl->CreateDocument(wxString(), wxDOC_NEW);
    if (!doc) return nullptr;
    if (!doc->OnNewDocument()) {
        // The document is deleted along with its last view, so it must not be touched after this.
        doc->DeleteAllViews();
        return nullptr;
    }
    // The views' frames were titled before the document had its name.
    for (wxView* view : doc->GetViewsVector()) view->OnChangeFilename();
    doc->UpdateAllViews();
    return doc;
}

wxView* FindFirstView(wxDocTemplate* tmpl)
{
    if (!tmpl || !tmpl->GetDocumentManager()) return nullptr;
    // A document that has no view yet is passed over, and the search goes on.
    for (wxDocument* doc : tmpl->GetDocumentManager()->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == tmpl && doc->GetFirstView()) return doc->GetFirstView();
    return nullptr;
}

wxDocMDIChildFrame* CreateQuilletChildFrame(wxDocument* doc, wxView* view)
{
    // Without an MDI main frame on top the result is null and the view is left without a frame.
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return nullptr;
    auto* frame = new wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName());
    view->SetFrame(frame);
    return frame;
}

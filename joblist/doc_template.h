// The program's document templates on the toolkit's document/view classes:
// CMultiDocTemplate (a template named by its resource id, whose documents
// open in MDI child frames of the main frame), the creation of a new,
// untitled document on one template, and the look-up of a template's open
// views.
#pragma once

#include <wx/docmdi.h>
#include <wx/docview.h>

class CMultiDocTemplate : public wxDocTemplate {
public:
    // `title` names the documents of the template.
    CMultiDocTemplate(int resourceId, wxDocManager* manager, const wxString& title, wxClassInfo* docClass,
                      wxClassInfo* viewClass);
    int GetResourceId() const { return m_nResourceId; }

private:
    int m_nResourceId;
};

// Opens a new document on the template (no file) with its first view, and
// updates its views: the document, or null when it could not be made.
wxDocument* OpenNewDocument(wxDocTemplate* tmpl);
// The first view of any open document of the template, or null.
wxView* FindFirstView(wxDocTemplate* tmpl);
// An MDI child frame of the main frame for a view (the frame a template's
// views live in), titled after the document.
wxDocMDIChildFrame* CreateQuilletChildFrame(wxDocument* doc, wxView* view);

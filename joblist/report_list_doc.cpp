// CReportListDocument's run-time class information (the document template
// creates it by class).
#include "joblist/report_list_doc.h"

#include "joblist/report_list_texts.h"
#include "ui/wx_text.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportListDocument, wxDocument);

bool CReportListDocument::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    SetTitle(WxText(ReportListText(IDS_REPORT_LIST_TITLE)));
    return true;
}

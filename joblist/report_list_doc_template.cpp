// The report list's document template: CReportListDocument with
// CReportListView.
#include "joblist/report_list_doc_template.h"

#include "common/tmv_string.h"
#include "joblist/quillet_ids.h"
#include "joblist/report_list_doc.h"
#include "joblist/report_list_view.h"
#include "ui/wx_text.h"

// Pairs the report list's document and view classes by their wxWidgets class information, from
// which the template creates both, and returns the new template to the caller.
CMultiDocTemplate* CreateReportListTemplate(wxDocManager* manager)
{
    return new CMultiDocTemplate(IDR_REPORTLIST_TEMPLATE, manager, WxText(CTMVString(IDR_REPORTLIST_TEMPLATE, 1)),
                                 CLASSINFO(CReportListDocument), CLASSINFO(CReportListView));
}

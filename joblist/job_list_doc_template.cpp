// The job list's document template: CQuilletDoc with CQuilletView.
#include "joblist/job_list_doc_template.h"

#include "common/tmv_string.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_view.h"
#include "ui/wx_text.h"

// Ties the job list's document class to its view class through their wx class information, with
// one resource id serving as the template's id and the source of its text.
CMultiDocTemplate* CreateJobListTemplate(wxDocManager* manager)
{
    return new CMultiDocTemplate(IDR_JOBLIST_TEMPLATE, manager, WxText(CTMVString(IDR_JOBLIST_TEMPLATE, 1)),
                                 CLASSINFO(CQuilletDoc), CLASSINFO(CQuilletView));
}

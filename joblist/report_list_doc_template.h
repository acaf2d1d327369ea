// The report list's document template (resource 130): the report list
// window's CReportListDocument and CReportListView.
#pragma once

#include "joblist/doc_template.h"

CMultiDocTemplate* CreateReportListTemplate(wxDocManager* manager);

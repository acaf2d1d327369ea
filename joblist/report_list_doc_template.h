// The report list's document template (resource 130).  Its document and
// view classes are the report list window's (CReportListDocument,
// CReportListView) when the program holds them; until then an empty window
// stands in for them.
#pragma once

#include "joblist/doc_template.h"

CMultiDocTemplate* CreateReportListTemplate(wxDocManager* manager);

// The job list's document template (resource 129).  Its document and
// view classes are the job list window's (CQuilletDoc,
// CQuilletView) when the program holds them; until then an empty window
// stands in for them.
#pragma once

#include "joblist/doc_template.h"

CMultiDocTemplate* CreateJobListTemplate(wxDocManager* manager);

// The job list's document template (resource 129): the job list window's
// CQuilletDoc and CQuilletView.
#pragma once

#include "joblist/doc_template.h"

CMultiDocTemplate* CreateJobListTemplate(wxDocManager* manager);

// CReportListDocument's run-time class information (the document template
// creates it by class).
#include "joblist/report_list_doc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportListDocument, wxDocument);

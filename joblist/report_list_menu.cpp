// The report list window's menu bar from its table.
#include "joblist/report_list_menu.h"

wxMenuBar* BuildReportListMenuBar() { return BuildMenuBarFromRows(g_reportListMenu, g_reportListMenu_count); }

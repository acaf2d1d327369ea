// The report list window's menu bar (menu 130), built from
// report_list_menu.tsv in the job list menu's form: File, View (the main
// frame's toolbar and status bar), Window and Help.  On the tabbed frame
// that GTK gives an MDI program, Cascade, Tile and Arrange Icons have
// nothing to arrange: the main frame shows them disabled.
#pragma once

#include <cstddef>

#include "joblist/job_list_menu.h"

extern const JobListMenuRow g_reportListMenu[];
extern const std::size_t g_reportListMenu_count;

wxMenuBar* BuildReportListMenuBar();

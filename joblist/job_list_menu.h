// The job list window's menus, built from job_list_menu.tsv: the menu bar of
// the window's frame (File, View, Search, Job, Help) and the Job menu alone,
// which the window also pops up as its context menu.  Menu item ids are the
// commands' window ids (WxId); a text's part after a tab is the command's
// key, which the menu shows.
#pragma once

#include <cstddef>
#include <cstdint>

class wxMenu;
class wxMenuBar;

enum JobListMenuKind : int {
    JLM_TITLE = 0,
    JLM_COMMAND = 1,
    JLM_SEPARATOR = 2,
    JLM_MARK_SUBMENU = 3,
    JLM_MARK_COMMAND = 4,
    JLM_CHECK_COMMAND = 5,  // a command shown checked or not
};

struct JobListMenuRow {
    int32_t menu;
    int32_t kind;
    int32_t command;
    const char* text;
};
extern const JobListMenuRow g_jobListMenu[];
extern const std::size_t g_jobListMenu_count;

// The index of the Job menu in the bar.
constexpr int JOB_LIST_JOB_MENU = 3;

// One menu of the bar (null for an index without rows); the caller owns it.
wxMenu* BuildJobListMenu(int menu);
wxMenuBar* BuildJobListMenuBar();

// The same from any table of these rows (the report list window's menus
// share the form).
wxMenu* BuildMenuFromRows(const JobListMenuRow* rows, std::size_t count, int menu);
wxMenuBar* BuildMenuBarFromRows(const JobListMenuRow* rows, std::size_t count);

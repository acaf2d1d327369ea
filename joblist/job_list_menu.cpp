// The job list window's menus (and the report list's) from their tables.
#include "joblist/job_list_menu.h"

#include "joblist/quillet_ids.h"
#include "ui/wx_text.h"

#include <wx/menu.h>

// Scans the whole table for rows whose menu equals index, so a menu's rows need not be adjacent,
// but their order is the order of its items.
wxMenu* BuildMenuFromRows(const JobListMenuRow* rows, std::size_t count, int index)
{
    wxMenu* menu = nullptr;
    wxMenu* mark = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const JobListMenuRow& row = rows[i];
        if (row.menu != index) continue;
        // Created at the first matching row of whatever kind, so a title row alone gives an empty
        // menu, not null.
        if (!menu) menu = new wxMenu;
        const wxString text = WxText(row.text);
        switch (row.kind) {
        case JLM_COMMAND: menu->Append(WxId(row.command), text); break;
        case JLM_CHECK_COMMAND: menu->AppendCheckItem(WxId(row.command), text); break;
        case JLM_SEPARATOR: menu->AppendSeparator(); break;
        case JLM_MARK_SUBMENU:
            // Mark commands go into the latest submenu; one that precedes its submenu row is
            // dropped.
            mark = new wxMenu;
            menu->AppendSubMenu(mark, text);
            break;
        case JLM_MARK_COMMAND:
            if (mark) mark->Append(WxId(row.command), text);
            break;
        default: break;
        }
    }
    return menu;
}

// Title rows set the order of the bar, whatever their menu numbers, and each starts a new scan for
// its items.
wxMenuBar* BuildMenuBarFromRows(const JobListMenuRow* rows, std::size_t count)
{
    auto* bar = new wxMenuBar;
    for (std::size_t i = 0; i < count; ++i) {
        const JobListMenuRow& row = rows[i];
        if (row.kind != JLM_TITLE) continue;
        // The bar owns the menu once it is appended.
        if (wxMenu* menu = BuildMenuFromRows(rows, count, row.menu)) bar->Append(menu, WxText(row.text));
    }
    return bar;
}

wxMenu* BuildJobListMenu(int index) { return BuildMenuFromRows(g_jobListMenu, g_jobListMenu_count, index); }

wxMenuBar* BuildJobListMenuBar() { return BuildMenuBarFromRows(g_jobListMenu, g_jobListMenu_count); }

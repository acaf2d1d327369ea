// The job list window's menus from their table.
#include "joblist/job_list_menu.h"

#include "joblist/quillet_ids.h"
#include "ui/wx_text.h"

#include <wx/menu.h>

wxMenu* BuildJobListMenu(int index)
{
    wxMenu* menu = nullptr;
    wxMenu* mark = nullptr;
    for (std::size_t i = 0; i < g_jobListMenu_count; ++i) {
        const JobListMenuRow& row = g_jobListMenu[i];
        if (row.menu != index) continue;
        if (!menu) menu = new wxMenu;
        const wxString text = WxText(row.text);
        switch (row.kind) {
        case JLM_COMMAND: menu->Append(WxId(row.command), text); break;
        case JLM_SEPARATOR: menu->AppendSeparator(); break;
        case JLM_MARK_SUBMENU:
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

wxMenuBar* BuildJobListMenuBar()
{
    auto* bar = new wxMenuBar;
    for (std::size_t i = 0; i < g_jobListMenu_count; ++i) {
        const JobListMenuRow& row = g_jobListMenu[i];
        if (row.kind != JLM_TITLE) continue;
        if (wxMenu* menu = BuildJobListMenu(row.menu)) bar->Append(menu, WxText(row.text));
    }
    return bar;
}

// The report privilege merge and the report list's menu composition.
#include "joblist/report_privileges.h"

#include "joblist/report_list_texts.h"

// Turns privilege rows into a mask for each report and the mask into menu entries. Rows are merged
// into the map first, TakeReportMask then fetches the mask of one report, and ComposeReportMenu
// tests that mask through ReportBitsAllowed. Group rows overwrite and default rows only fill gaps,
// so the two kinds may arrive in either order.
void MergeReportPrivilegeRow(ReportPrivilegeMap& map, const ReportPrivilegeRow& row)
{
    if (row.groupId != 0)
        map[row.reportId] = row.mask;
    else
        map.emplace(row.reportId, row.mask);  // only when there is no entry yet
}

bool TakeReportMask(ReportPrivilegeMap& map, int32_t reportId, uint16_t* mask)
{
    auto it = map.find(reportId);
    if (it == map.end())
        it = map.emplace(reportId, REPORT_PRIVILEGE_FULL).first;
    // A zero entry is erased, so a second call for that report without a new merge would find
    // nothing and return full rights.
    if (it->second == 0) {
        map.erase(it);
        return false;
    }
    *mask = it->second;
    return true;
}

bool ReportBitsAllowed(uint16_t itemMask, uint16_t bits, bool listBusy, long connectionStatus)
{
    // Every requested bit must be present: mask 0x5 against bits 0x3 leaves 0x1, which is refused.
    return (itemMask & bits) == bits && !listBusy && connectionStatus == 0;
}

std::vector<ReportMenuEntry> ComposeReportMenu(const ReportMenuState& s)
{
    std::vector<ReportMenuEntry> menu;
    if (s.listBusy || s.connectionStatus != 0)
        return menu;
    auto allowed = [&](uint16_t bits) { return ReportBitsAllowed(s.itemMask, bits, s.listBusy, s.connectionStatus); };
    if (s.optionNew)
        menu.push_back({ID_REPORT_NEW, IDS_REPORT_MENU_NEW});
    if (!s.isRoot) {
        if (allowed(REPORT_PRIVILEGE_DELETE))
            menu.push_back({ID_REPORT_DELETE, IDS_REPORT_MENU_DELETE});
        if (allowed(REPORT_PRIVILEGE_EXECUTE))
            menu.push_back({ID_REPORT_EXECUTE, IDS_REPORT_MENU_EXECUTE});
        const bool modify = allowed(REPORT_PRIVILEGE_MODIFY);
        // One separator serves either entry; mask 0x6 holds both rights and yields Properties
        // alone.
        if (modify || allowed(REPORT_PRIVILEGE_VIEW)) {
            menu.push_back({0, 0});
            if (modify)
                menu.push_back({ID_REPORT_PROPERTIES, IDS_REPORT_MENU_PROPERTIES});
            else
                menu.push_back({ID_REPORT_VIEW_ONLY, IDS_REPORT_MENU_VIEW_ONLY});
        }
    }
    if (s.optionQuick) {
        menu.push_back({0, 0});
        menu.push_back({ID_REPORT_QUICK_REPORT, IDS_REPORT_MENU_QUICK_REPORT});
    }
    return menu;
}

// The rights a user's administrative group holds on saved reports: the
// privilege bits, the merge of privilege rows into the report list's map,
// the test of one command's bits, and the composition of the report list's
// context menu.  Plain code, no window in it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr uint16_t REPORT_PRIVILEGE_EXECUTE = 0x1;
constexpr uint16_t REPORT_PRIVILEGE_MODIFY = 0x2;
constexpr uint16_t REPORT_PRIVILEGE_VIEW = 0x4;
constexpr uint16_t REPORT_PRIVILEGE_DELETE = 0x8;
constexpr uint16_t REPORT_PRIVILEGE_FULL = 0xFF;

// Program options of the job-list program's privilege table.
constexpr int REPORT_OPTION_NEW = 1;
constexpr int REPORT_OPTION_QUICK_REPORT = 2;
constexpr int REPORT_OPTION_GROUPS = 3;

// Commands of the report list.
constexpr int ID_REPORT_NEW = 32829;
constexpr int ID_REPORT_PROPERTIES = 32830;
constexpr int ID_REPORT_VIEW_ONLY = 32831;
constexpr int ID_REPORT_DELETE = 32832;
constexpr int ID_REPORT_EXECUTE = 32833;
constexpr int ID_REPORT_QUICK_REPORT = 32834;
constexpr int ID_REPORT_REFRESH = 32781;

// The toolkit takes menu ids below 0x7FFF only: menus and menu events carry
// a command as its id's low 15 bits, as the program's other menus do.
constexpr int WxMenuIdOfCommand(int command) { return command & 0x7FFF; }

// Report id -> the user's group's mask for it.
using ReportPrivilegeMap = std::unordered_map<int32_t, uint16_t>;

// One row of the report privilege map as the list reads it; a group of 0
// is the report's default row (the column is NULL).
struct ReportPrivilegeRow {
    int32_t reportId = 0;
    int32_t groupId = 0;
    uint16_t mask = 0;
};

// A row of the user's own group sets the report's entry; a default row sets
// it only when the map has none yet, so a group row always wins.
void MergeReportPrivilegeRow(ReportPrivilegeMap& map, const ReportPrivilegeRow& row);
// The mask a report of the fill shows with: its entry, or full rights (and
// an entry) when there is none.  A mask of 0 removes the entry: the report
// is hidden (false).
bool TakeReportMask(ReportPrivilegeMap& map, int32_t reportId, uint16_t* mask);

// True when the item's mask holds every bit, no job list is loading and the
// server connection is up (status 0).
bool ReportBitsAllowed(uint16_t itemMask, uint16_t bits, bool listBusy, long connectionStatus);

// One entry of the context menu; command 0 is a separator.
struct ReportMenuEntry {
    int command = 0;
    unsigned textId = 0;
    bool operator==(const ReportMenuEntry& o) const { return command == o.command && textId == o.textId; }
};

struct ReportMenuState {
    bool isRoot = false;      // the site root (no parent item)
    uint16_t itemMask = 0;    // 0 for the root and "Audit Access"
    bool optionNew = false;   // program option 1
    bool optionQuick = false; // program option 2
    bool listBusy = false;
    long connectionStatus = 0;
};

// The context menu in its order: New; for a report Delete, Execute and one
// Properties entry (Modify wins over View) after a separator; Quick Report
// after a separator.  Empty while a list loads or the connection is down.
std::vector<ReportMenuEntry> ComposeReportMenu(const ReportMenuState& state);

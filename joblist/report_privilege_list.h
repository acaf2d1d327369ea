// The decisions of the report privilege dialogs, without a window: the
// texts of a groups-list row, the rule that some group must be allowed to
// modify the report, the removal of an entry that keeps the list valid,
// the button states by edit mode, the groups a new entry may name, and the
// entry written from the privileges dialog's choice (the group name copied
// bounded).  Also the two reads of the administrative group table.
#pragma once

#include "joblist/report_list_store.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

class CDBPool;

using ReportPrivilegeList = std::vector<_ReportPrivilegeItem*>;

// A new zero-filled entry (freed with delete).
_ReportPrivilegeItem* NewReportPrivilegeItem();

// Column 0: the group name, or "Everyone" for group 0; then "Yes" or empty
// for Execute, Modify, View and Delete.
struct PrivilegeRowTexts {
    CString texts[5];
};
PrivilegeRowTexts MakePrivilegeRowTexts(const _ReportPrivilegeItem& item);

// True when at least one entry holds the Modify bit.
bool PrivilegeListValid(const ReportPrivilegeList& list);
// True when a row of that name is the "Everyone" row.
bool IsEveryoneRowName(const char* rowName);

// Takes entry `index` out when the list stays valid without it: the entry
// (the caller frees it); null when it must stay (it is left at its place)
// or the index is out of range.
_ReportPrivilegeItem* RemovePrivilegeEntryIfValid(ReportPrivilegeList& list, int index);

struct GroupButtonState {
    bool newEnabled = false;
    bool okEnabled = false;
    bool modifyEnabled = false;
    bool deleteEnabled = false;
};
// New and OK in edit modes 0 and 1; Modify and Delete also need a current
// row.  Mode 2 (view only) enables none.
GroupButtonState ComputeGroupButtons(int editMode, bool hasCurrentRow);

// A group the privileges dialog may offer.
struct GroupChoice {
    uint32_t id = 0;
    CString name;
};
// The groups offered for a new entry: "Everyone" (id 0) first unless a row
// of the list is already named so, then each group of the site whose name
// no row holds yet (compared exactly), in the order given.
std::vector<GroupChoice> GroupCandidates(const ReportPrivilegeList& listed, const std::vector<GroupChoice>& siteGroups);

// The mask from the four check boxes.
int16_t MaskFromChecks(bool execute, bool modify, bool view, bool erase);
// Writes the choice into the entry: mask, group id and the name cut to the
// entry's 20 characters.
void ApplyGroupChoice(_ReportPrivilegeItem* item, int16_t mask, const GroupChoice& choice);

// The number of administrative groups (a count with no condition): 1, or 0
// when the select failed.
int CountAdminGroups(CDBPool* pool, unsigned long* count);
// The groups of a site that are not personal, in the server's order; a
// failed select gives none.
std::vector<GroupChoice> ReadSiteAdminGroups(CDBPool* pool, int32_t site);

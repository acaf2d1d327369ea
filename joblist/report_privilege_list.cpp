// The report privilege dialogs' decisions and their reads of the
// administrative group table.
#include "joblist/report_privilege_list.h"

#include "dbclient/db_connection.h"
#include "joblist/report_list_texts.h"

#include <cstring>

// Holds the rules behind the privilege dialogs as plain functions over a list of entry pointers,
// plus two database reads. Group id 0 stands for "Everyone" throughout, whatever name the entry
// holds, and a list is valid while some entry has the Modify bit. ReadSiteAdminGroups supplies the
// groups that GroupCandidates filters against the list, and ApplyGroupChoice writes the chosen one
// into an entry.
_ReportPrivilegeItem* NewReportPrivilegeItem()
{
    auto* item = new _ReportPrivilegeItem;
    std::memset(item, 0, sizeof *item);
    return item;
}

PrivilegeRowTexts MakePrivilegeRowTexts(const _ReportPrivilegeItem& item)
{
    PrivilegeRowTexts row;
    row.texts[0] = item.groupId == 0 ? ReportListText(IDS_EVERYONE)
                                     : CString(item.groupName, int(strnlen(item.groupName, sizeof item.groupName)));
    // The order must match columns 1 to 4. A mask with Execute and View puts "Yes" in columns 1
    // and 3.
    const uint16_t bits[4] = {REPORT_PRIVILEGE_EXECUTE, REPORT_PRIVILEGE_MODIFY, REPORT_PRIVILEGE_VIEW,
                              REPORT_PRIVILEGE_DELETE};
    for (int i = 0; i < 4; ++i)
        if (uint16_t(item.mask) & bits[i])
            row.texts[i + 1] = ReportListText(IDS_YES);
    return row;
}

// Null entries are passed over, and an empty list is not valid.
bool PrivilegeListValid(const ReportPrivilegeList& list)
{
    for (const _ReportPrivilegeItem* item : list)
        if (item && (uint16_t(item->mask) & REPORT_PRIVILEGE_MODIFY))
            return true;
    return false;
}

bool IsEveryoneRowName(const char* rowName) { return ReportListText(IDS_EVERYONE).Compare(rowName ? rowName : "") == 0; }

// Removes the entry on trial, tests the rest and puts it back at the same index if the test fails.
// With Modify held by entry 0 alone, entry 1 can go but entry 0 cannot.
_ReportPrivilegeItem* RemovePrivilegeEntryIfValid(ReportPrivilegeList& list, int index)
{
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    _ReportPrivilegeItem* entry = list[size_t(index)];
    list.erase(list.begin() + index);
    if (PrivilegeListValid(list))
        return entry;
    list.insert(list.begin() + index, entry);
    return nullptr;
}

GroupButtonState ComputeGroupButtons(int editMode, bool hasCurrentRow)
{
    GroupButtonState s;
    const bool editable = editMode == 0 || editMode == 1;
    s.newEnabled = s.okEnabled = editable;
    s.modifyEnabled = s.deleteEnabled = editable && hasCurrentRow;
    return s;
}

std::vector<GroupChoice> GroupCandidates(const ReportPrivilegeList& listed, const std::vector<GroupChoice>& siteGroups)
{
    // Compares the texts as shown, so a group 0 entry counts as "Everyone". Entries are
    // dereferenced and must not be null.
    std::vector<CString> names;
    for (const _ReportPrivilegeItem* item : listed)
        names.push_back(MakePrivilegeRowTexts(*item).texts[0]);
    auto isListed = [&](const CString& name) {
        for (const CString& n : names)
            if (n.Compare(name) == 0)
                return true;
        return false;
    };
    std::vector<GroupChoice> out;
    const CString everyone = ReportListText(IDS_EVERYONE);
    if (!isListed(everyone))
        out.push_back({0, everyone});
    for (const GroupChoice& g : siteGroups)
        if (!isListed(g.name))
            out.push_back(g);
    return out;
}

int16_t MaskFromChecks(bool execute, bool modify, bool view, bool erase)
{
    return int16_t((execute ? REPORT_PRIVILEGE_EXECUTE : 0) | (modify ? REPORT_PRIVILEGE_MODIFY : 0) |
                   (view ? REPORT_PRIVILEGE_VIEW : 0) | (erase ? REPORT_PRIVILEGE_DELETE : 0));
}

void ApplyGroupChoice(_ReportPrivilegeItem* item, int16_t mask, const GroupChoice& choice)
{
    item->mask = mask;
    item->groupId = choice.id;
    // Clearing first and copying one byte less than the field keeps the name terminated.
    std::memset(item->groupName, 0, sizeof item->groupName);
    std::strncpy(item->groupName, choice.name, sizeof item->groupName - 1);
}

int CountAdminGroups(CDBPool* pool, unsigned long* count)
{
    CDBConnection c(pool);
    CAdminGroupTable t;
    *count = 0;
    if (!t.SetSelectToCount(0, AdminGroupCol::UniqueId, count, nullptr))
        return 0;
    if (t.ExecuteSelect(&c, "", 0) != 1)
        return 0;
    // The count arrives through the bound pointer; -1 means a row was fetched. SelectDone runs
    // before that result is judged, so it follows either outcome.
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? 1 : 0;
}

std::vector<GroupChoice> ReadSiteAdminGroups(CDBPool* pool, int32_t site)
{
    std::vector<GroupChoice> groups;
    CDBConnection c(pool);
    CAdminGroupTable t;
    char name[21] = {};
    int32_t id = 0;
    const uint8_t notPersonal = 0;
    t.SetSelect(0, AdminGroupCol::Name, name);
    t.SetSelect(0, AdminGroupCol::UniqueId, &id);
    t.AddToWhere(0, AdminGroupCol::IsPersonalized, "=", &notPersonal);
    t.AddToWhere("AND");
    t.AddToWhere(0, AdminGroupCol::P_Site, "=", &site);
    if (t.ExecuteSelect(&c, "", 0) != 1)
        return groups;
    for (;;) {
        // The buffer is reused for every row, so it is cleared to keep a longer earlier name from
        // showing through.
        std::memset(name, 0, sizeof name);
        if (t.SelectNext(&c) != -1)
            break;
        groups.push_back({uint32_t(id), CString(name, int(strnlen(name, sizeof name)))});
    }
    t.SelectDone(&c);
    return groups;
}

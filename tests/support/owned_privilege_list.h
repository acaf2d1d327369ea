// Report privilege lists a test builds or is given: one entry made as the
// list's own are, the freeing of a list's entries, and a list that frees
// its entries when it goes.
#pragma once

#include "joblist/report_privilege_list.h"

#include <cstdint>
#include <cstring>

inline _ReportPrivilegeItem* PrivilegeEntry(uint32_t group, int16_t mask, const char* name)
{
    _ReportPrivilegeItem* e = NewReportPrivilegeItem();
    e->groupId = group;
    e->mask = mask;
    std::strncpy(e->groupName, name, sizeof e->groupName - 1);
    return e;
}

inline void FreePrivilegeList(ReportPrivilegeList& list)
{
    for (auto* p : list) delete p;
    list.clear();
}

struct OwnedPrivilegeList {
    ReportPrivilegeList list;
    ~OwnedPrivilegeList() { FreePrivilegeList(list); }
};

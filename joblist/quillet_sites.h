// The site list of the job dialogs' site combo boxes: which sites a site
// may see, by its visibility flag (2 every site, 0 only itself, any other
// value the sites of the site visibility table), each entry shown as
// "Id: Name" with the site's UniqueId as its item data.
#pragma once

#include <vector>

#include "platform/cstring.h"
#include "platform/wintypes.h"

class CDBPool;
class wxItemContainer;
struct _SiteFixedRecord;

struct SiteComboEntry {
    CString text;
    DWORD uniqueId = 0;
};

// The entries for `site` read through `pool`; a select that fails leaves
// the entries read so far (the pool's handlers report the failure).
std::vector<SiteComboEntry> LoadSiteComboEntries(const _SiteFixedRecord& site, CDBPool* pool);
// Appends the entries to a combo box (or any list of items with data).
void AddSiteComboEntries(wxItemContainer* combo, const std::vector<SiteComboEntry>& entries);

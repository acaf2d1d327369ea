// The site combo's entries: read from the Site and SiteVisibility tables.
#include "joblist/quillet_sites.h"

#include <cstring>

#include <wx/ctrlsub.h>

#include "common/fixed_width_text.h"
#include "dbclient/db_connection.h"
#include "dbclient/schema_classes.h"
#include "dbclient/schema_records.h"
#include "dbclient/schema_tables.h"
#include "ui/wx_text.h"

namespace {

// Both texts must end in a zero byte, which each caller sees to. Id "12" and name "North" give
// "12: North".
CString EntryText(const char* id, const char* name)
{
    CString i(id), n(name);
    UnpadString(i);
    UnpadString(n);
    CString text;
    text.Format("%s: %s", static_cast<const char*>(i), static_cast<const char*>(n));
    return text;
}

// The table's selected columns must already be bound to this same row, because each fetch is read
// from there.
void ReadRows(CKPXSQLTable& table, _SiteFixedRecord& row, CDBPool* pool, std::vector<SiteComboEntry>& out)
{
    CDBConnection c(pool);
    if (!table.ExecuteSelect(&c, __FILE__, __LINE__)) return;
    // Only -1 means a row was read; any other result ends the loop and keeps the entries so far.
    while (table.SelectNext(&c) == -1) {
        // Ends the text inside the field; a value that fills the whole field loses its last
        // character.
        row.Id[sizeof row.Id - 1] = '\0';
        row.Name[sizeof row.Name - 1] = '\0';
        out.push_back({EntryText(row.Id, row.Name), DWORD(row.UniqueId)});
        // Keeps this row's values from showing through in the next one.
        std::memset(&row, 0, sizeof row);
    }
    table.SelectDone(&c);
}

}  // namespace

std::vector<SiteComboEntry> LoadSiteComboEntries(const _SiteFixedRecord& site, CDBPool* pool)
{
    std::vector<SiteComboEntry> out;
    if (site.VisibilityFlag == 0) {
        // One byte longer than the fields and zeroed, so that even a full field is terminated
        // without losing a character.
        char id[sizeof site.Id + 1] = {}, name[sizeof site.Name + 1] = {};
        std::memcpy(id, site.Id, sizeof site.Id);
        std::memcpy(name, site.Name, sizeof site.Name);
        out.push_back({EntryText(id, name), DWORD(site.UniqueId)});
        return out;
    }
    _SiteFixedRecord row{};
    if (site.VisibilityFlag == 2) {
        CSiteTable sites;
        sites.SetSelect(0, SiteCol::UniqueId, &row.UniqueId);
        sites.SetSelect(0, SiteCol::Id, row.Id);
        sites.SetSelect(0, SiteCol::Name, row.Name);
        sites.AddToOrderBy(0, SiteCol::Id, 1);
        ReadRows(sites, row, pool, out);
        return out;
    }
    CSiteTable join(SQLTABLE_OT_JOIN);
    // The visibility table becomes table 1 of the join, as the conditions below expect; if it
    // can't be added, the list is empty.
    if (join.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]) != 1) return out;
    join.SetSelect(0, SiteCol::UniqueId, &row.UniqueId);
    join.SetSelect(0, SiteCol::Id, row.Id);
    join.SetSelect(0, SiteCol::Name, row.Name);
    // With visibility rows 5 to 7 and 5 to 9, site 5 lists sites 7 and 9, and itself only if a row
    // says so.
    join.AddToWhere(0, SiteCol::UniqueId, "=", 1, SiteVisibilityCol::P_CanSeeSite);
    join.AddToWhere("AND");
    const int32_t unique = site.UniqueId;
    join.AddToWhere(1, SiteVisibilityCol::P_Site, "=", &unique);
    ReadRows(join, row, pool, out);
    return out;
}

// Appends without clearing, so a second call doubles the entries.
void AddSiteComboEntries(wxItemContainer* combo, const std::vector<SiteComboEntry>& entries)
{
    if (!combo) return;
    // The id itself is stored as the pointer value: it must be cast back, never dereferenced or
    // freed.
    for (const SiteComboEntry& e : entries)
        combo->Append(WxText(e.text), reinterpret_cast<void*>(static_cast<uintptr_t>(e.uniqueId)));
}

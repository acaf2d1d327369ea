// The site visibility term of a select: which sites' rows a site may list.
// A site's VisibilityFlag says whether it sees only itself (0), the sites
// the site visibility table lists for it (1) or every site (2).  With a site
// selection (a list of site ids) the term keeps the listed sites the site
// may see; without one (empty or "FILL") it keeps every site it may see,
// and with includeUnassigned also the rows without a site.
//
// The term never lists more than the site may see: a site that sees listed
// sites but has none listed, a selection of which it may see none, a
// visibility value that is none of the three and a selection that is not a
// list of site ids all give a term that no row meets.
#include "joblist/job_list_manager.h"

#include "dbclient/db_connection.h"
#include "dbclient/sql_table.h"
#include "joblist/job_list_query_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSeesItself = 0;
constexpr int kSeesListed = 1;
constexpr int kSeesAll = 2;

// The site's VisibilityFlag; 0 when there is no such site or the read fails.
int ReadVisibility(CDBPool* pool, int32_t site)
{
    CSiteTable table;
    CDBConnection c(pool);
    uint8_t flag = 0;
    int32_t key = site;
    if (table.SetSelect(0, SiteCol::VisibilityFlag, &flag) != 1) return kSeesItself;
    if (table.AddToWhere(0, SiteCol::UniqueId, "=", &key) != 1) return kSeesItself;
    if (table.ExecuteSelect(c, __FILE__, __LINE__) != 1) return kSeesItself;
    const int fetched = table.SelectNext(c);
    c.Cancel();
    return fetched == KPXSQL_ROW ? flag : kSeesItself;
}

// The sites the visibility table lists for site.
std::vector<int32_t> ReadVisibleSites(CDBPool* pool, int32_t site)
{
    std::vector<int32_t> sites;
    CSiteVisibilityTable table;
    CDBConnection c(pool);
    int32_t visible = 0;
    int32_t key = site;
    if (table.SetSelect(0, SiteVisibilityCol::P_CanSeeSite, &visible) != 1 ||
        table.AddToWhere(0, SiteVisibilityCol::P_Site, "=", &key) != 1 ||
        table.ExecuteSelect(c, __FILE__, __LINE__) != 1)
        return sites;
    while (table.SelectNext(c) == KPXSQL_ROW)
        if (std::find(sites.begin(), sites.end(), visible) == sites.end()) sites.push_back(visible);
    c.Cancel();
    return sites;
}

CString JoinIds(const std::vector<int32_t>& ids)
{
    CString out;
    for (size_t i = 0; i < ids.size(); ++i) {
        CString id;
        id.Format(i ? ",%d" : "%d", int(ids[i]));
        out += id;
    }
    return out;
}

void AddEquals(CKPXSQLTable* select, SqlColumn<> column, int32_t value)
{
    select->AddToWhere(0, column, "=", &value);
}

}  // namespace

int SiteVisibilityFilter(CKPXSQLTable* select, SqlColumn<> column, int siteUniqueId, const char* siteCriterion,
                         BOOL includeUnassigned, CDBPool* pool, BOOL andFirst)
{
    if (!select || !select->IsValidColumnIndex(0, column)) return 0;
    const int visibility = ReadVisibility(pool, siteUniqueId);
    const char* criterion = siteCriterion ? siteCriterion : "";
    auto andFirstWhenNeeded = [&]() {
        if (andFirst && select->HasAWhereClause()) select->AddToWhere("AND");
    };

    if (*criterion && std::strcmp(criterion, "FILL") != 0) {
        std::vector<int32_t> listed;
        const bool readable = ParseSiteSelection(criterion, listed);
        andFirstWhenNeeded();
        if (!readable) {
            AddEquals(select, column, -1);
            return 1;
        }
        switch (visibility) {
        case kSeesItself:
            AddEquals(select, column,
                      std::find(listed.begin(), listed.end(), siteUniqueId) != listed.end() ? siteUniqueId : -1);
            break;
        case kSeesListed: {
            std::vector<int32_t> both;
            for (int32_t site : ReadVisibleSites(pool, siteUniqueId))
                if (std::find(listed.begin(), listed.end(), site) != listed.end()) both.push_back(site);
            if (both.empty()) AddEquals(select, column, -1);
            else select->AddComplexToWhere(0, column, JoinIds(both));
            break;
        }
        case kSeesAll: select->AddComplexToWhere(0, column, JoinIds(listed)); break;
        default: AddEquals(select, column, -1); break;
        }
        return 1;
    }

    // No selection: every site the site may see.
    if (visibility == kSeesAll) return 0;
    andFirstWhenNeeded();
    if (visibility == kSeesItself || visibility == kSeesListed) {
        select->AddToWhere("(");
        if (visibility == kSeesItself) {
            AddEquals(select, column, siteUniqueId);
        } else {
            const std::vector<int32_t> visible = ReadVisibleSites(pool, siteUniqueId);
            if (visible.empty()) {
                // Listed sites but none listed: nothing, not everything.
                AddEquals(select, column, -1);
                select->AddToWhere(")");
                return 1;
            }
            select->AddComplexToWhere(0, column, JoinIds(visible));
        }
        if (includeUnassigned) {
            select->AddToWhere("OR");
            select->AddNullToWhere(0, column, "IS");
            select->AddToWhere("OR");
            AddEquals(select, column, 0);
        }
        select->AddToWhere(")");
        return 1;
    }
    // A visibility the system does not know sees nothing.
    AddEquals(select, column, -1);
    return 1;
}

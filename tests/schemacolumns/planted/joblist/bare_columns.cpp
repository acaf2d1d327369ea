// Not built: the column checker's refused case.  Each call below names its
// column by a bare index or a constant of its own; the last ones are named
// and pass.
#include "dbclient/tables.h"

namespace {

constexpr int kSiteName = 2;

void Select(CSiteTable& table, char* name, int32_t* id, int column)
{
    table.SetSelect(0, 1, name);
    table.AddToWhere(0, kSiteName, "=", name);
    table.AddToWhere(0, SiteCol::UniqueId, "*=", 1, 2);
    // A comment's call is no call: table.SetSelect(0, 7, id);
    table.SetSelect(0, SiteCol::UniqueId, id);
    table.AddToOrderBy(0, column, 1);
    table.AddToWhere("Name = 'x'");
}

constexpr int kLengthColumn = 13;

void Totals(CJobListManager& query, CDBConnection& c, uint64_t& sum, uint64_t& count)
{
    query.TotalJobs(c, kLengthColumn, sum, count, FALSE);
    query.TotalJobs(c, AudioCol::Length, sum, count, FALSE);
}

}  // namespace

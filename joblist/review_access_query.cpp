// The review access selects and their rows.
#include "joblist/review_access_query.h"

#include <cstring>

#include "common/fixed_width_text.h"
#include "common/timestamp.h"
#include "joblist/row_date_text.h"
#include "dbclient/db_connection.h"
#include "dbclient/schema_classes.h"
#include "dbclient/schema_records.h"
#include "joblist/job_list_manager.h"

namespace {

// A field filled to its last character has no terminating zero, so the length is bounded by N,
// which the compiler takes from the array.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    return CString(field, int(strnlen(field, N)));
}

// `r` must be the record that `table` was set to select into: each row arrives there and is copied
// out before the next one.
void Fetch(CKPXSQLTable& table, _ReviewAccessesFixedRecord& r, CDBPool* pool, std::vector<ReviewAccessRow>& out)
{
    CDBConnection c(pool);
    c.Cancel();
    if (!table.ExecuteSelect(&c, "", 0))
        return;
    // All rows are collected and the select is closed before any text is made, because
    // ReviewSiteText takes a connection and runs a select of its own for a row's site.
    std::vector<_ReviewAccessesFixedRecord> fetched;
    while (table.SelectNext(&c) == -1) {
        fetched.push_back(r);
        // Cleared after each row, so that nothing of it can show through in the next.
        std::memset(&r, 0, sizeof r);
    }
    table.SelectDone(&c);
    for (_ReviewAccessesFixedRecord& f : fetched) {
        ReviewAccessRow row;
        row.jobId = uint32_t(f.JobId);
        row.site = ReviewSiteText(pool, f.Site);
        row.user = FieldText(f.Id);
        UnpadString(row.user);
        row.date = RowDateText(f.Date);
        out.push_back(row);
    }
}

}  // namespace

CString ReviewSiteText(CDBPool* pool, int32_t site)
{
    if (site == 0)
        return "<Default>";
    CSiteTable table;
    _SiteFixedRecord row{};
    table.SetSelect(0, SiteCol::Id, row.Id);
    table.SetSelect(0, SiteCol::Name, row.Name);
    table.AddToWhere(0, SiteCol::UniqueId, "=", &site);
    CDBConnection c(pool);
    bool found = false;
    if (table.ExecuteSelect(&c, "", 0)) {
        found = table.SelectNext(&c) == -1;
        table.SelectDone(&c);
    }
    CString text;
    if (!found) {
        // A failed select ends here as well as a missing row: site 7 then reads "7".
        text.Format("%d", int(site));
        return text;
    }
    CString id = FieldText(row.Id), name = FieldText(row.Name);
    UnpadString(id);
    UnpadString(name);
    text.Format("%s: %s", id.GetString(), name.GetString());
    return text;
}

std::vector<ReviewAccessRow> LoadJobReviews(CDBPool* pool, const std::vector<int32_t>& jobIds, int32_t reportSite)
{
    std::vector<ReviewAccessRow> out;
    CReviewAccessesTable table;
    _ReviewAccessesFixedRecord r{};
    // One select per job keeps the rows in the order of `jobIds`; an id given twice yields its
    // rows twice.
    for (int32_t id : jobIds) {
        // The table object is reused, so the previous job's condition has to go before this job's
        // is added.
        table.Reset();
        std::memset(&r, 0, sizeof r);
        table.SetFullSelect(0, &r);
        table.AddToWhere(0, ReviewAccessesCol::JobId, "=", &id);
        SiteVisibilityFilter(&table, ReviewAccessesCol::Site, reportSite, "FILL", TRUE, pool, TRUE);
        Fetch(table, r, pool, out);
    }
    return out;
}

std::vector<ReviewAccessRow> SearchReviews(CDBPool* pool, const CString& user, const CString& siteSelection,
                                           int32_t reportSite)
{
    std::vector<ReviewAccessRow> out;
    CReviewAccessesTable table;
    _ReviewAccessesFixedRecord r{};
    table.SetFullSelect(0, &r);
    if (!user.IsEmpty()) {
        CString padded;
        // "smith" becomes 20 blanks and "smith". A name of 25 or more characters is left unpadded,
        // and both comparisons are then the same.
        padded.Format("%25s", user.GetString());
        // The brackets hold the two spellings together. Without them a following AND would bind to
        // the second one only, and the site limit would not apply to the first.
        table.AddToWhere("(");
        table.AddToWhere(0, ReviewAccessesCol::Id, "=", padded.GetString());
        table.AddToWhere("OR");
        table.AddToWhere(0, ReviewAccessesCol::Id, "=", user.GetString());
        table.AddToWhere(")");
    }
    if (!siteSelection.IsEmpty()) {
        std::vector<int32_t> ids;
        // An unreadable selection returns no rows rather than falling back to a search without a
        // site limit.
        if (!ParseSiteSelection(siteSelection, ids) || ids.empty())
            return out;
        CString list;
        for (size_t i = 0; i < ids.size(); ++i) {
            CString one;
            // Ids 3 and 8 give "3,8": the first has index 0 and so gets no comma.
            one.Format(i ? ",%d" : "%d", int(ids[i]));
            list += one;
        }
        // With an empty user there is no condition yet, and the text must not begin with AND.
        if (table.HasAWhereClause())
            table.AddToWhere("AND");
        table.AddComplexToWhere(0, ReviewAccessesCol::Site, list);
    } else {
        SiteVisibilityFilter(&table, ReviewAccessesCol::Site, reportSite, "FILL", TRUE, pool, TRUE);
    }
    Fetch(table, r, pool, out);
    return out;
}

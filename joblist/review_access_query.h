// The review access dialogs without a window: the reviews of given jobs,
// the reviews of a user and of a set of sites, each limited to what the
// report's site may see, and the site text of a row.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"

class CDBPool;

struct ReviewAccessRow {
    uint32_t jobId = 0;
    CString site;  // "<Default>", "Id: Name", or the bare number
    CString user;  // without the blanks of its fixed width
    CString date;
};

// "<Default>" for site 0; "%s: %s" of the site's Id and Name; the number
// when the site has no row.
CString ReviewSiteText(CDBPool* pool, int32_t site);

// The reviews of each job in `jobIds` in that order, each job's rows in the
// server's order, limited to the sites `reportSite` may see (and rows
// without a site).
std::vector<ReviewAccessRow> LoadJobReviews(CDBPool* pool, const std::vector<int32_t>& jobIds, int32_t reportSite);

// The reviews of `user` (stored right-aligned in 25 characters or as typed)
// and of the sites of `siteSelection` (a site selection text); without a
// selection, of the sites `reportSite` may see.  An empty user matches
// every user.  A selection that is not a list of site ids matches nothing.
std::vector<ReviewAccessRow> SearchReviews(CDBPool* pool, const CString& user, const CString& siteSelection,
                                           int32_t reportSite);

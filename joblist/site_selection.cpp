// Site selection texts: parsing, writing, the choosable sites and the
// display text.
#include "joblist/site_selection.h"

#include "dbclient/db_connection.h"

#include <charconv>
#include <cstring>

namespace {

// Returns a view into the caller's text, which must outlive it; null reads as empty. Only one "="
// is dropped, so "==5" leaves "=5", a piece that counts as 0.
std::string_view Body(const char* text)
{
    std::string_view s(text ? text : "");
    if (!s.empty() && s.front() == '=')
        s.remove_prefix(1);
    return s;
}

// Calls f for each piece between commas; an empty text has no piece.
template <class F>
void ForEachPiece(std::string_view s, F f)
{
    if (s.empty())
        return;
    // Empty pieces are passed on too: "3,,8" gives "3", "" and "8", and "3," gives "3" and "". At
    // the last piece `comma` is npos, and substr then takes the rest.
    for (;;) {
        const size_t comma = s.find(',');
        f(s.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
    }
}

// The record's fixed-width fields may be full and lack a terminating zero, so strnlen stops at
// their size.
SiteChoice Choice(const _SiteFixedRecord& r)
{
    SiteChoice c;
    c.id = r.UniqueId;
    c.code = CString(r.Id, int(strnlen(r.Id, sizeof r.Id)));
    c.name = CString(r.Name, int(strnlen(r.Name, sizeof r.Name)));
    return c;
}

}  // namespace

int32_t ParseSiteSelectionPiece(std::string_view piece)
{
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t' || piece[i] == '\n' || piece[i] == '\r' ||
                                piece[i] == '\v' || piece[i] == '\f'))
        ++i;
    if (i < piece.size() && piece[i] == '+')
        ++i;  // from_chars takes a minus but no plus
    int32_t value = 0;
    const char* first = piece.data() + i;
    // "12ab" gives 12, as reading stops at the first character that is no digit. An empty piece
    // and "3000000000", which is too large for 32 bits, both report an error and become 0.
    const auto result = std::from_chars(first, piece.data() + piece.size(), value);
    if (result.ec != std::errc())
        return 0;
    return value;
}

// Nothing is dropped or merged, so the result has one entry per piece: "3,x,3" gives 3, 0, 3.
std::vector<int32_t> ParseSiteSelectionText(const char* text)
{
    std::vector<int32_t> ids;
    ForEachPiece(Body(text), [&](std::string_view piece) { ids.push_back(ParseSiteSelectionPiece(piece)); });
    return ids;
}

// The inverse of ParseSiteSelectionText for plain ids: 3 and 8 give "3,8", without a leading "=".
// An empty list gives an empty text.
CString BuildSiteSelectionText(const std::vector<int32_t>& ids)
{
    CString text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            text += ",";
        text.AppendFormat("%d", int(ids[i]));
    }
    return text;
}

std::vector<SiteChoice> LoadSelectableSites(CDBPool* pool, const _SiteFixedRecord& governing)
{
    std::vector<SiteChoice> sites;
    // Any flag other than 1 or 2 is treated as the narrowest case, and this returns before a
    // connection is taken.
    if (governing.VisibilityFlag != 1 && governing.VisibilityFlag != 2) {
        sites.push_back(Choice(governing));
        return sites;
    }
    CDBConnection c(pool);
    _SiteFixedRecord row;
    std::memset(&row, 0, sizeof row);
    if (governing.VisibilityFlag == 2) {
        CSiteTable t;
        t.SetFullSelect(0, &row);
        t.AddToOrderBy(SiteCol::Id);
        if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
            return sites;
        while (t.SelectNext(&c) == -1)
            sites.push_back(Choice(row));
        t.SelectDone(&c);
        return sites;
    }
    CSiteTable t(SQLTABLE_OT_JOIN);
    // The returned index names the joined table in the conditions below; a negative one means it
    // could not be added.
    const int vis = t.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]);
    if (vis < 0)
        return sites;
    t.SetFullSelect(0, &row);
    const int32_t seeing = governing.UniqueId;
    // Ties each site to its own visibility rows, column against column. The second condition then
    // keeps the rows of the governing site; without the first, those rows would pair with every
    // site.
    t.AddToWhere(0, SiteCol::UniqueId, "=", vis, SiteVisibilityCol::P_CanSeeSite);
    t.AddToWhere("AND");
    t.AddToWhere(vis, SiteVisibilityCol::P_Site, "=", &seeing);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return sites;
    while (t.SelectNext(&c) == -1)
        sites.push_back(Choice(row));
    t.SelectDone(&c);
    return sites;
}

CString FormatSiteSelectionText(CDBPool* pool, const char* text)
{
    CString out;
    CDBConnection c(pool);
    // Runs one query per piece on a shared connection, with a fresh table and record each time, so
    // that no condition or text carries over.
    ForEachPiece(Body(text), [&](std::string_view piece) {
        c.Cancel();
        const int32_t id = ParseSiteSelectionPiece(piece);
        CSiteTable t;
        _SiteFixedRecord site;
        std::memset(&site, 0, sizeof site);
        // A result of 0 means the row was found. The comma depends on `out` and not on the
        // position, so "3,99,8" without a row for 99 still shows two sites with one comma between
        // them.
        if (t.GetRow(&c, SiteCol::UniqueId, &id, &site) != 0)
            return;
        const SiteChoice choice = Choice(site);
        if (!out.IsEmpty())
            out += ",";
        out.AppendFormat("%s [%s]", static_cast<const char*>(choice.name), static_cast<const char*>(choice.code));
    });
    if (out.IsEmpty())
        out = "<All sites>";
    return out;
}

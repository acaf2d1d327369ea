// Site selection texts: a set of sites written as their unique ids joined
// by "," (readers drop one leading "="), the parser and writer of such a
// text, the sites a governing site may choose from, and the text shown for
// a selection ("%s [%s]" per site, "<All sites>" for none).
#pragma once

#include "dbclient/tables.h"
#include "platform/cstring.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CDBPool;

// One piece of a selection text as a number: leading blanks and a sign
// allowed, digits up to the first other character; a piece that is not a
// number, or whose number does not fit 32 bits, counts as 0.
int32_t ParseSiteSelectionPiece(std::string_view piece);
// The ids of a selection text in its order (an empty text has none).
std::vector<int32_t> ParseSiteSelectionText(const char* text);
// The ids joined by "," with "%d".
CString BuildSiteSelectionText(const std::vector<int32_t>& ids);

// A site as the chooser lists it.
struct SiteChoice {
    int32_t id = 0;
    CString code;  // the site's Id
    CString name;
};

// The sites the governing site sees: every site by its code (visibility 2),
// the sites listed for it in the site visibility table (1), or itself (0,
// no query).  A failing query leaves the list short.
std::vector<SiteChoice> LoadSelectableSites(CDBPool* pool, const _SiteFixedRecord& governing);

// The display text of a selection: "%s [%s]" (name, code) of every id that
// has a row, joined by ","; "<All sites>" when none has.
CString FormatSiteSelectionText(CDBPool* pool, const char* text);

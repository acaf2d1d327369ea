// The transcriptionist chooser's search, online check and sort key.
#include "joblist/transcriptionist_search.h"

#include "dbclient/db_connection.h"
#include "platform/resources.h"
#include "rpc/server_rpc_connection.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Searches the transcriptionists that match a site, a login or a client login, and tells which of
// them are logged on. User ids are stored right-justified in 25 places, so SearchTranscriptionists
// pads the login it looks for and strips the blanks from the ids it returns.
// CheckTranscriptionistsOnline takes those stripped rows together with a site id text, the kind
// ReadSiteIdText reads. PaddedSortKey restores the padded form for sorting.
constexpr int IDS_ONLINE_YES = 25256;
constexpr int IDS_ONLINE_NO = 25257;

// The user's nine profile columns, any of which may name the profile.
constexpr VoiceUserBioCol kProfileColumns[] = {
    VoiceUserBioCol::Profile1, VoiceUserBioCol::Profile2, VoiceUserBioCol::Profile3,
    VoiceUserBioCol::Profile4, VoiceUserBioCol::Profile5, VoiceUserBioCol::Profile6,
    VoiceUserBioCol::Profile7, VoiceUserBioCol::Profile8, VoiceUserBioCol::Profile9,
};

// Right-justified in the stored width, cut to it.
std::string Padded(const char* text, int width)
{
    // A null text counts as empty. With width 25, "smith" becomes 20 blanks followed by "smith".
    std::string t = text ? text : "";
    if (int(t.size()) > width) t.resize(size_t(width));
    return std::string(size_t(width) - t.size(), ' ') + t;
}

void Unpad(char* id)
{
    size_t start = 0;
    while (id[start] == ' ') ++start;
    // Source and target overlap, which memmove allows; the extra byte moves the terminator too.
    std::memmove(id, id + start, std::strlen(id + start) + 1);
}

CString Text(int id, const char* fallback)
{
    const char* t = FindResourceString(UINT(id));
    return t ? t : fallback;
}

}  // namespace

// Puts each LIKE wildcard in brackets so that it matches itself: "50%_a" becomes "50[%][_]a".
CString EscapeLikeText(const CString& text)
{
    std::string out;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p == '%' || *p == '_' || *p == '[') {
            out += '[';
            out += *p;
            out += ']';
        } else {
            out += *p;
        }
    }
    return out.c_str();
}

// Equal widths make a text comparison order numeric ids by value: "9" comes before "10", because a
// blank sorts before a digit.
CString PaddedSortKey(const CString& id) { return Padded(id.GetString(), 25).c_str(); }

// Returns 1 when the select ran, even if it found nobody, and 0 when the login is too long, a
// table cannot be added or the select fails. `rows` is emptied first, so a 0 leaves no earlier
// result behind.
int SearchTranscriptionists(CDBPool* pool, const TranscriptionistSearch& s,
                            std::vector<_VoiceUserBioFixedRecord>& rows)
{
    rows.clear();
    // A login that is too long is refused up front, as Padded would cut it to 25 characters and
    // could match a different user.
    if (s.voiceLogin.GetLength() > TRANSCRIPTIONIST_LOGIN_CHARS) return 0;
    CDBConnection c(pool);
    CVoiceUserBioTable select(SQLTABLE_OT_JOIN);
    const int profile = select.AddTable(GlobalTableNames[DB_VoiceUserProfile], VoiceUserProfileFixedRecordTable);
    const int site = select.AddTable(GlobalTableNames[DB_Site], SiteFixedRecordTable);
    if (profile < 0 || site < 0) return 0;
    if (s.siteSelected) {
        select.AddToWhere(site, SiteCol::UniqueId, "=", &s.site);
        select.AddToWhere("AND");
    }
    const uint8_t one = 1;
    select.AddToWhere(profile, VoiceUserProfileCol::TransMode, "=", &one);
    select.AddToWhere("AND");
    select.AddToWhere(0, VoiceUserBioCol::Site, "=", site, SiteCol::UniqueId);
    // The profile may stand in any of the nine columns. The brackets keep these ORs apart from the
    // AND conditions around them.
    select.AddToWhere("AND (");
    for (VoiceUserBioCol column : kProfileColumns) {
        if (column != kProfileColumns[0]) select.AddToWhere("OR");
        select.AddToWhere(0, column, "=", profile, VoiceUserProfileCol::UniqueId);
    }
    select.AddToWhere(")");
    // Declared outside the block, as is `pattern` below, so that the text still exists when the
    // select is executed.
    char padded[64];
    if (!s.voiceLogin.IsEmpty()) {
        std::snprintf(padded, sizeof padded, "%s", Padded(s.voiceLogin.GetString(), 25).c_str());
        select.AddToWhere("AND");
        select.AddToWhere(0, VoiceUserBioCol::UserId, "=", padded);
    }
    CString pattern;
    if (!s.clientLogin.IsEmpty()) {
        select.AddToWhere("AND");
        // An exact search compares the whole account name and needs no escaping; the other one
        // finds the text anywhere in the name.
        if (s.exact) {
            pattern = s.clientLogin;
            select.AddToWhere(0, VoiceUserBioCol::ImportAccountName, "=", pattern.GetString());
        } else {
            pattern = CString("%") + EscapeLikeText(s.clientLogin) + "%";
            select.AddToWhere(0, VoiceUserBioCol::ImportAccountName, "LIKE", pattern.GetString());
        }
    }
    // Four members are bound to the select, so the rest of each returned record stays zero.
    _VoiceUserBioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    // A user with two matching profiles is joined twice; the distinct select returns that user
    // once.
    select.SetDistinctSelect(1);
    select.SetSelect(0, VoiceUserBioCol::Site, &record.Site);
    select.SetSelect(0, VoiceUserBioCol::FirstName, record.FirstName);
    select.SetSelect(0, VoiceUserBioCol::LastName, record.LastName);
    select.SetSelect(0, VoiceUserBioCol::UserId, record.UserId);
    if (select.ExecuteSelect(c) != 1) return 0;
    while (select.SelectNext(c) == KPXSQL_ROW) {
        // `record` remains the target of the next fetch, so the blanks are stripped from a copy.
        _VoiceUserBioFixedRecord copy = record;
        Unpad(copy.UserId);
        rows.push_back(copy);
    }
    c.Cancel();
    return 1;
}

// Gives "" both when the site does not exist and when the read fails, so a caller cannot tell the
// two apart.
CString ReadSiteIdText(CDBPool* pool, int32_t site)
{
    CDBConnection c(pool);
    CSiteTable table;
    char id[64] = "";
    table.SetSelect(0, SiteCol::Id, id);
    table.AddToWhere(0, SiteCol::UniqueId, "=", &site);
    if (table.ExecuteSelect(c) != 1) return "";
    const int r = table.SelectNext(c);
    c.Cancel();
    return r == KPXSQL_ROW ? CString(id) : CString("");
}

// The result has one text per row, in the order of `rows`, so both can be walked by the same
// index.
std::vector<CString> CheckTranscriptionistsOnline(CServerRpcConnection* rpc, const CString& siteId,
                                                  const std::vector<_VoiceUserBioFixedRecord>& rows)
{
    std::vector<CString> out;
    for (const _VoiceUserBioFixedRecord& r : rows) {
        // An answer of 0 means logged on. Any other value reads as "No", and so does a missing
        // connection, which is given the answer 1.
        const long answer = rpc ? rpc->IsUserLoggedOn(siteId.GetString(), r.UserId, 2) : 1;
        out.push_back(answer == 0 ? Text(IDS_ONLINE_YES, "Yes") : Text(IDS_ONLINE_NO, "No"));
    }
    return out;
}
